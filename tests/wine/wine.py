"""Runs the Windows program and the probe under the Wine that script/with-wine set up.

Every Wine process runs inside `timeout`; the ones a test starts in the background are
stopped by their PID when the test ends. Each test gets a program folder of its own and
clean per-user folders of the application.
"""

import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

WINE = os.environ.get("RAVELIN_WINE", "/usr/lib/wine/wine64")
IDENTIFIER = "com.quillmoor.pos"
TITLE = "Ravelin"


def _required(name):
    value = os.environ.get(name)
    if not value:
        raise RuntimeError(f"{name} is not set: run the Windows tests under script/with-wine")
    return value


def windows_path(path):
    """The Windows name of a Unix path: Wine's drive Z: is the Unix root."""
    return "Z:" + str(path).replace("/", "\\")


def user_folder():
    """The prefix's folder of the current user (C:\\users\\<name>)."""
    users = Path(_required("WINEPREFIX")) / "drive_c" / "users"
    found = [p for p in users.iterdir() if p.name != "Public" and (p / "AppData").is_dir()]
    if len(found) != 1:
        raise RuntimeError(f"cannot tell the Wine user's folder among {found}")
    return found[0]


class WineTest(unittest.TestCase):
    """A program folder with ravelin.exe (and the loader stand-in unless asked not to)."""

    with_loader = True

    def setUp(self):
        _required("DISPLAY")
        self.folder = Path(tempfile.mkdtemp(prefix="ravelin-program-"))
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        shutil.copy(_required("RAVELIN_EXE"), self.folder / "ravelin.exe")
        if self.with_loader:
            shutil.copy(_required("RAVELIN_FAKE_LOADER"), self.folder / "WebView2Loader.dll")
        self.log = self.folder / "webview2.log"
        appdata = user_folder() / "AppData"
        self.roaming = appdata / "Roaming" / IDENTIFIER
        self.local = appdata / "Local" / IDENTIFIER
        for folder in (self.roaming, self.local):
            shutil.rmtree(folder, ignore_errors=True)

    def environment(self, **extra):
        env = dict(os.environ, RAVELIN_WEBVIEW2_LOG=windows_path(self.log))
        env.update(extra)
        return env

    def start(self, *args, limit=120, **extra_env):
        """Starts ravelin.exe in the background; the test stops it by PID at its end.

        Output goes to files, never pipes: Wine's helper processes (the desktop, the RPC
        service) that a program starts outlive it and would hold a pipe open.
        """
        output = tempfile.TemporaryFile(mode="w+", dir=self.folder)
        process = subprocess.Popen(
            ["timeout", "-k", "5", str(limit), WINE, str(self.folder / "ravelin.exe"), *args],
            cwd=self.folder, env=self.environment(**extra_env),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=output)
        process.errors = output
        self.addCleanup(self._stop, process)
        return process

    @staticmethod
    def _stop(process):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        process.errors.close()

    def finish(self, process, limit=30):
        """Waits for the program to end: its status and standard error."""
        try:
            process.wait(limit)
        except subprocess.TimeoutExpired:
            self.fail(f"the program did not end within {limit} s")
        process.errors.seek(0)
        return process.returncode, process.errors.read()

    def probe(self, *args, limit=30, check=True):
        with tempfile.TemporaryFile(mode="w+", dir=self.folder) as output:
            status = subprocess.run(["timeout", "-k", "5", str(limit), WINE, _required("RAVELIN_PROBE"), *args],
                                    env=self.environment(), stdin=subprocess.DEVNULL, stdout=output,
                                    stderr=subprocess.DEVNULL).returncode
            output.seek(0)
            text = output.read()
        if check:
            self.assertEqual(status, 0, f"probe {args} failed")
        return text

    def probe_json(self, *args, limit=30):
        return json.loads(self.probe(*args, limit=limit).strip().splitlines()[-1])

    def start_probe(self, *args):
        """A probe that keeps running until its standard input closes; waits for its file
        to say "ready"."""
        ready = self.folder / f"probe-{len(args)}-{time.monotonic_ns()}.out"
        output = open(ready, "w")
        process = subprocess.Popen(["timeout", "-k", "5", "120", WINE, _required("RAVELIN_PROBE"), *args],
                                   env=self.environment(), stdin=subprocess.PIPE, stdout=output,
                                   stderr=subprocess.DEVNULL)
        output.close()
        self.addCleanup(self._stop_probe, process)
        until = time.monotonic() + 30
        while ready.read_text().strip() != "ready":
            self.assertIsNone(process.poll(), "the probe ended before it was ready")
            self.assertLess(time.monotonic(), until, "the probe was not ready in time")
            time.sleep(0.05)
        return process

    @staticmethod
    def _stop_probe(process):
        process.stdin.close()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()

    def window(self, limit=30):
        return self.probe_json("window", TITLE, str(limit), limit=limit + 10)

    def calls(self):
        return self.log.read_text().splitlines() if self.log.exists() else []

    def wait_for_call(self, text, limit=20):
        until = time.monotonic() + limit
        while time.monotonic() < until:
            if any(line.startswith(text) for line in self.calls()):
                return
            time.sleep(0.1)
        self.fail(f"the web view was never called with {text!r}; calls: {self.calls()}")
