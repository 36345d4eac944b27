"""What pages can reach: the program's bridge, new windows, and the system's handlers for
links. The service's pages get nothing; the program's own page gets both."""

import json
import os
import pathlib
import re
import shutil
import struct
import time
import unittest

from harness import IDENTIFIER, PRIMARY, PRODUCT_NAME, ROOT, SCREEN, TITLE, Session, wait_until

LINKS_PROGRAM = os.environ.get("RAVELIN_LINKS_BINARY",
                               ROOT / "build" / "tests" / "e2e" / "links-build" / "ravelin")
# How long the window manager may take to place a new window.
PLACING = 1.5
SCHEMES = ["http", "https", "mailto", "tel"]
ASK_TITLE = "Open with another application"
# The plain link across the foot of the service's /popup, /links and /plain-links pages.
FOOT_LINK = "tel:+15550000000"
PAGES_PROGRAM = pathlib.Path(os.environ.get("RAVELIN_PAGES_BINARY",
                                            ROOT / "build" / "tests" / "e2e" / "pages-build" / "ravelin"))
WORDMARK = pathlib.Path(os.environ.get("RAVELIN_WORDMARK", ROOT / "src" / "wordmark.png"))
# The page that calls every granted operation writes each command out whole.
EVERY_OPERATION = sorted(set(re.findall(r'"([a-z]+:[a-z_]+)"', (
    ROOT / "tests" / "fixtures" / "e2e" / "pages-content" / "index.html").read_text())))


def png_size(path):
    width, height = struct.unpack(">II", path.read_bytes()[16:24])
    return {"width": width, "height": height}


def install_url_recorder(session, types=()):
    """Makes a recorder, never a real browser, the session's default handler for web, mail
    and telephone links, and for files of the given types; returns the file it appends
    each address to. Like a real browser or mail client it takes part in the desktop's
    startup notification, and it notes the startup id and activation token it was started
    with beside each address (launch_ids)."""
    record = session.dir / "handed-off.txt"
    recorder = session.dir / "recorder"
    recorder.write_text(
        f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{record}"\n'
        f'printf "%s %s %s\\n" "$1" "${{DESKTOP_STARTUP_ID:--}}" "${{XDG_ACTIVATION_TOKEN:--}}" >> "{record}.ids"\n')
    recorder.chmod(0o755)
    applications = session.data / "applications"
    applications.mkdir(parents=True)
    (applications / "recorder.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\nStartupNotify=true\n"
        f"Exec={recorder} %u\n"
        "MimeType=" + "".join(f"x-scheme-handler/{s};" for s in SCHEMES) + "".join(f"{t};" for t in types) + "\n")
    (session.config / "mimeapps.list").write_text(
        "[Default Applications]\n" + "".join(f"x-scheme-handler/{s}=recorder.desktop\n" for s in SCHEMES) +
        "".join(f"{t}=recorder.desktop\n" for t in types))
    return record


def recorded(record):
    return record.read_text().splitlines() if record.exists() else []


def launch_ids(record):
    """For each address the recorder got: the desktop's startup id and activation token it
    was started with ("-" for none)."""
    ids = record.with_name(record.name + ".ids")
    return [tuple(line.rsplit(" ", 2)) for line in ids.read_text().splitlines()] if ids.exists() else []


def asking(session):
    """The open questions to hand an address to another application."""
    return [w for w, title in session.windows() if title == ASK_TITLE]


