"""The real ravelin.exe under Wine, finding the tests' stand-in WebView2 runtime as it
finds a runtime on a user's computer.

What a real WebView2 runtime does with these calls cannot be seen here: no runtime runs
under Wine. The stand-in client DLL records each call the program makes to the web view.
"""

import json
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
from dataclasses import dataclass
from pathlib import Path
from xml.etree import ElementTree

from wine import (BETA, CANARY, CLIENT_DLL, DEV, EDGE_BROWSER, IDENTIFIER, RUNTIME_VERSION, STABLE, TITLE, WINE,
                  WineTest, windows_path)

ARGUMENTS = "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required"
SETTINGS = [
    "Settings.put_IsStatusBarEnabled 0",
    "Settings.put_AreDefaultContextMenusEnabled 1",
    "Settings.put_IsZoomControlEnabled 0",
    "Settings.put_AreDevToolsEnabled 0",
    "Settings.put_IsScriptEnabled 1",
    "Settings.put_IsGeneralAutofillEnabled 1",
    "Settings.put_IsPinchZoomEnabled 0",
    "Settings.put_IsSwipeNavigationEnabled 0",
    "Settings.put_IsNonClientRegionSupportEnabled 1",
]
TRAFFIC = [
    "WebView.add_NavigationStarting",
    "WebView.add_WebMessageReceived",
    "WebView.add_NewWindowRequested",
    "WebView.add_WebResourceRequested",
    "WebView.AddWebResourceRequestedFilter http://ravelin.localhost/* 0",
]
MISSING_RUNTIME_FAILURE = "Failed to setup app: Could not find the webview runtime, make sure it is installed"


def png_size(data):
    width, height = int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")
    return {"width": width, "height": height}


def every_operation(picture, picture_bytes):
    """Every operation granted to the program's pages, with arguments a page would send. Ids
    of what pages make count from 1 in the order they are made."""
    window_queries = [
        "get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
        "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
        "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "is_always_on_top", "title",
        "theme", "current_monitor", "primary_monitor", "available_monitors", "cursor_position", "activity_name",
        "scene_identifier"]
    return [
        *[(f"app:{op}", {}) for op in ("name", "version", "identifier", "shell_version", "bundle_type",
                                       "supports_multiple_windows")],
        ("app:register_listener", {"event": "exit-requested"}),
        ("app:remove_listener", {"event": "exit-requested", "eventId": 1}),
        ("event:listen", {"event": "ping"}),
        ("event:emit", {"event": "ping", "payload": 1}),
        ("event:emit_to", {"event": "ping", "target": "main"}),
        ("event:unlisten", {"event": "ping", "eventId": 2}),
        *[(f"window:{op}", {}) for op in window_queries],
        ("window:monitor_from_point", {"x": 10, "y": 10}),
        *[(f"webview:{op}", {}) for op in ("get_all_webviews", "webview_position", "webview_size", "toggle_devtools")],
        *[("path:resolve_directory", {"directory": d}) for d in ("home", "appConfig", "appLocalData")],
        ("path:resolve", {"paths": ["C:\\a", "..\\b"]}),
        ("path:normalize", {"path": "C:/a//b/../c"}),
        ("path:join", {"paths": ["a", "b", "../c.txt"]}),
        ("path:dirname", {"path": "C:\\a\\b\\c.txt"}),
        ("path:extname", {"path": "C:\\a\\b\\c.txt"}),
        ("path:basename", {"path": "C:\\a\\b\\c.txt", "ext": ".txt"}),
        ("path:is_absolute", {"path": "C:\\a"}),
        ("image:from_bytes", {"bytes": list(picture_bytes)}),
        ("image:from_path", {"path": picture}),
        ("image:from_rgba", {"rgba": [255, 0, 0, 255, 0, 0, 255, 128], "width": 2, "height": 1}),
        ("image:size", {"rid": 2}),
        ("image:rgba", {"rid": 3}),
        ("menu:create", {"kind": "MenuItem", "id": "open", "text": "Open", "accelerator": "CmdOrCtrl+O"}),
        ("menu:create", {"kind": "Check", "id": "wrap", "text": "Wrap", "checked": True}),
        ("menu:create", {"kind": "Icon", "id": "logo", "text": "Logo", "icon": 1}),
        ("menu:create", {"kind": "Predefined", "item": "copy"}),
        ("menu:create", {"kind": "Submenu", "id": "file", "text": "File", "items": [4, 5]}),
        ("menu:create", {"kind": "Menu", "id": "bar", "items": [8]}),
        ("menu:append", {"rid": 8, "items": [6]}),
        ("menu:prepend", {"rid": 8, "items": [7]}),
        ("menu:remove", {"rid": 8, "item": 7}),
        ("menu:insert", {"rid": 8, "items": [7], "position": 1}),
        ("menu:remove_at", {"rid": 8, "position": 1}),
        ("menu:items", {"rid": 8}),
        ("menu:find", {"rid": 9, "id": "wrap"}),
        ("menu:text", {"rid": 5}),
        ("menu:set_text", {"rid": 5, "text": "Wrap lines"}),
        ("menu:is_enabled", {"rid": 5}),
        ("menu:set_enabled", {"rid": 5, "enabled": False}),
        ("menu:is_checked", {"rid": 5}),
        ("menu:set_checked", {"rid": 5, "checked": False}),
        ("menu:set_accelerator", {"rid": 5, "accelerator": "Alt+W"}),
        ("menu:set_icon", {"rid": 6, "icon": 3}),
        ("menu:create_default", {}),
        ("menu:set_as_window_list_menu", {"rid": 8}),
        ("menu:set_as_help_menu", {"rid": 8}),
        ("menu:set_as_app_menu", {"rid": 30}),
        ("menu:set_as_window_menu", {"rid": 9}),
        ("tray:create", {"id": "ravelin-tray", "icon": 1, "menu": 9, "tooltip": "Ravelin"}),
        ("tray:find", {"id": "ravelin-tray"}),
        ("tray:set_icon", {"rid": 31, "icon": 3}),
        ("tray:set_template_icon", {"rid": 31, "icon": 1}),
        ("tray:set_icon_is_template", {"rid": 31, "asTemplate": True}),
        ("tray:set_menu", {"rid": 31, "menu": 9}),
        ("tray:set_show_menu_on_left_click", {"rid": 31, "onLeft": False}),
        ("tray:set_temp_dir", {"rid": 31, "path": "C:\\windows\\temp"}),
        ("tray:set_title", {"rid": 31, "text": "Ravelin"}),
        ("tray:set_tooltip", {"rid": 31, "text": "Ravelin is running"}),
        ("tray:set_visible", {"rid": 31, "visible": True}),
        ("tray:remove", {"id": "ravelin-tray"}),
        ("resources:close", {"rid": 2}),
        ("links:reveal_item_in_dir", {"path": picture}),
        ("links:open_external_url", {"url": "file:///C:/windows/win.ini"}),
        ("window:toggle_maximize", {}),
        ("menu:popup", {"rid": 9, "at": {"x": 20, "y": 20}}),
    ]


