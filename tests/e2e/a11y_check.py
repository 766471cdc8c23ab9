"""Uses velumo the way a screen reader does, through AT-SPI (pyatspi): finds the main window, reads
and sets texts, presses buttons by their accessible action and checks that every control has a
name a screen reader can speak.

    a11y_check.py PATH-TO-VELUMO [--window-role]
    a11y_check.py PATH-TO-BIG-TEXT-PROBE --big-text
    a11y_check.py PATH-TO-PROGRAM --run [ARGUMENTS...]

Runs inside a D-Bus session with a display (run-a11y sets both up). With --window-role it checks
only that the main window is exposed with a window's role. With --big-text it runs the probe on a
100 MiB file under a 1 GiB address space and asks for the whole text as a screen reader does.
With --run it runs the program with the arguments after --run on the X platform with the
accessibility bridge on, and passes on its exit status (a test program that needs a bridge).
"""

import os
import subprocess
import sys
import tempfile
import time

NAME = "run-a11y"
BIG_TEXT_BYTES = 100 << 20
# The most characters one accessible reply carries.
REPLY_LIMIT = 1 << 20
MAIN_TITLE = os.environ["VELUMO_MAIN_CAPTION"]  # from ctest, as the build writes it
ABOUT_TITLE = "Sobre"


class Failure(Exception):
    pass


def log(text):
    print(f"{NAME}: {text}", flush=True)


def poll(what, condition, seconds=10.0):
    """Calls condition every 50 ms until it gives a true value, which it returns."""
    deadline = time.monotonic() + seconds
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except Exception as error:  # an object that went away while being looked at
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise Failure(f"{what}: not within {seconds:g} s{detail}")
        time.sleep(0.05)


def check_accessibility_bus():
    """The accessibility bus comes up on demand through the session bus; say so plainly if not."""
    try:
        from gi.repository import Gio, GLib
    except ImportError as error:
        raise Failure(f"python3-gi is missing ({error}); run scripts/install-deps")
    try:
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        reply = bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                              GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 15000, None)
    except GLib.Error as error:
        raise Failure(f"the accessibility bus could not start (is at-spi2-core installed?): {error.message}")
    address = reply.unpack()[0]
    if not address:
        raise Failure("the accessibility bus could not start: org.a11y.Bus gave no address")
    log(f"accessibility bus at {address}")


def states_of(acc):
    return set(acc.getState().getStates())


def descendants(acc, pyatspi):
    return pyatspi.findAllDescendants(acc, lambda _: True)


def one(window, pyatspi, role, name):
    found = pyatspi.findAllDescendants(window, lambda a: a.getRoleName() == role and a.name == name)
    if len(found) != 1:
        raise Failure(f'expected one {role} named "{name}" in "{window.name}", found {len(found)}')
    return found[0]


def left_to_right(window, pyatspi, role, name):
    """Controls that share a name (one per side of the window), ordered by their left edge."""
    found = pyatspi.findAllDescendants(window, lambda a: a.getRoleName() == role and a.name == name)
    return sorted(found, key=lambda a: a.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).x)


def text_of(acc):
    return acc.queryText().getText(0, -1)


def press(button, pyatspi):
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        raise Failure(f'"{button.name}" offers no Press action, only {names}')
    if not action.doAction(names.index("Press")):
        raise Failure(f'the Press action of "{button.name}" was refused')


def expect_text(acc, expected, what):
    try:
        poll(what, lambda: text_of(acc) == expected, 10)
    except Failure:
        raise Failure(f'{what}: the {acc.getRoleName()} "{acc.name}" reads {text_of(acc)!r}, '
                      f'expected {expected!r}')


def unnamed_controls(window, pyatspi):
    """Controls without a name. Fillers and scroll bars are the toolkit's own parts of a scroll
    area (viewports, bar containers) that a screen reader passes over; every other control must
    have a name, and so must every control that can take the focus."""
    parts = {"filler", "scroll bar"}
    bad = []
    for acc in descendants(window, pyatspi):
        focusable = pyatspi.STATE_FOCUSABLE in states_of(acc)
        if (acc.getRoleName() not in parts or focusable) and not acc.name.strip():
            bad.append(f"{acc.getRoleName()} at {acc.getIndexInParent()} under {acc.parent.getRoleName()} "
                       f'"{acc.parent.name}"')
    return bad


