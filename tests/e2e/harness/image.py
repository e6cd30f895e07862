# SPDX-License-Identifier: GPL-3.0-or-later
"""Screenshots as plain RGB pixel grids (binary PPM parsed here, no imaging library)."""

import subprocess


class Image:
    def __init__(self, width, height, rgb):
        self.width = width
        self.height = height
        self._rgb = rgb  # bytes, 3 per pixel, rows top to bottom

    @classmethod
    def from_ppm(cls, data):
        fields = []
        pos = 0
        # Header: magic, width, height, maxval, each separated by whitespace; comments start with #.
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos) + 1
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        if fields[0] != b"P6":
            raise ValueError(f"not a binary PPM: {fields[0]!r}")
        width, height, maxval = (int(f) for f in fields[1:])
        pos += 1  # the single whitespace before the raster
        if maxval < 256:
            rgb = data[pos:pos + width * height * 3]
        else:  # 16-bit samples, big-endian: keep the high byte
            raw = data[pos:pos + width * height * 6]
            rgb = bytes(raw[i] for i in range(0, len(raw), 2))
        if len(rgb) != width * height * 3:
            raise ValueError("short PPM raster")
        return cls(width, height, rgb)

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError(f"({x}, {y}) is off the {self.width}x{self.height} image")
        i = (y * self.width + x) * 3
        return tuple(self._rgb[i:i + 3])

    def crop(self, x, y, width, height):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + width), min(self.height, y + height)
        rows = [self._rgb[(row * self.width + x0) * 3:(row * self.width + x1) * 3]
                for row in range(y0, y1)]
        return Image(max(0, x1 - x0), max(0, y1 - y0), b"".join(rows))

    def pixels(self):
        """(x, y, (r, g, b)) for every pixel, row by row."""
        rgb = self._rgb
        for y in range(self.height):
            base = y * self.width * 3
            for x in range(self.width):
                i = base + x * 3
                yield x, y, (rgb[i], rgb[i + 1], rgb[i + 2])

    def count(self, colour, tolerance=0):
        """How many pixels are within tolerance (per channel) of colour."""
        if tolerance == 0:
            target = bytes(colour)
            rgb = self._rgb
            return sum(1 for i in range(0, len(rgb), 3) if rgb[i:i + 3] == target)
        return sum(1 for _, _, p in self.pixels() if close(p, colour, tolerance))

    def bounding_box(self, predicate):
        """(x, y, width, height) around the pixels for which predicate((r, g, b)) holds, or None."""
        xs, ys = [], []
        for x, y, p in self.pixels():
            if predicate(p):
                xs.append(x)
                ys.append(y)
        if not xs:
            return None
        return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1

    def colours(self):
        """How often each colour occurs: {(r, g, b): count}."""
        counts = {}
        rgb = self._rgb
        for i in range(0, len(rgb), 3):
            key = rgb[i:i + 3]
            counts[key] = counts.get(key, 0) + 1
        return {tuple(k): v for k, v in counts.items()}

    def to_ppm(self):
        return b"P6\n%d %d\n255\n" % (self.width, self.height) + self._rgb

    def save(self, path):
        """Writes PPM; any other extension is converted by ImageMagick (e.g. .png)."""
        if path.endswith(".ppm"):
            with open(path, "wb") as f:
                f.write(self.to_ppm())
        else:
            subprocess.run(["convert", "ppm:-", path], input=self.to_ppm(), check=True)


def close(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))
