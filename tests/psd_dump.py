#!/usr/bin/python3
"""Prints what psd-tools reads from a PSD file, one line per layer, for the interop test.

    psd_dump.py FILE

Names are printed as the hex of their code page 932 bytes, so that the test compares the
exact bytes it wrote. Layers come bottom-most first, as the file stores them. Lines:

    size W H
    group NAMEHEX visible=0|1          (its layers follow, indented by two spaces)
    pixel NAMEHEX visible=0|1 bbox=L,T,R,B pixels=RRGGBBAA,...   (row by row)
"""
import logging
import sys

from psd_tools import PSDImage


def dump(layers, depth, out):
    for layer in layers:
        name = layer.name.encode('cp932').hex()
        pad = '  ' * depth
        if layer.is_group():
            out.append(f'{pad}group {name} visible={int(layer.visible)}')
            dump(layer, depth + 1, out)
            continue
        line = f'{pad}{layer.kind} {name} visible={int(layer.visible)} bbox={",".join(map(str, layer.bbox))}'
        if layer.width and layer.height:
            image = layer.topil().convert('RGBA')
            line += ' pixels=' + ','.join(bytes(p).hex() for p in image.getdata())
        out.append(line)


def main():
    logging.disable(logging.WARNING)  # the zero global mask length draws a harmless warning
    psd = PSDImage.open(sys.argv[1], encoding='cp932')
    out = [f'size {psd.width} {psd.height}']
    dump(psd, 0, out)
    print('\n'.join(out))


if __name__ == '__main__':
    main()