def shifted(text, key):
    """The cipher text of a Windows-1252 text: each byte up by the key, modulo 256."""
    return bytes((b + key) % 256 for b in text.encode("cp1252")).decode("cp1252")


def find_application(pyatspi, pid):
    def lookup():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid:
                return app
        return None
    return poll("velumo on the accessibility bus", lookup, 30)


def window_named(app, title):
    for window in app:
        if window is not None and window.name == title:
            return window
    return None


# The first line of each block of 2^14 lines holds a 0 byte, which the bus cannot carry: a screen
# reader gets the symbol for null in its place, one character for the byte.
ZERO_LINE = b"xxxxx\0" + b"x" * 72 + b"\r\n"
ZERO_LINE_AS_READ = "xxxxx\u2400" + "x" * 72 + "\r\n"


def write_big_text(path):
    """BIG_TEXT_BYTES of 80-column lines with CR LF breaks, a 0 byte in some of them."""
    line = b"x" * 78 + b"\r\n"
    block = ZERO_LINE + line * ((1 << 14) - 1)
    with open(path, "wb") as out:
        left = BIG_TEXT_BYTES
        while left > 0:
            out.write(block[:left])
            left -= len(block)


def program_env():
    """The program under test on the X display, with Qt's bridge to the accessibility bus on."""
    return dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", LC_ALL="C.UTF-8")


def run_program(command):
    """Runs a program that checks itself on the bus; its output goes straight to ours."""
    check_accessibility_bus()
    log("running " + " ".join(command))
    try:
        return subprocess.run(command, env=program_env(), timeout=150).returncode
    except subprocess.TimeoutExpired:
        raise Failure(f"{command[0]} did not end within 150 s")


def run(velumo, mode):
    check_accessibility_bus()
    try:
        import pyatspi
    except ImportError as error:
        raise Failure(f"pyatspi is missing ({error}); run scripts/install-deps")

    env = program_env()
    work = tempfile.mkdtemp(prefix="velumo-a11y.")
    command = [velumo]
    if mode == "big-text":
        write_big_text(os.path.join(work, "big.txt"))
        command += [os.path.join(work, "big.txt"), "1024"]
    log_path = os.path.join(work, "velumo.log")
    with open(log_path, "w") as output:
        app_process = subprocess.Popen(command, env=env, cwd=work, stdout=output, stderr=subprocess.STDOUT)
    try:
        if mode == "big-text":
            check_big_text(pyatspi, app_process, log_path)
        else:
            check_program(pyatspi, app_process, mode == "window-role")
    except Exception as error:
        # Say whether the program is still there, and what it printed: a crash shows up here as a
        # bus error on the next call.
        detail = str(error) if isinstance(error, Failure) else f"{type(error).__name__}: {error}"
        status = app_process.poll()
        if status is not None:
            detail += f"\nvelumo is no longer running (exit status {status})"
        with open(os.path.join(work, "velumo.log"), errors="replace") as output:
            printed = output.read().splitlines()[:60]
        if printed:
            detail += "\nits output (first 60 lines):\n" + "\n".join(printed)
        raise Failure(detail)
    finally:
        if app_process.poll() is None:
            app_process.kill()
            app_process.wait()
        for name in os.listdir(work):
            os.remove(os.path.join(work, name))
        os.rmdir(work)


def end_with_sair(main, pyatspi, app_process):
    press(one(main, pyatspi, "push button", "Sair"), pyatspi)
    try:
        status = app_process.wait(15)
    except subprocess.TimeoutExpired:
        raise Failure("velumo still runs 15 s after Sair")
    if status != 0:
        raise Failure(f"velumo exited with {status} after Sair, expected 0")