def client_size(state):
    left, top, right, bottom = state["client"]
    return right - left, bottom - top


def centred(state, width, height):
    """Where the frame's corner goes: the whole frame's width, the part above the content."""
    work_left, work_top, work_right, work_bottom = state["work"]
    frame_left, frame_top, frame_right, _ = state["frame"]
    return [work_left + (work_right - work_left - (width + frame_right - frame_left)) // 2,
            work_top + (work_bottom - work_top - (height - frame_top)) // 2]


def geometry_file(width, height, x, y, prev_x, prev_y, maximized=False):
    return ('{\n  "main": {\n'
            f'    "width": {width},\n    "height": {height},\n    "x": {x},\n    "y": {y},\n'
            f'    "prev_x": {prev_x},\n    "prev_y": {prev_y},\n'
            f'    "maximized": {json.dumps(maximized)},\n    "visible": true,\n    "decorated": true,\n'
            '    "fullscreen": false\n  }\n}')


class Executable(unittest.TestCase):
    """What the file itself carries; read on the build machine, without Wine."""

    def setUp(self):
        self.exe = Path(os.environ["RAVELIN_EXE"])
        self.header = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(self.exe)],
                                     capture_output=True, text=True, check=True).stdout

    def test_neither_imports_nor_names_a_webview2_dll(self):
        imports = re.findall(r"DLL Name: (\S+)", self.header)
        self.assertIn("KERNEL32.dll", imports)
        self.assertFalse([name for name in imports if "webview" in name.lower()], imports)
        content = self.exe.read_bytes().lower()
        for encoding in ("ascii", "utf-16-le"):
            self.assertNotIn("webview2loader".encode(encoding), content)

    def test_carries_its_manifest_icon_and_version(self):
        table = self.header.split("The .rsrc Resource Directory section:")[1]
        types = {int(t, 16) for t in re.findall(r"^\w+   Entry: ID: 0x(\w+)", table, re.MULTILINE)}
        rt_icon, rt_group_icon, rt_version, rt_manifest = 3, 14, 16, 24
        self.assertLessEqual({rt_icon, rt_group_icon, rt_version, rt_manifest}, types)
        content = self.exe.read_bytes()
        for text in ("Ravelin", "1.1.0", IDENTIFIER):
            self.assertIn(text.encode("utf-16-le"), content, f"the version resource lacks {text}")

    def test_its_manifest_declares_long_paths(self):
        content = self.exe.read_bytes()
        start = content.index(b"<assembly ")
        manifest = ElementTree.fromstring(content[start:content.index(b"</assembly>", start) + len(b"</assembly>")])
        settings = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
        self.assertEqual([e.text for e in manifest.iter(f"{settings}longPathAware")], ["true"])

    def test_reserves_1_mib_for_the_main_threads_stack(self):
        reserve = re.search(r"^SizeOfStackReserve\s+([0-9a-fA-F]+)$", self.header, re.MULTILINE)
        self.assertEqual(int(reserve.group(1), 16), 1024 * 1024)

    def test_stays_under_2_mib_stripped(self):
        with tempfile.TemporaryDirectory() as folder:
            stripped = Path(folder) / "ravelin.exe"
            subprocess.run(["x86_64-w64-mingw32-strip", "-o", str(stripped), str(self.exe)], check=True)
            self.assertLess(stripped.stat().st_size, 2 * 1024 * 1024)


