"""The Windows installer: what the MSI declares, read on the build machine, and a silent
install, start and uninstall under Wine (which applies no shortcut properties, so the
shortcut's application user model ID is checked in the package's tables)."""

import os
import shutil
import subprocess
import tempfile
import unittest
import uuid
from pathlib import Path

from wine import CLIENT_DLL, IDENTIFIER, TITLE, WINE, WineTest, user_folder, windows_path, wine_command

MSI = Path(os.environ.get("RAVELIN_MSI", ""))
VERSION = os.environ.get("RAVELIN_VERSION", "")
PUBLISHER = "Quillmoor"
UNINSTALL_KEYS = [rf"{hive}\Software\Microsoft\Windows\CurrentVersion\Uninstall" for hive in ("HKCU", "HKLM")]


def msi_table(name):
    """The rows of one table of the package, each a list of its columns."""
    text = subprocess.run(["msiinfo", "export", str(MSI), name], capture_output=True, text=True, check=True).stdout
    return [line.split("\t") for line in text.splitlines()[3:]]


class Package(unittest.TestCase):
    def test_installs_for_the_user_alone_without_administrator_rights(self):
        summary = subprocess.run(["msiinfo", "suminfo", str(MSI)], capture_output=True, text=True, check=True).stdout
        word_count = int(next(line for line in summary.splitlines() if line.startswith("Source:")).split()[1])
        self.assertTrue(word_count & 8, "the package asks for elevated rights")
        properties = dict(row[:2] for row in msi_table("Property"))
        self.assertNotIn("ALLUSERS", properties)
        self.assertEqual((properties["ProductName"], properties["ProductVersion"], properties["Manufacturer"]),
                         (TITLE, VERSION, PUBLISHER))
        folders = {row[0]: row[1:] for row in msi_table("Directory")}
        self.assertEqual(folders["INSTALLDIR"][0], "UserProgramsFolder")
        self.assertEqual(folders["UserProgramsFolder"], ["LocalAppDataFolder", "Programs"])

    def test_the_start_menu_shortcut_carries_the_identifier_as_its_app_id(self):
        shortcut = next(row for row in msi_table("Shortcut") if row[0] == "StartMenuShortcut")
        folder, target = shortcut[1], shortcut[4]
        self.assertEqual((folder, target), ("ProgramMenuFolder", "[INSTALLDIR]ravelin.exe"))
        app_user_model_id = "{9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3} 5"
        self.assertIn(["AppUserModelID", "StartMenuShortcut", app_user_model_id, IDENTIFIER],
                      msi_table("MsiShortcutProperty"))


class SilentInstall(WineTest):
    """Installed on a computer with a WebView2 runtime (the stand-in, registered per
    machine as the runtime's installer does), the program needs nothing else."""

    def msiexec(self, action, package=MSI):
        with tempfile.TemporaryFile(dir=self.folder) as output:
            return subprocess.run(["timeout", "-k", "5", "180", WINE, "msiexec", action, windows_path(package), "/qn"],
                                  stdin=subprocess.DEVNULL, stdout=output, stderr=output).returncode

    def rebuild(self):
        """The package as another build of the same version makes it: the same tables with a
        product code and a package code of its own."""
        rebuilt = self.folder / "rebuilt.msi"
        shutil.copy(MSI, rebuilt)
        product_code, package_code = (f"{{{str(uuid.uuid4()).upper()}}}" for _ in range(2))
        subprocess.run(["msibuild", str(rebuilt), "-q",
                        f"UPDATE Property SET Value = '{product_code}' WHERE Property = 'ProductCode'"], check=True)
        subprocess.run(["msibuild", str(rebuilt), "-s", "Installation Database", PUBLISHER, "x64;1033", package_code],
                       check=True)
        return rebuilt

    def uninstall_entries(self):
        entries = []
        for key in UNINSTALL_KEYS:
            with tempfile.TemporaryFile(mode="w+", dir=self.folder) as output:
                subprocess.run(["timeout", "60", WINE, "reg", "query", key, "/s"], stdin=subprocess.DEVNULL,
                               stdout=output, stderr=subprocess.DEVNULL)
                output.seek(0)
                text = output.read()
            for block in text.split("\n\n"):
                values = dict(line.split(None, 2)[::2] for line in block.splitlines()
                              if line.startswith("    ") and len(line.split(None, 2)) == 3)
                if values.get("DisplayName") == TITLE:
                    entries.append(values)
        return entries

    def test_a_rebuild_of_the_installed_version_replaces_it_and_its_uninstall_leaves_nothing(self):
        rebuilt = self.rebuild()
        self.addCleanup(self.msiexec, "/x")
        self.addCleanup(self.msiexec, "/x", rebuilt)
        program = user_folder() / "AppData/Local/Programs" / TITLE / "ravelin.exe"
        self.assertEqual(self.msiexec("/i"), 0)
        self.assertEqual(self.msiexec("/i", rebuilt), 0)
        self.assertEqual([(e["DisplayVersion"], e["Publisher"]) for e in self.uninstall_entries()], [(VERSION, PUBLISHER)])
        self.assertTrue(program.is_file())

        self.assertEqual(self.msiexec("/x", rebuilt), 0)
        self.assertEqual(self.uninstall_entries(), [])
        self.assertFalse(program.parent.exists())
        self.assertNotEqual(wine_command("reg", "query", rf"HKCU\Software\{PUBLISHER}\{TITLE}"), 0,
                            "the installer's registry values were left")

    def test_installs_starts_and_uninstalls_leaving_the_user_data(self):
        self.addCleanup(self.msiexec, "/x")
        self.assertEqual(self.msiexec("/i"), 0)
        program = user_folder() / "AppData/Local/Programs" / TITLE / "ravelin.exe"
        shortcut = user_folder() / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs" / f"{TITLE}.lnk"
        self.assertTrue(program.is_file())
        self.assertIn("ravelin.exe".encode("utf-16-le"), shortcut.read_bytes().lower())
        entries = self.uninstall_entries()
        self.assertEqual([(e["DisplayVersion"], e["Publisher"]) for e in entries], [(VERSION, PUBLISHER)])

        started = self.start(program=program, limit=300)
        self.started_window(started)
        self.wait_for_call("WebView.Navigate")
        self.assertIn(f"client DLL {windows_path(self.stable / CLIENT_DLL)}", self.calls())
        self.probe("close", TITLE)
        status, err = self.finish(started)
        self.assertEqual(status, 0, err)
        user_data = [self.roaming / ".window-state.json", self.local]
        self.assertTrue(all(p.exists() for p in user_data), user_data)

        self.assertEqual(self.msiexec("/x"), 0)
        self.assertFalse(program.parent.exists())
        self.assertFalse(shortcut.exists())
        self.assertEqual(self.uninstall_entries(), [])
        self.assertTrue(all(p.exists() for p in user_data), "uninstalling removed the user's data")


if __name__ == "__main__":
    unittest.main()
