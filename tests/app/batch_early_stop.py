#!/usr/bin/env python3
"""A stop that comes before the batch first reads its input still ends it.

    batch_early_stop.py VELUMO

The batch takes SIGINT and SIGTERM over to leave OUT as it was. A signal that arrives after it has
taken them over but before its read of standard input has begun must still end it, even when the
input is a pipe that stays open and never speaks. strace delivers the signal right after the batch
takes it over, which is where a loaded machine now and then lets a signal from another program fall.
"""

import os
import re
import subprocess
import sys
import tempfile

ROWS = [("Sigint", "SIGINT", 2), ("Sigterm", "SIGTERM", 15)]
# Far longer than the batch needs to see a stop; a batch that waits on its input never ends at all.
WAIT = 30


def batch(velumo, out):
    return [velumo, "--encipher", "2", "-", out]


def main():
    velumo = sys.argv[1]
    # The sanitizers' leak check cannot work in a traced program and aborts it.
    sanitizers = os.environ.get("ASAN_OPTIONS")
    if sanitizers is not None:
        os.environ["ASAN_OPTIONS"] = sanitizers + ":detect_leaks=0"
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for name, signal_name, number in ROWS:
            # Which of its signal calls takes this signal over, counted as strace counts them.
            trace = os.path.join(folder, name + ".trace")
            subprocess.run(["strace", "-o", trace, "-e", "trace=rt_sigaction"]
                           + batch(velumo, os.path.join(folder, name + ".first")),
                           input=b"some text\n", check=True, stdout=subprocess.DEVNULL)
            with open(trace, encoding="utf-8") as lines:
                calls = [line for line in lines if line.startswith("rt_sigaction(")]
            taken = re.compile(r"rt_sigaction\(%s, \{sa_handler=0x" % signal_name)
            at = next((i + 1 for i, call in enumerate(calls) if taken.match(call)), None)
            if at is None:
                failures.append(f"{name}: the batch never takes {signal_name} over")
                continue

            out = os.path.join(folder, name)
            os.mkdir(out)
            target = os.path.join(out, "OUT")
            with open(target, "wb") as file:
                file.write(b"old content")
            program = subprocess.Popen(
                ["strace", "-o", os.devnull, "-e", "trace=rt_sigaction",
                 "-e", f"inject=rt_sigaction:signal={signal_name}:when={at}"] + batch(velumo, target),
                stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
            try:
                status = program.wait(timeout=WAIT)
            except subprocess.TimeoutExpired:
                program.kill()
                program.wait()
                failures.append(f"{name}: the batch still waits on its input {WAIT} s after the stop")
                continue
            finally:
                program.stdin.close()
            # strace ends as its program did: by the same signal.
            if status != -number:
                failures.append(f"{name}: ended with status {status}, not by {signal_name}")
            with open(target, "rb") as file:
                if file.read() != b"old content":
                    failures.append(f"{name}: OUT changed")
            if os.listdir(out) != ["OUT"]:
                failures.append(f"{name}: beside OUT lies {sorted(os.listdir(out))}")
    for failure in failures:
        print(failure)
    print("batch_early_stop: %s" % ("FAIL" if failures else "ok"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