class FirstLaunch(WineTest):
    def test_opens_one_centred_window_and_hosts_the_start_page_as_configured(self):
        program = self.start("--ignored", "argument")
        state = self.window()
        self.assertEqual(client_size(state), (1200, 800))
        self.assertEqual(state["outer"][:2], centred(state, 1200, 800))
        self.assertTrue(state["foreground"])
        self.wait_for_call("WebView.Navigate")

        calls = self.calls()
        data_folder = f"C:\\users\\{self.local.parent.parent.parent.name}\\AppData\\Local\\{IDENTIFIER}"
        language = next(c for c in calls if c.startswith("options.Language ")).split(" ", 1)[1]
        self.assertRegex(language, r"^[a-z]{2,3}(-[A-Za-z0-9]+)*$")
        expected = [
            f"client DLL {windows_path(self.stable / CLIENT_DLL)}",
            f"CreateWebViewEnvironmentWithOptionsInternal 1 0 {data_folder}",
            f"options.AdditionalBrowserArguments {ARGUMENTS}",
            f"options.Language {language}",
            "options.TargetCompatibleBrowserVersion 138.0.3351.48",
            "options.AllowSingleSignOnUsingOSPrimaryAccount 0",
            "options.QueryInterface(EnvironmentOptions2) refused",
            "Environment.CreateCoreWebView2Controller window",
            *SETTINGS,
            "Controller.put_AllowExternalDrop 0",
            "WebView.add_ProcessFailed",
            *TRAFFIC,
            "Controller.put_Bounds 0 0 1200 800",
            "Controller.put_IsVisible 1",
            "WebView.Navigate http://ravelin.localhost/index.html",
        ]
        scripts_and_focus = ("Controller.MoveFocus", "WebView.AddScriptToExecuteOnDocumentCreated")
        self.assertEqual([c for c in calls if not c.startswith(scripts_and_focus)][:len(expected)], expected)
        self.assertTrue(self.local.is_dir())

        # The web view follows the window's size.
        outer_width = state["outer"][2] - state["outer"][0]
        outer_height = state["outer"][3] - state["outer"][1]
        self.probe("resize", TITLE, str(outer_width + 100), str(outer_height + 50))
        self.wait_for_call("Controller.put_Bounds 0 0 1300 850")

        self.probe("close", TITLE)
        status, err = self.finish(program)
        self.assertEqual(status, 0, err)
        self.assertIn("Controller.Close", self.calls())
        self.assertNotIn("client DLL freed while the program runs", self.calls())

    def test_names_itself_as_the_installer_s_shortcut_does_before_a_window_shows(self):
        """Wine keeps no taskbar identity: its relay trace shows what the program sets."""
        self.trace_calls("shell32.SetCurrentProcessExplicitAppUserModelID", "shcore.SetCurrentProcessExplicitAppUserModelID",
                         "user32.ShowWindow")
        program = self.start(WINEDEBUG="+relay")
        self.window()
        self.probe("close", TITLE)
        status, err = self.finish(program)
        self.assertEqual(status, 0, err)
        calls = re.findall(r'Call \w+\.(SetCurrentProcessExplicitAppUserModelID|ShowWindow)\(\w+(?: L"([^"]*)")?', err)
        self.assertEqual(calls[0], ("SetCurrentProcessExplicitAppUserModelID", IDENTIFIER), calls[:3])

    def test_a_runtime_that_cannot_start_is_tried_once_more_then_ends_the_start_without_a_dialog(self):
        program = self.start(RAVELIN_WEBVIEW2_FAIL="environment")
        status, err = self.finish(program)
        self.assertEqual(status, 101, err)
        self.assertIn("Failed to setup app: cannot create the web view environment: ", err)
        self.assertNotIn("Could not find", err)
        self.assertEqual(sum(c.startswith("CreateWebViewEnvironmentWithOptionsInternal") for c in self.calls()), 2)

    def test_a_creation_that_fails_once_succeeds_the_second_time(self):
        program = self.start(RAVELIN_WEBVIEW2_FAIL="environment-once")
        self.window()
        self.wait_for_call("WebView.Navigate")
        self.assertEqual(sum(c.startswith("CreateWebViewEnvironmentWithOptionsInternal") for c in self.calls()), 2)
        self.probe("close", TITLE)
        status, err = self.finish(program)
        self.assertEqual(status, 0, err)


class Geometry(WineTest):
    def test_closing_writes_the_file_and_the_next_run_restores_the_window(self):
        program = self.start()
        first = self.window()
        centre = first["outer"][:2]
        frame_left, frame_top, frame_right, frame_bottom = first["frame"]
        self.probe("move", TITLE, "100", "60")
        self.probe("resize", TITLE, str(1000 + frame_right - frame_left), str(700 + frame_bottom - frame_top))
        time.sleep(0.5)
        self.probe("close", TITLE)
        status, err = self.finish(program)
        self.assertEqual(status, 0, err)

        state_file = self.roaming / ".window-state.json"
        self.assertEqual(state_file.read_text(), geometry_file(1000, 700, 100, 60, *centre))
        self.assertEqual([p.name for p in self.roaming.iterdir()], [".window-state.json"], "a temporary file was left")

        program = self.start()
        second = self.window()
        self.assertEqual(client_size(second), (1000, 700))
        self.assertEqual(second["outer"][:2], [100, 60])
        self.probe("close", TITLE)
        status, err = self.finish(program)
        self.assertEqual(status, 0, err)


    def test_a_run_without_a_move_keeps_the_file_and_a_maximized_window_comes_back_from_maximized(self):
        # (name, file); a maximized window's corner is the work area's, here the screen's
        cases = [("in place", geometry_file(1000, 700, 100, 60, 300, 200)),
                 ("maximized", geometry_file(1000, 700, 0, 0, 300, 200, maximized=True))]
        state_file = self.roaming / ".window-state.json"
        for name, text in cases:
            with self.subTest(name):
                self.roaming.mkdir(parents=True, exist_ok=True)
                state_file.write_text(text)
                for run in range(2):
                    program = self.start()
                    state = self.window()
                    self.assertEqual(state["maximized"], name == "maximized")
                    time.sleep(0.5)  # time for any move to be taken
                    self.probe("close", TITLE)
                    status, err = self.finish(program)
                    self.assertEqual(status, 0, err)
                    self.assertEqual(state_file.read_text(), text, f"run {run + 1} changed the file")

                program = self.start()
                self.window()
                self.probe("restore", TITLE)
                state = self.window()
                self.assertEqual(state["outer"][:2], [300, 200] if name == "maximized" else [100, 60])
                self.assertEqual(client_size(state), (1000, 700))
                self.probe("close", TITLE)
                self.assertEqual(self.finish(program)[0], 0)


class Frame(WineTest):
    def test_the_title_bar_is_dark_while_the_system_s_applications_are(self):
        """Wine draws no dark frames: a stand-in dwmapi.dll records what the program asks for."""
        shutil.copy(os.environ["RAVELIN_FAKE_DWMAPI"], self.program_folder / "dwmapi.dll")
        log = self.folder / "dwmapi.log"
        personalize = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize"
        dark_frame = "DwmSetWindowAttribute 20"  # DWMWA_USE_IMMERSIVE_DARK_MODE

        def frames():
            return [line for line in (log.read_text().splitlines() if log.exists() else [])
                    if line.startswith(dark_frame)]

        self.registry_value(personalize, "AppsUseLightTheme", 0, "REG_DWORD")
        program = self.start(WINEDLLOVERRIDES=os.environ.get("WINEDLLOVERRIDES", "") + ";dwmapi=n",
                             RAVELIN_DWMAPI_LOG=windows_path(log))
        self.window()
        self.assertEqual(frames(), [f"{dark_frame} 1"])

        # The user switches to light colours, then back to dark.
        for light, expected in ((1, 0), (0, 1)):
            count = len(frames())
            self.registry_value(personalize, "AppsUseLightTheme", light, "REG_DWORD")
            self.probe("setting-change", "ImmersiveColorSet")
            until = time.monotonic() + 10
            while len(frames()) == count and time.monotonic() < until:
                time.sleep(0.05)
            self.assertEqual(frames()[count:], [f"{dark_frame} {expected}"])
        self.probe("close", TITLE)
        self.assertEqual(self.finish(program)[0], 0)


