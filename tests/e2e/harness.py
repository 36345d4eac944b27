"""Runs the real program the way a user's session would, but sealed off.

Each Session gets its own temporary home and XDG folders, its own network namespace (a
private loopback, so the program's fixed service ports never clash with another run and
nothing reaches the real network), its own desktop, and kills every process it started,
with their children, when it ends.

The desktop is an Xvfb display with openbox as the window manager, or a headless sway
(a Wayland compositor, with Xwayland for X11 programs) for the program on a Wayland
desktop: natively ("wayland") or through Xwayland ("xwayland"). sway refuses to run as
root, so it runs as the unprivileged user `nobody`, in a runtime folder it owns, which
the program shares as a desktop's programs share the user's.
"""

import contextlib
import ctypes
import fcntl
import json
import os
import pathlib
import pwd
import random
import re
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from urllib.parse import parse_qs, urlsplit

ROOT = pathlib.Path(__file__).resolve().parents[2]
SERVICE_SCRIPT = ROOT / "script" / "service" / "ravelin_service.py"
PROGRAM = pathlib.Path(os.environ.get("RAVELIN_BINARY", ROOT / "build" / "app" / "ravelin"))
SCREEN = (1600, 1000)
# The display servers a Session can give the program.
X11, WAYLAND, XWAYLAND = "x11", "wayland", "xwayland"
# sway's user, and the parts of sway a test needs: no input devices, software drawing.
COMPOSITOR_USER = "nobody"
SWAY_ENV = {"WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}


def build_setting(name):
    """A setting of the program's build, which ctest passes in (tests/e2e/CMakeLists.txt)."""
    value = os.environ.get(name)
    if value is None:
        sys.exit(f"{name} is not set: run these tests through ctest, which takes it from the build")
    return value


# The service's two addresses as HOST:PORT (the build's origins are http:// on loopback).
PRIMARY = urlsplit(build_setting("RAVELIN_PRIMARY_ORIGIN")).netloc
FALLBACK = urlsplit(build_setting("RAVELIN_FALLBACK_ORIGIN")).netloc
PRODUCT_NAME = build_setting("RAVELIN_PRODUCT_NAME")
TITLE = PRODUCT_NAME  # the window's title repeats it
IDENTIFIER = build_setting("RAVELIN_IDENTIFIER")  # names the per-user folders

CLONE_NEWNET = 0x40000000
CLONE_NEWNS = 0x00020000


def wait_until(what, probe, timeout, describe=None, interval=0.1):
    """Polls probe() until it returns something truthy, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            state = f"; last seen: {describe()}" if describe else ""
            raise AssertionError(f"no {what} within {timeout:g} s{state}")
        time.sleep(interval)


def enter_private_network():
    """Moves this process (and so every child it starts later) into a fresh network
    namespace whose loopback is up. Calling it again gives a fresh one again."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(CLONE_NEWNET) != 0:
        raise unittest.SkipTest(
            f"cannot make a private network namespace ({os.strerror(ctypes.get_errno())}); "
            "these tests run as root")
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)


_private_mounts = False


def enter_private_mounts():
    """Moves this process (and every child it starts later) into a mount namespace of its
    own, once, so that a test can mount over its own folders, also as root, without the
    mounts reaching any other process; they end with it."""
    global _private_mounts
    if _private_mounts:
        return
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(CLONE_NEWNS) != 0:
        raise unittest.SkipTest(
            f"cannot make a private mount namespace ({os.strerror(ctypes.get_errno())}); "
            "these tests run as root")
    subprocess.run(["mount", "--make-rprivate", "/"], check=True)
    _private_mounts = True


def _children():
    """Maps each running process id to the ids of its children."""
    children = {}
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        parent = int(stat.rpartition(")")[2].split()[1])
        children.setdefault(parent, []).append(int(entry.name))
    return children


def descendants(pid):
    children, found, queue = _children(), [], [pid]
    while queue:
        for child in children.get(queue.pop(), []):
            found.append(child)
            queue.append(child)
    return found


def _signal_all(pids, signum):
    for pid in pids:
        try:
            os.kill(pid, signum)
        except ProcessLookupError:
            pass


def stop_process(popen, grace=3.0):
    """Ends a started process and everything below it: SIGTERM, then SIGKILL."""
    tree = [popen.pid] + descendants(popen.pid)
    _signal_all(tree, signal.SIGTERM)
    deadline = time.monotonic() + grace
    while time.monotonic() < deadline and any(pathlib.Path(f"/proc/{p}").exists() for p in tree):
        popen.poll()
        time.sleep(0.05)
    _signal_all(tree + descendants(popen.pid), signal.SIGKILL)
    try:
        popen.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        pass


