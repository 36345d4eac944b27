"""The web view's own process: the program outlives it, and a broken runtime folder (where
the web process's sandbox lives) does not stop it from starting."""

import json
import os
import pathlib
import signal
import time
import unittest

from harness import Session, descendants, wait_until


def web_processes(program):
    """The WebKit web processes that the program started (through the sandbox)."""
    found = []
    for pid in descendants(program.process.pid):
        try:
            name = pathlib.Path(f"/proc/{pid}/comm").read_text().strip()
        except OSError:
            continue
        if name.startswith("WebKitWebProces"):  # the kernel cuts names at 15 characters
            found.append(pid)
    return found


class WebProcessTest(unittest.TestCase):
    def test_the_program_outlives_its_web_process_and_still_saves_on_close(self):
        with Session() as session:
            service = session.start_service()
            program = session.start_program()
            program.window()
            service.wait_for_page("/today")
            pids = wait_until("the web process", lambda: web_processes(program), 10)
            for pid in pids:
                os.kill(pid, signal.SIGKILL)
            time.sleep(1.5)
            self.assertIsNone(program.process.poll(), session.stderr_of(program.process))
            self.assertEqual(program.close(), 0)
            self.assertIn("main", json.loads(session.state_file.read_text()))

    def test_a_runtime_folder_under_a_regular_file_is_not_fatal(self):
        with Session() as session:
            blocker = session.dir / "not-a-folder"
            blocker.write_text("")
            session.env["XDG_RUNTIME_DIR"] = str(blocker / "runtime")
            service = session.start_service()
            program = session.start_program()
            service.wait_for_page("/today")
            self.assertEqual(program.close(), 0, session.stderr_of(program.process))


if __name__ == "__main__":
    unittest.main()
