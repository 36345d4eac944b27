"""Downloads that the service's pages start: they go to the user's download folder under a
name of their own, never over a file that is there, leave nothing behind when they fail
or when the program ends, and each is shown in the program's download window, which never
takes the keyboard from the page. A page that starts several downloads on its own is
asked about."""

import os
import signal
import time
import unittest

from harness import PRIMARY, TITLE, Session, wait_until
from test_pages import install_url_recorder, launch_ids, recorded

DOWNLOADS_TITLE = "Downloads"
USERS_OWN = b"the user's own file\n"
FROM_SERVICE = b"sent by the service\n"
FROM_PAGE = b"made by the page\n"
SLOW_SIZE = 4 * 1024 * 1024


def contents(folder):
    """Every entry of the folder with its bytes (None for anything but a file)."""
    return {p.name: (p.read_bytes() if p.is_file() else None) for p in folder.iterdir()}


MULTIPLE_QUESTION = f"http://{PRIMARY} asks to download multiple files"


def download_window(session):
    return next((w for w, title in session.windows() if title == DOWNLOADS_TITLE), None)


def window_titled(session, title):
    return next((w for w, shown in session.windows() if shown == title), None)


def active_window(session):
    return int(session.x(["xdotool", "getactivewindow"]).stdout.strip())


def staging(folder):
    return sorted(p.name for p in folder.iterdir() if p.name.startswith(".ravelin-download-"))


class DownloadTest(unittest.TestCase):
    def test_a_name_taken_gets_a_new_one_and_a_failed_download_leaves_nothing(self):
        with Session() as session:
            folder = session.home / "Downloads"
            folder.mkdir()
            (folder / "attach.bin").write_bytes(USERS_OWN)
            service = session.start_service(next_path="/downloads?get=attach.bin,blob,broken.bin,slow.bin")
            program = session.start_program()
            program.window()
            # The page starts them all on its own: the second brings the question.
            wait_until("the question", lambda: window_titled(session, MULTIPLE_QUESTION), 20, session.windows)
            session.x(["xdotool", "key", "alt+a"])
            service.wait_for_report("downloads started")
            wait_until("the downloads saved", lambda: len(contents(folder)) == 4 and all(
                contents(folder).values()) and len(contents(folder).get("slow.bin") or b"") == SLOW_SIZE, 30,
                lambda: {name: len(data or b"") for name, data in contents(folder).items()})
            self.assertIsNotNone(download_window(session), "no download window")
            # Once the program has ended, nothing more can change in the folder.
            self.assertEqual(program.close(), 0, session.stderr_of(program.process))
            found = contents(folder)
            self.assertEqual(found.pop("attach.bin"), USERS_OWN, "the user's own file was touched")
            self.assertEqual(found.pop("slow.bin"), b"s" * SLOW_SIZE)
            self.assertEqual(sorted(found), ["attach (1).bin", "attach (2).bin"])
            self.assertEqual(sorted(found.values()), sorted([FROM_SERVICE, FROM_PAGE]))

    def test_the_download_window_opens_the_file_and_its_folder(self):
        with Session() as session:
            record = install_url_recorder(session, types=("text/plain", "inode/directory"))
            folder = session.home / "Downloads"
            service = session.start_service(next_path="/downloads?get=attach.bin")
            program = session.start_program()
            program.window()
            wait_until("the download saved", lambda: (folder / "attach.bin").is_file(), 20)
            window = wait_until("the download window", lambda: download_window(session), 5, session.windows)
            session.x(["wmctrl", "-i", "-a", window])
            wait_until("the download window active", lambda: active_window(session) == int(window, 16), 5)
            session.x(["xdotool", "key", "alt+o"])  # Open
            wait_until("the file handed to its application", lambda: recorded(record), 5, lambda: recorded(record))
            session.x(["xdotool", "key", "alt+f"])  # then Show in Folder
            wait_until("the folder handed to the file manager", lambda: len(recorded(record)) == 2, 5,
                       lambda: recorded(record))
            # (GIO gives a local file to an application as its path.)
            self.assertEqual(recorded(record), [str(folder / "attach.bin"), str(folder)])
            # Both started as the desktop's own launches, to come to the front.
            self.assertEqual([startup_id != "-" for _, startup_id, _ in launch_ids(record)], [True, True],
                             launch_ids(record))
            self.assertEqual(program.close(), 0, session.stderr_of(program.process))

    def test_the_download_window_never_takes_the_keyboard_and_stays_closed(self):
        with Session() as session:
            record = install_url_recorder(session, types=("application/octet-stream", "inode/directory"))
            folder = session.home / "Downloads"
            service = session.start_service(next_path="/downloads?get=slow.bin")
            program = session.start_program()
            main = program.window()
            downloads = wait_until("the download window", lambda: download_window(session), 20, session.windows)
            self.assertEqual(active_window(session), int(main, 16), "the download window took the keyboard")
            session.x(["wmctrl", "-i", "-c", downloads])
            wait_until("the download window closed", lambda: not download_window(session), 5, session.windows)
            # The user goes on typing in the page while the download runs and ends.
            keys_sent = 0
            while not (folder / "slow.bin").is_file() or keys_sent < 4:
                session.x(["xdotool", "key", "space", "Return"])
                keys_sent += 2
                time.sleep(0.3)
                self.assertLess(keys_sent, 200, "the slow download never ended")
            wait_until("every key in the page", lambda: len([r for r in service.requests() if isinstance(
                r.get("body"), dict) and r["body"].get("kind") == "key"]) == keys_sent, 10)
            self.assertIsNone(download_window(session), "the download window came back")
            self.assertEqual(recorded(record), [], "a key meant for the page opened a file")
            self.assertEqual(active_window(session), int(main, 16))
            # A new download shows it again, still without the keyboard.
            session.click_in(main, 0.5, 0.5)
            wait_until("the download window for a new download", lambda: download_window(session), 10,
                       session.windows)
            self.assertEqual(active_window(session), int(main, 16))
            self.assertEqual(program.close(), 0, session.stderr_of(program.process))


