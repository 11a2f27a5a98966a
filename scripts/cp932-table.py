#!/usr/bin/env python3
"""Writes the code page 932 table of the name decoder, from this machine's iconv.

Usage: scripts/cp932-table.py OUT.inc

Every build decodes code page 932 names with this one table, so that Linux, Windows and the
page write the same bytes: the systems' converters differ (the page's C library has no code
page 932 and its Shift_JIS lacks the NEC and IBM rows; Windows maps byte 0x80 to U+0080,
glibc to nothing). The table holds exactly what glibc's CP932 converter gives for every byte
and every pair of bytes, asked of it here, at build time, through ctypes.
"""
import ctypes
import ctypes.util
import sys

INVALID = 0xFFFE  # no character: U+FFFE is a noncharacter no code page maps to
LEAD = 0xFFFF     # the first byte of a pair

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p),
                       ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(ctypes.c_char_p),
                       ctypes.POINTER(ctypes.c_size_t)]
ERROR = ctypes.c_size_t(-1).value
EINVAL = 22


def converter():
    handle = libc.iconv_open(b"UTF-16BE", b"CP932")
    if handle is None or handle == ERROR:
        sys.exit("cp932-table.py: this system's iconv has no CP932 (glibc's gconv modules)")
    return handle


def decode(handle, data):
    """(units, error): the UTF-16 units of `data` when all of it is one character or more."""
    libc.iconv(handle, None, None, None, None)
    source = ctypes.create_string_buffer(data, len(data))
    target = ctypes.create_string_buffer(16)
    source_at = ctypes.c_char_p(ctypes.addressof(source))
    source_left = ctypes.c_size_t(len(data))
    target_at = ctypes.c_char_p(ctypes.addressof(target))
    target_left = ctypes.c_size_t(16)
    ctypes.set_errno(0)
    result = libc.iconv(handle, ctypes.byref(source_at), ctypes.byref(source_left),
                        ctypes.byref(target_at), ctypes.byref(target_left))
    if result == ERROR or source_left.value != 0:
        return None, ctypes.get_errno()
    raw = target.raw[:16 - target_left.value]
    return [int.from_bytes(raw[i:i + 2], "big") for i in range(0, len(raw), 2)], 0


def one_unit(units, what):
    if len(units) != 1 or units[0] in (INVALID, LEAD):
        sys.exit(f"cp932-table.py: {what} decodes to {units}, which the table cannot hold")
    return units[0]


def main():
    if sys.argv[1:2] in (["-h"], ["--help"]):
        print(__doc__.strip())
        return 0
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    handle = converter()
    single = []
    leads = []
    for byte in range(256):
        units, error = decode(handle, bytes([byte]))
        if units is not None:
            single.append(one_unit(units, hex(byte)))
        elif error == EINVAL:  # a character cut short: the first byte of a pair
            single.append(LEAD)
            leads.append(byte)
        else:
            single.append(INVALID)
    rows = []
    for lead in leads:
        row = []
        for trail in range(256):
            units, _ = decode(handle, bytes([lead, trail]))
            row.append(INVALID if units is None else one_unit(units, hex(lead * 256 + trail)))
        rows.append(row)
    lead_row = [leads.index(b) if b in leads else -1 for b in range(256)]

    def table(values, per_line=12):
        return ",\n".join("    " + ", ".join(f"0x{v:04X}" for v in values[i:i + per_line])
                          for i in range(0, len(values), per_line))

    with open(sys.argv[1], "w", encoding="ascii") as out:
        out.write("// Written by scripts/cp932-table.py from glibc's CP932 converter; not to be "
                  "edited.\n")
        out.write(f"constexpr char16_t kInvalid = 0x{INVALID:04X};\n")
        out.write(f"constexpr char16_t kLead = 0x{LEAD:04X};\n")
        out.write("constexpr char16_t kSingle[256] = {\n" + table(single) + "};\n")
        out.write("constexpr short kLeadRow[256] = {\n" +
                  ",\n".join("    " + ", ".join(str(v) for v in lead_row[i:i + 16])
                             for i in range(0, 256, 16)) + "};\n")
        out.write(f"constexpr char16_t kPairs[{len(rows)}][256] = {{\n" +
                  ",\n".join("    {\n" + table(row) + "}" for row in rows) + "};\n")


main()
