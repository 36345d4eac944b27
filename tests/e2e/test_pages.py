"""What pages can reach: the program's bridge, new windows, and the system's handlers for
links. The service's pages get nothing; the program's own page gets both."""

import os
import time
import unittest

from harness import PRIMARY, PRODUCT_NAME, ROOT, TITLE, Session, wait_until

LINKS_PROGRAM = os.environ.get("RAVELIN_LINKS_BINARY",
                               ROOT / "build" / "tests" / "e2e" / "links-build" / "ravelin")
# How long nothing may happen after an action that must have no effect.
QUIET = 1.5
SCHEMES = ["http", "https", "mailto", "tel"]
ASK_TITLE = "Open with another application"


def install_url_recorder(session):
    """Makes a recorder, never a real browser, the session's default handler for web, mail
    and telephone links; returns the file it appends each address to."""
    record = session.dir / "handed-off.txt"
    recorder = session.dir / "recorder"
    recorder.write_text(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{record}"\n')
    recorder.chmod(0o755)
    applications = session.data / "applications"
    applications.mkdir(parents=True)
    (applications / "recorder.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\n"
        f"Exec={recorder} %u\n"
        "MimeType=" + "".join(f"x-scheme-handler/{s};" for s in SCHEMES) + "\n")
    (session.config / "mimeapps.list").write_text(
        "[Default Applications]\n" + "".join(f"x-scheme-handler/{s}=recorder.desktop\n" for s in SCHEMES))
    return record


def recorded(record):
    return record.read_text().splitlines() if record.exists() else []


class ServicePageTest(unittest.TestCase):
    def test_bridge_refuses_every_operation(self):
        operations = ["app:name", "window:inner_size", "event:listen", "links:open_external_url"]
        with Session() as session:
            service = session.start_service(next_path="/bridge-check")
            session.start_program()
            report = service.wait_for_report("bridge")
            self.assertEqual(report.get("results"), {
                name: {"outcome": "rejected", "error": f"Command {name} not allowed by ACL"}
                for name in operations}, report)

    def test_window_open_opens_nothing(self):
        with Session() as session:
            service = session.start_service(next_path="/popup")
            window = session.start_program().window()
            scripted = service.wait_for_report("popup", lambda body: body["how"] == "script")
            session.click_in(window, 0.5, 0.5)
            clicked = service.wait_for_report("popup", lambda body: body["how"] == "click")
            self.assertEqual((scripted["result"], clicked["result"]), ("null", "null"))
            time.sleep(QUIET)
            self.assertEqual([r for r in service.summary() if "popup=" in r[2]], [],
                             "a new window loaded its page")
            self.assertEqual(session.windows(), [(window, TITLE)])

    def test_new_window_link_reaches_no_handler(self):
        with Session() as session:
            record = install_url_recorder(session)
            service = session.start_service(next_path="/links")
            window = session.start_program().window()
            service.wait_for_page("/links")
            session.click_in(window, 0.5, 0.5)
            click = service.wait_for_report("click")
            self.assertTrue(click["defaultPrevented"], "the program did not take the link click")
            time.sleep(QUIET)
            self.assertEqual(recorded(record), [], "a service page's link reached the system")
            self.assertEqual(session.windows(), [(window, TITLE)])

    def test_plain_link_to_another_application_asks_first_and_keeps_the_page(self):
        url = "mailto:someone@example.invalid?subject=plain"
        with Session() as session:
            record = install_url_recorder(session)
            service = session.start_service(next_path="/plain-links")
            window = session.start_program().window()
            service.wait_for_page("/plain-links")
            # (A click must move the pointer: xdotool waits for the move.)
            for answer, height, handed_off in [("Escape", 0.4, []), ("Return", 0.6, [url])]:
                with self.subTest(answer=answer):
                    clicked = time.time()
                    session.click_in(window, 0.5, height)
                    question = wait_until("the question to open the address", lambda: [
                        w for w, title in session.windows() if title == ASK_TITLE], 5, session.windows)
                    session.x(["xdotool", "key", answer])
                    service.wait_for("the page still shown after the click", lambda r: r["time"] > clicked and
                                     isinstance(r.get("body"), dict) and r["body"].get("kind") == "still here")
                    wait_until("the question closed", lambda: question[0] not in dict(session.windows()), 5,
                               session.windows)
                    if handed_off:
                        wait_until(f"{url} handed to the system", lambda: recorded(record) == handed_off, 5,
                                   lambda: recorded(record))
                    time.sleep(QUIET)
                    self.assertEqual(recorded(record), handed_off)
            self.assertEqual(session.windows(), [(window, TITLE)])


class LocalPageTest(unittest.TestCase):
    """A build whose own page offers new-window links (tests/fixtures/e2e/links-content)."""

    def test_new_window_links_go_to_the_system_handler(self):
        links = [(0.25, "https://example.invalid/handed-off?from=local"),
                 (0.75, "mailto:someone@example.invalid?subject=Ravelin")]
        with Session() as session:
            record = install_url_recorder(session)
            service = session.start_service(PRIMARY)
            window = session.start_program(LINKS_PROGRAM).window()
            page = service.wait_for_report("local page")
            self.assertEqual(page["name"], PRODUCT_NAME, "the bridge failed the program's own page")
            for height, url in links:
                with self.subTest(url):
                    session.click_in(window, 0.5, height)
                    wait_until(f"{url} handed to the system", lambda: url in recorded(record), 5,
                               lambda: recorded(record))
            self.assertEqual(recorded(record), [url for _, url in links])
            self.assertEqual(session.windows(), [(window, TITLE)])


class PersistenceTest(unittest.TestCase):
    def test_a_login_survives_a_restart(self):
        with Session() as session:
            service = session.start_service()
            first = session.start_program()
            service.wait_for_page("/today")
            self.assertEqual(first.close(), 0)
            restarted = time.time()
            second = session.start_program()
            service.wait_for("the service's page shown again",
                             lambda r: r["time"] > restarted and r["path"].startswith("/loaded"))
            shown = [r for r in service.requests()
                     if r["time"] > restarted and r["path"] == "/today" and r["method"] == "GET"]
            self.assertTrue(any("ravelin_session=signed-in" in r["headers"].get("Cookie", "")
                                for r in shown), f"no request of the second run carried the login: {shown}")
            self.assertEqual(second.close(), 0)


if __name__ == "__main__":
    unittest.main()
