"""A program for the end-to-end tests: reads its terminal raw and writes what
it got to a file, in hex, one read a line (written whole, under its final
name only once complete). It reads until it has COUNT bytes; with --paste
until a bracketed paste has ended, having first asked its terminal for
bracketed paste; with --until-q until a "q" comes, having first written
MODES (hex) to its terminal. In the last two it says "ready" once set up. It
gives up after 60 seconds, writing what it has.
Usage: raw_reader.py OUT (COUNT | --paste | --until-q [MODES])"""

import os
import select
import sys
import termios
import time
import tty

PASTE_END = b"\033[201~"


def main():
    out, until = sys.argv[1], sys.argv[2]
    if until == "--until-q" and len(sys.argv) > 3:
        os.write(1, bytes.fromhex(sys.argv[3]))
    saved = termios.tcgetattr(0)
    tty.setraw(0)
    if until == "--paste":
        os.write(1, b"\033[?2004hready\r\n")
        done = lambda data: PASTE_END in data
    elif until == "--until-q":
        os.write(1, b"ready\r\n")
        done = lambda data: b"q" in data
    else:
        done = lambda data: len(data) >= int(until)
    reads = []
    deadline = time.monotonic() + 60
    while not done(b"".join(reads)) and time.monotonic() < deadline:
        ready, _, _ = select.select([0], [], [], max(deadline - time.monotonic(), 0))
        if ready:
            reads.append(os.read(0, 1024))
    if until == "--paste":
        os.write(1, b"\033[?2004l")
    termios.tcsetattr(0, termios.TCSANOW, saved)
    with open(out + ".part", "w") as f:
        f.write("\n".join(data.hex() for data in reads))
    os.rename(out + ".part", out)


main()