class Screenshot:
    """The whole screen as RGB bytes."""

    def __init__(self, ppm):
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
        if not header:
            raise ValueError(f"not an 8-bit PPM: {ppm[:20]!r}")
        self.width, self.height = int(header.group(1)), int(header.group(2))
        self.pixels = ppm[header.end():]

    def region_of(self, colour):
        """The bounding box (left, top, right, bottom) and count of pixels of exactly
        this colour (a filled area is drawn without blending inside its edges)."""
        left, top, right, bottom, count = self.width, self.height, -1, -1, 0
        for match in re.finditer(re.escape(bytes(colour)), self.pixels):
            if match.start() % 3:
                continue
            y, x = divmod(match.start() // 3, self.width)
            left, right = min(left, x), max(right, x)
            top, bottom = min(top, y), max(bottom, y)
            count += 1
        return (left, top, right, bottom), count


class Service:
    """The substitute service, inside the session's network namespace."""

    def __init__(self, session, listeners, next_path=None):
        self._session = session
        self.log_path = session.dir / f"service-{len(session.services)}.jsonl"
        self.log_path.touch()
        args = [str(SERVICE_SCRIPT), "--log", str(self.log_path)]
        if next_path:
            args += ["--next", next_path]
        out = session.dir / f"service-{len(session.services)}.out"
        self.process = session.start([sys.executable, *args, *listeners], stdout=out)
        wait_until("ready line from the service",
                   lambda: "ready" in out.read_text().split() or self.process.poll() is not None,
                   10)
        if self.process.poll() is not None:
            raise AssertionError(f"service failed to start: {out.read_text()}"
                                 f"{session.stderr_of(self.process)}")

    def requests(self):
        lines = self.log_path.read_text().splitlines()
        return [json.loads(line) for line in lines if line.endswith("}")]

    def summary(self):
        return [(r["server"], r["method"], r["path"]) for r in self.requests()]

    def wait_for(self, what, match, timeout=20):
        """The first logged request for which match(request) holds."""
        return wait_until(what, lambda: next((r for r in self.requests() if match(r)), None),
                          timeout, lambda: f"{self.summary()}{self._session.program_states()}")

    def wait_for_page(self, path="/today", server=None, timeout=20):
        """The beacon that a page of the service sends once it is shown."""
        def shown(request):
            target = urlsplit(request["path"])
            return (target.path == "/loaded" and parse_qs(target.query).get("path") == [path] and
                    (server is None or request["server"] == server))
        return self.wait_for(f"{path} page shown" + (f" from {server}" if server else ""),
                             shown, timeout)

    def wait_for_report(self, kind, match=lambda body: True, timeout=20):
        return self.wait_for(f"{kind!r} report", lambda r: r["method"] == "POST" and isinstance(
            r.get("body"), dict) and r["body"].get("kind") == kind and match(r["body"]), timeout)["body"]


class Program:
    def __init__(self, session, binary, descriptor_limit=None):
        self.session = session
        self.started = time.time()
        self.process = session.start([str(binary)],
                                     stdout=session.dir / f"program-{len(session.programs)}.out",
                                     descriptor_limit=descriptor_limit)
        session.programs.append(self)

    def window(self, timeout=20):
        """The id of the program's main window, once it is mapped."""
        return wait_until(f"{TITLE!r} window", lambda: next(
            (w for w, title in self.session.windows() if title == TITLE), None), timeout,
            self.session.windows)

    def close(self, timeout=15):
        """Closes the window as a user would and returns the exit status."""
        self.session.close_window(self.window())
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"program still running {timeout} s after its window was "
                                 f"asked to close; {self.session.stderr_of(self.process)}")


