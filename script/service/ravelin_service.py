#!/usr/bin/env python3
"""A stand-in for the hosted Ravelin service, on loopback, for development and tests.

Each listener answers GET /today with a page that says which address served it. A
listener can instead refuse (nothing listens), hang (accept, read, never answer) or
answer /today with a given status. Every request is logged as one JSON line.

Pages, all of which send GET /loaded?from=<origin>&path=<path> once they have loaded (a
navigation shows in the log as that beacon; the launcher's probe of /today does not run
scripts and sends none):
  /today         the dashboard stand-in; with --next PATH it then replaces itself by PATH
  /login         where a 3xx answer of /today points
  /bridge-check  calls a few program operations through window.ravelin (or those of ?ops=a:b,c:d),
                 reports outcomes
  /popup         calls window.open on load and on a click anywhere above its foot, reports the results
  /links         one big target="_blank" https link; reports each click
  /plain-links   one big plain mailto: link; reports each click, and a second later that it is still shown
                 (these three have a plain tel:+15550000000 link across their lowest 15 %)
  /fullscreen    asks for full screen at each click; reports the outcome and each change
  /nag           a big tel: link, and addresses for other applications that nobody clicked: a
                 hidden frame to mailto: and a tel: address every 200 ms
  /permissions   ?ask=notifications|geolocation|clipboard-read: asks for it at each click, reports the answer
  /downloads     ?get=NAME,...: starts each download on its own once shown, ?pause=MS apart ("blob":
                 a file the page makes, named attach.bin), then reports; a click downloads
                 attach.bin; reports each key
  /storage       ?step=keep: installs a service worker (/sw.js, whose install fills an offline cache) and
                 keeps a value in IndexedDB, localStorage and the origin's own files; ?step=check reads
                 them back; both report them and what navigator.storage answers
  /print         calls window.print() at each click, and reports once it returns
  /keys          two lines to find on the page; reports each time it is shown, each key that reaches it
                 and what is selected; ?go=N: the first time shown, goes on to ?n=N (a history entry)
Downloads, as attachments: /download/attach.bin (a few bytes), /download/slow.bin (4 MiB over
about four seconds), /download/broken.bin (ends the connection in the middle of a chunk).
Reports arrive as POST /report with a JSON body, logged under "body".

  ravelin_service.py [--log FILE] [--next PATH] HOST:PORT[=MODE]...
  MODE: ok (default) | refuse | hang | status:NNN

It prints one line per listener and then "ready" once every socket is bound, and runs
until SIGTERM or SIGINT.
"""

import argparse
import json
import pathlib
import signal
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

PAGES = pathlib.Path(__file__).resolve().parent / "pages"
LOGIN_COOKIE = "ravelin_session=signed-in"
PAGE_FILES = {
    "/today": "today.html",
    "/login": "login.html",
    "/bridge-check": "bridge-check.html",
    "/popup": "popup.html",
    "/links": "links.html",
    "/plain-links": "plain-links.html",
    "/fullscreen": "fullscreen.html",
    "/nag": "nag.html",
    "/permissions": "permissions.html",
    "/downloads": "downloads.html",
    "/storage": "storage.html",
    "/print": "print.html",
    "/keys": "keys.html",
}
ATTACHMENT = b"sent by the service\n"
SLOW_CHUNK, SLOW_CHUNKS, SLOW_PAUSE = 64 * 1024, 64, 0.06


class Listener:
    def __init__(self, description):
        address, _, mode = description.partition("=")
        host, _, port = address.rpartition(":")
        if not host or not port.isdigit():
            raise ValueError(f"listener {description!r}: expected HOST:PORT[=MODE]")
        self.host, self.port = host, int(port)
        self.mode = mode or "ok"
        self.status = None
        if self.mode.startswith("status:"):
            code = self.mode.partition(":")[2]
            if not code.isdigit() or not 100 <= int(code) <= 599:
                raise ValueError(f"listener {description!r}: bad status")
            self.status = int(code)
        elif self.mode not in ("ok", "refuse", "hang"):
            raise ValueError(f"listener {description!r}: unknown mode {self.mode!r}")

    @property
    def address(self):
        return f"{self.host}:{self.port}"


class RequestLog:
    def __init__(self, path):
        self._file = open(path, "a", encoding="utf-8") if path else None
        self._lock = threading.Lock()

    def write(self, entry):
        if self._file is None:
            return
        with self._lock:
            self._file.write(json.dumps(entry) + "\n")
            self._file.flush()


