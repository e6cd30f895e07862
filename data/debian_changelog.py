# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the Debian changelog from the release notes of the AppStream metadata, so that the two
never disagree: one entry per release, newest first, its paragraphs as items and its list entries
as sub-items, signed by the maintainer on the release's date.

    python3 debian_changelog.py METAINFO PACKAGE "Name <address>" OUTPUT
"""

import datetime
import email.utils
import sys
import textwrap
import xml.etree.ElementTree as ET

WIDTH = 80


def text_of(element):
    return " ".join("".join(element.itertext()).split())


def items(description):
    for child in description:
        if child.tag == "p":
            yield textwrap.fill(text_of(child), WIDTH, initial_indent="  * ", subsequent_indent="    ")
        elif child.tag in ("ul", "ol"):
            for li in child.findall("li"):
                yield textwrap.fill(text_of(li), WIDTH, initial_indent="    - ", subsequent_indent="      ")


def entry(package, release, maintainer):
    day = datetime.date.fromisoformat(release.get("date"))
    stamp = email.utils.format_datetime(
        datetime.datetime(day.year, day.month, day.day, tzinfo=datetime.timezone.utc))
    description = release.find("description")
    lines = list(items(description)) if description is not None else []
    if not lines:
        raise SystemExit(f"release {release.get('version')} has no notes")
    return (f"{package} ({release.get('version')}) unstable; urgency=medium\n\n"
            + "\n".join(lines)
            + f"\n\n -- {maintainer}  {stamp}\n")


def main(metainfo, package, maintainer, output):
    releases = ET.parse(metainfo).getroot().findall("releases/release")
    if not releases:
        raise SystemExit(f"{metainfo} names no release")
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(entry(package, r, maintainer) for r in releases))


if __name__ == "__main__":
    if len(sys.argv) != 5:
        raise SystemExit(__doc__)
    main(*sys.argv[1:])
