"""The program on a Wayland desktop: natively and through Xwayland, the main path (start,
page shown, a later launch hands off, close and SIGTERM end with 0 and write the
window's place); then what only a Wayland desktop brings: a socket named by its full
path, launches naming the desktop differently, a position the window cannot know, and
a scale that native and Xwayland windows see differently."""

import json
import signal
import subprocess
import unittest

from harness import (IDENTIFIER, PRIMARY, SCREEN, TITLE, WAYLAND, X11, XWAYLAND, Session,
                     wait_until)
from test_pages import LINKS_PROGRAM, install_url_recorder, recorded

HANDOFF_BOUND = 5


def status_of(session, program, timeout=15):
    try:
        return program.process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        raise AssertionError(f"program still running after {timeout} s; {session.program_states()}")


def start_shown(session, service=None):
    """Starts the program and waits until the service's page is shown in its window."""
    service = service or session.start_service()
    program = session.start_program()
    window = program.window()
    service.wait_for_page("/today", PRIMARY)
    return service, program, window


def saved_entry(session):
    return json.loads(session.state_file.read_text())["main"]


class MainPath:
    """The main path on one display server; subclasses name it."""

    display_server = None

    def test_main_path(self):
        with Session(self.display_server) as session:
            service, first, window = start_shown(session)
            node = session.sway_window(window)
            if self.display_server == WAYLAND:
                self.assertEqual(node["app_id"], IDENTIFIER)  # matched to the desktop entry
            else:
                self.assertEqual(node["window_properties"]["class"], IDENTIFIER)
            # The page is drawn: the launcher's offline and connecting screens are white
            # (248, 250, 252), the service's /today page is not.
            shot = session.screenshot()
            rect = node["rect"]
            box, count = shot.region_of((248, 250, 252))
            self.assertLess(count, rect["width"] * rect["height"] // 2,
                            "the window shows the launcher's background, not the service's page")

            later = session.start_program()
            self.assertEqual(status_of(session, later, HANDOFF_BOUND), 0, session.stderr_of(later.process))
            self.assertEqual([w for w, title in session.windows() if title == TITLE], [window])

            self.assertEqual(first.close(), 0, session.stderr_of(first.process))
            self.assertTrue(session.state_file.exists())
            session.state_file.unlink()

            # The end of the session ends it in order too, and its place is written.
            _, second, _ = start_shown(session, service)
            second.process.send_signal(signal.SIGTERM)
            self.assertEqual(status_of(session, second), 0, session.stderr_of(second.process))
            self.assertEqual((saved_entry(session)["width"], saved_entry(session)["height"]), (1200, 800))


class MainPathOnWayland(MainPath, unittest.TestCase):
    display_server = WAYLAND


class MainPathOnXwayland(MainPath, unittest.TestCase):
    display_server = XWAYLAND


