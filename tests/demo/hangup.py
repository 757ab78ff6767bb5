#!/usr/bin/env python3
"""Runs a command on a terminal of its own, as someone who typed it would, and closes that
terminal (as closing the window, or losing the ssh session, closes it) once its output
holds a given text. Then it waits for every process of the terminal's session to end and
says which did not.

Usage: hangup.py OUTPUT_FILE TEXT WAIT_SECONDS COMMAND...
Exit status: 0 when every process ended, 1 when some are left (listed; they are ended
then), 2 when the text never came.
"""
import os
import pty
import select
import signal
import sys
import time

from sessionprocs import session_processes


def main():
    out_path, text, wait = sys.argv[1], sys.argv[2].encode(), float(sys.argv[3])
    command = sys.argv[4:]
    pid, master = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    seen = b""
    came = False
    deadline = time.monotonic() + 1800
    with open(out_path, "wb") as out:
        while time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 0.5)
            if not ready:
                continue
            try:
                data = os.read(master, 4096)
            except OSError:
                break
            if not data:
                break
            out.write(data)
            out.flush()
            seen = (seen + data)[-4096:]
            if text in seen:
                came = True
                break
    # The terminal goes: its processes get the hang-up as from a closed window.
    os.close(master)
    if not came:
        for p, _ in session_processes(pid):
            os.kill(p, signal.SIGKILL)
        print(f"the text {text.decode()!r} never came", flush=True)
        return 2
    end = time.monotonic() + wait
    left = session_processes(pid)
    while left and time.monotonic() < end:
        time.sleep(0.2)
        try:
            os.waitpid(pid, os.WNOHANG)
        except ChildProcessError:
            pass
        left = session_processes(pid)
    if not left:
        return 0
    for p, line in left:
        print(f"left running: {p} {line}", flush=True)
    for p, _ in left:
        try:
            os.kill(p, signal.SIGKILL)
        except OSError:
            pass
    return 1


if __name__ == "__main__":
    sys.exit(main())
