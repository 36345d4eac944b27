"""Downloads that the service's pages start: they go to the user's download folder under a
name of their own, never over a file that is there, leave nothing behind when they fail,
and each is shown in the program's download window."""

import time
import unittest

from harness import Session, wait_until
from test_pages import QUIET, install_url_recorder, recorded

DOWNLOADS_TITLE = "Downloads"
USERS_OWN = b"the user's own file\n"
FROM_SERVICE = b"sent by the service\n"
FROM_PAGE = b"made by the page\n"
SLOW_SIZE = 4 * 1024 * 1024


def contents(folder):
    """Every entry of the folder with its bytes (None for anything but a file)."""
    return {p.name: (p.read_bytes() if p.is_file() else None) for p in folder.iterdir()}


def download_window(session):
    return next((w for w, title in session.windows() if title == DOWNLOADS_TITLE), None)


class DownloadTest(unittest.TestCase):
    def test_a_name_taken_gets_a_new_one_and_a_failed_download_leaves_nothing(self):
        with Session() as session:
            folder = session.home / "Downloads"
            folder.mkdir()
            (folder / "attach.bin").write_bytes(USERS_OWN)
            service = session.start_service(next_path="/downloads?get=attach.bin,blob,broken.bin,slow.bin")
            program = session.start_program()
            program.window()
            service.wait_for_report("downloads started")
            wait_until("the downloads saved", lambda: len(contents(folder)) == 4 and all(
                contents(folder).values()) and len(contents(folder).get("slow.bin") or b"") == SLOW_SIZE, 30,
                lambda: {name: len(data or b"") for name, data in contents(folder).items()})
            time.sleep(QUIET)
            found = contents(folder)
            self.assertEqual(found.pop("attach.bin"), USERS_OWN, "the user's own file was touched")
            self.assertEqual(found.pop("slow.bin"), b"s" * SLOW_SIZE)
            self.assertEqual(sorted(found), ["attach (1).bin", "attach (2).bin"])
            self.assertEqual(sorted(found.values()), sorted([FROM_SERVICE, FROM_PAGE]))
            self.assertIsNotNone(download_window(session), "no download window")
            self.assertEqual(program.close(), 0, session.stderr_of(program.process))
            self.assertEqual(sorted(contents(folder)), ["attach (1).bin", "attach (2).bin", "attach.bin", "slow.bin"])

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
            time.sleep(0.5)
            session.x(["xdotool", "key", "Return"])  # Open, the finished download's first button
            wait_until("the file handed to its application", lambda: recorded(record), 5, lambda: recorded(record))
            session.x(["xdotool", "key", "Tab", "Return"])  # then Show in Folder
            wait_until("the folder handed to the file manager", lambda: len(recorded(record)) == 2, 5,
                       lambda: recorded(record))
            # (GIO gives a local file to an application as its path.)
            self.assertEqual(recorded(record), [str(folder / "attach.bin"), str(folder)])
            self.assertEqual(program.close(), 0, session.stderr_of(program.process))


if __name__ == "__main__":
    unittest.main()
