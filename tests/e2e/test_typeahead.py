"""Keys typed ahead of a command, end to end: a raw reader started with keys
typed at once gets every one of them whole, modified keys included, as its
terminal would have sent them."""

import os
import time
import unittest

from harness import Session, main

# Reads its terminal raw until it has the bytes it expects (or a generous
# time has passed) and writes what it got to a file, in hex.
READER = r"""
import os, select, sys, termios, time, tty
expected, out = int(sys.argv[1]), sys.argv[2]
saved = termios.tcgetattr(0)
tty.setraw(0)
data = b""
deadline = time.time() + 20
while len(data) < expected and time.time() < deadline:
    ready, _, _ = select.select([0], [], [], 0.2)
    if ready:
        data += os.read(0, 1024)
termios.tcsetattr(0, termios.TCSANOW, saved)
with open(out + ".part", "w") as f:
    f.write(data.hex())
os.rename(out + ".part", out)
"""

KEYS = ["Up", "Left", "C-Up", "C-Left", "M-1", "F5", "C-F1", "S-F2", "Home", "BSpace", "x"]
BYTES = (b"\033[A" b"\033[D" b"\033[1;5A" b"\033[1;5D" b"\0331" b"\033[15~" b"\033[1;5P"
         b"\033[1;2Q" b"\033[H" b"\x7f" b"x")


class TypeAheadTest(unittest.TestCase):
    def test_keys_typed_with_the_line_reach_a_raw_reader_whole(self):
        s = Session()
        self.addCleanup(s.close)
        with open(os.path.join(s.cwd, "r.py"), "w") as f:
            f.write(READER)
        out = os.path.join(s.cwd, "got")
        s.wait_for_prompt()
        s.type("python3 r.py %d got" % len(BYTES))
        # The line's Enter and the keys after it in one write: zerak has read
        # them all before the command starts.
        s.keys("Enter", *KEYS)
        deadline = time.time() + 30
        while not os.path.exists(out) and time.time() < deadline:
            time.sleep(0.05)
        with open(out) as f:
            got = bytes.fromhex(f.read())
        self.assertEqual(got, BYTES)
        s.wait_for_prompt()


if __name__ == "__main__":
    main()
