#!/usr/bin/env python3
"""png_check.py <icon.png> <block>

Prints what is wrong with an installed icon, nothing when it is fine: an 8-bit RGBA PNG with a
transparent background (some pixel of alpha 0) whose pixels come in blocks of `block` x `block`
of one colour, as a whole-factor enlargement of pixel art has them and any smoothing would not.
"""
import struct
import sys
import zlib


def rows_of(path):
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
        rows.append([bytes(line[x * 4:x * 4 + 4]) for x in range(width)])
        previous = line
    return rows


def main():
    path, block = sys.argv[1], int(sys.argv[2])
    try:
        rows = rows_of(path)
    except (ValueError, OSError, zlib.error, struct.error, TypeError) as error:
        print(error)
        return
    if not any(pixel[3] == 0 for row in rows for pixel in row):
        print('no transparent pixel')
    for y, row in enumerate(rows):
        for x, pixel in enumerate(row):
            if pixel != rows[y - y % block][x - x % block]:
                print(f'not in blocks of {block} x {block}: pixel {x},{y} differs from its block')
                return


main()
