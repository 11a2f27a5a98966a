#!/usr/bin/env python3
"""Writes MRV2PSD.ico, the program's icon: three stacked pixel-art sheets (red, green, blue)
for the layers a drawing turns into, on a transparent ground.

The picture is drawn once on a 16 x 16 grid in the 16 standard VGA colours, so the 16-colour
images need no dithering. The icon group holds 13 images: 48, 32, 24 and 16 pixels in 16 and
in 256 colours, and 256, 48, 32, 24 and 16 pixels in 32-bit colour (those with a soft shadow
in their alpha channel; the 256-pixel one is stored as PNG). The 24-pixel images carry the
16-pixel picture inside a 4-pixel margin, since 24 is no whole multiple of 16.

Usage: make_icon.py [OUTPUT]   (default: MRV2PSD.ico beside this script)
"""
import os
import struct
import sys
import zlib

# The 16 colours of the standard VGA palette, in the order Windows lists them.
VGA = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, MAROON, GREEN, NAVY, SILVER, RED, LIME, YELLOW, BLUE, WHITE = 0, 1, 2, 4, 7, 9, 10, 11, 12, 15
CLEAR = None
GRID = 16


def draw_picture():
    """The 16 x 16 picture as rows of VGA indices (CLEAR where transparent)."""
    pic = [[CLEAR] * GRID for _ in range(GRID)]

    def sheet(left, top, fill, shade):
        size = 8
        for y in range(top, top + size):
            for x in range(left, left + size):
                edge = y in (top, top + size - 1) or x in (left, left + size - 1)
                pic[y][x] = BLACK if edge else fill
        # a lit upper-left corner and a shaded lower-right rim give each sheet some depth
        pic[top + 1][left + 1] = WHITE
        for i in range(2, size - 1):
            pic[top + size - 2][left + i] = shade
            pic[top + i][left + size - 2] = shade

    sheet(1, 1, RED, MAROON)
    sheet(4, 4, LIME, GREEN)
    sheet(7, 7, BLUE, NAVY)
    # pixel-art dots on the front sheet: a tiny drawing on the top layer
    for x, y in ((9, 9), (10, 9), (9, 10), (11, 11)):
        pic[y][x] = YELLOW
    return pic


def render(pic, size, shadow):
    """RGBA rows (top row first) of the picture at `size` pixels, nearest-neighbour scaled."""
    if size == 24:
        scale, margin = 1, 4
    else:
        scale, margin = size // GRID, 0
    rows = [[(0, 0, 0, 0)] * size for _ in range(size)]
    if shadow:
        # a soft shadow one grid cell down and right, only where the picture leaves it visible
        step = max(1, scale)
        for gy in range(GRID):
            for gx in range(GRID):
                if pic[gy][gx] is CLEAR:
                    continue
                for y in range(scale):
                    for x in range(scale):
                        py = margin + gy * scale + y + step
                        px = margin + gx * scale + x + step
                        if py < size and px < size:
                            rows[py][px] = (0, 0, 0, 0x50)
    for gy in range(GRID):
        for gx in range(GRID):
            index = pic[gy][gx]
            if index is CLEAR:
                continue
            r, g, b = VGA[index]
            for y in range(scale):
                for x in range(scale):
                    rows[margin + gy * scale + y][margin + gx * scale + x] = (r, g, b, 255)
    return rows


def and_mask(rows):
    """1-bit mask rows, bottom-up, 32-bit aligned: 1 where the pixel is fully clear."""
    size = len(rows)
    stride = ((size + 31) // 32) * 4
    out = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        out += line
    return bytes(out)


def bmp_header(size, bits, colours):
    # BITMAPINFOHEADER; the height counts the colour bitmap and the mask together
    return struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bits, 0, 0, 0, 0, colours, 0)


def palette_image(pic, size, bits):
    """A 4- or 8-bit image whose palette starts with the 16 VGA colours."""
    rows = render(pic, size, shadow=False)
    lookup = {VGA[i]: i for i in range(16)}
    colours = 1 << bits
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in VGA)
    palette += b'\0' * 4 * (colours - 16)
    stride = ((size * bits + 31) // 32) * 4
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, (r, g, b, a) in enumerate(row):
            index = lookup[(r, g, b)] if a else 0
            if bits == 4:
                line[x // 2] |= index << (4 if x % 2 == 0 else 0)
            else:
                line[x] = index
        pixels += line
    return bmp_header(size, bits, colours) + palette + bytes(pixels) + and_mask(rows)


def rgba_bmp_image(pic, size):
    rows = render(pic, size, shadow=True)
    pixels = b''.join(struct.pack('<BBBB', b, g, r, a) for row in reversed(rows)
                      for r, g, b, a in row)
    return bmp_header(size, 32, 0) + pixels + and_mask(rows)


def rgba_png_image(pic, size):
    rows = render(pic, size, shadow=True)

    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data +
                struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))

    raw = b''.join(b'\0' + bytes(c for px in row for c in px) for row in rows)
    return (b'\x89PNG\r\n\x1a\n' +
            chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def build_icon():
    pic = draw_picture()
    images = []  # (size, colour count byte, bits, data)
    for bits, count in ((4, 16), (8, 0)):
        for size in (48, 32, 24, 16):
            images.append((size, count, bits, palette_image(pic, size, bits)))
    images.append((256, 0, 32, rgba_png_image(pic, 256)))
    for size in (48, 32, 24, 16):
        images.append((size, 0, 32, rgba_bmp_image(pic, size)))

    # ICONDIR, then one 16-byte ICONDIRENTRY per image, then the images
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, count, bits, data in images:
        side = size % 256  # 0 stands for 256
        out += struct.pack('<BBBBHHII', side, side, count, 0, 1, bits, len(data), offset)
        offset += len(data)
    return out + b''.join(data for _, _, _, data in images)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, 'MRV2PSD.ico')
    with open(target, 'wb') as f:
        f.write(build_icon())


if __name__ == '__main__':
    main()
