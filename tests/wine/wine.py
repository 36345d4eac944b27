"""Runs the Windows program and the probe under the Wine that script/with-wine set up.

Every Wine process runs inside `timeout`; the ones a test starts in the background are
stopped by their PID when the test ends. Each test gets a program folder of its own that
holds ravelin.exe alone, starts it from another current folder (as a shortcut may), and
has clean per-user folders of the application. The program finds its web view runtime
only as on a user's computer: through the registry, where a test registers fake runtime
folders holding the stand-in client DLL, or an override the test sets.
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

# The runtime's update channels, as its updater registers them, and the Edge browser's
# own channel, which is never a runtime.
STABLE = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
BETA = "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"
DEV = "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}"
CANARY = "{65C35B14-6C1D-4122-AC46-7148CC9D6497}"
EDGE_BROWSER = "{56EB18F8-B008-4CBD-B6D2-8C97FE7E9062}"
RUNTIME_VERSION = "138.0.3351.48"
CLIENT_DLL = "EBWebView/x64/EmbeddedBrowserWebView.dll"
# What the stand-in logs when the program breaks one of the runtime's rules.
BROKEN_RULES = ("off the web view's thread", "not released by exit", "released without", "unexpected call")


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


def wine_command(*args, limit=60):
    """Runs a Wine command to its end; its status."""
    with tempfile.TemporaryFile() as output:
        return subprocess.run(["timeout", "-k", "5", str(limit), WINE, *args], stdin=subprocess.DEVNULL,
                              stdout=output, stderr=output).returncode


class WineTest(unittest.TestCase):
    """ravelin.exe alone in a program folder, started from a current folder elsewhere, with
    a fake runtime registered as the machine's stable one unless `runtime` is off."""

    runtime = True

    def setUp(self):
        _required("DISPLAY")
        self.folder = Path(tempfile.mkdtemp(prefix="ravelin-test-"))
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.program_folder = self.folder / "program"
        self.program_folder.mkdir()
        self.program = self.program_folder / "ravelin.exe"
        shutil.copy(_required("RAVELIN_EXE"), self.program)
        self.current = self.folder / "current"
        self.current.mkdir()
        self.log = self.folder / "webview2.log"
        appdata = user_folder() / "AppData"
        self.roaming = appdata / "Roaming" / IDENTIFIER
        self.local = appdata / "Local" / IDENTIFIER
        for folder in (self.roaming, self.local):
            shutil.rmtree(folder, ignore_errors=True)
        self.registered = []
        self.addCleanup(self.unregister)
        if self.runtime:
            self.stable = self.register(STABLE, self.lay_out_runtime(self.folder / "runtimes" / RUNTIME_VERSION))

    @staticmethod
    def lay_out_runtime(folder, client=True):
        """A runtime folder as an installed version folder or a fixed-version folder is laid
        out, with the stand-in client DLL unless told otherwise."""
        (folder / CLIENT_DLL).parent.mkdir(parents=True)
        if client:
            shutil.copy(_required("RAVELIN_FAKE_CLIENT"), folder / CLIENT_DLL)
        return folder

    def registry_value(self, key, name, value, kind="REG_SZ", view=None):
        """Writes one value, removed again with its key when the test ends."""
        where = [view] if view else []
        self.registered.append([key, *where])
        self.assertEqual(wine_command("reg", "add", key, "/v", name, "/t", kind, "/d", str(value), "/f", *where), 0)

    def register(self, channel, folder, hive="HKLM", view="/reg:32"):
        """Registers a runtime folder as the updater does: per machine in the 32-bit view of
        the registry, or per user (hive HKCU, no view)."""
        key = rf"{hive}\Software\Microsoft\EdgeUpdate\ClientState\{channel}"
        self.registry_value(key, "EBWebView", windows_path(folder), view=view if hive == "HKLM" else None)
        return folder

    def policy(self, hive, setting, program, value, kind="REG_SZ"):
        self.registry_value(rf"{hive}\Software\Policies\Microsoft\Edge\WebView2\{setting}", program, value, kind)

    def trace_calls(self, *functions):
        """Has Wine's relay trace show these calls (module.function) of a process started with
        WINEDEBUG=+relay, on its standard error."""
        self.registry_value(r"HKCU\Software\Wine\Debug", "RelayInclude", ";".join(functions))

    def unregister(self):
        while self.registered:
            wine_command("reg", "delete", *self.registered.pop(), "/f")

    def environment(self, **extra):
        env = dict(os.environ, RAVELIN_WEBVIEW2_LOG=windows_path(self.log))
        env.update(extra)
        return env

    def start(self, *args, limit=120, limited=False, program=None, **extra_env):
        """Starts ravelin.exe (or `program`) in the background from the current folder; the
        test stops it by PID at its end. Limited, it runs as a normal user's process,
        else elevated, as Wine starts every program.

        Output goes to files, never pipes: Wine's helper processes (the desktop, the RPC
        service) that a program starts outlive it and would hold a pipe open.
        """
        program = program or self.program
        command = [WINE, _required("RAVELIN_PROBE"), "limited", windows_path(program)] if limited else [WINE, str(program)]
        output = tempfile.TemporaryFile(mode="w+", dir=self.folder)
        process = subprocess.Popen(
            ["timeout", "-k", "5", str(limit), *command, *args],
            cwd=self.current, env=self.environment(**extra_env),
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
        """Waits for the program to end: its status and standard error. The runtime's rules
        that the stand-in saw broken fail the test."""
        try:
            process.wait(limit)
        except subprocess.TimeoutExpired:
            self.fail(f"the program did not end within {limit} s")
        self.assertFalse([c for c in self.calls() if any(rule in c for rule in BROKEN_RULES)])
        process.errors.seek(0)
        return process.returncode, process.errors.read()

    def probe(self, *args, limit=30, check=True):
        with tempfile.TemporaryFile(mode="w+", dir=self.folder) as output:
            status = subprocess.run(["timeout", "-k", "5", str(limit), WINE, _required("RAVELIN_PROBE"), *args],
                                    cwd=self.current, env=self.environment(), stdin=subprocess.DEVNULL, stdout=output,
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
                                   cwd=self.current, env=self.environment(), stdin=subprocess.PIPE, stdout=output,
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

    def started_window(self, process, step=5):
        """The window of the program started as `process`, once it shows. However long a
        loaded machine takes to start it, the wait lasts while the program runs (it ends
        by its own limit), and no longer."""
        while True:
            text = self.probe("window", TITLE, str(step), limit=step + 60, check=False).strip()
            if text:
                return json.loads(text.splitlines()[-1])
            self.assertIsNone(process.poll(), "the program ended before its window showed")

    def calls(self):
        return self.log.read_text().splitlines() if self.log.exists() else []

    def wait_for_call(self, text, limit=20):
        until = time.monotonic() + limit
        while time.monotonic() < until:
            if any(line.startswith(text) for line in self.calls()):
                return
            time.sleep(0.1)
        self.fail(f"the web view was never called with {text!r}; calls: {self.calls()}")
