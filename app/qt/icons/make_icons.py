#!/usr/bin/env python3
"""Draws the application icon: three stacked layer sheets, the front one holding a pixel heart.

The glyph is a 16x16 pixel grid. Every PNG is that grid scaled by a whole factor with nearest
neighbour, so the pixels stay square; the SVG draws the same grid for scalable use.
Run it from any folder; it rewrites the files beside itself. Needs only the standard library.
"""
import pathlib
import struct
import zlib

GRID = 16
SIZES = (16, 32, 48, 64, 128, 256)
NAME = "mrv2psd-gui"

COLOURS = {
    "k": (0x20, 0x28, 0x30, 0xFF),  # outline
    "b": (0x3B, 0x7D, 0xD8, 0xFF),  # back sheet
    "g": (0x47, 0xB0, 0x4B, 0xFF),  # middle sheet
    "w": (0xF4, 0xF4, 0xF4, 0xFF),  # front sheet
    "r": (0xE0, 0x40, 0x40, 0xFF),  # heart
    "h": (0xFF, 0xA0, 0xA0, 0xFF),  # heart highlight
}

HEART = [
    ".rr..rr.",
    "rhrrrrrr",
    "rrrrrrrr",
    "rrrrrrrr",
    ".rrrrrr.",
    "..rrrr..",
    "...rr...",
    "........",
]


def glyph():
    cells = [["." for _ in range(GRID)] for _ in range(GRID)]

    def sheet(left, top, fill):
        for y in range(top, top + 10):
            for x in range(left, left + 10):
                edge = y in (top, top + 9) or x in (left, left + 9)
                cells[y][x] = "k" if edge else fill

    sheet(6, 0, "b")
    sheet(3, 3, "g")
    sheet(0, 6, "w")
    for y, row in enumerate(HEART):
        for x, c in enumerate(row):
            if c != ".":
                cells[7 + y][1 + x] = c
    return cells


def png(cells, size):
    scale = size // GRID
    rows = []
    for row in cells:
        line = b"".join(bytes(COLOURS.get(c, (0, 0, 0, 0))) * scale for c in row)
        rows.extend([b"\x00" + line] * scale)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def svg(cells):
    rects = []
    for y, row in enumerate(cells):
        for x, c in enumerate(row):
            if c in COLOURS:
                r, g, b, _ = COLOURS[c]
                rects.append(f'<rect x="{x}" y="{y}" width="1" height="1" '
                             f'fill="#{r:02x}{g:02x}{b:02x}"/>')
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
            f'viewBox="0 0 {GRID} {GRID}" shape-rendering="crispEdges">\n' +
            "\n".join(rects) + "\n</svg>\n")


def main():
    here = pathlib.Path(__file__).resolve().parent
    cells = glyph()
    for size in SIZES:
        (here / f"{NAME}-{size}.png").write_bytes(png(cells, size))
    (here / f"{NAME}.svg").write_text(svg(cells))


if __name__ == "__main__":
    main()