class SessionEnd(WineTest):
    def test_the_window_s_place_is_written_before_the_system_ends_the_program(self):
        program = self.start()
        centre = self.window()["outer"][:2]
        self.probe("move", TITLE, "100", "60")
        self.probe("end-session", TITLE)
        self.finish(program)
        state_file = self.roaming / ".window-state.json"
        self.assertTrue(state_file.exists(), "nothing written at the end of the session")
        self.assertEqual(state_file.read_text(), geometry_file(1200, 800, 100, 60, *centre))


class SingleInstance(WineTest):
    def test_a_second_launch_exits_0_and_brings_the_minimized_window_back(self):
        program = self.start()
        self.window()
        self.wait_for_call("WebView.Navigate")
        self.probe("minimize", TITLE)
        self.assertTrue(self.window()["minimized"])

        second = self.start("--second", "a|b")
        status, err = self.finish(second)
        self.assertEqual(status, 0, err)
        state = self.window()
        self.assertFalse(state["minimized"])
        self.assertTrue(state["foreground"])
        self.assertEqual(sum(c.startswith("CreateWebViewEnvironmentWithOptionsInternal") for c in self.calls()), 1,
                         "the later launch started a web view")
        self.assertIsNone(program.poll())

        self.probe("close", TITLE)
        self.assertEqual(self.finish(program)[0], 0)

    def test_a_later_launch_lets_the_running_instance_take_the_foreground_before_handing_off(self):
        """Wine grants the foreground to anyone: its relay trace shows what the launch allows."""
        self.trace_calls("user32.AllowSetForegroundWindow", "user32.SendMessageTimeoutW")
        program = self.start()
        running = self.window()["process"]
        self.wait_for_call("WebView.Navigate")
        status, err = self.finish(self.start("--second", WINEDEBUG="+relay"))
        self.assertEqual(status, 0, err)
        calls = [(name, int(first, 16)) for name, first in re.findall(r"Call user32\.(\w+)\((\w+)", err)]
        self.assertEqual([name for name, _ in calls], ["AllowSetForegroundWindow", "SendMessageTimeoutW"])
        self.assertEqual(calls[0][1], running)
        self.probe("close", TITLE)
        self.assertEqual(self.finish(program)[0], 0)

    def test_a_later_launch_whose_argument_is_not_utf16_still_hands_off(self):
        program = self.start()
        self.window()
        self.wait_for_call("WebView.Navigate")
        self.probe("minimize", TITLE)
        self.assertEqual(self.probe("launch", windows_path(self.program), limit=70).strip(), "0")
        self.assertFalse(self.window()["minimized"])
        self.probe("close", TITLE)
        self.assertEqual(self.finish(program)[0], 0)

    def test_a_launch_against_a_hung_instance_ends_with_0_within_the_bound(self):
        self.start_probe("hung-instance", IDENTIFIER)
        began = time.monotonic()
        status, err = self.finish(self.start(), limit=30)
        elapsed = time.monotonic() - began
        self.assertEqual(status, 0, err)
        # Five seconds of waiting for the hung instance, and Wine's start-up around it.
        self.assertLess(elapsed, 15)
        self.assertEqual(self.calls().count("WebView.Navigate http://ravelin.localhost/index.html"), 0)

    def test_a_lock_held_without_a_hand_off_window_leaves_an_independent_instance(self):
        self.start_probe("hold-lock", f"{IDENTIFIER}-sim")
        program = self.start()
        self.assertEqual(client_size(self.window()), (1200, 800))
        self.probe("close", TITLE)
        status, err = self.finish(program)
        self.assertEqual(status, 0, err)

LOCAL_PAGE = "http://ravelin.localhost/index.html"
REMOTE_PAGE = "https://service.example/today"


