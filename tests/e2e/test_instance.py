"""One instance per session: a later launch hands off to the running one and ends."""

import subprocess
import unittest

from harness import PRIMARY, TITLE, Session, wait_until

# How long a later launch may take to hand off and end.
HANDOFF_BOUND = 5


class SingleInstanceTest(unittest.TestCase):
    def test_later_launch_brings_back_the_minimized_window_and_ends(self):
        with Session() as session:
            service = session.start_service()
            first = session.start_program()
            window = first.window()
            service.wait_for_page("/today", PRIMARY)
            session.x(["xdotool", "windowminimize", window])
            wait_until("minimized window", lambda: "_NET_WM_STATE_HIDDEN" in session.net_wm_state(window),
                       5, lambda: session.net_wm_state(window))
            requests_before = service.summary()

            later = session.start_program()
            try:
                status = later.process.wait(timeout=HANDOFF_BOUND)
            except subprocess.TimeoutExpired:
                self.fail(f"later launch still running after {HANDOFF_BOUND} s")
            self.assertEqual(status, 0, session.stderr_of(later.process))

            wait_until("window brought back", lambda: "_NET_WM_STATE_HIDDEN" not in session.net_wm_state(window),
                       3, lambda: session.net_wm_state(window))
            active = session.x(["xprop", "-root", "_NET_ACTIVE_WINDOW"]).stdout
            self.assertEqual(int(active.rpartition(" ")[2], 16), int(window, 16),
                             "the window brought back is not the active one")
            self.assertEqual([w for w, title in session.windows() if title == TITLE], [window])
            self.assertIsNone(first.process.poll(), "the first instance ended")
            self.assertEqual(service.summary(), requests_before,
                             "the later launch started a page of its own")
            self.assertFalse(session.state_file.exists(), "the later launch wrote the geometry file")


if __name__ == "__main__":
    unittest.main()
