"""What the service's web app gets from the web view: its site data kept with the logins,
the storage manager, printing that never traps the window, and the browser's keys."""

import json
import shutil
import unittest

from harness import (IDENTIFIER, Session, press, replace_service, reports, start_on_keys_page, wait_for_reports,
                     wait_until)

VALUE = "kept by the web app"
# What navigator.storage answers (the types of what it resolves with).
STORAGE_API = {
    "estimate": {"outcome": "resolved", "value": "number,number"},
    "persisted": {"outcome": "resolved", "value": "boolean"},
    "persist": {"outcome": "resolved", "value": "boolean"},
    "getDirectory": {"outcome": "resolved", "value": "directory:"},
}


def resolved(value):
    return {"outcome": "resolved", "value": value}


class SiteDataTest(unittest.TestCase):
    def run_storage_page(self, session, service, step):
        """Runs the program on the storage page's step and closes it; returns the report."""
        service = replace_service(session, service, f"/storage?step={step}") if service else \
            session.start_service(next_path=f"/storage?step={step}")
        program = session.start_program()
        report = service.wait_for_report("storage", timeout=40)
        self.assertEqual(program.close(), 0, session.stderr_of(program.process))
        return service, report

    def test_site_data_is_kept_with_the_logins_and_survives_a_cleared_cache_folder(self):
        with Session() as session:
            service, kept = self.run_storage_page(session, None, "keep")
            self.assertEqual(kept["api"], STORAGE_API)
            self.assertEqual(kept["held"], {"serviceWorker": resolved(True), "indexedDB": resolved(VALUE),
                                            "localStorage": resolved(VALUE), "ownFiles": resolved("kept.txt")})
            # The cache folder holds the HTTP cache alone, where it has always been.
            cache = session.cache / IDENTIFIER
            self.assertEqual([p.name for p in cache.iterdir()], ["WebKitCache"])
            self.assertTrue(all(p.name.startswith("Version ") for p in (cache / "WebKitCache").iterdir()))

            shutil.rmtree(session.cache)
            session.cache.mkdir(mode=0o700)
            service, held = self.run_storage_page(session, service, "check")
            self.assertEqual(held["api"], STORAGE_API)
            self.assertEqual(held["held"], {
                "serviceWorker": resolved(True), "offlineCache": resolved("kept offline"),
                "indexedDB": resolved(VALUE), "localStorage": resolved(VALUE), "ownFiles": resolved("kept.txt")})

    def test_an_offline_cache_kept_in_the_cache_folder_by_an_earlier_version_moves_to_the_data_folder(self):
        with Session() as session:
            service, _ = self.run_storage_page(session, None, "keep")
            # Where an earlier version of the program kept the service worker's caches.
            data, cache = session.data / IDENTIFIER, session.cache / IDENTIFIER
            shutil.move(data / "CacheStorage", cache / "CacheStorage")
            service, held = self.run_storage_page(session, service, "check")
            self.assertEqual(held["held"]["offlineCache"], resolved("kept offline"))
            self.assertFalse((cache / "CacheStorage").exists())


def print_dialogs(session):
    return [w for w, title in session.windows() if title == "Print"]


class PrintTest(unittest.TestCase):
    def open_print_dialog(self, session):
        """Starts the program on the page that prints at a click, and clicks it."""
        service = session.start_service(next_path="/print")
        program = session.start_program()
        window = program.window()
        service.wait_for_page("/print")
        session.click_in(window, 0.5, 0.5)
        wait_until("the print dialog", lambda: print_dialogs(session), 15, session.windows)
        return program

    def test_the_window_closes_while_a_pages_print_dialog_is_open(self):
        with Session() as session:
            program = self.open_print_dialog(session)
            self.assertEqual(program.close(), 0)
            self.assertIn("main", json.loads(session.state_file.read_text()))

    def test_a_page_prints_where_the_user_chooses_in_the_dialog(self):
        with Session() as session:
            program = self.open_print_dialog(session)
            # The only printer here is GTK's Print to File, which writes ~/output.pdf.
            session.x(["xdotool", "key", "Down", "space"])
            session.x(["xdotool", "key", "alt+p"])
            output = session.home / "output.pdf"
            wait_until("the printed page", lambda: output.exists() and output.stat().st_size > 1000, 30)
            wait_until("the print dialog gone", lambda: not print_dialogs(session), 10, session.windows)
            self.assertEqual(output.read_bytes()[:5], b"%PDF-")
            self.assertEqual(program.close(), 0)


class BrowserKeysTest(unittest.TestCase):
    def test_reload_and_history_keys(self):
        # Each key, and the page the window shows after it (by its query).
        steps = [("F5", "?n=2"), ("ctrl+r", "?n=2"), ("alt+Left", "?n=1&go=2"), ("alt+Right", "?n=2"),
                 ("XF86Back", "?n=1&go=2"), ("XF86Forward", "?n=2")]
        with Session() as session:
            service = session.start_service(next_path="/keys?n=1&go=2")
            program = session.start_program()
            window = program.window()
            shown = lambda: [r["search"] for r in reports(service, "shown")]
            wait_until("the second page", lambda: shown()[-1:] == ["?n=2"], 20, shown)
            for key, expected in steps:
                with self.subTest(key=key):
                    before = len(shown())
                    press(session, window, key)
                    wait_until(f"a page shown after {key}", lambda: len(shown()) > before, 10, shown)
                    self.assertEqual(shown()[before:], [expected])

    def test_find_bar_and_print_keys(self):
        with Session() as session:
            service, program, window = start_on_keys_page(session)
            selected = lambda: [(r["text"], r["where"]) for r in reports(service, "selection")]
            # Each step: the keys, then what the page has selected.
            steps = [(["ctrl+f", "n", "e", "e", "d", "l", "e"], ("needle", "first")),
                     (["Return"], ("needle", "second")),
                     (["shift+F3"], ("needle", "first")),
                     (["F3"], ("needle", "second"))]
            for keys, expected in steps:
                with self.subTest(keys=keys):
                    press(session, window, *keys)
                    wait_until(f"{expected} selected", lambda: selected()[-1:] == [expected], 10, selected)
            # Escape closes the bar and gives the page the keyboard again: the page hears so,
            # and the keys reach it.
            focused = len(reports(service, "focus"))
            press(session, window, "Escape")
            wait_until("the page's focus", lambda: len(reports(service, "focus")) > focused, 10)
            press(session, window, "z")
            service.wait_for_report("key", lambda body: body["key"] == "z")
            self.assertNotIn("n", [r["key"] for r in reports(service, "key")])

            press(session, window, "ctrl+p")
            dialog = wait_until("the print dialog", lambda: print_dialogs(session), 15, session.windows)
            session.x(["wmctrl", "-i", "-c", dialog[0]])
            wait_until("the print dialog gone", lambda: not print_dialogs(session), 10, session.windows)
            self.assertEqual(program.close(), 0)

    def test_zoom_and_developer_tools_keys_do_nothing(self):
        with Session() as session:
            service, program, window = start_on_keys_page(session)
            windows = session.windows()
            press(session, window, "a")
            before = service.wait_for_report("key", lambda body: body["key"] == "a")["viewport"]
            press(session, window, "ctrl+plus", "ctrl+equal", "ctrl+minus", "ctrl+0", "F12", "ctrl+shift+i",
                  "ctrl+shift+j", "z")
            after = service.wait_for_report("key", lambda body: body["key"] == "z")["viewport"]
            self.assertEqual(after, before)
            self.assertEqual(session.windows(), windows)


if __name__ == "__main__":
    unittest.main()
