# SPDX-License-Identifier: GPL-3.0-or-later
"""What `cmake --install` puts in place and what the Debian package carries: the program, its
remote control module, the alarm sound, the menu entry, the icon in every size, the AppStream metadata and the manual page,
each checked by the tool a desktop or a distribution checks it with.

    python3 test_package.py --build build/ci --version 1.0.0
"""

import argparse
import email.utils
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402
from harness import remote as harness_remote  # noqa: E402

APP_ID = "org.quorvane.Quorvane"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

# Every file installed under the prefix /usr, and nothing else.
EXPECTED = {
    "usr/bin/quorvane",
    # The remote control, opened only when it is turned on.
    "usr/lib/quorvane/modules/libquorvane_remote.so",
    "usr/share/quorvane/alarm.wav",
    f"usr/share/applications/{APP_ID}.desktop",
    f"usr/share/metainfo/{APP_ID}.metainfo.xml",
    f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    "usr/share/man/man1/quorvane.1.gz",
    "usr/share/doc/quorvane/copyright",
    "usr/share/doc/quorvane/changelog.gz",
} | {f"usr/share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png" for n in ICON_SIZES}

options = None


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, timeout=300, **kwargs)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="quorvane-install-")
        cls.addClassCleanup(shutil.rmtree, cls.root, ignore_errors=True)
        result = run(["cmake", "--install", options.build, "--prefix", "/usr"],
                     env=dict(os.environ, DESTDIR=cls.root))
        if result.returncode != 0:
            raise RuntimeError("cmake --install failed:\n" + result.stdout + result.stderr)

    def path(self, relative):
        return os.path.join(self.root, relative)

    def test_installs_exactly_the_program_and_its_files(self):
        found = set()
        for folder, _, files in os.walk(self.root):
            found |= {os.path.relpath(os.path.join(folder, f), self.root) for f in files}
        self.assertEqual(found, EXPECTED)
        self.assertTrue(os.access(self.path("usr/bin/quorvane"), os.X_OK))

    def test_program_answers_its_version(self):
        result = run([self.path("usr/bin/quorvane"), "--version"],
                     env={k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")})
        self.assertEqual((result.returncode, result.stdout), (0, f"Quorvane {options.version}\n"))

    def test_program_opens_its_remote_module(self):
        # The installed program in a desktop session of the e2e harness, found where it looks.
        with harness.Session() as session:
            program = session.start_program(self.path("usr/bin/quorvane"), "--remote=0",
                                            env={"DBUS_SYSTEM_BUS_ADDRESS": "disabled:"})
            try:
                links = harness_remote.Links.wait(program)
                # The page comes from the module's own resources.
                status, body = harness_remote.curl(links.url("/control"))
            finally:
                program.stop()
        self.assertEqual(status, 200, body)
        self.assertIn("<html", body.lower())

    def test_desktop_entry(self):
        entry = self.path(f"usr/share/applications/{APP_ID}.desktop")
        result = run(["desktop-file-validate", entry])
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
        with open(entry, encoding="utf-8") as f:
            keys = dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
        self.assertEqual(keys["Exec"].split()[0], "quorvane")
        self.assertEqual(keys["Icon"], APP_ID)  # the theme's icon files bear this name
        self.assertEqual(keys["Categories"], "Utility;Clock;")
        self.assertEqual(set(keys["Keywords"].strip(";").split(";")),
                         {"timer", "countdown", "stopwatch", "alarm"})

    def test_metainfo(self):
        metainfo = self.path(f"usr/share/metainfo/{APP_ID}.metainfo.xml")
        result = run(["appstreamcli", "validate", "--no-net", "--explain", metainfo])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotRegex(result.stdout, r"(?m)^[EW]:", "errors or warnings")
        root = ET.parse(metainfo).getroot()
        self.assertEqual(root.findtext("id"), APP_ID)
        self.assertEqual(root.find("launchable").text, APP_ID + ".desktop")
        self.assertTrue(os.path.exists(self.path("usr/share/applications/" + root.find("launchable").text)))
        self.assertIsNotNone(root.find("content_rating"))
        screenshot = root.find("screenshots/screenshot/image").text
        self.assertTrue(screenshot.endswith("/docs/screenshot.png"), screenshot)
        # Every version gets its release notes before it is built.
        latest = root.find("releases/release")
        self.assertEqual(latest.get("version"), options.version)
        self.assertTrue(latest.findall("description/*"), "release without notes")

    def test_changelog_tells_the_release_notes(self):
        root = ET.parse(self.path(f"usr/share/metainfo/{APP_ID}.metainfo.xml")).getroot()
        releases = root.findall("releases/release")
        folder = tempfile.mkdtemp(prefix="quorvane-changelog-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        plain = os.path.join(folder, "changelog")
        with gzip.open(self.path("usr/share/doc/quorvane/changelog.gz"), "rb") as f, open(plain, "wb") as out:
            out.write(f.read())
        result = run(["dpkg-parsechangelog", "-l", plain, "--all", "-S", "Version"])
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertEqual(result.stdout.split(), [r.get("version") for r in releases])
        self.assertEqual(releases[0].get("version"), options.version)
        for release in releases:
            with self.subTest(release.get("version")):
                fields = {}
                for name in ("Date", "Changes", "Maintainer"):
                    result = run(["dpkg-parsechangelog", "-l", plain, "--since", "0~", "--count", "1",
                                  "--offset", str(releases.index(release)), "-S", name])
                    self.assertEqual(result.returncode, 0, result.stderr)
                    fields[name] = result.stdout.strip()
                self.assertEqual(email.utils.parsedate_to_datetime(fields["Date"]).date().isoformat(),
                                 release.get("date"))
                self.assertRegex(fields["Maintainer"], r"^\S.* <[^@ ]+@[^@ ]+>$")
                changes = " ".join(fields["Changes"].replace("\n .\n", "\n").split())
                for note in release.findall("description//p") + release.findall("description//li"):
                    self.assertIn(" ".join("".join(note.itertext()).split()), changes)

    def test_man_page_formats_without_warnings(self):
        page = self.path("usr/share/man/man1/quorvane.1.gz")
        result = run(["man", "--warnings", "-l", page], env=dict(os.environ, MANWIDTH="80"))
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        for section in ("OPTIONS", "KEYS", "BATTERY", "FILES"):
            self.assertRegex(result.stdout, rf"(?m)^{section}$")
        self.assertIn(f"Quorvane {options.version}", result.stdout)

    def test_icon_sizes(self):
        for n in ICON_SIZES:
            with self.subTest(n):
                self.assertEqual(png_size(self.path(f"usr/share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png")),
                                 (n, n))
        svg = ET.parse(self.path(f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg")).getroot()
        self.assertEqual(svg.get("viewBox"), "0 0 256 256")


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.mkdtemp(prefix="quorvane-deb-")
        cls.addClassCleanup(shutil.rmtree, cls.out, ignore_errors=True)
        result = run(["cpack", "--config", os.path.join(options.build, "CPackConfig.cmake"),
                      "-B", cls.out])
        if result.returncode != 0:
            raise RuntimeError("cpack failed:\n" + result.stdout + result.stderr)
        debs = [f for f in os.listdir(cls.out) if f.endswith(".deb")]
        if len(debs) != 1:
            raise RuntimeError(f"cpack made {debs}")
        cls.deb = os.path.join(cls.out, debs[0])

    def field(self, name):
        result = run(["dpkg-deb", "--field", self.deb, name])
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()

    def test_file_name_and_control_fields(self):
        arch = run(["dpkg", "--print-architecture"]).stdout.strip()
        self.assertEqual(os.path.basename(self.deb), f"quorvane_{options.version}_{arch}.deb")
        self.assertEqual(self.field("Package"), "quorvane")
        self.assertEqual(self.field("Version"), options.version)

    def test_dependencies_come_from_the_program(self):
        depends = {re.split(r"[ (]", d.strip())[0] for d in self.field("Depends").split(",")}
        # dpkg-shlibdeps's findings, the remote control's module's among them, and the X11 plugin
        # Qt loads at run time.
        self.assertLessEqual({"libc6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6dbus6",
                              "libqt6network6", "libqrencode4", "libmosquitto1", "qt6-qpa-plugins"}, depends)

    def test_lintian_finds_nothing(self):
        result = run(["lintian", "--fail-on", "error,warning", self.deb])
        findings = [line for line in result.stdout.splitlines() if re.match(r"[EW]: ", line)]
        self.assertEqual((result.returncode, findings), (0, []), result.stdout + result.stderr)

    def test_carries_the_program_and_its_files(self):
        result = run(["dpkg-deb", "--contents", self.deb])
        self.assertEqual(result.returncode, 0, result.stderr)
        files = {line.split()[-1].lstrip("./") for line in result.stdout.splitlines()
                 if not line.startswith("d")}
        self.assertEqual(files, EXPECTED)


def main():
    global options
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the configured and built build folder")
    parser.add_argument("--version", required=True, help="the project's version")
    options, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