class MultipleDownloadsTest(unittest.TestCase):
    """Several downloads that a page starts on its own bring one question, whose answer
    holds for the origin, at later runs too."""

    def test_one_question_and_its_answer_holds(self):
        # (Past about six quick downloads the engine itself holds back a page's script.)
        many = ",".join(["attach.bin"] * 4)
        for key, answer in (("alt+b", "refused"), ("alt+a", "allowed")):
            with self.subTest(answer=answer), Session() as session:
                folder = session.home / "Downloads"
                service = session.start_service(next_path=f"/downloads?get={many}&pause=100")

                def requested(since):
                    return len([r for r in service.requests() if r["path"] == "/download/attach.bin" and
                                r["time"] > since])

                for height, run in ((0.9, "asked"), (0.95, "the next run, not asked")):
                    program = session.start_program()
                    main = program.window()
                    if run == "asked":
                        wait_until("the question", lambda: window_titled(session, MULTIPLE_QUESTION), 20,
                                   session.windows)
                        session.x(["xdotool", "key", key])
                    service.wait_for("this run's downloads started", lambda r: isinstance(r.get("body"), dict) and
                                     r["body"].get("kind") == "downloads started" and r["time"] > program.started)
                    # Then the user's own download (below the download window): once it is
                    # saved, the page's have had their answer. (The engine itself may drop
                    # some of a page's quick downloads; each that reached the service counts.)
                    clicked = time.time()
                    session.click_in(main, 0.5, height)
                    expected = (lambda: 2) if answer == "refused" else (lambda: requested(program.started))
                    wait_until("the user's own download", lambda: requested(clicked) == 1 and len(
                        contents(folder)) == expected() and all(contents(folder).values()), 30,
                        lambda: (sorted(contents(folder)), requested(program.started)))
                    if answer == "allowed":
                        self.assertGreaterEqual(len(contents(folder)), 4, "the page's downloads did not go on")
                    self.assertIsNone(window_titled(session, MULTIPLE_QUESTION), "asked again")
                    self.assertEqual(program.close(), 0, session.stderr_of(program.process))
                    for entry in folder.iterdir():
                        entry.unlink()


class StagingTest(unittest.TestCase):
    """A download is written in a private folder in the download folder until it is whole;
    the program never leaves that behind when it ends, and a later run removes what a
    killed run left (and nothing of the user's)."""

    def test_ending_during_a_download_leaves_no_staging(self):
        for how in ("close", "SIGTERM"):
            with self.subTest(how=how), Session() as session:
                folder = session.home / "Downloads"
                service = session.start_service(next_path="/downloads?get=slow.bin")
                program = session.start_program()
                program.window()
                service.wait_for_report("downloads started")
                wait_until("the download under way", lambda: staging(folder), 10, lambda: contents(folder))
                if how == "close":
                    self.assertEqual(program.close(), 0, session.stderr_of(program.process))
                else:
                    program.process.send_signal(signal.SIGTERM)
                    self.assertEqual(program.process.wait(timeout=15), 0, session.stderr_of(program.process))
                self.assertEqual(contents(folder), {})

    def test_a_later_run_removes_what_a_killed_run_left_and_nothing_else(self):
        with Session() as session:
            folder = session.home / "Downloads"
            folder.mkdir()
            # The user's own things that look alike: not the program's to remove.
            users = {".ravelin-download-mine00": 0o755, ".ravelin-download-mine01": 0o700}
            for name, mode in users.items():
                (folder / name).mkdir(mode=mode)
                (folder / name / "kept.txt").write_bytes(USERS_OWN)
            (folder / ".ravelin-download-mine01" / "inner").mkdir()
            (folder / ".ravelin-download-file00").write_bytes(USERS_OWN)
            service = session.start_service(next_path="/downloads?get=slow.bin")
            program = session.start_program()
            program.window()
            left = wait_until("the download under way", lambda: set(staging(folder)) - set(users) - {
                ".ravelin-download-file00"}, 10, lambda: contents(folder))
            program.process.send_signal(signal.SIGKILL)
            program.process.wait(timeout=10)
            self.assertTrue(all((folder / name).exists() for name in left), "nothing left to find")

            program = session.start_program()
            program.window()
            wait_until("the killed run's staging removed", lambda: not any(
                (folder / name).exists() for name in left), 10, lambda: sorted(os.listdir(folder)))
            for name in users:
                self.assertEqual((folder / name / "kept.txt").read_bytes(), USERS_OWN)
            self.assertEqual((folder / ".ravelin-download-file00").read_bytes(), USERS_OWN)
            self.assertEqual(program.close(), 0, session.stderr_of(program.process))


if __name__ == "__main__":
    unittest.main()
