"""Uses velumo with a real screen reader: Debian's Orca, with its speech written to its debug log
instead of spoken ("SPEECH OUTPUT: '...'", one line an utterance). The keyboard is xdotool's, as a
blind user's would be; every check reads what Orca would have said after a key.

    orca_check.py PATH-TO-VELUMO

Runs inside a display with a session bus (run-a11y sets both up). Orca runs in a PID namespace of
its own, where it sees no other Orca of the same user (it refuses to start beside one, and its
--replace would kill it).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

NAME = "run-a11y"
HERE = os.path.dirname(os.path.abspath(__file__))
MAIN_TITLE = os.environ["VELUMO_MAIN_CAPTION"]  # from ctest, as the build writes it
BIG_TEXT_BYTES = 100 << 20
# How long Orca may take to say what a key did: far more than it takes, so that a loaded machine
# passes; the 100 MiB text is held to the bound its users are promised.
SAY_WITHIN = 10.0
BIG_TEXT_SAY_WITHIN = 3.0


class Failure(Exception):
    pass


def log(text):
    print(f"{NAME}: {text}", flush=True)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, capture_output=True)


def key(*keys):
    xdotool("key", "--delay", "60", *keys)


def type_text(text):
    xdotool("type", "--delay", "20", text)


def enter_path(path):
    """Puts `path` into the focused dialog's name field in one paste, as its whole text: typed a
    character at a time, each character would open and close the completions under the field."""
    subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=path.encode(), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("the path on the clipboard", lambda: subprocess.run(
        ["xclip", "-o", "-selection", "clipboard"], capture_output=True).stdout == path.encode(), 10)
    key("ctrl+a", "ctrl+v")


def wait_for(what, condition, seconds):
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"{what}: not within {seconds:g} s (windows shown: {visible_windows()})")
        time.sleep(0.05)


def window_named(title):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$"],
                           capture_output=True, text=True).stdout.split()
    for window in found:
        name = subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout
        if name.rstrip("\n") == title:
            return window
    return None


def visible_windows():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], capture_output=True,
                           text=True).stdout.split()
    names = [subprocess.run(["xdotool", "getwindowname", w], capture_output=True, text=True).stdout.strip()
             for w in found]
    return [name for name in names if name]


def active_window():
    return subprocess.run(["xdotool", "getactivewindow"], capture_output=True, text=True).stdout.strip()


class Speech:
    """What Orca said, read from its debug log as it grows."""

    # The utterance, then the voice Orca would use: "SPEECH OUTPUT: 'o ' {'established': ...}".
    LINE = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '(.*?)'\s*(?:voice=\S+\s*)?(?:\{.*\})?\s*$")

    def __init__(self, path):
        self.path = path
        self.seen = 0  # utterances already looked at

    def utterances(self):
        try:
            with open(self.path, errors="replace") as lines:
                return [m.group(4) for m in map(self.LINE.match, lines) if m]
        except FileNotFoundError:
            return []

    def window_events(self):
        """The windows' activations and deactivations Orca was told of, in order."""
        with open(self.path, errors="replace") as lines:
            return [line.split(" - EVENT MANAGER: ")[1].split(" in [application")[0]
                    for line in lines if " - EVENT MANAGER: window:" in line]

    def mark(self):
        self.seen = len(self.utterances())

    def after(self, action, pattern, what, seconds=SAY_WITHIN):
        """Does `action`, then waits until Orca says something matching `pattern` (a regular
        expression over one utterance); returns it and how long it took."""
        self.mark()
        started = time.monotonic()
        action()
        return self.since(pattern, what, seconds, started)

    def after_held(self, modifier, key_name, pattern, what, seconds=SAY_WITHIN):
        """As `after`, for `key_name` pressed with `modifier` held; the modifier is let go only once
        Orca has said what the key did. Orca reads a caret move by the keys held when it gets to the
        move, and it takes keys before the moves waiting in its queue: a release it hears first
        makes Ctrl+Right a move by one character, which a busy machine makes likely."""
        xdotool("keydown", modifier)
        try:
            return self.after(lambda: key(key_name), pattern, what, seconds)
        finally:
            xdotool("keyup", modifier)

    def since(self, pattern, what, seconds=SAY_WITHIN, started=None):
        """Waits until Orca says something matching `pattern` after the last mark."""
        started = time.monotonic() if started is None else started
        expression = re.compile(pattern)

        def said():
            for utterance in self.utterances()[self.seen:]:
                if expression.search(utterance):
                    return utterance
            return None
        try:
            utterance = wait_for(what, said, seconds)
        except Failure:
            heard = self.utterances()[self.seen:]
            raise Failure(f"{what}: Orca never said /{pattern}/ within {seconds:g} s; it said {heard[-12:]}; "
                          f"the windows it was told of last: {self.window_events()[-8:]}")
        return utterance, time.monotonic() - started