class Handler(BaseHTTPRequestHandler):
    server_version = "RavelinStandIn/1"

    def log_message(self, format, *args):  # the JSON log replaces the default stderr lines
        pass

    def _record(self, body=None):
        entry = {
            "time": time.time(),
            "server": self.server.listener.address,
            "method": self.command,
            "path": self.path,
            "headers": dict(self.headers.items()),
        }
        if body is not None:
            entry["body"] = body
        self.server.log.write(entry)

    def _send(self, status, body=b"", content_type="text/html; charset=utf-8", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _page(self, path):
        text = (PAGES / PAGE_FILES[path]).read_text(encoding="utf-8")
        text = text.replace("{{SERVED_BY}}", self.server.listener.address)
        text = text.replace("{{NEXT}}", json.dumps(self.server.next_path or ""))
        return text.encode("utf-8")

    def _download(self, name):
        """An attachment; the broken one is sent in chunks and ends the connection in the
        middle of one."""
        self.close_connection = True
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Disposition", f'attachment; filename="{name}"')
        self.send_header("Cache-Control", "no-store")
        if name == "broken.bin":
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            self.wfile.write(b"%x\r\n%s\r\n" % (1000, b"b" * 1000))
            self.wfile.write(b"%x\r\n%s" % (100000, b"b" * 1000))
            self.wfile.flush()
            return
        size = len(ATTACHMENT) if name == "attach.bin" else SLOW_CHUNK * SLOW_CHUNKS
        self.send_header("Content-Length", str(size))
        self.end_headers()
        if name == "attach.bin":
            self.wfile.write(ATTACHMENT)
            return
        for _ in range(SLOW_CHUNKS):
            self.wfile.write(b"s" * SLOW_CHUNK)
            self.wfile.flush()
            time.sleep(SLOW_PAUSE)

    def _hang(self):
        self.close_connection = True
        self.server.stopping.wait()

    def do_GET(self):
        self._record()
        listener = self.server.listener
        if listener.mode == "hang":
            return self._hang()
        path = urlsplit(self.path).path
        if path == "/today" and listener.status is not None:
            headers = [("Location", "/login")] if 300 <= listener.status < 400 else []
            return self._send(listener.status, self._page("/today"), headers=headers)
        if path == "/today" and LOGIN_COOKIE not in self.headers.get("Cookie", ""):
            # Stands for the service's sign-in: a persistent session cookie.
            return self._send(200, self._page(path),
                              headers=[("Set-Cookie", f"{LOGIN_COOKIE}; Max-Age=86400; Path=/")])
        if path in PAGE_FILES:
            return self._send(200, self._page(path))
        if path in ("/common.js", "/sw.js"):
            return self._send(200, (PAGES / path[1:]).read_bytes(), "text/javascript")
        if path == "/loaded":
            return self._send(204)
        if path in ("/download/attach.bin", "/download/slow.bin", "/download/broken.bin"):
            return self._download(path.rpartition("/")[2])
        self._send(404, b"not here\n", "text/plain")

    do_HEAD = do_GET

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length).decode("utf-8", "replace")
        try:
            body = json.loads(raw)
        except ValueError:
            body = raw
        self._record(body)
        if self.server.listener.mode == "hang":
            return self._hang()
        # Reports come from the program's own pages too, which live on another origin.
        self._send(204, headers=[("Access-Control-Allow-Origin", "*")])


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, listener, log, next_path, stopping):
        super().__init__((listener.host, listener.port), Handler)
        self.listener, self.log, self.next_path, self.stopping = listener, log, next_path, stopping


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--log", help="file to append one JSON line per request to")
    parser.add_argument("--next", dest="next_path", help="path that /today replaces itself by")
    parser.add_argument("listeners", nargs="+", metavar="HOST:PORT[=MODE]")
    args = parser.parse_args(argv)
    try:
        listeners = [Listener(description) for description in args.listeners]
    except ValueError as error:
        parser.error(str(error))

    log = RequestLog(args.log)
    stopping = threading.Event()
    servers = []
    for listener in listeners:
        if listener.mode == "refuse":
            print(f"refusing http://{listener.address}", flush=True)
            continue
        try:
            servers.append(Server(listener, log, args.next_path, stopping))
        except OSError as error:
            print(f"cannot listen on {listener.address}: {error}", file=sys.stderr)
            return 1
        print(f"listening http://{listener.address} ({listener.mode})", flush=True)
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print("ready", flush=True)

    for signum in (signal.SIGTERM, signal.SIGINT):
        signal.signal(signum, lambda *_: stopping.set())
    while not stopping.wait(0.5):
        pass
    for server in servers:
        server.shutdown()
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
