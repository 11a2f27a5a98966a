#!/usr/bin/env python3
"""Draws the desktop icons from the one picture of the program's icon, the Windows icon's
(app/win/make_icon.py: three stacked pixel-art sheets), so that both dialogs show the same.

Every PNG is that 16 x 16 picture scaled by a whole factor with nearest neighbour, with the
Windows icon's soft shadow, so the pixels stay square; the SVG draws the same grid.
Run it from any folder; it rewrites the files beside itself. With --check it writes nothing
and fails when a file differs from what it would write. Needs only the standard library.
"""
import pathlib
import runpy
import sys
import types

SIZES = (16, 32, 48, 64, 128, 256)
NAME = "mrv2psd-gui"
HERE = pathlib.Path(__file__).resolve().parent


def windows_icon_module():
    # The Windows icon's script holds the one picture; loaded by path, as it is no package.
    path = HERE.parent.parent / "win" / "make_icon.py"
    return types.SimpleNamespace(**runpy.run_path(str(path)))


def svg(icon, pic):
    rects = []
    for y, row in enumerate(pic):
        for x, index in enumerate(row):
            if index is icon.CLEAR:
                continue
            r, g, b = icon.VGA[index]
            rects.append(f'<rect x="{x}" y="{y}" width="1" height="1" '
                         f'fill="#{r:02x}{g:02x}{b:02x}"/>')
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
            f'viewBox="0 0 {icon.GRID} {icon.GRID}" shape-rendering="crispEdges">\n' +
            "\n".join(rects) + "\n</svg>\n")


def main():
    check = "--check" in sys.argv[1:]
    icon = windows_icon_module()
    pic = icon.draw_picture()
    files = {f"{NAME}-{size}.png": icon.rgba_png_image(pic, size) for size in SIZES}
    files[f"{NAME}.svg"] = svg(icon, pic).encode()
    stale = []
    for name, data in files.items():
        path = HERE / name
        if check:
            if not path.exists() or path.read_bytes() != data:
                stale.append(name)
        else:
            path.write_bytes(data)
    if stale:
        print("differs from the Windows icon's picture: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
