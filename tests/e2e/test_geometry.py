"""Window geometry memory: what the window comes up as, given the file found at start, and
the file written when the window is closed."""

import json
import os
import signal
import subprocess
import time
import unittest
from dataclasses import dataclass, field

from harness import SCREEN, Session, wait_until

KEYS = ["width", "height", "x", "y", "prev_x", "prev_y",
        "maximized", "visible", "decorated", "fullscreen"]
MAXIMIZED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
CENTRED = "centred"  # where a new 1200 x 800 window is placed


def state_file_text(**members):
    entry = dict(width=1200, height=800, x=0, y=0, prev_x=0, prev_y=0,
                 maximized=False, visible=True, decorated=True, fullscreen=False)
    entry.update(members)
    return json.dumps({"main": entry}, indent=2)


def is_centred(corner):
    # The frame's top-left corner; the program may count the frame in or not, so allow
    # for a border and a title bar.
    x, y = corner
    return abs(x - (SCREEN[0] - 1200) // 2) <= 2 and 0 <= (SCREEN[1] - 800) // 2 - y <= 12


@dataclass
class Case:
    name: str
    found: str | None            # the geometry file at start; None: there is none
    shown: tuple                 # content size and frame corner at start (corner may be CENTRED)
    maximized: bool = False      # comes up maximized
    unmaximized: tuple | None = None   # rectangle after the user un-maximizes it
    maximize: bool = False       # the user maximizes it before closing
    saved: dict = field(default_factory=dict)  # members of the entry written at close


REMEMBERED = dict(width=1000, height=640, x=120, y=90)
NEW_WINDOW_SAVED = dict(width=1200, height=800, x=CENTRED, y=CENTRED, maximized=False)

CASES = [
    Case("first start", None, (1200, 800, CENTRED), saved=NEW_WINDOW_SAVED),
    Case("remembered rectangle", state_file_text(**REMEMBERED), (1000, 640, (120, 90)),
         saved=dict(REMEMBERED, maximized=False)),
    Case("rectangle off every display: size applied, placement kept",
         state_file_text(width=1000, height=640, x=5000, y=4000), (1000, 640, CENTRED),
         saved=dict(width=1000, height=640, x=CENTRED, y=CENTRED)),
    Case("damaged file is ignored", '{"main": {"width": 1000, "height": ', (1200, 800, CENTRED),
         saved=NEW_WINDOW_SAVED),
    Case("negative width rejects the file", state_file_text(width=-1, x=120, y=90),
         (1200, 800, CENTRED), saved=NEW_WINDOW_SAVED),
    Case("remembered maximized window", state_file_text(
        width=1000, height=640, x=0, y=0, prev_x=120, prev_y=90, maximized=True),
        (None, None, None), maximized=True, unmaximized=(1000, 640, (120, 90)),
        saved=dict(REMEMBERED, maximized=False)),
    Case("closed while maximized", None, (1200, 800, CENTRED), maximize=True,
         saved=dict(width=1200, height=800, x=0, y=0, prev_x=CENTRED, prev_y=CENTRED,
                    maximized=True)),
]


def matches(observed, expected):
    """observed (w, h, corner) against expected, where None matches anything."""
    width, height, corner = expected
    return ((width is None or observed[0] == width) and (height is None or observed[1] == height) and
            (corner is None or (is_centred(observed[2]) if corner == CENTRED else observed[2] == corner)))


class GeometryTest(unittest.TestCase):
    def test_restore_and_save(self):
        for case in CASES:
            with self.subTest(case.name), Session() as session:
                if case.found is not None:
                    session.state_file.parent.mkdir(parents=True)
                    session.state_file.write_text(case.found)
                program = session.start_program()
                window = program.window()

                def observe():
                    width, height, x, y = session.geometry(window)
                    return (width, height, (x, y)), MAXIMIZED <= session.net_wm_state(window)

                def settled(expected, maximized):
                    rect, is_max = observe()
                    return is_max == maximized and matches(rect, expected)

                wait_until(f"window {case.shown}, maximized {case.maximized}",
                           lambda: settled(case.shown, case.maximized), 10, observe)
                placed = observe()[0][2]
                # The program takes the window's coming up, and each move, as done once
                # the window has been still for a moment; act as a user would, after it.
                time.sleep(0.5)
                if case.unmaximized:
                    session.x(["wmctrl", "-i", "-r", window, "-b", "remove,maximized_vert,maximized_horz"])
                    wait_until(f"un-maximized window {case.unmaximized}",
                               lambda: settled(case.unmaximized, False), 10, observe)
                if case.maximize:
                    session.x(["wmctrl", "-i", "-r", window, "-b", "add,maximized_vert,maximized_horz"])
                    wait_until("maximized window", lambda: observe()[1], 10, observe)
                    time.sleep(0.5)
                self.assertEqual(program.close(), 0, session.stderr_of(program.process))

                self.assertTrue(session.state_file.exists(), "no geometry file written at close")
                text = session.state_file.read_text()
                try:
                    written = json.loads(text)
                except ValueError:
                    self.fail(f"geometry file is not JSON: {text!r}")
                self.assertEqual(list(written), ["main"], text)
                self.assertEqual(list(written["main"]), KEYS, text)
                self.assertEqual(text, json.dumps(written, indent=2), "layout differs")
                expected = dict(written["main"], visible=True, decorated=True, fullscreen=False)
                for key, value in case.saved.items():
                    expected[key] = placed[key in ("y", "prev_y")] if value == CENTRED else value
                self.assertEqual(written["main"], expected)


class SessionEndTest(unittest.TestCase):
    """The session ends the program with a signal (logging out, shutting down, a terminal's
    Ctrl+C): it ends as closing the window does, with the window's place written."""

    def test_a_signal_ends_the_program_in_order(self):
        # signals sent, one after another: the later ones arrive while the program exits
        cases = [
            ("SIGTERM", [signal.SIGTERM]),
            ("SIGHUP", [signal.SIGHUP]),
            ("SIGINT", [signal.SIGINT]),
            ("SIGTERM, then more during the exit", [signal.SIGTERM, signal.SIGTERM, signal.SIGHUP,
                                                     signal.SIGINT]),
        ]
        for name, signals in cases:
            with self.subTest(name), Session() as session:
                program = session.start_program()
                window = program.window()
                time.sleep(0.5)
                session.x(["wmctrl", "-i", "-r", window, "-e", "0,140,110,1000,640"])
                wait_until("the window moved", lambda: session.geometry(window)[:2] == (1000, 640), 10,
                           lambda: session.geometry(window))
                time.sleep(0.5)  # the program takes a move once the window is still
                width, height, x, y = session.geometry(window)
                for signum in signals:
                    os.kill(program.process.pid, signum)
                    time.sleep(0.02)
                try:
                    status = program.process.wait(timeout=15)
                except subprocess.TimeoutExpired:
                    self.fail(f"still running 15 s after {name}; {session.stderr_of(program.process)}")
                self.assertEqual(status, 0, session.stderr_of(program.process))
                self.assertTrue(session.state_file.exists(), "no geometry file written")
                entry = json.loads(session.state_file.read_text())["main"]
                self.assertEqual((entry["width"], entry["height"], entry["x"], entry["y"]),
                                 (width, height, x, y))
                self.assertEqual(list(session.state_file.parent.iterdir()), [session.state_file])


def read_only(path):
    """Mount steps that make a file or folder read-only, also for root."""
    return (["--bind", str(path)], ["-o", "remount,bind,ro"])


def fill(folder):
    """Fills the file system of `folder` to the last byte."""
    try:
        with open(folder / "filler", "wb", buffering=0) as filler:
            while True:
                filler.write(b"\0" * 4096)
    except OSError:
        pass


class StorageTest(unittest.TestCase):
    """Geometry storage that refuses the save, or is not what it seems: the program runs
    and exits 0, the previous file stays as it was, and nothing is written outside the
    geometry folder."""

    def test_storage_that_refuses_or_misleads(self):
        previous = state_file_text(**REMEMBERED)

        def cannot_create_folder(session):
            session.mount(session.config, *read_only(session.config))

        def read_only_file(session):
            session.state_file.write_text(previous)
            session.mount(session.state_file, *read_only(session.state_file))

        def link_in_place(session):
            session.state_file.symlink_to(session.dir / "outside" / "linked.json")

        def full_disk(session):
            session.mount(session.state_file.parent, ["-t", "tmpfs", "-o", "size=64k", "tmpfs"])
            session.state_file.write_text(previous)
            fill(session.state_file.parent)

        # name, arrange(session), what the geometry folder holds afterwards (None: no
        # folder), whether the file in it is the previous one
        cases = [
            ("a folder that cannot be created", cannot_create_folder, None, False),
            ("a read-only file", read_only_file, [".window-state.json"], True),
            # The link counts as no file; the save replaces the link, not what it points to.
            ("a link in the file's place", link_in_place, [".window-state.json"], False),
            ("a full disk", full_disk, [".window-state.json", "filler"], True),
        ]
        for name, arrange, folder_holds, keeps_previous in cases:
            with self.subTest(name), Session() as session:
                outside = session.dir / "outside"
                outside.mkdir()
                (outside / "linked.json").write_text(previous)
                folder = session.state_file.parent
                if arrange is not cannot_create_folder:
                    folder.mkdir(parents=True)
                arrange(session)
                before = tree(session.config, skip=folder) | tree(outside)

                program = session.start_program()
                program.window()
                time.sleep(0.5)
                self.assertEqual(program.close(), 0, session.stderr_of(program.process))

                self.assertEqual(tree(session.config, skip=folder) | tree(outside), before)
                if folder_holds is None:
                    self.assertFalse(folder.exists())
                    continue
                self.assertEqual(sorted(p.name for p in folder.iterdir()), folder_holds)
                self.assertFalse(session.state_file.is_symlink())
                if keeps_previous:
                    self.assertEqual(session.state_file.read_text(), previous)
                else:  # the link counted as no file: saved as a new window
                    entry = json.loads(session.state_file.read_text())["main"]
                    self.assertEqual((entry["width"], entry["height"]), (1200, 800))


def tree(root, skip=None):
    """Every path under root (but not under skip) with its contents, links as links."""
    found = {}
    for path in [root, *root.rglob("*")]:
        if skip is not None and (path == skip or skip in path.parents):
            continue
        if path.is_symlink():
            found[path] = ("link", os.readlink(path))
        elif path.is_file():
            found[path] = ("file", path.read_bytes())
        else:
            found[path] = ("folder",)
    return found


class FatalStartUpTest(unittest.TestCase):
    def test_a_toolkit_that_cannot_start_ends_the_program_without_touching_the_file(self):
        with Session() as session:
            session.state_file.parent.mkdir(parents=True)
            rejected = '{"main": "not an entry"}'
            session.state_file.write_text(rejected)
            del session.env["DISPLAY"]
            program = session.start_program()
            status = program.process.wait(timeout=20)
            self.assertEqual(status, 101)
            self.assertTrue(session.stderr_of(program.process).startswith(
                f"stderr of {program.process.args[0]}:\nerror while running application: "),
                session.stderr_of(program.process))
            self.assertEqual(session.state_file.read_text(), rejected)


if __name__ == "__main__":
    unittest.main()
