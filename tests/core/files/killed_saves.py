#!/usr/bin/env python3
"""A save killed at each of its system calls in turn, on each road: what the folder and the file hold.

    killed_saves.py SAVE_PROBE

For each road (a new file, a file replaced by a copy, a file with a second name written in place) the
probe's save is traced once to list its system calls. Then, for each of them, the probe runs again
under strace, which kills it (SIGKILL) as it enters that call; the folder and the file are checked,
and then once more after a save that is not killed:

- the file holds the old text or the new one, whole (a new file: none, or the new text); written in
  place, a mix only where a kept copy holds the old text whole;
- beside the file lies nothing but a kept copy of the old text (".<name>.<random>.velumo-old-content",
  which is the user's) or, after a kill between naming a copy and its rename, one unfinished copy
  (".<name>.<random>.velumo-save");
- the next save leaves no unfinished copy, and the new text.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

OLD = b"o" * (2 << 20)
NEW = b"n" * (10 << 20)
NAME = "cipher.vlm"
KEPT = re.compile(r"\.cipher\.vlm\.[0-9a-z]{8}\.velumo-old-content")
UNFINISHED = re.compile(r"\.cipher\.vlm\.[0-9a-z]{8}\.velumo-save")
CALL = re.compile(r"^(?:\d+\s+)?([a-z0-9_]+)\(")


def prepare(folder, road):
    shutil.rmtree(folder, ignore_errors=True)
    os.mkdir(folder)
    if road != "new file":
        with open(os.path.join(folder, NAME), "wb") as f:
            f.write(OLD)
    if road == "in place":
        os.link(os.path.join(folder, NAME), os.path.join(folder, "second name"))


def calls_of_the_save(probe, folder, trace):
    """The save's system calls, each as (name, its number among the calls of that name)."""
    subprocess.run(["strace", "-f", "-qq", "-o", trace, probe, os.path.join(folder, NAME)],
                   check=True, stderr=subprocess.DEVNULL)
    seen = {}
    calls = []
    inside = False
    with open(trace, encoding="latin-1") as lines:
        for line in lines:
            match = CALL.match(line)
            if not match:
                continue
            name = match.group(1)
            seen[name] = seen.get(name, 0) + 1
            if "velumo-save-begins" in line:
                inside = True
            elif "velumo-save-ends" in line:
                break
            elif inside:
                calls.append((name, seen[name]))
    return calls


def content(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def check(folder, road, after):
    """What is wrong with the folder after a kill (or, `after`, after the next save), or None."""
    names = sorted(os.listdir(folder))
    own = [NAME, "second name"] if road == "in place" else [NAME]
    kept = [n for n in names if KEPT.fullmatch(n)]
    unfinished = [n for n in names if UNFINISHED.fullmatch(n)]
    others = [n for n in names if n not in own and n not in kept and n not in unfinished]
    text = content(os.path.join(folder, NAME))
    if others:
        return "files that are not the save's: %s" % others
    for n in kept:
        if content(os.path.join(folder, n)) != OLD:
            return "a kept copy without the old text whole: %s" % n
    if road != "in place" and kept:
        return "a kept copy on a road that keeps none: %s" % kept
    if len(unfinished) > (0 if after else 1):
        return "unfinished copies: %s" % unfinished
    for n in unfinished:
        if content(os.path.join(folder, n)) not in (OLD, NEW):
            return "an unfinished copy that is not whole: %s" % n
    whole = (None, NEW) if road == "new file" else (OLD, NEW)
    if after and text != NEW:
        return "the next save did not write the new text"
    if text not in whole and not (road == "in place" and kept):
        return "the file holds %d bytes that are neither text, and no copy keeps the old one" % len(text or b"")
    if road == "in place" and content(os.path.join(folder, "second name")) != text:
        return "the file's two names differ"
    return None


def main():
    probe = sys.argv[1]
    if not shutil.which("strace"):
        print("strace is not installed")
        return 1
    # A sanitizer build's leak checker cannot run under ptrace; the probe's memory is checked elsewhere.
    os.environ["ASAN_OPTIONS"] = (os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
    work = tempfile.mkdtemp(prefix="velumo-killed-")
    folder = os.path.join(work, "folder")
    trace = os.path.join(work, "trace")
    failures = []
    kills = 0
    try:
        for road in ("new file", "copy and rename", "in place"):
            prepare(folder, road)
            calls = calls_of_the_save(probe, folder, trace)
            if len(calls) < 10:
                failures.append("%s: only %d system calls traced" % (road, len(calls)))
                continue
            for name, number in calls:
                prepare(folder, road)
                run = subprocess.run(
                    ["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + name,
                     "-e", "inject=%s:signal=KILL:when=%d" % (name, number), probe, os.path.join(folder, NAME)],
                    stderr=subprocess.DEVNULL, check=False)
                where = "%s, killed at %s #%d" % (road, name, number)
                if run.returncode not in (-9, 137):
                    failures.append("%s: not killed (exit %d)" % (where, run.returncode))
                    continue
                kills += 1
                wrong = check(folder, road, after=False)
                if wrong:
                    failures.append("%s: %s" % (where, wrong))
                    continue
                if subprocess.run([probe, os.path.join(folder, NAME)], stderr=subprocess.DEVNULL).returncode != 0:
                    failures.append("%s: the next save failed" % where)
                    continue
                wrong = check(folder, road, after=True)
                if wrong:
                    failures.append("%s, then saved again: %s" % (where, wrong))
            print("%s: killed at each of %d system calls" % (road, len(calls)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print(failure)
    print("%d kills, %d passed, %d failed" % (kills, kills - len(failures), len(failures)))
    return 1 if failures or kills == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