class WaylandDesktopTest(unittest.TestCase):
    def test_socket_named_by_its_full_path(self):
        """A desktop or a launcher may name the compositor's socket in full, inside the
        runtime folder or elsewhere (a launcher that gives the program a runtime folder
        of its own); the sandboxed web process must still reach it."""
        with Session(WAYLAND) as session:
            service = session.start_service()
            socket = session.runtime / session.env["WAYLAND_DISPLAY"]
            own_runtime = session.dir / "own-runtime"
            own_runtime.mkdir(mode=0o700)
            for name, runtime in (("in the runtime folder", session.runtime), ("elsewhere", own_runtime)):
                with self.subTest(name):
                    session.env.update(WAYLAND_DISPLAY=str(socket), XDG_RUNTIME_DIR=str(runtime))
                    _, program, _ = start_shown(session, service)
                    self.assertEqual(program.close(), 0, session.stderr_of(program.process))

    def test_launches_naming_the_desktop_differently_meet(self):
        with Session(WAYLAND) as session:
            _, first, window = start_shown(session)
            wayland, display = session.env["WAYLAND_DISPLAY"], session.env["DISPLAY"]
            launches = {
                "from an X11 program": {"DISPLAY": display, "GDK_BACKEND": "x11"},
                "with the screen named": {"DISPLAY": display + ".0"},
                "by the socket's full path": {"WAYLAND_DISPLAY": str(session.runtime / wayland)},
            }
            base = dict(session.env)
            for name, names in launches.items():
                with self.subTest(name):
                    session.env = {k: v for k, v in base.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
                    session.env.update(names)
                    later = session.start_program()
                    self.assertEqual(status_of(session, later, HANDOFF_BOUND), 0, session.stderr_of(later.process))
                    self.assertEqual([w for w, title in session.windows() if title == TITLE], [window])
            session.env = base
            self.assertIsNone(first.process.poll())

    def test_a_link_the_user_follows_reaches_the_systems_handler(self):
        """The program's own page hands a link the user follows (by keyboard: the
        desktop has no pointer) to the system's handler, which runs on the same desktop."""
        with Session(WAYLAND) as session:
            record = install_url_recorder(session)
            recorder = session.dir / "recorder"
            handler_env = session.dir / "handler-env"
            recorder.write_text(recorder.read_text() + f"env > {handler_env}\n")
            service = session.start_service(PRIMARY)
            program = session.start_program(LINKS_PROGRAM)
            program.window()
            service.wait_for_report("local page")
            # The second link (mail), or the first when the desktop gave the window the
            # keyboard only after the first key: either is a link the user followed.
            session.press_keys("Tab", "Tab", "Return")
            wait_until("the link handed to the system", lambda: recorded(record), 10)
            self.assertIn(recorded(record), (["https://example.invalid/handed-off?from=local"],
                                             ["mailto:someone@example.invalid?subject=Ravelin"]))
            env = dict(line.split("=", 1) for line in handler_env.read_text().splitlines() if "=" in line)
            self.assertEqual(env.get("WAYLAND_DISPLAY"), session.env["WAYLAND_DISPLAY"])
            # With the desktop's activation token, so that a running mail client comes to the
            # front.
            self.assertTrue(env.get("XDG_ACTIVATION_TOKEN"), env)
            self.assertEqual(program.close(), 0, session.stderr_of(program.process))

    def test_a_position_wayland_cannot_know_is_not_used_on_x11(self):
        """The file a native Wayland run writes opens the window centred on X11, not at
        the corner the Wayland run could not know it was away from."""
        with Session(WAYLAND) as wayland:
            _, program, _ = start_shown(wayland)
            self.assertEqual(program.close(), 0)
            written = wayland.state_file.read_text()
        entry = json.loads(written)["main"]
        self.assertIs(entry["position_known"], False, written)

        with Session(X11) as x11:
            x11.state_file.parent.mkdir(parents=True)
            x11.state_file.write_text(written)
            _, program, window = start_shown(x11)
            width, height, x, y = x11.geometry(window)
            screen_width, screen_height = SCREEN
            self.assertEqual((width, height), (entry["width"], entry["height"]))
            # Centred as a first start places it, frame and all: well away from the corner.
            self.assertAlmostEqual(x + width / 2, screen_width / 2, delta=20)
            self.assertAlmostEqual(y + height / 2, screen_height / 2, delta=40)
            self.assertEqual(program.close(), 0)
            self.assertNotIn("position_known", x11.state_file.read_text())

    def test_size_means_the_same_natively_and_through_xwayland_at_scale_2(self):
        """The user's size, remembered, comes back the same natively and through Xwayland
        at scale 2, run after run, also through a close in full screen."""
        user_size = (1296, 873)
        state = json.dumps({"main": {
            "width": user_size[0], "height": user_size[1], "x": 0, "y": 0, "prev_x": 0, "prev_y": 0,
            "maximized": False, "visible": True, "decorated": True, "fullscreen": False,
            "position_known": False}})

        def content_size(session, window):
            """The content area in the desktop's (logical) pixels, as the user sees it."""
            rect = session.sway_window(window)["window_rect"]
            return rect["width"], rect["height"]

        def full_screen(session, window):
            session.sway(f"[con_id={window}]", "fullscreen", "enable")
            wait_until("full screen", lambda: session.sway_window(window)["fullscreen_mode"] == 1, 5)

        def comes_back_full_screen(session, window):
            wait_until("full screen", lambda: session.sway_window(window)["fullscreen_mode"] == 1, 5)

        for server, act in ((WAYLAND, None), (XWAYLAND, None), (WAYLAND, full_screen),
                            (XWAYLAND, comes_back_full_screen)):
            with self.subTest(server=server, step=act and act.__name__), Session(server, scale=2) as session:
                session.state_file.parent.mkdir(parents=True)
                session.state_file.write_text(state)
                _, program, window = start_shown(session)
                if act is not full_screen and act is not comes_back_full_screen:
                    self.assertEqual(content_size(session, window), user_size)
                if act:
                    act(session, window)
                self.assertEqual(program.close(), 0, session.stderr_of(program.process))
                state = session.state_file.read_text()
                entry = json.loads(state)["main"]
                self.assertEqual((entry["width"], entry["height"]), user_size, state)
                # Leaving full screen is the compositor's to place (sway gives back a size of
                # its own); the unit tests hold that the normal rectangle is what the window
                # comes back to.
                self.assertIs(entry["fullscreen"], act in (full_screen, comes_back_full_screen), state)

if __name__ == "__main__":
    unittest.main()
