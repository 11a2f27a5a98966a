#!/usr/bin/env python3
"""Reads swatch files as their formats describe them, independently of the converter:

    swatch_dump.py FILE...

For an Adobe swatch file (.aco): checks the version 1 list, the version 2 list after it and
that nothing follows, that both hold the same RGB colours (16-bit components whose high and
low bytes agree, as 8-bit colours scaled by 257 are), and prints "aco COUNT" and one
"R G B NAME" line per colour. For a GIMP palette (.gpl): prints "gpl NAME columns=C" and one
"R G B NAME" line per entry, comments and blank lines skipped. Any departure from the format
fails with a message.
"""
import struct
import sys


def fail(path, what):
    sys.exit(f"swatch_dump.py: {path}: {what}")


def aco_colours(path, data, offset, version):
    if len(data) < offset + 4:
        fail(path, f"no version {version} header")
    found, count = struct.unpack_from(">HH", data, offset)
    if found != version:
        fail(path, f"version {found}, expected {version}")
    offset += 4
    colours = []
    for i in range(count):
        if len(data) < offset + 10:
            fail(path, f"version {version} colour {i} cut short")
        space, w, x, y, z = struct.unpack_from(">5H", data, offset)
        offset += 10
        if space != 0:
            fail(path, f"colour {i}: space {space}, not RGB")
        if z != 0 or any(c >> 8 != c & 0xFF for c in (w, x, y)):
            fail(path, f"colour {i}: components {w} {x} {y} {z}")
        name = None
        if version == 2:
            (length,) = struct.unpack_from(">I", data, offset)
            offset += 4
            end = offset + 2 * length
            if length == 0 or len(data) < end:
                fail(path, f"colour {i}: name of {length} units cut short")
            name = data[offset:end - 2].decode("utf-16-be")
            if data[end - 2:end] != b"\0\0":
                fail(path, f"colour {i}: name without its closing zero")
            offset = end
        colours.append((w >> 8, x >> 8, y >> 8, name))
    return colours, offset


def dump_aco(path, data):
    first, offset = aco_colours(path, data, 0, 1)
    second, offset = aco_colours(path, data, offset, 2)
    if offset != len(data):
        fail(path, f"{len(data) - offset} bytes after the version 2 list")
    if [c[:3] for c in first] != [c[:3] for c in second]:
        fail(path, "the two versions hold different colours")
    print(f"aco {len(second)}")
    for r, g, b, name in second:
        print(f"{r} {g} {b} {name}")


def dump_gpl(path, data):
    lines = data.decode("utf-8").split("\n")
    if lines[0] != "GIMP Palette":
        fail(path, "no 'GIMP Palette' line")
    if not lines[1].startswith("Name: ") or not lines[2].startswith("Columns: "):
        fail(path, "no Name and Columns lines")
    print(f"gpl {lines[1][6:].strip()} columns={int(lines[2][9:])}")
    if lines[-1] != "":
        fail(path, "the last line does not end")
    for line in lines[3:-1]:
        if line == "" or line.startswith("#"):
            continue
        fields = line.split(None, 3)
        rgb = [int(f) for f in fields[:3]]
        if any(not 0 <= c <= 255 for c in rgb):
            fail(path, f"colour out of range: {line}")
        print(f"{rgb[0]} {rgb[1]} {rgb[2]} {fields[3] if len(fields) > 3 else ''}")


def main():
    for path in sys.argv[1:]:
        with open(path, "rb") as file:
            data = file.read()
        if path.endswith(".aco"):
            dump_aco(path, data)
        elif path.endswith(".gpl"):
            dump_gpl(path, data)
        else:
            fail(path, "neither .aco nor .gpl")


if __name__ == "__main__":
    main()