def orca_command(prefs, debug_log):
    """Orca in a PID namespace of its own, unprivileged where root is not at hand."""
    base = ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child"]
    if subprocess.run(base + ["true"], capture_output=True).returncode != 0:
        base[1:1] = ["--user", "--map-current-user"]
        if subprocess.run(base + ["true"], capture_output=True).returncode != 0:
            raise Failure("cannot give Orca a PID namespace of its own (unshare refused)")
    orca = shutil.which("orca")
    if not orca:
        raise Failure("orca is missing; run scripts/install-deps --for test")
    return base + [orca, "-u", prefs, f"--debug-file={debug_log}"]


def write_files(work):
    with open(os.path.join(work, "small.txt"), "wb") as out:
        out.write(b"Ola mundo\r\nlinha 2\r\n")
    line = b"x" * 65 + b" fim de linha\r\n"  # 80 bytes with its break
    block = line * 4096
    with open(os.path.join(work, "big.txt"), "wb") as out:
        for _ in range(BIG_TEXT_BYTES // len(block)):
            out.write(block)
    return line.rstrip(b"\r\n").decode()


def run(velumo):
    work = tempfile.mkdtemp(prefix="velumo-orca.")
    processes = []
    try:
        big_line = write_files(work)
        prefs = os.path.join(work, "prefs")
        os.mkdir(prefs)
        # The settings turn speech into log lines and leave out the echo of modifier keys, which
        # only adds words, late ones on a busy machine, between a key and what it did.
        for name in ("user-settings.conf", "orca-customizations.py", "velumo_silent_speech.py"):
            shutil.copy(os.path.join(HERE, "orca", name), prefs)
        home = os.path.join(work, "home")
        os.mkdir(home)
        # Qt's dialogs in English whatever the machine's locale, so that they are found by name.
        app_env = dict(os.environ, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8", LANGUAGE="", HOME=home)
        with open(os.path.join(work, "velumo.log"), "w") as output:
            app = subprocess.Popen([velumo], env=app_env, cwd=work, stdout=output, stderr=subprocess.STDOUT)
        processes.append(app)
        main = wait_for(f'the window "{MAIN_TITLE}"', lambda: window_named(MAIN_TITLE), 30)
        wait_for("the main window active", lambda: active_window() == main, 15)

        debug_log = os.path.join(work, "orca.log")
        orca_env = dict(os.environ, HOME=home, GSETTINGS_BACKEND="memory",
                        XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_DATA_HOME=os.path.join(home, ".local/share"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"))
        with open(os.path.join(work, "orca.out"), "w") as output:
            orca = subprocess.Popen(orca_command(prefs, debug_log), env=orca_env, cwd=work,
                                    stdout=output, stderr=subprocess.STDOUT)
        processes.append(orca)
        speech = Speech(debug_log)
        wait_for("Orca saying it is on", lambda: any("Screen reader on" in u for u in speech.utterances())
                 or orca.poll() is not None, 60)
        if orca.poll() is not None:
            raise Failure(f"Orca ended with status {orca.returncode} at its start")
        log("Orca is on")
        check_program(speech, work, big_line, main, app)
    except Exception as error:
        detail = str(error) if isinstance(error, Failure) else f"{type(error).__name__}: {error}"
        for name in ("velumo.log", "orca.out"):
            path = os.path.join(work, name)
            if os.path.exists(path):
                with open(path, errors="replace") as output:
                    printed = output.read().splitlines()[:40]
                if printed:
                    detail += f"\n{name} (first 40 lines):\n" + "\n".join(printed)
        raise Failure(detail)
    finally:
        for process in reversed(processes):
            if process.poll() is None:
                process.kill()
                process.wait()
        shutil.rmtree(work, ignore_errors=True)


# The main window's controls in tab order from the plain area, as Orca names them.
TAB_WALK = ["Texto cifrado", "Chave", "Sobre", "Sair", "Limpar", "Limpar", "Criptografar",
            "Descriptografar", "Abrir Arquivo", "Salvar Arquivo", "Abrir Arquivo", "Salvar Arquivo",
            "Texto"]


def said_name(name):
    """An utterance that starts with the name (and not with a longer one: "Texto", not "Texto
    cifrado")."""
    return rf"^{re.escape(name)}(?! cifrado)\b"


def check_program(speech, work, big_line, main, app):
    # The focus starts in the plain area; Tab walks every control and wraps.
    for name in TAB_WALK:
        speech.after(lambda: key("Tab"), said_name(name), f"Tab to {name}")
    log("the Tab walk names every control")

    # A line read whole with Up and Down, a word with Ctrl+Right.
    speech.after(lambda: type_text("Ola mundo"), r"^o\s*$", "typing into the plain area")
    speech.after(lambda: key("Return"), r"return", "Return")
    speech.after(lambda: type_text("linha 2"), r"^2\s*$", "typing the second line")
    speech.after(lambda: key("Home", "Up"), r"^Ola mundo\s*$", "Up to the first line")
    speech.after(lambda: key("Down"), r"^linha 2\s*$", "Down to the second line")
    speech.after(lambda: key("Up", "Home"), r"^Ola mundo\s*$|^O\s*$", "back to the first line's start")
    speech.after_held("ctrl", "Right", r"^Ola\s*$", "Ctrl+Right over the first word")
    log("Up and Down read each line whole; Ctrl+Right reads the word")

    def back_in_main(what):
        wait_for(f"the main window active after {what}", lambda: active_window() == main, 15)

    def tab_is_read(after, expected):
        speech.after(lambda: key("Tab"), said_name(expected), f"Tab after {after}")

    # The notice box: Criptografar with no key (tab order 7, from the plain area 0).
    key(*["Tab"] * 7)
    speech.after(lambda: key("space"), r"Por Favor Insira a Chave", "the notice box's message")
    key("Return")
    back_in_main("the notice box")
    tab_is_read("the notice box", "Descriptografar")

    # The About box: Sobre (tab order 3) says the product's name.
    key("shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab")
    speech.after(lambda: key("space"), r"^Sobre\b", "the About box's name")
    # Said while the box is open, with it: the product's name.
    speech.since(r"Velumo", "the About box's product name", 3)
    key("Tab", "Return")
    back_in_main("the About box")
    tab_is_read("the About box", "Sair")
    log("the notice box's message and the About box's product are read, and Tab after them")

    def through_dialog(tabs_from_sair, title, path, then, expected, cancel=False, box=None):
        """From "Sair" (4), Tab to a file button, run its dialog, then Tab must be read."""
        key(*["Tab"] * tabs_from_sair)
        key("space")
        dialog = wait_for(f'the dialog "{title}"', lambda: window_named(title), 15)
        wait_for(f'the dialog "{title}" active', lambda: active_window() == dialog, 15)
        if cancel:
            key("Escape", "Escape")
        else:
            enter_path(path)
            key("Return")
        if box:
            wait_for("the error box", lambda: window_named(box), 15)
            time.sleep(0.3)
            key("Return")
        back_in_main(title)
        tab_is_read(then, expected)
        key(*["shift+Tab"] * (tabs_from_sair + 1))  # back to Sair

    # The error box carries the application title: the executable's name up to its first full
    # stop, every character after the first in lower case.
    exe_name = os.path.basename(sys.argv[1]).split(".")[0]
    box_title = exe_name[:1] + exe_name[1:].lower()
    through_dialog(5, "Open", os.path.join(work, "small.txt"), "the plain side's open", "Salvar Arquivo")
    through_dialog(6, "Save As", os.path.join(work, "saved.txt"), "the plain side's save", "Abrir Arquivo")
    through_dialog(7, "Open", os.path.join(work, "small.txt"), "the cipher side's open", "Salvar Arquivo")
    through_dialog(8, "Save As", os.path.join(work, "saved.vlm"), "the cipher side's save", "Texto")
    through_dialog(5, "Open", "", "a cancelled dialog", "Salvar Arquivo", cancel=True)
    through_dialog(5, "Open", os.path.join(work, "missing.txt"), "an error box", "Salvar Arquivo",
                   box=box_title)
    log("after each dialog (open and save, both sides, cancelled, ended in an error box) Tab is read")

    # Up at the end of a 100 MiB text, and on by word and line, in either area: from "Sair" (4)
    # to the plain side's open button (9), then from the plain area (0) to the cipher side's (11).
    key(*["Tab"] * 5)
    navigate_big_text(speech, os.path.join(work, "big.txt"), big_line, 9, "Texto", "the plain area")
    key(*["Tab"] * 11)
    navigate_big_text(speech, os.path.join(work, "big.txt"), big_line, 10, "Texto cifrado", "the cipher area")


def navigate_big_text(speech, path, big_line, tabs_back, area, what):
    """From the focused open button: opens the 100 MiB file, goes back to its area, and reads
    lines and words at the end of it, each within BIG_TEXT_SAY_WITHIN."""
    key("space")
    dialog = wait_for('the dialog "Open"', lambda: window_named("Open"), 15)
    wait_for('the dialog "Open" active', lambda: active_window() == dialog, 15)
    enter_path(path)
    speech.after(lambda: key("Return"), said_name("Abrir Arquivo"), f"the main window after the 100 MiB load into {what}",
                 90)
    speech.after(lambda: key(*["shift+Tab"] * tabs_back), said_name(area), f"back to {what}")
    # The text ends with a line break: the caret stands on an empty last line. Waited for by what
    # is said there, so that the focus's own reading of the line before is not taken for it.
    speech.after_held("ctrl", "End", r"^blank\s*$", f"Ctrl+End in the 100 MiB text of {what}")
    line = re.escape(big_line) + r"\s*$"
    figures = []
    for step, modifier, key_name, pattern in (("Up", None, "Up", line),
                                              # Orca tells a run of one repeated character by its count.
                                              ("Ctrl+Right", "ctrl", "Right", r"^x{65}\s*$|^\s*65 x characters"),
                                              ("Ctrl+Right", "ctrl", "Right", r"^fim\s*$"),
                                              ("Ctrl+Left", "ctrl", "Left", r"^fim\s*$"),
                                              ("Up", None, "Up", line),
                                              ("Down", None, "Down", line)):
        what_step = f"{step} near the end of the 100 MiB text of {what}"
        if modifier:
            _, took = speech.after_held(modifier, key_name, pattern, what_step, BIG_TEXT_SAY_WITHIN)
        else:
            _, took = speech.after(lambda: key(key_name), pattern, what_step, BIG_TEXT_SAY_WITHIN)
        figures.append(f"{step} {took * 1000:.0f} ms")
    log(f"in the 100 MiB text of {what}, from the key to what Orca said: " + ", ".join(figures))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: orca_check.py PATH-TO-VELUMO")
    try:
        run(os.path.abspath(sys.argv[1]))
    except Failure as failure:
        print(f"{NAME}: FAIL: {failure}", file=sys.stderr, flush=True)
        sys.exit(1)
    log("Orca read every step")


if __name__ == "__main__":
    main()
