"""One instance per session: a later launch hands off to the running one and ends."""

import os
import re
import resource
import socket
import struct
import subprocess
import time
import unittest

from harness import IDENTIFIER, PRIMARY, PROGRAM, TITLE, Session, wait_until

# How long a later launch may take to hand off and end.
HANDOFF_BOUND = 5
# Later launches started at once, and how long they may take together on a busy machine.
CROWD = 24
CROWD_BOUND = 60
HANDOFF_KIND = 1542


def cpu_seconds(pid):
    """The CPU time (user and system) the process has used so far."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rpartition(")")[2].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def frame(payload, kind=HANDOFF_KIND, length=None):
    """A message on the hand-off socket: kind and length, 4 bytes little-endian each."""
    return struct.pack("<II", kind, len(payload) if length is None else length) + payload


def dropped(connection, timeout):
    """Whether the running instance ends the connection, unanswered, within timeout."""
    connection.settimeout(timeout)
    try:
        return connection.recv(1) == b""
    except ConnectionResetError:
        return True
    except socket.timeout:
        return False


class SingleInstanceTest(unittest.TestCase):
    def start_first(self, session, **options):
        service = session.start_service()
        first = session.start_program(**options)
        window = first.window()
        service.wait_for_page("/today", PRIMARY)
        return service, first, window

    def wait_for_status(self, session, program, timeout):
        try:
            return program.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.fail(f"later launch still running after {timeout:g} s; {session.program_states()}")

    def assert_later_launch_brings_back(self, session, first, window):
        """Minimizes the window; a later launch must end with 0 and bring it back in front."""
        session.x(["xdotool", "windowminimize", window])
        wait_until("minimized window", lambda: "_NET_WM_STATE_HIDDEN" in session.net_wm_state(window),
                   5, lambda: session.net_wm_state(window))
        later = session.start_program()
        self.assertEqual(self.wait_for_status(session, later, HANDOFF_BOUND), 0,
                         session.stderr_of(later.process))
        wait_until("window brought back", lambda: "_NET_WM_STATE_HIDDEN" not in session.net_wm_state(window),
                   3, lambda: session.net_wm_state(window))
        active = session.x(["xprop", "-root", "_NET_ACTIVE_WINDOW"]).stdout
        self.assertEqual(int(active.rpartition(" ")[2], 16), int(window, 16),
                         "the window brought back is not the active one")
        self.assertEqual([w for w, title in session.windows() if title == TITLE], [window])
        self.assertIsNone(first.process.poll(), "the first instance ended")

    def test_later_launch_brings_back_the_minimized_window_and_ends(self):
        with Session() as session:
            service, first, window = self.start_first(session)
            requests_before = service.summary()
            self.assert_later_launch_brings_back(session, first, window)
            self.assertEqual(service.summary(), requests_before,
                             "the later launch started a page of its own")
            self.assertFalse(session.state_file.exists(), "the later launch wrote the geometry file")

    def test_menu_launch_forwards_its_startup_id_to_the_window(self):
        """A launch from the desktop's menu carries a startup-notification id; the running
        instance applies it to its window as it brings it back. The desktop knows the
        window as its entry's by the class, the identifier."""
        with Session() as session:
            _, first, window = self.start_first(session)
            self.assertEqual(session.x(["xprop", "-id", window, "WM_CLASS"]).stdout.strip(),
                             f'WM_CLASS(STRING) = "{IDENTIFIER}", "{IDENTIFIER}"')
            token = f"ravelin-e2e-menu-{os.getpid()}_TIME{int(time.time()) & 0x7fffffff}"
            session.env["DESKTOP_STARTUP_ID"] = token
            self.assert_later_launch_brings_back(session, first, window)
            wait_until("startup id applied",
                       lambda: f'"{token}"' in session.x(["xprop", "-id", window, "_NET_STARTUP_ID"]).stdout,
                       3, lambda: session.x(["xprop", "-id", window, "_NET_STARTUP_ID"]).stdout)

    def test_later_launch_loads_no_toolkit(self):
        """A later launch hands off before the program opens its toolkit module, so GTK
        and WebKit are never loaded (the dynamic loader lists what it loads)."""
        with Session() as session:
            self.start_first(session)
            later = subprocess.run([str(PROGRAM)], env={**session.env, "LD_DEBUG": "files"}, cwd=session.home,
                                   capture_output=True, text=True, timeout=HANDOFF_BOUND)
            self.assertEqual(later.returncode, 0, later.stderr[-3000:])
            loaded = re.findall(r"file=(\S+)", later.stderr)
            self.assertIn("libglib-2.0.so.0", loaded, "the loader's list is not being read")
            self.assertEqual([f for f in loaded if re.search(r"gtk|gdk|webkit|javascriptcore", f)], [])

    def test_many_later_launches_at_once_all_hand_off(self):
        with Session() as session:
            _, first, window = self.start_first(session)
            crowd = [session.start_program() for _ in range(CROWD)]
            deadline = time.monotonic() + CROWD_BOUND
            statuses = [self.wait_for_status(session, later, max(0, deadline - time.monotonic()))
                        for later in crowd]
            self.assertEqual(statuses, [0] * CROWD, session.program_states())
            self.assert_later_launch_brings_back(session, first, window)

    def test_bad_and_idle_connections_are_dropped_without_spinning(self):
        # As many idle connections as the instance may hold descriptors, and more.
        limit, idle_count = 1024, 1100
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        if soft < 3 * idle_count:
            resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 3 * idle_count), hard))
            self.addCleanup(resource.setrlimit, resource.RLIMIT_NOFILE, (soft, hard))

        with Session() as session:
            _, first, window = self.start_first(session, descriptor_limit=limit)
            [path] = session.runtime.glob("*-siw")
            pid = first.process.pid

            def connect(data=b""):
                connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.addCleanup(connection.close)
                connection.connect(str(path))
                connection.sendall(data)
                return connection

            bad = {
                "not a hand-off": connect(b"GET / HTTP/1.1\r\nHost: x\r\n\r\n"),
                "announces more than any command line": connect(frame(b"/w|app", length=0xFFFFFFF0)),
                "cut short": connect(frame(b"/w|app")[:-2]),
            }

            # The longest hand-off the instance takes, made of nothing but separators.
            cpu_before = cpu_seconds(pid)
            separators = connect()
            separators.settimeout(30)
            separators.sendall(frame(b"|" * (8 << 20)))
            self.assertEqual(separators.recv(1), b"\x01")
            self.assertLess(cpu_seconds(pid) - cpu_before, 1.0,
                            "CPU seconds spent on one message of separators")

            idle = [connect() for _ in range(idle_count)]
            cpu_before = cpu_seconds(pid)
            time.sleep(3)
            self.assertLess(cpu_seconds(pid) - cpu_before, 0.3,
                            f"CPU seconds in 3 s with {idle_count} idle connections")

            for name, connection in bad.items():
                self.assertTrue(dropped(connection, 5), name)
            self.assertEqual([i for i, c in enumerate(idle) if not dropped(c, 5)], [],
                             "idle connections still open")

            self.assert_later_launch_brings_back(session, first, window)
            # Closing ends the process whatever waits on the socket.
            for _ in range(idle_count):
                connect()
            self.assertEqual(first.close(), 0)
            self.assertTrue(session.state_file.exists(), "no geometry file written at exit")


if __name__ == "__main__":
    unittest.main()
