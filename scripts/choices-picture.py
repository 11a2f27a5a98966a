#!/usr/bin/python3
"""Draws docs/choices.png: the same example converted plainly and with --unicode-names
--preview, as two independent readers show it: the layer names psd-tools reads with its default
encoding, and the merged image ImageMagick shows as the file's picture (X.psd[0], what viewers
and thumbnails show), enlarged four times.

    scripts/choices-picture.py [MRV2PSD] [OUT.png]
    (defaults: build/app/cli/mrv2psd, docs/choices.png; converts examples/sprites.mrv)
"""
import io
import logging
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFont
from psd_tools import PSDImage

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FONT = '/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc'  # fonts-noto-cjk
SCALE = 4


def convert(cli, folder, flags):
    source = os.path.join(folder, 'sprites.mrv')
    shutil.copy(os.path.join(ROOT, 'examples', 'sprites.mrv'), source)
    subprocess.run([cli, *flags, source], check=True, stdout=subprocess.DEVNULL)
    return os.path.join(folder, 'sprites.psd')


def names(path):
    lines = []

    def walk(layers, depth):
        for layer in reversed(list(layers)):  # top-most first, as editors list them
            hidden = '' if layer.visible else '   (hidden)'
            lines.append('    ' * depth + ('[+] ' if layer.is_group() else '') + layer.name + hidden)
            if layer.is_group():
                walk(layer, depth + 1)

    walk(PSDImage.open(path), 0)
    return lines


def merged(path):
    png = subprocess.run(['/usr/bin/convert', path + '[0]', 'png:-'], check=True,
                         stdout=subprocess.PIPE).stdout
    image = Image.open(io.BytesIO(png)).convert('RGB')
    return image.resize((image.width * SCALE, image.height * SCALE), Image.NEAREST)


def panel(title, path, font, small):
    picture = merged(path)
    lines = names(path)
    width = max(picture.width, int(font.getlength(title)), 300) + 40
    height = 40 + picture.height + 30 + 24 * len(lines) + 20
    out = Image.new('RGB', (width, height), (246, 246, 246))
    draw = ImageDraw.Draw(out)
    draw.text((20, 8), title, fill=(0, 0, 0), font=font)
    out.paste(picture, (20, 40))
    y = 40 + picture.height + 10
    draw.text((20, y), 'psd-tools names / ImageMagick [0]', fill=(110, 110, 110), font=small)
    y += 22
    for line in lines:
        draw.text((20, y), line, fill=(0, 0, 0), font=small)
        y += 24
    return out


def main():
    logging.disable(logging.WARNING)
    cli = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'build/app/cli/mrv2psd')
    target = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, 'docs/choices.png')
    font = ImageFont.truetype(FONT, 20)
    small = ImageFont.truetype(FONT, 16)
    with tempfile.TemporaryDirectory() as plain, tempfile.TemporaryDirectory() as chosen:
        before = panel('mrv2psd sprites.mrv', convert(cli, plain, []), font, small)
        after = panel('mrv2psd --unicode-names --preview sprites.mrv',
                      convert(cli, chosen, ['--unicode-names', '--preview']), font, small)
    height = max(before.height, after.height)
    out = Image.new('RGB', (before.width + after.width + 10, height), (255, 255, 255))
    out.paste(before, (0, 0))
    out.paste(after, (before.width + 10, 0))
    out.save(target)


if __name__ == '__main__':
    main()
