"""Keys typed ahead of a command, end to end: a raw reader started with keys
typed at once gets every one of them whole, modified keys included, as its
terminal would have sent them."""

import os

from harness import ZerakTestCase, main

KEYS = ["Up", "Left", "C-Up", "C-Left", "M-1", "F5", "C-F1", "S-F2", "Home", "BSpace", "x"]
BYTES = (b"\033[A" b"\033[D" b"\033[1;5A" b"\033[1;5D" b"\0331" b"\033[15~" b"\033[1;5P"
         b"\033[1;2Q" b"\033[H" b"\x7f" b"x")


class TypeAheadTest(ZerakTestCase):
    def test_keys_typed_with_the_line_reach_a_raw_reader_whole(self):
        s = self.session()
        s.copy_tool("raw_reader.py")
        s.wait_for_prompt()
        s.type("python3 raw_reader.py got %d" % len(BYTES))
        # The line's Enter and the keys after it in one write: zerak has read
        # them all before the command starts.
        s.keys("Enter", *KEYS)
        s.wait_for_file("got")
        with open(os.path.join(s.cwd, "got")) as f:
            got = bytes.fromhex(f.read())
        self.assertEqual(got, BYTES)
        s.wait_for_prompt()


if __name__ == "__main__":
    main()
