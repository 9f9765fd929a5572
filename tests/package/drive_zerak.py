"""Runs an installed zerak as a user would and checks that it found its zcmd.

zerak starts on a pseudo-terminal of 80x25 with COMSPEC unset, one command
line is typed that writes $COMSPEC to a file, then /X. The file must name the
zcmd expected (the one beside zerak), and zerak must end with status 0.
Usage: drive_zerak.py ZERAK EXPECTED_COMSPEC
"""
import fcntl
import os
import pty
import select
import struct
import sys
import tempfile
import termios
import time

BOUND = 60.0  # seconds; generous, so that a busy machine passes


def main():
    zerak, expected = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="zerak-installed-")
    report = os.path.join(folder, "comspec")
    environment = {k: v for k, v in os.environ.items() if k != "COMSPEC"}
    environment.update(TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8", HOME=folder)
    pid, master = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.chdir(folder)
        os.execve(zerak, [zerak], environment)
    seen = bytearray()
    ended = [False]

    def read_until(condition, what):
        deadline = time.monotonic() + BOUND
        while not condition():
            left = deadline - time.monotonic()
            if left <= 0:
                sys.exit("zerak: no %s within %d s; the terminal showed: %r" % (what, BOUND, bytes(seen[-2000:])))
            ready, _, _ = select.select([master], [], [], min(left, 1.0))
            if not ready:
                continue
            try:
                data = os.read(master, 65536)
            except OSError:
                data = b""
            if not data:
                ended[0] = True
                if not condition():
                    sys.exit("zerak ended before %s; the terminal showed: %r" % (what, bytes(seen[-2000:])))
                return
            seen.extend(data)

    prompt = "\u2550\u2550> ".encode()
    read_until(lambda: prompt in seen, "prompt")
    os.write(master, b'echo "$COMSPEC" > comspec\r')
    read_until(lambda: os.path.exists(report) and open(report).read().endswith("\n"), "command run")
    os.write(master, b"/X\r")
    read_until(lambda: ended[0], "end after /X")
    _, status = os.waitpid(pid, 0)
    found = open(report).read().strip()
    if found != expected:
        sys.exit("zerak ran its line through %r, not %r" % (found, expected))
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        sys.exit("zerak ended with wait status %d after /X" % status)
    print("zerak at %s ran its line through %s and ended with status 0" % (zerak, found))


main()