class Traffic(WineTest):
    """The web view's traffic with the program, raised by the stand-in as the runtime would."""

    def setUp(self):
        super().setUp()
        self.drive = self.folder / "drive.txt"
        self.drive.touch()
        self.program = self.start(RAVELIN_WEBVIEW2_DRIVE=windows_path(self.drive))
        self.window()
        self.wait_for_call("WebView.Navigate")
        self.scripts = [json.loads(c.split(" ", 1)[1]) for c in self.calls()
                        if c.startswith("WebView.AddScriptToExecuteOnDocumentCreated ")]
        self.key = re.search(r'const KEY = "([^"]{20})";', "".join(self.scripts)).group(1)
        self.raised = 0  # messages sent in the page script's envelope

    def raise_event(self, *words):
        with self.drive.open("a") as drive:
            drive.write(" ".join(words) + "\n")

    def raise_events(self, *lines):
        """Raises the lines' events one after the other, in one turn of the web view's loop."""
        with self.drive.open("a") as drive:
            drive.write("".join(line + "\n" for line in lines))

    def responses(self):
        """The private origin's answers by address."""
        return {answer["uri"]: answer for answer in map(json.loads, self.records("WebResourceResponse "))}

    def records(self, prefix):
        return [c[len(prefix):] for c in self.calls() if c.startswith(prefix)]

    def wait_for_records(self, prefix, count, limit=20):
        until = time.monotonic() + limit
        while len(self.records(prefix)) < count:
            self.assertLess(time.monotonic(), until, f"fewer than {count} {prefix!r}; calls: {self.calls()[-5:]}")
            time.sleep(0.05)
        return self.records(prefix)

    def request(self, cmd, args=None, key=None):
        return json.dumps({"key": self.key if key is None else key, "cmd": cmd, "args": args or {}})

    def send(self, source, text):
        """Posts `text` from the page at `source` in the page script's envelope; its id."""
        self.raised += 1
        self.raise_event("message", source, f"{self.raised}:{text}")
        return self.raised

    def answers(self, count, limit=20):
        return [json.loads(a) for a in self.wait_for_records("WebView.PostWebMessageAsJson ", count, limit)]

    def end(self):
        self.probe("close", TITLE)
        status, err = self.finish(self.program)
        self.assertEqual(status, 0, err)
        self.assertFalse([c for c in self.calls() if "unexpected call" in c or "off the web view" in c])
        return err

    def test_the_page_scripts_come_first_in_top_level_documents_with_the_run_key(self):
        self.assertIn("__ravelin_ipc", self.scripts[0], "the message channel is not the first script")
        self.assertIn(f'const KEY = "{self.key}";', self.scripts[1])
        self.assertGreaterEqual(len(self.scripts), 3, "the plug-ins' scripts are missing")
        for script in self.scripts:
            self.assertTrue(script.startswith("if (window === window.top) {\n"), script[:80])
        self.end()

    def test_the_private_origin_answers_from_the_asset_table_on_the_web_views_thread(self):
        assets = Path(os.environ["RAVELIN_ASSETS"])
        page, wordmark = (assets / "index.html").read_bytes(), (assets / "wordmark.png").read_bytes()
        cases = [
            ("http://ravelin.localhost/", "text/html", page),
            ("http://ravelin.localhost/index.html", "text/html", page),
            ("http://ravelin.localhost/wordmark.png", "image/png", wordmark),
            ("http://ravelin.localhost/missing.css", "text/html", page),
            ("http://ravelin.localhost/%2E%2E/wordmark.png", "text/html", page),
        ]
        for uri, _, _ in cases:
            self.raise_event("resource", uri)
        self.raise_event("resource", "https://service.example/today")
        answers = {}
        for record in self.wait_for_records("WebResourceResponse ", len(cases)):
            answer = json.loads(record)
            answers[answer["uri"]] = answer
        for uri, media_type, body in cases:
            with self.subTest(uri=uri):
                answer = answers[uri]
                self.assertEqual((answer["status"], answer["reason"]), (200, "OK"))
                self.assertEqual(answer["headers"],
                                 f"Access-Control-Allow-Origin: http://ravelin.localhost\r\nContent-Type: {media_type}")
                self.assertEqual(bytes.fromhex(answer["body"]), body)
                self.assertTrue(answer["on_web_view_thread"], "the request was completed off the web view's thread")
        self.wait_for_call("WebResourceRequested https://service.example/today went to the network")
        self.end()

    def assert_error_response(self, answer, text):
        self.assertEqual((answer["status"], answer["reason"]), (500, "Internal Server Error"))
        self.assertEqual(answer["headers"],
                         "Access-Control-Allow-Origin: http://ravelin.localhost\r\nContent-Type: text/plain")
        self.assertTrue(bytes.fromhex(answer["body"]).decode().startswith(text), bytes.fromhex(answer["body"]))
        self.assertTrue(answer["on_web_view_thread"])

    def test_a_request_that_cannot_be_served_is_answered_with_500_and_the_error_never_from_the_network(self):
        cases = [
            ("resource-failing request", "http://ravelin.localhost/unreadable", "cannot read the request: "),
            ("resource-failing deferral", "http://ravelin.localhost/undeferred", "cannot wait for the answer: "),
            ("resource", "http://ravelin.localhost/unmade", "cannot make the response: "),
        ]
        self.raise_events(*[f"{event} {uri}" for event, uri, _ in cases[:2]], "fail-responses 1",
                          f"{cases[2][0]} {cases[2][1]}")
        self.wait_for_records("WebResourceResponse ", len(cases))
        answers = self.responses()
        for _, uri, text in cases:
            with self.subTest(uri):
                self.assert_error_response(answers[uri], text)
        self.assertFalse([c for c in self.calls() if "went to the network" in c])
        self.end()

    def test_requests_still_unanswered_when_the_window_closes_are_answered_with_500(self):
        """One whose answer could not be made at all is held, never sent to the network, until
        then; one still on the pool is answered as the window goes."""
        held, in_flight = "http://ravelin.localhost/held", "http://ravelin.localhost/in-flight"
        self.raise_events("fail-responses 2", f"resource {held}")
        self.wait_for_records("Environment.CreateWebResourceResponse ", 2)
        time.sleep(0.5)
        self.assertEqual(self.responses(), {})
        self.raise_events(f"resource {in_flight}", "close")
        status, err = self.finish(self.program)
        self.assertEqual(status, 0, err)
        answers = self.responses()
        for uri in (held, in_flight):
            with self.subTest(uri):
                self.assert_error_response(answers[uri], "the window closed before the answer was made")
        self.assertFalse([c for c in self.calls() if "went to the network" in c])

    def test_messages_are_answered_by_the_senders_address_as_the_web_view_reports_it(self):
        local = self.send(LOCAL_PAGE, self.request("app:name"))
        remote = self.send(REMOTE_PAGE, self.request("app:name"))
        self.send(LOCAL_PAGE, self.request("app:name", key="0" * 20))
        self.send(LOCAL_PAGE, self.request("app:name", {"text": "x" * (1 << 21)}))
        self.send(LOCAL_PAGE, "not JSON")
        self.raise_event("message", LOCAL_PAGE, "no envelope")
        self.raise_event("message-object", LOCAL_PAGE, json.dumps({"id": 99, "text": self.request("app:name")}))
        listen = self.send(LOCAL_PAGE, self.request("event:listen", {"event": "ping"}))
        emit = self.send(LOCAL_PAGE, self.request("event:emit", {"event": "ping", "payload": 7}))
        flood = [self.send(LOCAL_PAGE, self.request("app:identifier")) for _ in range(300)]
        last = self.send(LOCAL_PAGE, self.request("app:version"))

        answers = self.answers(5 + len(flood))
        self.assertEqual([a["id"] for a in answers], [local, remote, listen, emit, *flood, last],
                         "only the requests with this run's key, in an envelope, are answered, in order")
        self.assertEqual(answers[0], {"id": local, "ok": True, "value": '"Ravelin"'})
        self.assertEqual(answers[1], {"id": remote, "ok": False, "error": "Command app:name not allowed by ACL"})
        self.assertEqual(answers[4], {"id": flood[0], "ok": True, "value": f'"{IDENTIFIER}"'})
        self.assertEqual(answers[-1], {"id": last, "ok": True, "value": '"1.1.0"'})
        self.assertEqual([json.loads(r) for r in self.records("WebView.ExecuteScript ")],
                         ['window.ravelin && window.ravelin.__event("ping", 7);'])
        err = self.end()
        self.assertIn("bridge: a request whose key did not match this run's key was dropped", err)
        self.assertIn("bridge: a request larger than 1 MiB was dropped", err)

    def test_an_answer_for_a_page_that_has_navigated_away_is_dropped(self):
        """Each document numbers its requests from 1: an answer still being made when its page
        navigates would settle the next page's request of the same number."""
        self.raised += 1
        asked = self.request("links:open_external_url", {"url": "file:///C:/windows/win.ini"})  # answered on the pool
        self.raise_events(f"message {LOCAL_PAGE} {self.raised}:{asked}", f"navigate {REMOTE_PAGE}")
        self.wait_for_call(f"NavigationStarting {REMOTE_PAGE}")
        self.raise_event("message", REMOTE_PAGE, "1:" + self.request("app:name"))
        self.answers(1)
        time.sleep(1)  # what else was on its way has arrived
        self.assertEqual(self.answers(1), [{"id": 1, "ok": False, "error": "Command app:name not allowed by ACL"}])
        self.end()

    def test_every_granted_operation_answers_the_programs_own_page_and_no_service_page(self):
        picture = self.folder / "picture.png"
        picture.write_bytes((Path(os.environ["RAVELIN_ASSETS"]) / "wordmark.png").read_bytes())
        state = self.window()
        calls = every_operation(windows_path(picture), picture.read_bytes())
        granted = sorted({cmd for cmd, _ in calls})
        self.assertEqual(len(granted), 94)
        for cmd, args in calls:
            self.send(LOCAL_PAGE, self.request(cmd, args))
        for cmd in granted:
            self.send(REMOTE_PAGE, self.request(cmd))
        answers = sorted(self.answers(len(calls) + len(granted), limit=60), key=lambda a: a["id"])
        local, remote = answers[:len(calls)], answers[len(calls):]
        self.assertEqual([a["error"] for a in remote], [f"Command {cmd} not allowed by ACL" for cmd in granted])

        failed = {cmd: a["error"] for (cmd, _), a in zip(calls, local) if not a["ok"]}
        self.assertEqual(failed, {
            "links:reveal_item_in_dir": f"Not allowed to reveal path {windows_path(picture)}",
            "links:open_external_url": "Not allowed to open url file:///C:/windows/win.ini",
        })
        first = {}
        for (cmd, _), a in zip(calls, local):
            first.setdefault(cmd, json.loads(a["value"]) if a["ok"] else None)
        width, height = client_size(state)
        left, top, right, bottom = state["outer"]
        work_left, work_top, work_right, work_bottom = state["work"]
        expected = {
            "app:name": "Ravelin",
            "app:identifier": IDENTIFIER,
            "window:title": TITLE,
            "window:inner_size": {"width": width, "height": height},
            "window:outer_size": {"width": right - left, "height": bottom - top},
            "window:outer_position": {"x": left, "y": top},
            "window:is_maximized": False,
            "window:is_visible": True,
            "window:is_decorated": True,
            "webview:webview_size": {"width": width, "height": height},
            "path:resolve": "C:\\b",
            "path:normalize": "C:\\a\\c",
            "path:join": "a\\c.txt",
            "image:size": png_size(picture.read_bytes()),
            "image:rgba": [255, 0, 0, 255, 0, 0, 255, 128],
            "tray:find": {"rid": 31, "id": "ravelin-tray"},
        }
        for cmd, value in expected.items():
            with self.subTest(cmd):
                self.assertEqual(first[cmd], value)
        self.assertEqual(first["window:primary_monitor"]["workArea"], {
            "position": {"x": work_left, "y": work_top},
            "size": {"width": work_right - work_left, "height": work_bottom - work_top}})
        folders = [json.loads(a["value"]) for (cmd, _), a in zip(calls, local) if cmd == "path:resolve_directory"]
        self.assertEqual(folders[2], f"C:\\users\\{self.local.parent.parent.parent.name}\\AppData\\Local\\{IDENTIFIER}")
        self.assertTrue(self.probe_json("window", TITLE, "5")["maximized"], "toggling did not maximize the window")
        self.end()

    def test_the_browser_process_s_end_makes_the_web_view_again_on_the_start_page_once_a_minute(self):
        created = "CreateWebViewEnvironmentWithOptionsInternal "
        self.probe("move", TITLE, "140", "90")
        before = self.window()
        width, height = client_size(before)
        # A renderer's failure is the runtime's to recover from; the browser's is not.
        self.raise_events("process-failed 1", "process-failed 0")
        self.wait_for_records(f"WebView.Navigate {LOCAL_PAGE}", 2)
        calls = self.calls()
        self.assertEqual(sum(c.startswith(created) for c in calls), 2)
        data_folder = f"C:\\users\\{self.local.parent.parent.parent.name}\\AppData\\Local\\{IDENTIFIER}"
        remade = [c for c in calls[calls.index("ProcessFailed 0") + 1:]
                  if not c.startswith(("options.", "Controller.MoveFocus", "WebView.AddScriptToExecuteOnDocumentCreated"))]
        self.assertEqual(remade[:len(TRAFFIC) + len(SETTINGS) + 10], [
            "Controller.Close",
            f"client DLL {windows_path(self.stable / CLIENT_DLL)}",
            f"{created}1 0 {data_folder}",
            "Environment.CreateCoreWebView2Controller window",
            *SETTINGS,
            "Controller.put_AllowExternalDrop 0",
            "WebView.add_ProcessFailed",
            *TRAFFIC,
            f"Controller.put_Bounds 0 0 {width} {height}",
            "Controller.put_IsVisible 1",
            f"WebView.Navigate {LOCAL_PAGE}",
        ])
        after = self.window()
        self.assertEqual((after["outer"], after["process"]), (before["outer"], before["process"]))
        # The new web view serves the pages as the first did.
        self.send(LOCAL_PAGE, self.request("app:name"))
        self.assertEqual(self.answers(1), [{"id": 1, "ok": True, "value": '"Ravelin"'}])

        # Ended again at once: left closed, never restarted in a loop.
        self.raise_event("process-failed", "0")
        until = time.monotonic() + 20
        while "it is not restarted" not in self.errors():
            self.assertLess(time.monotonic(), until, "the second end of the browser was not taken")
            time.sleep(0.1)
        err = self.end()
        self.assertEqual(sum(c.startswith(created) for c in self.calls()), 2, err)
        self.assertEqual(self.calls().count("Controller.Close"), 2)

    def errors(self):
        """The program's standard error so far, read without moving the file's offset, which
        the program shares."""
        return os.pread(self.program.errors.fileno(), 1 << 20, 0).decode(errors="replace")

    def test_a_new_window_request_is_handled_with_no_window(self):
        self.raise_event("new-window", "https://example.com/popup")
        self.wait_for_call("NewWindowRequested https://example.com/popup handled=1")
        self.end()

    def test_open_external_url_hands_only_the_allowed_address_to_the_browser(self):
        # Wine's ShellExecuteExW opens web addresses with winebrowser, which starts the
        # first of its browsers that it finds: here, a script that writes the address down.
        opened = self.folder / "opened.txt"
        browser = self.folder / "browser"
        browser.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{opened}'\n")
        browser.chmod(0o755)
        subprocess.run(["timeout", "60", WINE, "reg", "add", "HKCU\\Software\\Wine\\WineBrowser", "/v", "Browsers",
                        "/t", "REG_SZ", "/d", str(browser), "/f"], check=True, capture_output=True)
        allowed, refused = "https://example.com/a?b=1#c", "file:///etc/passwd"
        self.send(LOCAL_PAGE, self.request("links:open_external_url", {"url": refused}))
        self.send(LOCAL_PAGE, self.request("links:open_external_url", {"url": allowed}))
        self.send(REMOTE_PAGE, self.request("links:open_external_url", {"url": allowed}))
        # Under a loaded machine Wine's first start of winebrowser can take long.
        answers = sorted(self.answers(3, limit=60), key=lambda a: a["id"])
        self.assertEqual(answers, [
            {"id": 1, "ok": False, "error": f"Not allowed to open url {refused}"},
            {"id": 2, "ok": True, "value": "null"},
            {"id": 3, "ok": False, "error": "Command links:open_external_url not allowed by ACL"},
        ])
        until = time.monotonic() + 20
        while not opened.exists() and time.monotonic() < until:
            time.sleep(0.1)
        time.sleep(1)  # anything else on its way arrives meanwhile
        self.assertEqual(opened.read_text().splitlines() if opened.exists() else [], [allowed])
        self.end()


