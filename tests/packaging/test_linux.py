"""The program as `cmake --install` and the Debian package lay it out, checked with the
tools the desktop and the distribution check it with."""

import configparser
import os
import shutil
import struct
import subprocess
import tempfile
import unittest
from pathlib import Path

BINARY_DIR = Path(os.environ["RAVELIN_BINARY_DIR"])
PREFIX = os.environ["RAVELIN_INSTALL_PREFIX"]
IDENTIFIER = os.environ["RAVELIN_IDENTIFIER"]
VERSION = os.environ["RAVELIN_VERSION"]
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
CPACK = os.environ.get("CPACK_COMMAND", "cpack")

# Every installed file below the prefix; nothing else may be installed.
# (the icon's theme folder, its pixel size)
ICONS = {"32x32": 32, "128x128": 128, "128x128@2": 256}
FILES = {
    "bin/ravelin",
    f"{os.environ['RAVELIN_MODULE_INSTALL_DIR']}/ravelin-gtk.so",
    f"share/applications/{IDENTIFIER}.desktop",
    f"share/metainfo/{IDENTIFIER}.metainfo.xml",
    *(f"share/icons/hicolor/{folder}/apps/{IDENTIFIER}.png" for folder in ICONS),
    f"share/icons/hicolor/scalable/apps/{IDENTIFIER}.svg",
    "share/doc/ravelin/copyright",
    "share/doc/ravelin/changelog.gz",
    "share/man/man1/ravelin.1.gz",
}


def run(*argv, **kwargs):
    return subprocess.run([str(a) for a in argv], capture_output=True, text=True, **kwargs)


def files_below(root):
    return {str(p.relative_to(root)) for p in root.rglob("*") if not p.is_dir()}


def png_size(path):
    header = path.read_bytes()[:24]
    assert header[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", header[16:24])


class Install(unittest.TestCase):
    """cmake --install into a staging folder, as a packager does (DESTDIR)."""

    @classmethod
    def setUpClass(cls):
        cls.staging = Path(tempfile.mkdtemp(prefix="ravelin-install-"))
        result = run(CMAKE, "--install", BINARY_DIR, env=dict(os.environ, DESTDIR=cls.staging))
        if result.returncode:
            raise RuntimeError(f"cmake --install failed: {result.stdout}{result.stderr}")
        cls.root = cls.staging / PREFIX.lstrip("/")
        cls.entry = cls.root / "share/applications" / f"{IDENTIFIER}.desktop"
        cls.metainfo = cls.root / "share/metainfo" / f"{IDENTIFIER}.metainfo.xml"

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.staging, ignore_errors=True)

    def test_installs_the_program_entry_metadata_and_icons_and_nothing_else(self):
        self.assertEqual(files_below(self.root), FILES)
        self.assertTrue(os.access(self.root / "bin/ravelin", os.X_OK))
        for folder, pixels in ICONS.items():
            self.assertEqual(png_size(self.root / f"share/icons/hicolor/{folder}/apps/{IDENTIFIER}.png"),
                             (pixels, pixels), folder)

    def test_the_validators_accept_the_entry_and_the_metadata(self):
        for argv in (["desktop-file-validate", self.entry],
                     ["appstreamcli", "validate", "--no-net", "--pedantic", self.metainfo]):
            result = run(*argv)
            print(f"$ {' '.join(map(str, argv))}\n{result.stdout}{result.stderr}")
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_the_manual_page_renders_without_warnings_and_names_where_the_files_are(self):
        page = self.root / "share/man/man1/ravelin.1.gz"
        self.assertEqual(page.read_bytes()[:2], b"\x1f\x8b", "not compressed with gzip")
        self.assertEqual(page.stat().st_mode & 0o777, 0o644)
        result = run("man", "--warnings", "-l", page, env=dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="200"))
        print(f"$ man --warnings -l {page.name}\n{result.stderr}")
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        for path in (f"$XDG_CONFIG_HOME/{IDENTIFIER}/.window-state.json", f"$XDG_DATA_HOME/{IDENTIFIER}/",
                     f"$XDG_CACHE_HOME/{IDENTIFIER}/",
                     f"{PREFIX}/{os.environ['RAVELIN_MODULE_INSTALL_DIR']}/ravelin-gtk.so"):
            self.assertIn(f"\n       {path}\n", result.stdout)

    def test_the_entry_starts_the_installed_program_and_names_the_window_class(self):
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read(self.entry)
        entry = parser["Desktop Entry"]
        self.assertEqual(entry["Exec"], f"{PREFIX}/bin/ravelin")
        self.assertEqual(entry["Icon"], IDENTIFIER)
        self.assertEqual(entry["StartupWMClass"], IDENTIFIER)
        text = self.metainfo.read_text()
        self.assertIn(f"<launchable type=\"desktop-id\">{IDENTIFIER}.desktop</launchable>", text)
        self.assertIn(f"<release version=\"{VERSION}\"", text)


class DebianPackage(unittest.TestCase):
    """cpack -G DEB: the package's contents, its control file, and lintian's verdict."""

    @classmethod
    def setUpClass(cls):
        cls.output = BINARY_DIR / "package"
        shutil.rmtree(cls.output, ignore_errors=True)
        result = run(CPACK, "-G", "DEB", "-B", cls.output, cwd=BINARY_DIR)
        if result.returncode:
            raise RuntimeError(f"cpack failed: {result.stdout}{result.stderr}")
        cls.deb = cls.output / f"ravelin_{VERSION}_amd64.deb"

    def test_holds_the_installed_files_and_nothing_else(self):
        self.assertEqual(sorted(p.name for p in self.output.glob("*.deb")), [self.deb.name])
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run(["dpkg-deb", "-x", self.deb, folder], check=True)
            self.assertEqual(files_below(Path(folder) / PREFIX.lstrip("/")), FILES)

    def test_control_file_names_the_program_and_its_library_dependencies(self):
        control = run("dpkg-deb", "-f", self.deb, check=True).stdout
        print(control)
        fields = dict(line.split(": ", 1) for line in control.splitlines() if ": " in line and not line.startswith(" "))
        self.assertEqual((fields["Package"], fields["Version"], fields["Architecture"]), ("ravelin", VERSION, "amd64"))
        depends = [d.strip().split(" ")[0] for d in fields["Depends"].split(",")]
        for library in ("libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libbrotli1"):
            self.assertIn(library, depends)
        self.assertEqual(fields["Description"], "Desktop window for the hosted Ravelin service")
        self.assertIn(" Ravelin gives the users of the hosted Ravelin service", control)

    def test_lintian_finds_nothing_to_remark(self):
        result = run("lintian", "--tag-display-limit", "0", self.deb)
        print(f"$ lintian {self.deb.name}\n{result.stdout}{result.stderr}")
        self.assertEqual(result.stdout, "")
        self.assertNotIn("E:", result.stderr)


if __name__ == "__main__":
    unittest.main()
