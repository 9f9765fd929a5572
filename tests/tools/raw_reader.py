"""A program for the end-to-end tests: reads its terminal raw and writes what
it got to a file, in hex (written whole, under its final name only once
complete). It reads until it has COUNT bytes, or with --paste until a
bracketed paste has ended: then it first asks its terminal for bracketed
paste and says "ready". It gives up after 20 seconds, writing what it has.
Usage: raw_reader.py OUT (COUNT | --paste)"""

import os
import select
import sys
import termios
import time
import tty

PASTE_END = b"\033[201~"


def main():
    out, until = sys.argv[1], sys.argv[2]
    saved = termios.tcgetattr(0)
    tty.setraw(0)
    if until == "--paste":
        os.write(1, b"\033[?2004hready\r\n")
        done = lambda data: PASTE_END in data
    else:
        done = lambda data: len(data) >= int(until)
    data = b""
    deadline = time.monotonic() + 20
    while not done(data) and time.monotonic() < deadline:
        ready, _, _ = select.select([0], [], [], max(deadline - time.monotonic(), 0))
        if ready:
            data += os.read(0, 1024)
    if until == "--paste":
        os.write(1, b"\033[?2004l")
    termios.tcsetattr(0, termios.TCSANOW, saved)
    with open(out + ".part", "w") as f:
        f.write(data.hex())
    os.rename(out + ".part", out)


main()