def follow_foot_link(test, session, window, answer):
    """Clicks the page's foot link, checks that its question is the one window beside the
    program's, and answers it with the key `answer`. The program shows the question after
    it has dealt with everything the page and the user did before, and the window manager
    lists windows in the order they were shown: so a window that any of that opened is
    listed by now."""
    session.click_in(window, 0.5, 0.95)
    question = wait_until("the question for the foot link", lambda: asking(session), 5, session.windows)
    test.assertEqual(sorted(session.windows()), sorted([(window, TITLE), (question[0], ASK_TITLE)]))
    session.x(["xdotool", "key", answer])
    wait_until("the question closed", lambda: not asking(session), 5, session.windows)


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

    def test_bridge_refuses_every_granted_operation(self):
        with Session() as session:
            service = session.start_service(next_path="/bridge-check?ops=" + ",".join(EVERY_OPERATION))
            session.start_program()
            report = service.wait_for_report("bridge")
            self.assertEqual(report.get("results"), {
                name: {"outcome": "rejected", "error": f"Command {name} not allowed by ACL"}
                for name in EVERY_OPERATION}, report)

    def test_window_open_opens_nothing(self):
        with Session() as session:
            service = session.start_service(next_path="/popup")
            window = session.start_program().window()
            scripted = service.wait_for_report("popup", lambda body: body["how"] == "script")
            session.click_in(window, 0.5, 0.5)
            clicked = service.wait_for_report("popup", lambda body: body["how"] == "click")
            self.assertEqual((scripted["result"], clicked["result"]), ("null", "null"))
            follow_foot_link(self, session, window, "Escape")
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
            # The foot link's address goes to the system after anything the click sent there.
            follow_foot_link(self, session, window, "Return")
            wait_until("the foot link handed to the system", lambda: recorded(record), 5)
            self.assertEqual(recorded(record), [FOOT_LINK], "a service page's link reached the system")
            self.assertEqual(session.windows(), [(window, TITLE)])

    def test_plain_link_to_another_application_asks_first_and_keeps_the_page(self):
        url = "mailto:someone@example.invalid?subject=plain"
        with Session() as session:
            record = install_url_recorder(session)
            service = session.start_service(next_path="/plain-links")
            window = session.start_program().window()
            service.wait_for_page("/plain-links")
            # (A click must move the pointer: xdotool waits for the move.)
            for answer, height in [("Escape", 0.4), ("Return", 0.6)]:
                with self.subTest(answer=answer):
                    clicked = time.time()
                    session.click_in(window, 0.5, height)
                    question = wait_until("the question to open the address", lambda: asking(session), 5,
                                          session.windows)
                    session.x(["xdotool", "key", answer])
                    service.wait_for("the page still shown after the click", lambda r: r["time"] > clicked and
                                     isinstance(r.get("body"), dict) and r["body"].get("kind") == "still here")
                    wait_until("the question closed", lambda: question[0] not in dict(session.windows()), 5,
                               session.windows)
            # The foot link's address goes to the system after any that the answers sent.
            follow_foot_link(self, session, window, "Return")
            wait_until("the foot link handed to the system", lambda: FOOT_LINK in recorded(record), 5,
                       lambda: recorded(record))
            self.assertEqual(recorded(record), [url, FOOT_LINK])
            self.assertEqual([startup_id != "-" for _, startup_id, _ in launch_ids(record)], [True, True],
                             launch_ids(record))
            self.assertEqual(session.windows(), [(window, TITLE)])