def check_big_text(pyatspi, app_process, log_path):
    def outcome():
        with open(log_path, errors="replace") as output:
            for line in output:
                if line.startswith(("loaded", "refused")):
                    return line.strip()
        if app_process.poll() is not None:
            raise Failure(f"the probe ended with status {app_process.returncode} before saying what it loaded")
        return None
    verdict = poll("the probe's verdict on the 100 MiB load", outcome, 60)
    log(f"the 100 MiB load under a 1 GiB address space: {verdict}")

    app = find_application(pyatspi, app_process.pid)
    main = poll(f'the window "{MAIN_TITLE}"', lambda: window_named(app, MAIN_TITLE), 15)
    plain = one(main, pyatspi, "text", "Texto")
    text = plain.queryText()
    if verdict.startswith("loaded"):
        if text.characterCount != BIG_TEXT_BYTES:
            raise Failure(f"the plain area counts {text.characterCount} characters, expected {BIG_TEXT_BYTES}")
        whole = text.getText(0, -1)
        if len(whole) != REPLY_LIMIT or whole[:80] != ZERO_LINE_AS_READ:
            raise Failure(f"asked for the whole text, the screen reader got {len(whole)} characters "
                          f"beginning {whole[:80]!r}, expected the first {REPLY_LIMIT} beginning "
                          f"{ZERO_LINE_AS_READ!r}")
        log(f"asked for the whole text, the screen reader got its first {len(whole)} characters, "
            "the 0 byte among them as the symbol for null")
        block = 80 << 14
        if text.getText(block, block + 80) != ZERO_LINE_AS_READ:
            raise Failure(f"the line at offset {block} reads {text.getText(block, block + 80)!r}")
        check_range_extents(pyatspi, text)
    elif text.getText(0, -1) != "antes":
        raise Failure("the load was refused, but the plain area no longer holds its text")
    # Still on the bus: the window answers again.
    if plain.name != "Texto" or window_named(find_application(pyatspi, app_process.pid), MAIN_TITLE) is None:
        raise Failure("velumo left the accessibility bus")
    end_with_sair(main, pyatspi, app_process)
    log("still on the bus, and Sair ended the probe with exit code 0")


def as_box(extents):
    """(x, y, width, height) of what pyatspi gives: a tuple or a BoundingBox."""
    if hasattr(extents, "x"):
        return (extents.x, extents.y, extents.width, extents.height)
    return tuple(extents)


def united(boxes):
    left = min(b[0] for b in boxes)
    top = min(b[1] for b in boxes)
    right = max(b[0] + b[2] for b in boxes)
    bottom = max(b[1] + b[3] for b in boxes)
    return (left, top, right - left, bottom - top)


def check_range_extents(pyatspi, text):
    """The extents of the whole 100 MiB range are those of its first REPLY_LIMIT characters: the
    first, the line break of the first line (every line is as wide), and the last counted."""
    started = time.monotonic()
    got = as_box(text.getRangeExtents(0, text.characterCount, pyatspi.DESKTOP_COORDS))
    took = time.monotonic() - started
    expected = united([as_box(text.getCharacterExtents(offset, pyatspi.DESKTOP_COORDS))
                       for offset in (0, 78, 79, REPLY_LIMIT - 1)])
    if got != expected:
        raise Failure(f"the range extents of the whole text are {got}, expected {expected}")
    log(f"the range extents of the whole text came in {took * 1000:.0f} ms")