class Session:
    """One sealed-off desktop session, used as a context manager: leaving it ends every
    process it started and removes its folders."""

    def __init__(self, display_server=X11, scale=1):
        """display_server: X11, WAYLAND or XWAYLAND (see the module's text); scale: the
        Wayland output's scale factor (its logical size stays SCREEN)."""
        self.display_server = display_server
        self._cleanups = contextlib.ExitStack()
        self.dir = pathlib.Path(tempfile.mkdtemp(prefix="ravelin-e2e-"))
        self._cleanups.callback(shutil.rmtree, self.dir, ignore_errors=True)
        self.services = []
        self.programs = []
        self._logs = {}
        self.home = self.dir / "home"
        self.config = self.dir / "config"
        self.data = self.dir / "data"
        self.cache = self.dir / "cache"
        self.runtime = self.dir / "runtime"
        for folder in (self.home, self.config, self.data, self.cache, self.runtime):
            folder.mkdir(mode=0o700)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.config),
            "XDG_DATA_HOME": str(self.data),
            "XDG_CACHE_HOME": str(self.cache),
            "XDG_RUNTIME_DIR": str(self.runtime),
            "LANG": "C.UTF-8",
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
        }
        try:
            enter_private_network()
            if display_server == X11:
                self.env["DISPLAY"] = self._start_display()
                self.start(["openbox", "--sm-disable"], stdout=self.dir / "openbox.out")
                wait_until("window manager",
                           lambda: self.x(["wmctrl", "-m"], check=False).returncode == 0, 10)
            else:
                self._start_compositor(scale)
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        self._cleanups.close()

    @property
    def state_file(self):
        return self.config / IDENTIFIER / ".window-state.json"

    def mount(self, target, *steps):
        """Mounts over `target` in this process's private mount namespace; each step is
        the arguments of one mount call before the target. Unmounted at cleanup."""
        enter_private_mounts()
        self._cleanups.callback(subprocess.run, ["umount", "-l", str(target)],
                                stderr=subprocess.DEVNULL)
        for step in steps:
            subprocess.run(["mount", *step, str(target)], check=True)

    def start(self, argv, stdout=None, descriptor_limit=None, env=None):
        """Starts a process in this session; it is ended (with its children) at cleanup.
        descriptor_limit caps the descriptors it may hold, soft and hard; env replaces
        the session's environment."""
        out = open(stdout or os.devnull, "wb")
        err_path = (stdout.with_suffix(".err") if stdout else self.dir / f"{len(self._logs)}.err")
        err = open(err_path, "wb")
        try:
            limit = None
            if descriptor_limit:
                limit = lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (descriptor_limit,) * 2)
            process = subprocess.Popen(argv, env=env or self.env, stdin=subprocess.DEVNULL,
                                       stdout=out, stderr=err, start_new_session=True,
                                       cwd=self.home, preexec_fn=limit)
        finally:
            out.close()
            err.close()
        self._logs[process.pid] = err_path
        self._cleanups.callback(stop_process, process)
        return process

    def stderr_of(self, process):
        text = self._logs[process.pid].read_text(errors="replace")
        return f"stderr of {process.args[0]}:\n{text[-3000:]}" if text else ""

    def _start_display(self):
        """Starts Xvfb on a display number of its own and returns the DISPLAY value.

        The web view's sandboxed web process reaches the X server through the path socket
        /tmp/.X11-unix/X<n>, which every network namespace shares, and this Xvfb takes no
        lock file: so each session claims its number with a lock of its own that lasts as
        long as this process holds it, and skips numbers whose socket exists."""
        claims = pathlib.Path(tempfile.gettempdir()) / "ravelin-e2e-displays"
        claims.mkdir(exist_ok=True)
        for number in random.sample(range(100, 1000), 50):
            claim = open(claims / str(number), "w")
            try:
                fcntl.flock(claim, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                claim.close()
                continue
            if pathlib.Path(f"/tmp/.X11-unix/X{number}").exists():
                claim.close()
                continue
            self._cleanups.callback(claim.close)
            break
        else:
            raise AssertionError("no free X display number")

        read_end, write_end = os.pipe()
        try:
            width, height = SCREEN
            with open(self.dir / "xvfb.err", "wb") as err:
                process = subprocess.Popen(
                    ["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0",
                     f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
                    pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=err, start_new_session=True)
            self._cleanups.callback(stop_process, process)
            os.close(write_end)
            write_end = None
            # Xvfb writes the number and the newline apart, and ends if it cannot write
            # the newline, so the pipe is read to the end of the line.
            written, deadline = b"", time.monotonic() + 15
            while not written.endswith(b"\n"):
                ready, _, _ = select.select([read_end], [], [], max(0, deadline - time.monotonic()))
                chunk = os.read(read_end, 16) if ready else b""
                if not chunk:
                    raise AssertionError(f"Xvfb did not start: {(self.dir / 'xvfb.err').read_text()}")
                written += chunk
            return f":{number}"
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

    def _start_compositor(self, scale):
        """Starts sway on a headless output with Xwayland, as COMPOSITOR_USER, and sets
        the session's WAYLAND_DISPLAY (a name in the runtime folder) and DISPLAY (its
        Xwayland) as a desktop sets them for its programs."""
        if not shutil.which("sway"):
            raise unittest.SkipTest("sway is not installed (script/setup installs it)")
        # The compositor's user reaches its runtime folder, which it owns, and nothing else.
        self.dir.chmod(0o711)
        shutil.chown(self.runtime, COMPOSITOR_USER)
        names = self.runtime / "desktop"
        width, height = SCREEN
        config = self.dir / "sway.config"
        config.write_text(
            f"output HEADLESS-1 resolution {width * scale}x{height * scale} scale {scale}\n"
            # Windows float, as on a desktop that stacks them; nothing else is on screen.
            "for_window [app_id=\".*\"] floating enable\n"
            "for_window [class=\".*\"] floating enable\n"
            "default_border normal\n"
            "bar {\n mode invisible\n}\n"
            "xwayland force\n"
            # The program runs as root, which Xwayland admits only when its user says so.
            f"exec sh -c 'xhost +si:localuser:root && "
            f"echo \"$WAYLAND_DISPLAY $DISPLAY $SWAYSOCK\" > {names}.part && mv {names}.part {names}'\n")
        config.chmod(0o644)
        env = {"PATH": self.env["PATH"], "HOME": str(self.runtime), "XDG_RUNTIME_DIR": str(self.runtime),
               "LANG": "C.UTF-8", **SWAY_ENV}
        self.compositor = self.start(
            ["setpriv", f"--reuid={COMPOSITOR_USER}", f"--regid={pwd.getpwnam(COMPOSITOR_USER).pw_gid}",
             "--init-groups",
             "sway", "-c", str(config)], stdout=self.dir / "sway.out", env=env)
        text = wait_until("Wayland desktop", lambda: names.exists() and names.read_text().split(),
                          15, lambda: self.stderr_of(self.compositor))
        wayland, display, self.sway_socket = text
        self.env.update(WAYLAND_DISPLAY=wayland, DISPLAY=display,
                        GDK_BACKEND="wayland" if self.display_server == WAYLAND else "x11")

    def sway(self, *command):
        """Runs a sway command (as swaymsg would) and returns its parsed answer."""
        result = subprocess.run(["swaymsg", "-s", self.sway_socket, "-r", *command],
                                capture_output=True, text=True, timeout=10)
        if result.returncode != 0:
            raise AssertionError(f"swaymsg {' '.join(command)} failed: {result.stdout}{result.stderr}"
                                 f"{self.program_states()}")
        return json.loads(result.stdout)

    def sway_windows(self):
        """sway's nodes of the programs' top-level windows."""
        found, nodes = [], [self.sway("-t", "get_tree")]
        while nodes:
            node = nodes.pop()
            if node.get("pid"):
                found.append(node)
            nodes += node.get("nodes", []) + node.get("floating_nodes", [])
        return found

    def sway_window(self, window):
        """The sway node of the window with this id."""
        return next(n for n in self.sway_windows() if str(n["id"]) == window)

    def close_window(self, window):
        """Asks the window to close, as its close button does."""
        if self.display_server == X11:
            self.x(["wmctrl", "-i", "-c", window])
        else:
            self.sway(f"[con_id={window}]", "kill")

    def start_service(self, *listeners, next_path=None):
        service = Service(self, listeners or (PRIMARY, FALLBACK), next_path)
        self.services.append(service)
        return service

    def start_program(self, binary=PROGRAM, descriptor_limit=None):
        return Program(self, binary, descriptor_limit)

    # X queries; each is a short-lived tool run against this session's display.

    def x(self, argv, check=True):
        result = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=10)
        if check and result.returncode != 0:
            raise AssertionError(f"{' '.join(argv)} failed ({result.returncode}): {result.stderr}"
                                 f"{self.program_states()}")
        return result

    def program_states(self):
        """Whether each started program still runs, and what it wrote to stderr."""
        text = ""
        for program in self.programs:
            status = program.process.poll()
            state = "running" if status is None else f"ended with status {status}"
            text += f"\n{program.process.args[0]} {state}; {self.stderr_of(program.process)}"
        return text

    def windows(self):
        """The managed top-level windows as (id, title)."""
        if self.display_server != X11:
            return [(str(n["id"]), n.get("name") or "") for n in self.sway_windows()]
        # wmctrl stops at the first listed window that is gone by the time it asks for its
        # title (one just closed); its list is whole only when it exits with 0.
        def whole_list():
            result = self.x(["wmctrl", "-l"], check=False)
            return result if result.returncode == 0 else None
        lines = wait_until("a whole window list", whole_list, 10, interval=0.05).stdout.splitlines()
        found = []
        for line in lines:
            parts = line.split(None, 3)
            found.append((parts[0], parts[3] if len(parts) > 3 else ""))
        return found

    def net_wm_state(self, window):
        text = self.x(["xprop", "-id", window, "_NET_WM_STATE"]).stdout
        return set(re.findall(r"_NET_WM_STATE_\w+", text.partition("=")[2]))

    def client_area(self, window):
        """The content area's top-left corner on the screen and its size: (x, y, w, h);
        on a Wayland desktop in its logical pixels."""
        if self.display_server != X11:
            node = self.sway_window(window)
            outer, inner = node["rect"], node["window_rect"]
            return outer["x"] + inner["x"], outer["y"] + inner["y"], inner["width"], inner["height"]
        info = self.x(["xwininfo", "-id", window]).stdout
        return tuple(int(re.search(rf"{label}:\s*(-?\d+)", info).group(1)) for label in
                     ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def geometry(self, window):
        """Content size and the outer frame's top-left corner: (width, height, x, y)."""
        x, y, width, height = self.client_area(window)
        extents = self.x(["xprop", "-id", window, "_NET_FRAME_EXTENTS"]).stdout
        numbers = [int(n) for n in re.findall(r"\d+", extents.partition("=")[2])] or [0, 0, 0, 0]
        left, _right, top, _bottom = numbers
        return width, height, x - left, y - top

    def screenshot(self):
        if self.display_server == X11:
            argv = ["import", "-window", "root", "-depth", "8", "ppm:-"]
        else:
            argv = ["grim", "-t", "ppm", "-"]
        ppm = subprocess.run(argv, env=self.env, capture_output=True, check=True, timeout=20).stdout
        return Screenshot(ppm)

    def click(self, x, y):
        if self.display_server != X11:
            raise AssertionError("the headless Wayland desktop has no pointer: use press_keys")
        self.x(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"])

    def press_keys(self, *keys):
        """Presses and releases each key (by its X keysym name: "Tab", "Return") in the
        focused window, as the user would."""
        if self.display_server == X11:
            self.x(["xdotool", "key", *keys])
            return
        # A keyboard of its own that the compositor adds for the moment.
        subprocess.run(["wtype", *(arg for key in keys for arg in ("-k", key))], env=self.env,
                       check=True, capture_output=True, timeout=10)

    def click_in(self, window, fx, fy):
        """Clicks at a fraction (fx, fy) of the window's content area."""
        x, y, width, height = self.client_area(window)
        self.click(x + int(width * fx), y + int(height * fy))


def reports(service, kind):
    """The bodies of every report of this kind that the service has logged so far."""
    return [r["body"] for r in service.requests() if r["method"] == "POST" and
            isinstance(r.get("body"), dict) and r["body"].get("kind") == kind]


def wait_for_reports(service, kind, count, timeout=20):
    """Waits until the service has logged `count` reports of this kind, and returns them."""
    def enough():
        found = reports(service, kind)
        return found if len(found) >= count else None
    return wait_until(f"{count} {kind!r} reports", enough, timeout,
                      lambda: f"{reports(service, kind)}{service._session.program_states()}")


def replace_service(session, service, next_path=None):
    """Stops the service and starts it again on the same addresses, going on to next_path."""
    stop_process(service.process)
    return session.start_service(next_path=next_path)


def start_on_keys_page(session, path="/keys"):
    """Starts the service, going on to its key page at `path`, and the program, and waits
    until the page says it is shown; returns the service, the program and its window."""
    service = session.start_service(next_path=path)
    program = session.start_program()
    window = program.window()
    service.wait_for_report("shown")
    return service, program, window


def press(session, window, *keys):
    """Presses each key (xdotool's names, such as ctrl+f) as the user would, with the pointer
    over the window's content: GTK ignores keys sent to a window by its id."""
    x, y, width, height = session.client_area(window)
    session.x(["xdotool", "mousemove", str(x + width // 2), str(y + height * 3 // 4)])
    for key in keys:
        session.x(["xdotool", "key", key])


def process_named(program, prefix):
    """The program's descendant processes whose name starts with prefix (the kernel cuts
    names at 15 characters)."""
    found = []
    for pid in descendants(program.process.pid):
        try:
            name = pathlib.Path(f"/proc/{pid}/comm").read_text().strip()
        except OSError:
            continue
        if name.startswith(prefix):
            found.append(pid)
    return found