class MissingRuntime(WineTest):
    runtime = False

    def test_the_data_folder_is_made_then_the_dialog_then_the_start_fails(self):
        program = self.start()
        dialog = self.probe_json("dialog", "Error", "30", limit=40)
        status, err = self.finish(program)

        self.assertIn("\\winsxs\\", dialog["comctl32"].lower(), "the common controls 6 manifest was not used")
        texts = [c["text"] for c in dialog["controls"]]
        link = "https://developer.microsoft.com/microsoft-edge/webview2/"
        content = ("Could not find the WebView2 Runtime.\n\n"
                   f"Make sure it is installed or download it from <a href=\"{link}\">{link}</a>\n\n"
                   "You may have it installed on another user account, but it is not available for this one.\n")
        self.assertIn(content, [t.replace("\r\n", "\n") for t in texts], texts)
        self.assertIn("OK", texts)
        self.assertEqual(status, 101, err)
        self.assertIn(MISSING_RUNTIME_FAILURE, err)
        self.assertTrue(self.local.is_dir(), "the data folder was not prepared before the dialog")
        self.assertEqual(self.probe("window", TITLE, "0", check=False), "")


@dataclass
class Runtime:
    """A runtime folder a case lays out: registered for `channel` (per machine in the view
    `view`, or per user), or, with no channel, only named by an override. It lies with the
    case's runtimes, or in the program's or the current folder (`under`)."""

    name: str
    channel: str | None = None
    hive: str = "HKLM"
    version: str = RUNTIME_VERSION
    client: bool = True
    view: str = "/reg:32"
    under: str | None = None


