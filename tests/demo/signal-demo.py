#!/usr/bin/env python3
"""Runs a command with its output going to a file (not a terminal: as under a service
manager, a pipe or a CI log), and once that file holds a given text sends the command's
process a signal, as a service manager stops what it started. Then it waits for that
process to end. Whatever of the command's session is left afterwards is ended.

Usage: signal-demo.py OUTPUT_FILE WATCHED_FILE TEXT SIGNAL WAIT_SECONDS COMMAND...
WATCHED_FILE is the file the text is looked for in (the output file itself, or a log the
command writes).
SIGNAL is a name such as INT or TERM, or "none" to send nothing and let the command end.
Exit status: 0 when the process ended (its own status is printed) and nothing of its
session is left, 1 when it did not end within WAIT_SECONDS or left processes (listed),
2 when the text never came (within PV_TEXT_WAIT seconds, ten minutes unless set).
"""
import os
import signal
import subprocess
import sys
import time

from sessionprocs import session_processes


def main():
    out_path, watched, text, name = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
    wait = float(sys.argv[5])
    with open(out_path, "wb") as out:
        child = subprocess.Popen(sys.argv[6:], stdout=out, stderr=subprocess.STDOUT,
                                 stdin=subprocess.DEVNULL, start_new_session=True)
    status = 0
    try:
        deadline = time.monotonic() + float(os.environ.get("PV_TEXT_WAIT", "600"))
        def seen():
            try:
                with open(watched, "rb") as f:
                    return text.encode() in f.read()
            except OSError:
                return False
        while time.monotonic() < deadline and child.poll() is None and not seen():
            time.sleep(0.1)
        came = seen()
        if not came:
            print(f"the text {text!r} never came", flush=True)
            status = 2
        else:
            if name != "none" and child.poll() is None:
                child.send_signal(getattr(signal, "SIG" + name))
            try:
                print(f"ended with status {child.wait(timeout=wait)}", flush=True)
                end = time.monotonic() + 10
                left = session_processes(child.pid)
                while left and time.monotonic() < end:
                    time.sleep(0.2)
                    left = session_processes(child.pid)
                for pid, line in left:
                    print(f"left running: {pid} {line}", flush=True)
                    status = 1
            except subprocess.TimeoutExpired:
                print(f"still running {wait:.0f} s after the signal", flush=True)
                status = 1
    finally:
        try:
            os.killpg(child.pid, signal.SIGKILL)
        except OSError:
            pass
        child.wait()
    return status


if __name__ == "__main__":
    sys.exit(main())
