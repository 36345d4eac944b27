"""The user's answers to what pages ask are kept in the program's data folder: a later run
does not ask the same origin again, another origin is asked, and a file of answers that
is not the program's own is never trusted."""

import json
import os
import time
import unittest

from harness import FALLBACK, IDENTIFIER, PRIMARY, TITLE, Session, stop_process, wait_until
from test_pages import permission_question

ANSWERS_FILE = "permissions.json"


def wait_for_page_of(service, program, server=PRIMARY):
    """The permissions page as this run of the program shows it."""
    service.wait_for(f"the page shown from {server}", lambda r: r["time"] > program.started and r["server"] == server
                     and r["path"].startswith("/loaded?") and "path=%2Fpermissions" in r["path"])


class RememberedAnswerTest(unittest.TestCase):
    def ask_by_click(self, session, service, program, window, key=None, origin=PRIMARY):
        """Clicks in the page, which asks for notifications; answers the question with
        `key` (None: no question may come) and returns what the page then sees."""
        clicked = time.time()
        # Somewhere else each time: a pointer that does not move gives no click.
        self.clicks = getattr(self, "clicks", 0) + 1
        session.click_in(window, 0.5, 0.3 + 0.05 * (self.clicks % 10))
        title = permission_question(f"http://{origin}", "show notifications")
        if key:
            wait_until(f"the question {title!r}", lambda: title in dict(session.windows()).values(), 10,
                       session.windows)
            session.x(["xdotool", "key", key])
        report = service.wait_for("the page's answer", lambda r: r["time"] > clicked and isinstance(
            r.get("body"), dict) and r["body"].get("kind") == "permission")["body"]
        self.assertNotIn(title, dict(session.windows()).values())
        self.assertEqual(session.windows(), [(window, TITLE)], "a question is open")
        return report["answer"]

    def test_asked_once_across_runs_and_per_origin(self):
        with Session() as session:
            answers = session.data / IDENTIFIER / ANSWERS_FILE
            # Planted by someone else, it says yes: not trusted.
            answers.parent.mkdir(parents=True)
            answers.write_text(json.dumps({"version": 1, "origins": [
                {"origin": f"http://{PRIMARY}", "notifications": "allow"}]}))
            os.chown(answers, 65534, 65534)

            service = session.start_service(next_path="/permissions?ask=notifications")
            for run, key, answer in ((1, "alt+b", "denied"), (2, None, "denied")):
                with self.subTest(run=run):
                    program = session.start_program()
                    window = program.window()
                    wait_for_page_of(service, program)
                    self.assertEqual(self.ask_by_click(session, service, program, window, key), answer)
                    self.assertEqual(program.close(), 0, session.stderr_of(program.process))
            stop_process(service.process)
            self.assertEqual(answers.stat().st_uid, os.geteuid(), "the foreign file was not replaced")

            # The service on its other address is another origin: asked for itself.
            service = session.start_service(f"{PRIMARY}=refuse", FALLBACK, next_path="/permissions?ask=notifications")
            program = session.start_program()
            window = program.window()
            wait_for_page_of(service, program, FALLBACK)
            self.assertEqual(self.ask_by_click(session, service, program, window, "alt+a", origin=FALLBACK),
                             "granted")
            self.assertEqual(self.ask_by_click(session, service, program, window, origin=FALLBACK), "granted")
            self.assertEqual(program.close(), 0, session.stderr_of(program.process))
            kept = json.loads(answers.read_text())["origins"]
            self.assertEqual(kept, [{"origin": f"http://{PRIMARY}", "notifications": "block"},
                                    {"origin": f"http://{FALLBACK}", "notifications": "allow"}])


if __name__ == "__main__":
    unittest.main()