# The cases of the discovery, each with its own runtimes and registrations: the runtimes,
# the policies (hive, setting, program, value, type), the variables, whether the program
# runs as a normal user's process (else elevated), and the runtime it must choose (none:
# the missing-runtime dialog) with its runtime type. "{name}" in a value stands for the
# Windows path of that runtime's folder.
STABLE_AND_BETA = [Runtime("stable", STABLE), Runtime("beta", BETA)]
STABLE_AND_FIXED = [Runtime("stable", STABLE), Runtime("fixed")]
DISCOVERY = [
    ("the machine's stable runtime", [Runtime("stable", STABLE)], [], {}, False, "stable", 0),
    ("the most stable channel, not the newest",
     [Runtime("canary", CANARY, version="140.0.3400.0"), Runtime("beta", BETA, "HKCU", "139.0.3380.1")], [], {}, False,
     "beta", 0),
    ("per machine before per user", [Runtime("user", STABLE, "HKCU"), Runtime("machine", STABLE)], [], {}, False,
     "machine", 0),
    ("a runtime without its client DLL is passed over",
     [Runtime("stable", STABLE, client=False), Runtime("dev", DEV, "HKCU")], [], {}, False, "dev", 0),
    ("a runtime older than 86.0.616.0 is passed over",
     [Runtime("old", STABLE, version="86.0.615.0"), Runtime("beta", BETA)], [], {}, False, "beta", 0),
    ("the Edge browser is never the runtime", [Runtime("edge", EDGE_BROWSER)], [], {}, False, None, None),
    ("a registration in the machine's 64-bit view alone is not found", [Runtime("stable", STABLE, view="/reg:64")],
     [], {}, False, None, None),
    ("least stable first by the machine's policy", [Runtime("stable", STABLE), Runtime("canary", CANARY, "HKCU")],
     [("HKLM", "ChannelSearchKind", "*", "1", "REG_DWORD")], {}, False, "canary", 0),
    ("a user's channel set", STABLE_AND_BETA, [], {"WEBVIEW2_RELEASE_CHANNELS": "1"}, True, "beta", 0),
    ("an elevated program takes no variable", STABLE_AND_BETA, [], {"WEBVIEW2_RELEASE_CHANNELS": "1"}, False,
     "stable", 0),
    ("a fixed folder from the variable", STABLE_AND_FIXED, [], {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": "{fixed}"},
     True, "fixed", 1),
    ("a fixed folder without a runtime", [Runtime("stable", STABLE), Runtime("empty", client=False)], [],
     {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": "{empty}"}, True, None, None),
    ("a policy for the executable beats one for every program", [Runtime("mine"), Runtime("every")],
     [("HKLM", "BrowserExecutableFolder", "*", "{every}", "REG_SZ"),
      ("HKLM", "BrowserExecutableFolder", "ravelin.exe", "{mine}", "REG_SZ")], {}, False, "mine", 1),
    ("a user's policy", STABLE_AND_FIXED, [("HKCU", "BrowserExecutableFolder", "*", "{fixed}", "REG_SZ")], {}, True,
     "fixed", 1),
    ("an elevated program takes no user's policy", STABLE_AND_FIXED,
     [("HKCU", "BrowserExecutableFolder", "*", "{fixed}", "REG_SZ")], {}, False, "stable", 0),
    ("a relative folder is in the program's folder, whatever the current folder",
     [Runtime("stable", STABLE), Runtime("WebView2", under="program"), Runtime("WebView2", under="current")], [],
     {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": "WebView2"}, True, "WebView2", 1),
    ("a policy for the app's model ID alone, in the check as in the creation", [Runtime("fixed")],
     [("HKLM", "BrowserExecutableFolder", IDENTIFIER, "{fixed}", "REG_SZ")], {}, False, "fixed", 1),
    ("an empty variable counts as unset", STABLE_AND_FIXED,
     [("HKLM", "BrowserExecutableFolder", "*", "{fixed}", "REG_SZ")], {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": ""},
     True, "fixed", 1),
]


class RuntimeDiscovery(WineTest):
    """Which runtime the program finds as a user's computer lays it out, and what its client
    DLL is given. Wine starts programs elevated; a case of a normal user's overrides starts
    the program with the limited token."""

    runtime = False

    def lay_out(self, case, runtimes):
        """The folders of the runtimes, by name; registered as told."""
        folders = {}
        for runtime in runtimes:
            place = {"program": self.program_folder, "current": self.current}.get(runtime.under)
            folder = place / runtime.name if place else self.folder / case / runtime.name / runtime.version
            self.lay_out_runtime(folder, runtime.client)
            if runtime.channel:
                self.register(runtime.channel, folder, runtime.hive, runtime.view)
            folders.setdefault(runtime.name, folder)
        return folders

    def run_program(self, limited, environment):
        """Starts the program once; the call its runtime's client DLL got, or None after the
        missing-runtime dialog."""
        self.log.unlink(missing_ok=True)
        program = self.start(limited=limited, **environment)
        created = "CreateWebViewEnvironmentWithOptionsInternal "
        until = time.monotonic() + 30
        while not any(c.startswith(created) for c in self.calls()) and program.poll() is None:
            if self.probe("window", "Error", "0", check=False):
                self.probe("dialog", "Error", "5")
                status, err = self.finish(program)
                self.assertEqual(status, 101, err)
                self.assertIn(MISSING_RUNTIME_FAILURE, err)
                return None
            self.assertLess(time.monotonic(), until, "neither a web view nor the dialog")
            time.sleep(0.1)
        self.wait_for_call("WebView.Navigate")
        self.probe("close", TITLE)
        status, err = self.finish(program)
        self.assertEqual(status, 0, err)
        calls = self.calls()
        at = next(i for i, c in enumerate(calls) if c.startswith(created))
        return calls[at - 1].removeprefix("client DLL "), calls[at].split(" ", 3)[1:]

    def test_the_runtime_chosen_and_what_its_client_dll_is_given(self):
        data_folder = f"C:\\users\\{self.local.parent.parent.parent.name}\\AppData\\Local\\{IDENTIFIER}"
        for number, (name, runtimes, policies, variables, limited, expected, runtime_type) in enumerate(DISCOVERY):
            with self.subTest(name):
                try:
                    folders = self.lay_out(f"case-{number}", runtimes)
                    paths = {key: windows_path(folder) for key, folder in folders.items()}
                    for hive, setting, program, value, kind in policies:
                        self.policy(hive, setting, program, value.format(**paths), kind)
                    chosen = self.run_program(limited, {k: v.format(**paths) for k, v in variables.items()})
                finally:
                    self.unregister()
                if expected is None:
                    self.assertIsNone(chosen)
                else:
                    self.assertIsNotNone(chosen, "no runtime was found")
                    client, given = chosen
                    self.assertEqual(client.lower(), windows_path(folders[expected] / CLIENT_DLL).lower())
                    self.assertEqual(given, ["1", str(runtime_type), data_folder])

    def test_a_normal_users_data_folder_and_browser_arguments(self):
        """The data folder an override imposes replaces the program's; extra browser
        arguments are the runtime's to add, so the program's options go unchanged."""
        imposed = windows_path(self.folder / "imposed")
        self.register(STABLE, self.lay_out_runtime(self.folder / "runtime" / RUNTIME_VERSION))
        _, given = self.run_program(True, {"WEBVIEW2_USER_DATA_FOLDER": imposed,
                                           "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS": "--lang=de"})
        self.assertEqual(given, ["1", "0", imposed])
        self.assertIn(f"options.AdditionalBrowserArguments {ARGUMENTS}", self.calls())


if __name__ == "__main__":
    unittest.main()