class PageFullScreenTest(unittest.TestCase):
    """Full screen that a page asks for is the page's: Escape leaves it, and the window's
    own state, remembered for the next start, is not full screen."""

    def test_escape_leaves_it_and_the_window_is_not_remembered_full_screen(self):
        full = "_NET_WM_STATE_FULLSCREEN"
        with Session() as session:
            service = session.start_service(next_path="/fullscreen")
            program = session.start_program()
            window = program.window()
            service.wait_for_page("/fullscreen")
            time.sleep(PLACING)
            before = session.geometry(window)
            # (A click must move the pointer: xdotool waits for the move.)
            for leave, height in (("Escape", 0.4), (None, 0.6)):
                asked = time.time()
                session.click_in(window, 0.5, height)
                service.wait_for("the page in full screen", lambda r: r["time"] > asked and isinstance(
                    r.get("body"), dict) and r["body"].get("full") is True)
                wait_until("the window in full screen", lambda: full in session.net_wm_state(window), 5,
                           lambda: session.net_wm_state(window))
                if leave:
                    left = time.time()
                    session.x(["xdotool", "key", leave])
                    service.wait_for("the page out of full screen", lambda r: r["time"] > left and isinstance(
                        r.get("body"), dict) and r["body"].get("full") is False, 5)
                    wait_until("the window back", lambda: full not in session.net_wm_state(window) and
                               session.geometry(window) == before, 5, lambda: session.geometry(window))
            time.sleep(0.5)
            self.assertEqual(program.close(), 0, session.stderr_of(program.process))
            entry = json.loads(session.state_file.read_text())["main"]
            self.assertEqual((entry["fullscreen"], entry["width"], entry["height"], entry["x"], entry["y"]),
                             (False, *before))


class OtherApplicationsTest(unittest.TestCase):
    def test_only_the_users_own_navigation_asks_once_and_the_window_closes_while_it_asks(self):
        clicked = "tel:+10000000000"
        with Session() as session:
            record = install_url_recorder(session)
            service = session.start_service(next_path="/nag")
            program = session.start_program()
            window = program.window()
            service.wait_for_report("nagging")
            # The program decides on the page's addresses in the order the page goes to them,
            # and shows a question in that order too: a question about an address that the
            # page went to before the click would be listed before the click's.
            # (A click must move the pointer: xdotool waits for the move.)
            for height, answer in ((0.4, "Return"), (0.6, None)):
                session.click_in(window, 0.5, height)
                wait_until("the question for the clicked address", lambda: asking(session), 5, session.windows)
                self.assertEqual(len(asking(session)), 1, "asked for an address nobody clicked")
                if answer:
                    session.x(["xdotool", "key", answer])
                    wait_until("the question closed", lambda: not asking(session), 5, session.windows)
                    wait_until(f"{clicked} handed to the system", lambda: recorded(record), 5)
                    self.assertEqual(recorded(record), [clicked], "the question was about another address")
            # Closed while it asks: the process ends, and the open question hands nothing off.
            self.assertEqual(program.close(), 0, session.stderr_of(program.process))
            self.assertEqual(recorded(record), [clicked])


def permission_question(origin, what):
    return f"{origin} asks to {what}"


class PermissionTest(unittest.TestCase):
    """A page's request for a permission is put to the user, naming the page's origin and
    the permission; the answer holds for the rest of the run."""

    def test_the_user_is_asked_once_per_run(self):
        origin = f"http://{PRIMARY}"
        # what the page asks for, how the question names it, the key that answers it, what
        # the page then sees
        cases = [
            ("notifications", "show notifications", "alt+a", "granted"),
            ("notifications", "show notifications", "alt+b", "denied"),
            ("geolocation", "know your location", "alt+b", "denied"),
            ("clipboard-read", "read the clipboard", "alt+a", "read"),
        ]
        for ask, what, key, answer in cases:
            with self.subTest(ask=ask, key=key), Session() as session:
                service = session.start_service(next_path=f"/permissions?ask={ask}")
                program = session.start_program()
                window = program.window()
                service.wait_for_page("/permissions")
                title = permission_question(origin, what)
                for time_asked, height in ((1, 0.4), (2, 0.6)):
                    clicked = time.time()
                    session.click_in(window, 0.5, height)
                    if time_asked == 1:
                        wait_until(f"the question {title!r}", lambda: title in dict(session.windows()).values(),
                                   5, session.windows)
                        session.x(["xdotool", "key", key])
                    report = service.wait_for("the page's answer", lambda r: r["time"] > clicked and isinstance(
                        r.get("body"), dict) and r["body"].get("kind") == "permission")["body"]
                    self.assertEqual(report["answer"], answer, f"asked {time_asked} times")
                    wait_until("no question left", lambda: session.windows() == [(window, TITLE)], 5,
                               session.windows)
                self.assertEqual(program.close(), 0, session.stderr_of(program.process))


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
            # Started as the desktop's own launch, so that a running browser or mail client
            # comes to the front.
            self.assertEqual([(url, startup_id != "-") for url, startup_id, _ in launch_ids(record)],
                             [(url, True) for _, url in links], launch_ids(record))
            self.assertEqual(session.windows(), [(window, TITLE)])


