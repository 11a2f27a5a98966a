#!/usr/bin/python3
"""Draws docs/choices.png: the same example converted with --plain and by default (the file
for editors), as GIMP 2.10 shows it (run headless by tests/gimp_dump.sh): its layer names and the
image it composes from the layers; beside it the file's own picture as viewers and thumbnails
show it (ImageMagick's X.psd[0], the stored merged image). Pictures enlarged four times.

    scripts/choices-picture.py [MRV2PSD] [OUT.png]
    (defaults: build/app/cli/mrv2psd, docs/choices.png; converts examples/sprites.mrv)
"""
import sys

# Before the imports: --help needs none of the picture libraries.
if __name__ == "__main__" and sys.argv[1:2] in (["-h"], ["--help"]):
    print(__doc__.strip())
    sys.exit(0)

import io
import os
import shutil
import subprocess
import tempfile

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FONT = '/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc'  # fonts-noto-cjk
SCALE = 4


def convert(cli, folder, flags):
    source = os.path.join(folder, 'sprites.mrv')
    shutil.copy(os.path.join(ROOT, 'examples', 'sprites.mrv'), source)
    subprocess.run([cli, *flags, source], check=True, stdout=subprocess.DEVNULL)
    return os.path.join(folder, 'sprites.psd')


def gimp(path):
    """GIMP's layer lines (top-most first, as its Layers dialog lists them) and its image."""
    dump = subprocess.run([os.path.join(ROOT, 'tests', 'gimp_dump.sh'), path], check=True,
                          stdout=subprocess.PIPE, text=True).stdout
    lines = []
    for line in dump.splitlines()[1:]:  # after "file PATH"
        depth = (len(line) - len(line.lstrip(' '))) // 2
        kind, rest = line.strip().split(' ', 1)
        name, visible = rest.rsplit(' visible=', 1)
        hidden = '' if visible == '1' else '   (hidden)'
        lines.append('    ' * depth + ('[+] ' if kind == 'group' else '') + name + hidden)
    return lines, enlarged(Image.open(path + '.gimp.png'))


def enlarged(image):
    image = image.convert('RGB')
    return image.resize((image.width * SCALE, image.height * SCALE), Image.NEAREST)


def merged(path):
    png = subprocess.run(['/usr/bin/convert', path + '[0]', 'png:-'], check=True,
                         stdout=subprocess.PIPE).stdout
    return enlarged(Image.open(io.BytesIO(png)))


def panel(title, path, font, small):
    lines, composed = gimp(path)
    picture = merged(path)
    width = max(composed.width + 20 + picture.width, int(font.getlength(title)), 300) + 40
    height = 40 + 22 + composed.height + 30 + 24 * len(lines) + 20
    out = Image.new('RGB', (width, height), (246, 246, 246))
    draw = ImageDraw.Draw(out)
    draw.text((20, 8), title, fill=(0, 0, 0), font=font)
    draw.text((20, 40), 'GIMP', fill=(110, 110, 110), font=small)
    draw.text((40 + composed.width, 40), 'viewers, thumbnails', fill=(110, 110, 110), font=small)
    out.paste(composed, (20, 62))
    out.paste(picture, (40 + composed.width, 62))
    y = 62 + composed.height + 10
    draw.text((20, y), "GIMP's layers", fill=(110, 110, 110), font=small)
    y += 22
    for line in lines:
        draw.text((20, y), line, fill=(0, 0, 0), font=small)
        y += 24
    return out


def main():
    cli = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'build/app/cli/mrv2psd')
    target = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, 'docs/choices.png')
    font = ImageFont.truetype(FONT, 20)
    small = ImageFont.truetype(FONT, 16)
    with tempfile.TemporaryDirectory() as plain, tempfile.TemporaryDirectory() as chosen:
        before = panel('mrv2psd --plain sprites.mrv', convert(cli, plain, ['--plain']), font,
                       small)
        after = panel('mrv2psd sprites.mrv', convert(cli, chosen, []), font, small)
    height = max(before.height, after.height)
    out = Image.new('RGB', (before.width + after.width + 10, height), (255, 255, 255))
    out.paste(before, (0, 0))
    out.paste(after, (before.width + 10, 0))
    out.save(target)


if __name__ == '__main__':
    main()
