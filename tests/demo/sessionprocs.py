"""The processes of a session that are still running (not zombies), for the demo tests
that check nothing the demo started is left."""
import os


def session_processes(sid):
    """(pid, command line) of each live process whose session is `sid`."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            if os.getsid(int(name)) != sid:
                continue
            with open(f"/proc/{name}/cmdline", "rb") as f:
                words = f.read().split(b"\0")
            with open(f"/proc/{name}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except (OSError, IndexError):
            continue
        if state != "Z":
            found.append((int(name), b" ".join(words).decode(errors="replace").strip()))
    return found
