# SPDX-License-Identifier: GPL-3.0-or-later
"""The large digits read from a picture of the screen at the segment places of the layout table.

The table comes from quorvane_layoutdump (pixels at 96 dpi): per display window its segment
groups (Seg1 first, the rightmost), colon dots, labels and its panel's control places. Test
scripts take the tool's path as --layoutdump:

    layout = digits.layout_option()          # before harness.main()
    text = digits.reading(shot, variant, (x0, y0))   # "123456", or DARK in a blink's dark phase
"""

import argparse
import json
import subprocess
import sys

DARK = "dark"

# Lit elements (top, upper right, lower right, bottom, lower left, upper left, middle).
DIGITS = {
    (1, 1, 1, 1, 1, 1, 0): "0",
    (0, 1, 1, 0, 0, 0, 0): "1",
    (1, 1, 0, 1, 1, 0, 1): "2",
    (1, 1, 1, 1, 0, 0, 1): "3",
    (0, 1, 1, 0, 0, 1, 1): "4",
    (1, 0, 1, 1, 0, 1, 1): "5",
    (1, 0, 1, 1, 1, 1, 1): "6",
    (1, 1, 1, 0, 0, 0, 0): "7",
    (1, 1, 1, 1, 1, 1, 1): "8",
    (1, 1, 1, 1, 0, 1, 1): "9",
}


def is_red(p):
    return p[0] >= 100 and p[1] < 60 and p[2] < 60


def red_mask(image):
    """A bytearray with 1 for every red pixel (as is_red judges it) of the image, row by row."""
    rgb = image.to_ppm().split(b"\n", 3)[3]
    high = bytes(1 if v >= 100 else 0 for v in range(256))
    low = bytes(1 if v < 60 else 0 for v in range(256))
    n = len(rgb) // 3
    r = int.from_bytes(rgb[0::3].translate(high), "big")
    g = int.from_bytes(rgb[1::3].translate(low), "big")
    b = int.from_bytes(rgb[2::3].translate(low), "big")
    return bytearray((r & g & b).to_bytes(n, "big"))


def is_black(p):
    return max(p) < 40


def inside(x, y, rect):
    rx, ry, rw, rh = rect
    return rx <= x < rx + rw and ry <= y < ry + rh


def sample_point(element, others):
    """A pixel of element that no other element covers, away from its edges."""
    x, y, w, h = element
    for f in (0.5, 0.35, 0.65, 0.2, 0.8):
        px, py = (x + int(w * f), y + h // 2) if w >= h else (x + w // 2, y + int(h * f))
        if not any(inside(px, py, o) for o in others):
            return px, py
    raise AssertionError(f"every sample point of {element} lies under another element")


def _shown_samples(variant):
    """[[sample point of each element] of each digit shown, left to right]."""
    every = [e for g in variant["segments"] for e in g]
    groups = variant["segments"][:variant["digits"]]
    return [[sample_point(e, [o for o in every if o is not e]) for e in group]
            for group in reversed(groups)]  # Seg1 is the rightmost


def decode(shot, variant, origin):
    """The digits on the screen, left to right; '?' where the elements make no digit."""
    ox, oy = origin
    text = ""
    for points in _shown_samples(variant):
        lit = []
        for px, py in points:
            p = shot.pixel(ox + px, oy + py)
            lit.append(1 if is_red(p) else 0 if is_black(p) else None)
        text += DIGITS.get(tuple(lit), "?")
    return text


def reading(shot, variant, origin):
    """decode(), or DARK when every segment of the digits shown is black."""
    seen = decode(shot, variant, origin)
    if "?" not in seen:
        return seen
    ox, oy = origin
    dark = all(is_black(shot.pixel(ox + px, oy + py))
               for points in _shown_samples(variant) for px, py in points)
    return DARK if dark else seen


def load_layout(tool):
    out = subprocess.run([tool], capture_output=True, text=True, check=True).stdout
    return json.loads(out)


def picture_options(variant_name, out):
    """The README picture scripts' command line (--binary, --layoutdump, --out); returns the
    arguments and the named variant's row of the layout table."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--layoutdump", required=True)
    parser.add_argument("--out", default=out)
    args = parser.parse_args()
    variant = next(v for v in load_layout(args.layoutdump)["variants"] if v["name"] == variant_name)
    return args, variant


def layout_option():
    """Takes --layoutdump TOOL off the command line; returns the layout the tool prints."""
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--layoutdump", required=True)
    args, rest = parser.parse_known_args(sys.argv[1:])
    sys.argv[1:] = rest
    return load_layout(args.layoutdump)