def check_program(pyatspi, app_process, window_role_only):
    app = find_application(pyatspi, app_process.pid)
    main = poll(f'the window "{MAIN_TITLE}"', lambda: window_named(app, MAIN_TITLE), 15)
    log(f'found "{app.name}" and its main window')

    if window_role_only:
        role = main.getRoleName()
        if role not in ("frame", "window"):
            raise Failure(f'the main window is exposed as a "{role}", not as a frame: a screen reader '
                          "does not take it for a window")
        return

    plain = one(main, pyatspi, "text", "Texto")
    cipher = one(main, pyatspi, "text", "Texto cifrado")
    key = one(main, pyatspi, "text", "Chave")
    plain_indicator = one(main, pyatspi, "image", "Texto descriptografado")
    cipher_indicator = one(main, pyatspi, "image", "Texto criptografado")

    # Both areas start empty; their text, set through EditableText, reads back through Text.
    expect_text(plain, "", "at start")
    expect_text(cipher, "", "at start")
    # Accented letters are single Windows-1252 bytes, shifted like any other.
    plain_text = "Olá, ação!"
    if not plain.queryEditableText().setTextContents(plain_text):
        raise Failure('the plain area "Texto" refused its new text')
    expect_text(plain, plain_text, "after setting it")
    if not key.queryEditableText().setTextContents("2"):
        raise Failure('the key field "Chave" refused its new text')
    expect_text(key, "2", "after setting it")

    press(one(main, pyatspi, "push button", "Criptografar"), pyatspi)
    expect_text(cipher, shifted(plain_text, 2), "after Criptografar with key 2")
    poll('the indicator "Texto criptografado" shown after Criptografar',
         lambda: pyatspi.STATE_SHOWING in states_of(cipher_indicator))
    expect_text(plain, plain_text, "after Criptografar, the source")
    log("enciphered through the accessible action")

    # Clear the plain side (its "Limpar" is the left one), then decipher back into it.
    press(left_to_right(main, pyatspi, "push button", "Limpar")[0], pyatspi)
    expect_text(plain, "", "after the plain side's Limpar")
    poll('the indicator "Texto descriptografado" hidden after Limpar',
         lambda: pyatspi.STATE_SHOWING not in states_of(plain_indicator))
    press(one(main, pyatspi, "push button", "Descriptografar"), pyatspi)
    expect_text(plain, plain_text, "after Descriptografar with key 2")
    poll('the indicator "Texto descriptografado" shown after Descriptografar',
         lambda: pyatspi.STATE_SHOWING in states_of(plain_indicator))
    log("deciphered through the accessible action")

    bad = unnamed_controls(main, pyatspi)
    if bad:
        raise Failure("controls of the main window without an accessible name: " + "; ".join(bad))

    # The About box: opened and closed by its buttons' actions, every control named.
    press(one(main, pyatspi, "push button", "Sobre"), pyatspi)
    about = poll(f'the About box "{ABOUT_TITLE}"', lambda: window_named(app, ABOUT_TITLE), 15)
    bad = unnamed_controls(about, pyatspi)
    if bad:
        raise Failure("controls of the About box without an accessible name: " + "; ".join(bad))
    press(one(about, pyatspi, "push button", "OK"), pyatspi)
    poll("the About box closed by OK",
         lambda: window_named(app, ABOUT_TITLE) is None
         or pyatspi.STATE_SHOWING not in states_of(window_named(app, ABOUT_TITLE)))
    log("every control of both windows has a name")

    end_with_sair(main, pyatspi, app_process)
    log("Sair ended the program with exit code 0")


def main():
    args = sys.argv[1:]
    if len(args) >= 2 and args[1] == "--run":
        try:
            status = run_program([args[0]] + args[2:])
        except Failure as failure:
            print(f"{NAME}: FAIL: {failure}", file=sys.stderr, flush=True)
            sys.exit(1)
        if status != 0:
            print(f"{NAME}: FAIL: {args[0]} exited with status {status}", file=sys.stderr, flush=True)
        sys.exit(1 if status != 0 else 0)
    modes = [a[2:] for a in args if a in ("--window-role", "--big-text")]
    args = [a for a in args if a not in ("--window-role", "--big-text")]
    if len(args) != 1 or len(modes) > 1:
        sys.exit("usage: a11y_check.py PATH-TO-VELUMO [--window-role | --big-text | --run ARGUMENTS...]")
    try:
        run(args[0], modes[0] if modes else "whole")
    except Failure as failure:
        print(f"{NAME}: FAIL: {failure}", file=sys.stderr, flush=True)
        sys.exit(1)


if __name__ == "__main__":
    main()
