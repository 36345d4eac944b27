"""The web view's own processes: the program outlives them, a page whose web process died
can be reloaded from the program's own page in its place, the window recovers from the
network process's death, and a broken runtime folder (where the web process's sandbox
lives) does not stop it from starting."""

import json
import os
import signal
import unittest

from harness import Session, press, process_named, start_on_keys_page, wait_for_reports, wait_until

# The colours of the program's page that stands in for a page whose process died: its
# background, and its Reload button.
STOPPED_PAGE = (238, 242, 247)
RELOAD_BUTTON = (37, 99, 235)


def stopped_page_shown(session):
    _, count = session.screenshot().region_of(STOPPED_PAGE)
    return count > 200_000


def kill_all(pids):
    for pid in pids:
        os.kill(pid, signal.SIGKILL)


def web_processes(program):
    """The WebKit web processes that the program started (through the sandbox)."""
    return process_named(program, "WebKitWebProces")


class WebProcessTest(unittest.TestCase):
    def test_the_program_outlives_its_web_process_and_still_saves_on_close(self):
        with Session() as session:
            service = session.start_service()
            program = session.start_program()
            program.window()
            service.wait_for_page("/today")
            kill_all(wait_until("the web process", lambda: web_processes(program), 10))
            # The program's own page in place of the dead one: the program has dealt with
            # the death, and lives on.
            wait_until("the stopped page", lambda: stopped_page_shown(session), 15)
            self.assertIsNone(program.process.poll(), session.stderr_of(program.process))
            self.assertEqual(program.close(), 0)
            self.assertIn("main", json.loads(session.state_file.read_text()))

    def test_a_page_whose_web_process_died_is_reloaded_at_its_address_from_the_stopped_page(self):
        for how in ("Reload button", "F5"):
            with self.subTest(how=how), Session() as session:
                service, program, window = start_on_keys_page(session, "/keys?n=shown")
                kill_all(wait_until("the web process", lambda: web_processes(program), 10))
                wait_until("the stopped page", lambda: stopped_page_shown(session), 15)
                if how == "F5":
                    press(session, window, "F5")
                else:
                    (left, top, right, bottom), _ = session.screenshot().region_of(RELOAD_BUTTON)
                    session.click((left + right) // 2, (top + bottom) // 2)
                shown = wait_for_reports(service, "shown", 2)
                self.assertEqual([r["search"] for r in shown], ["?n=shown"] * 2)
                self.assertEqual(program.close(), 0)

    def test_the_window_recovers_from_the_network_process_dying(self):
        with Session() as session:
            service, program, window = start_on_keys_page(session, "/keys?n=shown")
            kill_all(wait_until("the network process", lambda: process_named(program, "WebKitNetworkPr"), 10))
            # The page shown goes on reaching the service (WebKit starts a new network
            # process), and it reloads.
            press(session, window, "z")
            service.wait_for_report("key", lambda body: body["key"] == "z")
            press(session, window, "F5")
            shown = wait_for_reports(service, "shown", 2)
            self.assertEqual([r["search"] for r in shown], ["?n=shown"] * 2)
            self.assertEqual(program.close(), 0)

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
