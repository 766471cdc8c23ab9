#!/usr/bin/python3
"""Times what a user sees in a real window: from a key press until the pixels of a region changed.

    window_probe.py areas ID                 the two text areas' insides while they are empty
                                             (white), as "x y width height" each, left one first
    window_probe.py snap ID X Y W H FILE     saves what the region shows now
    window_probe.py differs ID X Y W H FILE  "yes" when the region differs from FILE as below, else "no"
    window_probe.py press ID X Y W H FILE KEY...
                                             presses the keys (xdotool's names, "ctrl+c" for a
                                             chord) one after another through XTEST, and prints the
                                             seconds from the first press until the region differs
                                             from FILE (or from what it showed before the press,
                                             when FILE is "-") in more than a caret's worth of
                                             pixels; a caret that blinks meanwhile is no change
    window_probe.py saved PATH SIZE KEY...   presses the keys as above and prints the seconds from
                                             the first press until PATH is a new file (another inode
                                             than before) of SIZE bytes: a save renamed into place

A region is compared bit by bit of its raw image: the change must be larger than a blinking caret
(a line of 2 pixels by a text line) so that only painted text counts.
"""
import os
import sys
import time

from Xlib import X, XK, display
from Xlib.ext import xtest

# More differing bits than a caret of 3 x 40 pixels at 32 bits a pixel can make.
CHANGED_BITS = 3 * 40 * 32
WHITE = b"\xff\xff\xff"


def region(win, x, y, w, h):
    return win.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data


def differing_bits(a, b):
    return (int.from_bytes(a, "little") ^ int.from_bytes(b, "little")).bit_count()


def white_runs(pixels, length, step, minimum):
    """(first, last) of each run of pure white pixels, at least `minimum` long."""
    runs, start = [], None
    for i in range(length + 1):
        white = i < length and pixels[i * step:i * step + 3] == WHITE
        if white and start is None:
            start = i
        elif not white and start is not None:
            if i - start >= minimum:
                runs.append((start, i - 1))
            start = None
    return runs


def areas(win):
    geometry = win.get_geometry()
    row_y = geometry.height // 2
    row = region(win, 0, row_y, geometry.width, 1)
    found = []
    for first, last in white_runs(row, geometry.width, 4, 100)[:2]:
        column = region(win, (first + last) // 2, 0, 1, geometry.height)
        for top, bottom in white_runs(column, geometry.height, 4, 50):
            if top <= row_y <= bottom:
                # A few pixels inside, clear of the frame.
                found.append((first + 2, top + 2, last - first - 3, bottom - top - 3))
    if len(found) != 2:
        sys.exit("window_probe: the two empty text areas were not found")
    for rect in found:
        print(*rect)


def press_keys(d, names):
    for name in names:
        parts = name.split("+")
        codes = []
        for part in parts:
            keysym = XK.string_to_keysym({"ctrl": "Control_L", "shift": "Shift_L"}.get(part, part))
            if keysym == 0:
                sys.exit(f"window_probe: no key named {part}")
            codes.append(d.keysym_to_keycode(keysym))
        for code in codes:
            xtest.fake_input(d, X.KeyPress, code)
        for code in reversed(codes):
            xtest.fake_input(d, X.KeyRelease, code)
        d.sync()


def inode(path):
    try:
        return os.stat(path).st_ino
    except FileNotFoundError:
        return None


def saved(d, path, size, keys):
    before = inode(path)
    start = time.perf_counter()
    press_keys(d, keys)
    deadline = start + 300
    while time.perf_counter() < deadline:
        try:
            now = os.stat(path)
        except FileNotFoundError:
            now = None
        if now is not None and now.st_ino != before and now.st_size == size:
            print(f"{time.perf_counter() - start:.4f}")
            return
        time.sleep(0.001)
    sys.exit(f"window_probe: {path} was not saved within 300 s")


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    d = display.Display()
    if argv[1] == "saved":
        saved(d, argv[2], int(argv[3]), argv[4:])
        return
    win = d.create_resource_object("window", int(argv[2], 0))
    if argv[1] == "areas":
        areas(win)
        return
    x, y, w, h = (int(v) for v in argv[3:7])
    if argv[1] == "snap":
        with open(argv[7], "wb") as f:
            f.write(region(win, x, y, w, h))
        return
    if argv[1] == "differs":
        with open(argv[7], "rb") as f:
            print("yes" if differing_bits(region(win, x, y, w, h), f.read()) > CHANGED_BITS else "no")
        return
    if argv[1] != "press" or len(argv) < 9:
        sys.exit(__doc__)
    if argv[7] == "-":
        before = region(win, x, y, w, h)
    else:
        with open(argv[7], "rb") as f:
            before = f.read()
    start = time.perf_counter()
    press_keys(d, argv[8:])
    deadline = start + 120
    while time.perf_counter() < deadline:
        if differing_bits(region(win, x, y, w, h), before) > CHANGED_BITS:
            print(f"{time.perf_counter() - start:.4f}")
            return
        time.sleep(0.001)
    sys.exit("window_probe: the region did not change within 120 s")


if __name__ == "__main__":
    main(sys.argv)
