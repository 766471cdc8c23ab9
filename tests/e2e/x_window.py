#!/usr/bin/python3
"""What xdotool and xprop cannot do from a shell: send a window manager's requests and read a
window's managed properties as a window manager sets them. One subcommand a call; output is one
line of plain words, for a shell to compare.

    x_window.py frame ID               left top width height of the window's frame on the screen
    x_window.py extents ID             left right top bottom of _NET_FRAME_EXTENTS (nothing if unset)
    x_window.py allowed ID             the _NET_WM_ALLOWED_ACTIONS, without their _NET_WM_ACTION_ prefix
    x_window.py wm-state ID            _NET_WM_STATE, without the _NET_WM_STATE_ prefix
    x_window.py title ID               _NET_WM_NAME and WM_NAME, each in brackets
    x_window.py has-icon ID            yes when _NET_WM_ICON is set, else no
    x_window.py white-runs ID Y        first-last x of each run of 20 or more pure white pixels in
                                       row Y of the window's client area (the text areas' insides)
    x_window.py maximize ID [AXES]     asks the window manager to maximise it (_NET_WM_STATE), both ways
                                       or only "vert" or "horz", as wmctrl -b add,maximized_vert does;
                                       "full" asks for the full-screen state
    x_window.py xft-dpi ID DPI         sets the X resources (RESOURCE_MANAGER on the root window, as
                                       xrdb does) to "Xft.dpi: DPI"; ID is not used
    x_window.py net-close ID           asks the window manager to close it (_NET_CLOSE_WINDOW)
    x_window.py delete ID              sends the window WM_DELETE_WINDOW itself, as a window manager does
    x_window.py screenshot ID FILE     writes the window's picture (0: the whole screen) to FILE as PNG
"""
import struct
import sys
import zlib

from Xlib import X, Xatom, display
from Xlib.protocol import event


def atom(d, name):
    return d.intern_atom(name)


def prop(d, win, name, kind=X.AnyPropertyType):
    reply = win.get_full_property(atom(d, name), kind)
    return None if reply is None else reply.value


def atom_names(d, values, prefix):
    names = [d.get_atom_name(a) for a in values or []]
    return " ".join(n[len(prefix):] if n.startswith(prefix) else n for n in names)


def deliver(d):
    # A round trip, not only a flush: the server may drop a client's unread requests when it finds
    # the connection already closed, which a loaded server does when this script exits right after
    # writing them. The reply comes only after every request before it has been carried out.
    d.sync()


def root_message(d, win, type_name, data):
    root = d.screen().root
    message = event.ClientMessage(window=win, client_type=atom(d, type_name),
                                  data=(32, (data + [0] * 5)[:5]))
    root.send_event(message, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    deliver(d)


def write_png(path, width, height, pixels):
    """pixels: a 32-bit ZPixmap, blue, green, red and one unused byte a pixel, row after row."""
    rows = bytearray()
    for y in range(height):
        source = pixels[y * width * 4:(y + 1) * width * 4]
        row = bytearray(width * 3)
        row[0::3], row[1::3], row[2::3] = source[2::4], source[1::4], source[0::4]
        rows += b"\0" + row  # each row unfiltered

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(bytes(rows), 6)))
        out.write(chunk(b"IEND", b""))


def main(argv):
    if len(argv) not in (3, 4):
        sys.exit(__doc__)
    command, wid = argv[1], int(argv[2], 0)
    d = display.Display()
    win = d.create_resource_object("window", wid) if wid else d.screen().root

    if command == "frame":
        geometry = win.get_geometry()
        origin = win.translate_coords(d.screen().root, 0, 0)
        left, top = -origin.x, -origin.y
        extents = list(prop(d, win, "_NET_FRAME_EXTENTS", X.AnyPropertyType) or [0, 0, 0, 0])
        print(left - extents[0], top - extents[2], geometry.width + extents[0] + extents[1],
              geometry.height + extents[2] + extents[3])
    elif command == "extents":
        print(" ".join(str(v) for v in prop(d, win, "_NET_FRAME_EXTENTS") or []))
    elif command == "allowed":
        print(atom_names(d, prop(d, win, "_NET_WM_ALLOWED_ACTIONS"), "_NET_WM_ACTION_"))
    elif command == "wm-state":
        print(atom_names(d, prop(d, win, "_NET_WM_STATE"), "_NET_WM_STATE_"))
    elif command == "title":
        def text(value):
            if value is None:
                return "[unset]"
            return "[" + (value.decode("utf-8", "replace") if isinstance(value, bytes) else value) + "]"
        print(text(prop(d, win, "_NET_WM_NAME")), text(prop(d, win, "WM_NAME")))
    elif command == "has-icon":
        print("yes" if prop(d, win, "_NET_WM_ICON") else "no")
    elif command == "white-runs":
        width = win.get_geometry().width
        row = win.get_image(0, int(argv[3]), width, 1, X.ZPixmap, 0xFFFFFFFF).data
        depth_bytes = len(row) // width
        runs, start = [], None
        for x in range(width + 1):
            white = x < width and row[x * depth_bytes:x * depth_bytes + 3] == b"\xff\xff\xff"
            if white and start is None:
                start = x
            elif not white and start is not None:
                if x - start >= 20:
                    runs.append(f"{start}-{x - 1}")
                start = None
        print(" ".join(runs))
    elif command == "maximize":
        # _NET_WM_STATE_ADD from a normal application, for one or both axes.
        axes = {"both": ["MAXIMIZED_VERT", "MAXIMIZED_HORZ"], "vert": ["MAXIMIZED_VERT"],
                "horz": ["MAXIMIZED_HORZ"], "full": ["FULLSCREEN"]}[argv[3] if len(argv) == 4 else "both"]
        states = [atom(d, "_NET_WM_STATE_" + axis) for axis in axes] + [0]
        root_message(d, win, "_NET_WM_STATE", [1, states[0], states[1], 1])
    elif command == "xft-dpi":
        d.screen().root.change_property(atom(d, "RESOURCE_MANAGER"), Xatom.STRING, 8,
                                        ("Xft.dpi:\t%d\n" % int(argv[3])).encode())
        deliver(d)
    elif command == "net-close":
        # Time 0, the source a pager or taskbar.
        root_message(d, win, "_NET_CLOSE_WINDOW", [X.CurrentTime, 2])
    elif command == "delete":
        message = event.ClientMessage(window=win, client_type=atom(d, "WM_PROTOCOLS"),
                                      data=(32, [atom(d, "WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        win.send_event(message)
        deliver(d)
    elif command == "screenshot":
        geometry = win.get_geometry()
        image = win.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
        if len(image.data) != geometry.width * geometry.height * 4:
            sys.exit("screenshot: only a 24-bit screen of 4 bytes a pixel is written")
        write_png(argv[3], geometry.width, geometry.height, image.data)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
