"""Cleans up after an end-to-end test run however it ends: reads on standard
input what the run has made ("tmux SOCKET", "dir PATH"; "-" before one it has
cleaned up itself) and, once the run is gone and the pipe hits end of file,
stops each tmux server still listed (which hangs up its programs) and
removes each folder still listed."""

import shutil
import signal
import subprocess
import sys


def main():
    # The run's own end, by a signal to its process group, is not ours.
    for number in (signal.SIGINT, signal.SIGHUP, signal.SIGTERM, signal.SIGQUIT):
        signal.signal(number, signal.SIG_IGN)
    sockets, folders = [], []
    for line in sys.stdin:
        kind, _, value = line.rstrip("\n").partition(" ")
        table = {"tmux": sockets, "-tmux": sockets, "dir": folders, "-dir": folders}.get(kind)
        if table is None:
            continue
        if kind.startswith("-"):
            if value in table:
                table.remove(value)
        else:
            table.append(value)
    for socket in sockets:
        subprocess.run(["tmux", "-L", socket, "kill-server"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    for folder in folders:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
