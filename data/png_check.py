#!/usr/bin/env python3
"""png_check.py <icon.png> <picture.xpm> [--corner-transparent]

Prints what is wrong with an installed icon, nothing when it is fine: an 8-bit RGBA PNG with a
transparent background (some pixel of alpha 0) that shows the pixel art of <picture.xpm> drawn at
the icon's size by the build's one rule. Each pixel of the icon is the average of the picture's
pixels under it, weighted by the area of each that it covers and by their opacity, so that a whole
multiple of the picture's size gives sharp blocks. With --corner-transparent, the pixels of the
picture's bottom-left colour are transparent first, as the window shows its button pictures.

The rule is worked out here again, from the XPM text, apart from the tool that drew the icon; a
channel may differ by one, for rounding.
"""
import re
import struct
import sys
import zlib


def png_rows(path):
    """The PNG's pixels as rows of (r, g, b, a)."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('not a PNG')
    pos, idat, header = 8, b'', None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        raise ValueError(f'not 8-bit RGBA without interlace (depth {depth}, colour type {colour})')
    raw, stride, rows, previous = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = previous[i]
            c = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(width)])
        previous = line
    return rows


def xpm_rows(path):
    """The XPM's pixels as rows of (r, g, b, a); colours are #RRGGBB or None."""
    with open(path, encoding='ascii') as f:
        strings = re.findall(r'"((?:[^"\\]|\\.)*)"', f.read())
    width, height, count, per_pixel = (int(v) for v in strings[0].split()[:4])
    colours = {}
    for line in strings[1:1 + count]:
        key, fields = line[:per_pixel], line[per_pixel:].split()
        value = fields[fields.index('c') + 1]
        if value.lower() == 'none':
            colours[key] = (0, 0, 0, 0)
        elif re.fullmatch(r'#[0-9A-Fa-f]{6}', value):
            colours[key] = (int(value[1:3], 16), int(value[3:5], 16), int(value[5:7], 16), 255)
        else:
            raise ValueError(f'{path}: colour {value!r} is not #RRGGBB or None')
    pixels = strings[1 + count:1 + count + height]
    return [[colours[row[x * per_pixel:(x + 1) * per_pixel]] for x in range(width)] for row in pixels]


def drawn_at(picture, size):
    """The picture drawn at size x size pixels by the area-weighted average."""
    width = len(picture)

    def overlap(icon_pixel, picture_pixel):
        # In units of 1 / (width * size): a picture pixel spans `size`, an icon pixel `width`.
        start = max(icon_pixel * width, picture_pixel * size)
        end = min((icon_pixel + 1) * width, (picture_pixel + 1) * size)
        return max(0, end - start)

    icon = []
    for y in range(size):
        row = []
        for x in range(size):
            sums = [0, 0, 0, 0]
            for py in range(width):
                wy = overlap(y, py)
                if not wy:
                    continue
                for px in range(width):
                    wx = overlap(x, px)
                    r, g, b, a = picture[py][px]
                    weight = wy * wx * a
                    sums[0] += weight * r
                    sums[1] += weight * g
                    sums[2] += weight * b
                    sums[3] += weight
            alpha = sums[3]
            if alpha == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(c / alpha) for c in sums[:3]) + (round(alpha / (width * width)),))
        icon.append(row)
    return icon


def main():
    if len(sys.argv) not in (3, 4) or (len(sys.argv) == 4 and sys.argv[3] != '--corner-transparent'):
        print(__doc__.splitlines()[0])
        return
    icon_path, picture_path = sys.argv[1], sys.argv[2]
    try:
        icon = png_rows(icon_path)
        picture = xpm_rows(picture_path)
    except (ValueError, OSError, zlib.error, struct.error, TypeError, KeyError, IndexError) as error:
        print(error)
        return
    if len(sys.argv) == 4:
        key = picture[-1][0]
        picture = [[(0, 0, 0, 0) if pixel == key else pixel for pixel in row] for row in picture]
    if not any(pixel[3] == 0 for row in icon for pixel in row):
        print('no transparent pixel')
    expected = drawn_at(picture, len(icon))
    for y, row in enumerate(icon):
        for x, pixel in enumerate(row):
            want = expected[y][x]
            # Where both are transparent the colour does not show.
            if pixel[3] == want[3] == 0:
                continue
            if any(abs(p - w) > 1 for p, w in zip(pixel, want)):
                print(f'pixel {x},{y} is {pixel}, where {picture_path} drawn at {len(icon)} pixels '
                      f'has {want}')
                return


main()
