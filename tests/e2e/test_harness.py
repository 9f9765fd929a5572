"""The harness itself: how it reads tmux's capture back into cells and
colours, its CP437 table, and that no tmux server, program or temporary
folder (that of the sanitizer reports too) outlives a test run that is killed."""

import os
import signal
import subprocess
import sys

from harness import (BIN_DIR, BLACK_ON_GREY, GREY_ON_BLACK, TOOLS_DIR, ZerakTestCase, attribute, cp437,
                     eventually, main, parse_capture, process_alive)


class CaptureTest(ZerakTestCase):
    def capture(self, printf_text, ready):
        """A pane that shows what printf writes, then waits as long as the
        test runs (no zerak); its screen once ready(screen) holds."""
        s = self.session(command=["sh", "-c", "printf '%s'; exec tail --pid=%d -f /dev/null"
                                  % (printf_text, os.getpid())])
        return s.wait_for(ready, what="the printed text")

    def test_cells_tmux_leaves_out_are_in_the_default_colours(self):
        # tmux sends "\e[30m\e[47m══> " for this row: no reset at its end, and
        # nothing for the 76 cells after it, which are light grey on black.
        screen = self.capture("\\033[25;1H\\033[30;47m\u2550\u2550> \\033[0m",
                              lambda sc: sc.text(25).startswith("\u2550\u2550> "))
        self.assertEqual(screen.attributes(25), [BLACK_ON_GREY] * 4 + [GREY_ON_BLACK] * 76)

    def test_colours_carry_on_into_the_next_row_and_written_blanks_count(self):
        # Row 1 written in black on grey to column 80; row 2 in the same
        # colours, which tmux does not repeat; row 3 untouched; row 4 blue
        # blanks up to column 10 and nothing after them.
        text = ("\\033[1;1H\\033[30;47m%s\\033[2;1Hcd\\033[4;1H\\033[44m%s\\033[0m"
                % (" " * 80, " " * 10))
        screen = self.capture(text, lambda sc: sc.text(2).startswith("cd"))
        self.assertEqual(screen.attributes(1), [BLACK_ON_GREY] * 80)
        self.assertEqual(screen.attributes(2), [BLACK_ON_GREY] * 2 + [GREY_ON_BLACK] * 78)
        self.assertEqual(screen.attributes(3), [GREY_ON_BLACK] * 80)
        self.assertEqual(screen.attributes(4), [attribute(0, 1)] * 10 + [GREY_ON_BLACK] * 70)

    def test_codes_a_capture_holds(self):
        cases = [
            ("\x1b[1;31mX", attribute(12, 0)),             # bold is bright
            ("\x1b[5;7;34mX", attribute(0, 1, blink=True)),  # reverse and blink
            ("\x1b[96;44mX", attribute(11, 1)),
            ("\x1b[38;5;9;48;5;2mX", attribute(12, 2)),
            ("\x1b[31m\x1b[0mX", GREY_ON_BLACK),
            ("\x1b[31;41m\x1b[39;49mX", GREY_ON_BLACK),
        ]
        for capture, expected in cases:
            with self.subTest(capture=capture):
                self.assertEqual(parse_capture(capture).attribute_at(1, 1), expected)

    def test_cp437_codes_of_the_glyphs(self):
        cases = [("\u00e9\u00f6\u00df", [130, 148, 225]), ("\u2550\u2551\u2554\u2559", [205, 186, 201, 211]),
                 ("\u263a\u2302 ~", [1, 127, 32, 126]), ("\u20ac", [63])]
        for text, codes in cases:
            with self.subTest(text=text):
                self.assertEqual(cp437(text), codes)


class EventuallyTest(ZerakTestCase):
    def test_it_gives_the_first_true_answer_or_fails_saying_what_it_waited_for(self):
        answers = iter([0, None, "", "yes", "no"])
        self.assertEqual(eventually(lambda: next(answers), "an answer", every=0), "yes")
        with self.assertRaisesRegex(AssertionError, r"^timed out after 0.1 s waiting for the sky; it is grey$"):
            eventually(lambda: False, lambda: "the sky; it is grey", timeout=0.1)

    def test_holding_asks_for_that_many_true_answers_in_a_row(self):
        answers = iter([1, 0, 1, 1, 0, 1, 1, 1, 0])
        asked = []

        def answer():
            asked.append(1)
            return next(answers)
        self.assertEqual(eventually(answer, "three in a row", every=0, holding=3), 1)
        self.assertEqual(len(asked), 8)


class LifetimeTest(ZerakTestCase):
    def test_a_killed_run_leaves_no_server_program_or_folder(self):
        # A test run that makes a session and is then killed, as ctest's time-out does.
        here = os.path.dirname(os.path.abspath(__file__))
        victim = subprocess.Popen([sys.executable, os.path.join(TOOLS_DIR, "killed_run.py"), here, BIN_DIR],
                                  stdout=subprocess.PIPE, text=True)
        try:
            socket, tmpdir, zerak, reports = victim.stdout.readline().split()
        finally:
            victim.send_signal(signal.SIGKILL)
            victim.wait()
        zerak = int(zerak)

        def left_behind():
            server = subprocess.run(["tmux", "-L", socket, "list-sessions"], capture_output=True)
            return {"server": server.returncode == 0, "zerak": process_alive(zerak),
                    "folder": os.path.exists(tmpdir), "report folder": os.path.exists(reports)}
        eventually(lambda: not any(left_behind().values()), lambda: "the end of all: %s" % left_behind(),
                   every=0.1)


if __name__ == "__main__":
    main()
