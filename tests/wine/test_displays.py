"""ravelin.exe on a desktop as our users have them: a 1920 x 1440 primary monitor and a
1920 x 1080 one to its right, both at 150 % (144 DPI). Run under `script/with-wine --dpi
144 --two-monitors`. Wine has one DPI for the whole system, so a window moving between
monitors of different DPIs (WM_DPICHANGED) cannot be shown here, nor does Wine move windows
off a monitor that goes away: the arithmetic of both is tested in portable code.
"""

import subprocess
import time
import unittest

from test_program import centred, client_size, geometry_file
from wine import TITLE, WineTest

PRIMARY = [0, 0, 1920, 1440]
SECOND = [1920, 0, 3840, 1080]
SCALE = 1.5


def physical(width, height):
    return round(width * SCALE), round(height * SCALE)


class Displays(WineTest):
    def run_with(self, text):
        """Starts the program with `text` as its geometry file; the window's state."""
        self.roaming.mkdir(parents=True, exist_ok=True)
        (self.roaming / ".window-state.json").write_text(text)
        program = self.start()
        return program, self.window()

    def wait_for_monitors(self, expected):
        until = time.monotonic() + 10
        while (seen := self.probe_json("monitors")) != expected:
            self.assertLess(time.monotonic(), until, f"Wine sees the monitors {seen}")
            time.sleep(0.1)

    def plug_in_the_second_monitor(self):
        subprocess.run(["xrandr", "--output", "DUMMY1", "--mode", "1920x1080_60.00", "--pos", "1920x0"], check=True)
        # A query of the outputs makes the server tell Wine's desktop.
        subprocess.run(["xrandr"], check=True, stdout=subprocess.DEVNULL)
        self.wait_for_monitors([PRIMARY, SECOND])

    def close(self, program):
        self.probe("close", TITLE)
        status, err = self.finish(program)
        self.assertEqual(status, 0, err)

    def test_the_first_window_is_sized_and_centred_for_the_primary_monitor_and_keeps_its_minimum(self):
        program = self.start()
        state = self.window()
        self.assertEqual(state["monitor"], PRIMARY)
        self.assertEqual(client_size(state), physical(1200, 800))
        self.assertEqual(state["outer"][:2], centred(state, *physical(1200, 800)))
        self.probe("resize", TITLE, "100", "100")
        self.assertEqual(client_size(self.window()), physical(900, 600))
        self.close(program)

    def test_a_window_remembered_on_the_second_monitor_comes_back_there_maximized_too(self):
        # (name, file, maximized); a maximized window's frame hangs over the monitor's edges
        cases = [("in place", geometry_file(1500, 1000, 2100, 40, 2000, 30), False),
                 ("maximized", geometry_file(1500, 1000, 1920, 0, 2100, 40, maximized=True), True)]
        self.wait_for_monitors([PRIMARY, SECOND])
        for name, text, maximized in cases:
            with self.subTest(name):
                program, state = self.run_with(text)
                self.assertEqual(state["monitor"], SECOND)
                self.assertEqual(state["maximized"], maximized)
                if not maximized:
                    self.assertEqual(state["outer"][:2], [2100, 40])
                    self.assertEqual(client_size(state), (1500, 1000))
                time.sleep(0.5)  # time for any move to be taken
                self.close(program)
                self.assertEqual((self.roaming / ".window-state.json").read_text(), text,
                                 "a start and close without a touch changed the file")

    def test_with_the_second_monitor_gone_a_window_remembered_there_starts_on_the_primary(self):
        subprocess.run(["xrandr", "--output", "DUMMY1", "--off"], check=True)
        self.addCleanup(self.plug_in_the_second_monitor)
        self.wait_for_monitors([PRIMARY])
        program, state = self.run_with(geometry_file(1500, 1000, 2100, 40, 2000, 30))
        self.assertEqual(state["monitor"], PRIMARY)
        # Placed as the program places a new window, then given its remembered size.
        width, height = physical(1200, 800)
        self.assertEqual(state["outer"][:2], centred(state, width, height))
        self.assertEqual(client_size(state), (1500, 1000))
        self.close(program)


if __name__ == "__main__":
    unittest.main()
