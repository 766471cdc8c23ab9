"""Checks, through AT-SPI (pyatspi), what the program shows after it was started with files: each
text on its side, each side's padlock, and the open button's error box for a file that is missing.

    command_line_check.py both PLAIN-TEXT CIPHER-TEXT
        the window shows PLAIN-TEXT on the plain side and CIPHER-TEXT on the cipher side, both
        padlocks shown
    command_line_check.py missing-plain MISSING-PATH CIPHER-TEXT
        the error box names MISSING-PATH; once it is answered, the cipher side shows CIPHER-TEXT
        with its padlock and the plain side stays empty without its padlock
    command_line_check.py cipher-only - CIPHER-TEXT
        the cipher side shows CIPHER-TEXT with its padlock, the plain side is empty without its
        padlock (a .vlm file the desktop opened)

The texts are Windows-1252 bytes written as Python escapes ("one\\r\\ntwo"). The program must be
running on the display with its accessibility bridge on; it is found by its main window. Ends the
program with Sair.
"""

import os
import sys

# The bus helpers of the accessibility check beside this script.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from a11y_check import Failure, expect_text, one, poll, press, states_of  # noqa: E402

NAME = "run-command-line"
MAIN_TITLE = os.environ["VELUMO_MAIN_CAPTION"]
BOX_TITLE = os.environ.get("VELUMO_BOX_TITLE", "velumo")


def log(text):
    print(f"{NAME}: {text}", flush=True)


def main_window(pyatspi):
    def lookup():
        for app in pyatspi.Registry.getDesktop(0):
            for window in app or []:
                if window is not None and window.name == MAIN_TITLE:
                    return app, window
        return None
    return poll(f'the window "{MAIN_TITLE}" on the accessibility bus', lookup, 30)


def showing(acc, pyatspi):
    return pyatspi.STATE_SHOWING in states_of(acc)


def error_box(app, pyatspi):
    for window in app:
        if window is not None and window.name == BOX_TITLE and showing(window, pyatspi):
            return window
    return None


def run(mode, first, second):
    import pyatspi

    app, main = main_window(pyatspi)
    plain = one(main, pyatspi, "text", "Texto")
    cipher = one(main, pyatspi, "text", "Texto cifrado")
    plain_padlock = one(main, pyatspi, "image", "Texto descriptografado")
    cipher_padlock = one(main, pyatspi, "image", "Texto criptografado")
    cipher_text = second.encode("latin-1").decode("unicode_escape").encode("latin-1").decode("cp1252")

    def expect_side(side, area, text, padlock, shown):
        expect_text(area, text, f"the {side} side")
        if shown:
            poll(f"the {side} side's padlock", lambda: showing(padlock, pyatspi))
        elif showing(padlock, pyatspi):
            raise Failure(f"the {side} side's padlock shows")

    if mode == "both":
        plain_text = first.encode("latin-1").decode("unicode_escape").encode("latin-1").decode("cp1252")
        expect_side("plain", plain, plain_text, plain_padlock, True)
        expect_side("cipher", cipher, cipher_text, cipher_padlock, True)
        log("both files are on their sides, both padlocks shown")
    elif mode == "cipher-only":
        expect_side("cipher", cipher, cipher_text, cipher_padlock, True)
        expect_side("plain", plain, "", plain_padlock, False)
        log("the file is on the cipher side, with its padlock")
    else:
        box = poll(f'the error box "{BOX_TITLE}"', lambda: error_box(app, pyatspi))
        labels = [a.name for a in pyatspi.findAllDescendants(box, lambda a: a.getRoleName() == "label")]
        wanted = f'Cannot open file "{first}". No such file or directory.'
        if wanted not in labels:
            raise Failure(f"the error box says {labels}, expected {wanted!r}")
        log("the error box names the missing file")
        press(one(box, pyatspi, "push button", "OK"), pyatspi)
        poll("the error box closed", lambda: error_box(app, pyatspi) is None)
        expect_side("cipher", cipher, cipher_text, cipher_padlock, True)
        expect_side("plain", plain, "", plain_padlock, False)
        log("the other file opened after the error box")

    press(one(main, pyatspi, "push button", "Sair"), pyatspi)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("both", "missing-plain", "cipher-only"):
        sys.exit(__doc__)
    try:
        run(*sys.argv[1:])
    except Failure as failure:
        print(f"{NAME}: FAIL: {failure}", file=sys.stderr, flush=True)
        sys.exit(1)


if __name__ == "__main__":
    main()
