#!/usr/bin/python3
"""Prints what psd-tools reads from PSD files, with its default name encoding, for the output
choice tests:

    psd_choices.py FILE...

For each FILE:

    file FILE
    group NAME visible=0|1                 (its layers follow, indented by two spaces)
    pixel NAME visible=0|1 bbox=L,T,R,B rgba=DIGEST
    merged rgb=DIGEST black=0|1 composite-diff=N thumbnail=WxH|none thumbnail-diff=M

NAME is the hex of the name's UTF-8 bytes (a surrogate pair joined into its character). The
merged image is psd-tools' topil() of the stored merged image; composite-diff is the largest
difference, over all pixels and channels, from a composite computed here from the layers:
the visible pixel layers inside visible groups, bottom to top, "over" with straight alpha,
then matted on white. The thumbnail is the image resource's (psd-tools' thumbnail()), and M
the mean difference, over all its pixels and channels and rounded up, from the merged image
scaled to its size by box averages.
"""
import hashlib
import logging
import sys

import numpy
from PIL import Image
from psd_tools import PSDImage


def utf8_hex(name):
    return name.encode('utf-16-be', 'surrogatepass').decode('utf-16-be').encode('utf-8').hex()


def digest(data):
    return hashlib.sha256(data).hexdigest()[:16]


def dump(layers, depth, out, composite, shown):
    for layer in layers:
        pad = '  ' * depth
        name = utf8_hex(layer.name)
        if layer.is_group():
            out.append(f'{pad}group {name} visible={int(layer.visible)}')
            dump(layer, depth + 1, out, composite, shown and layer.visible)
            continue
        line = f'{pad}{layer.kind} {name} visible={int(layer.visible)} bbox={",".join(map(str, layer.bbox))}'
        if layer.width and layer.height:
            rgba = numpy.asarray(layer.topil().convert('RGBA'), dtype=numpy.float64)
            line += ' rgba=' + digest(rgba.astype(numpy.uint8).tobytes())
            if shown and layer.visible:
                left, top, right, bottom = layer.bbox
                alpha = rgba[:, :, 3:4] / 255.0
                below = composite[top:bottom, left:right, :]
                composite[top:bottom, left:right, :] = rgba[:, :, :3] * alpha + below * (1 - alpha)
        out.append(line)


def main():
    logging.disable(logging.WARNING)  # the zero global mask length draws a harmless warning
    out = []
    for path in sys.argv[1:]:
        psd = PSDImage.open(path)
        out.append(f'file {path}')
        composite = numpy.full((psd.height, psd.width, 3), 255.0)
        dump(psd, 0, out, composite, True)
        merged = numpy.asarray(psd.topil().convert('RGB'), dtype=numpy.float64)
        black = int(not merged.any())
        diff = int(numpy.abs(merged - numpy.round(composite)).max()) if merged.size else 0
        thumbnail = psd.thumbnail()
        if thumbnail is None:
            thumb = 'thumbnail=none'
        else:
            scaled = psd.topil().convert('RGB').resize(thumbnail.size, Image.BOX)
            mean = numpy.abs(numpy.asarray(thumbnail.convert('RGB'), dtype=numpy.float64) -
                             numpy.asarray(scaled, dtype=numpy.float64)).mean()
            thumb = f'thumbnail={thumbnail.width}x{thumbnail.height} thumbnail-diff={int(numpy.ceil(mean))}'
        out.append(f'merged rgb={digest(merged.astype(numpy.uint8).tobytes())} black={black} '
                   f'composite-diff={diff} {thumb}')
    print('\n'.join(out))


if __name__ == '__main__':
    main()