class EveryOperationTest(unittest.TestCase):
    """A build whose own page calls every granted operation (tests/fixtures/e2e/pages-content)."""

    def test_every_granted_operation_answers_with_what_the_desktop_holds(self):
        self.assertEqual(len(EVERY_OPERATION), 94)
        with Session() as session:
            record = install_url_recorder(session)
            shutil.copy(WORDMARK, session.home / "picture.png")
            service = session.start_service(PRIMARY)
            window = session.start_program(PAGES_PROGRAM).window()
            service.wait_for_report("ready")
            time.sleep(PLACING)
            x, y, width, height = session.client_area(window)
            _, _, outer_x, outer_y = session.geometry(window)
            pointer = (x + width // 2, y + height // 2)
            session.click(*pointer)
            answers = service.wait_for_report("operations", timeout=60)["answers"]

            self.assertEqual(sorted({cmd for cmd, _, _ in answers}), EVERY_OPERATION)
            rejected = {cmd: value for cmd, outcome, value in answers if outcome == "rejected"}
            # The program's scope admits addresses, not paths.
            self.assertEqual(rejected, {
                "links:reveal_item_in_dir": f"Not allowed to reveal path {session.home / 'picture.png'}"})
            first = {}
            for cmd, _, value in answers:
                first.setdefault(cmd, value)
            screen = {"width": SCREEN[0], "height": SCREEN[1]}
            expected = {
                "app:name": PRODUCT_NAME,
                "app:identifier": IDENTIFIER,
                "window:get_all_windows": ["main"],
                "window:title": TITLE,
                "window:inner_size": {"width": width, "height": height},
                "window:inner_position": {"x": x, "y": y},
                "window:outer_position": {"x": outer_x, "y": outer_y},
                "window:scale_factor": 1,
                "window:is_maximized": False,
                "window:is_fullscreen": False,
                "window:is_focused": True,
                "window:is_visible": True,
                "window:is_decorated": True,
                "window:cursor_position": {"x": pointer[0], "y": pointer[1]},
                "webview:webview_size": {"width": width, "height": height},
                "path:resolve": str(session.home / "b"),
                "image:size": png_size(WORDMARK),
                "image:rgba": [255, 0, 0, 255, 0, 0, 255, 128],
                "links:open_external_url": None,
            }
            for cmd, value in expected.items():
                with self.subTest(cmd):
                    self.assertEqual(first[cmd], value)
            for cmd in ("window:primary_monitor", "window:current_monitor"):
                with self.subTest(cmd):
                    self.assertEqual((first[cmd]["position"], first[cmd]["size"]), ({"x": 0, "y": 0}, screen))
            self.assertEqual([m["size"] for m in first["window:available_monitors"]], [screen])
            self.assertEqual([v for c, _, v in answers if c == "image:size"], [png_size(WORDMARK)] * 2)
            self.assertEqual([v for c, _, v in answers if c == "path:resolve_directory"], [
                str(session.home), str(session.config / IDENTIFIER), str(session.data / IDENTIFIER),
                str(session.data / IDENTIFIER), str(session.cache / IDENTIFIER), "/tmp",
                str(PAGES_PROGRAM.resolve().parent)])
            wait_until("the window maximized by the page", lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in
                       session.net_wm_state(window), 5, lambda: session.net_wm_state(window))
            self.assertEqual(recorded(record), ["https://example.invalid/from-page"])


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
