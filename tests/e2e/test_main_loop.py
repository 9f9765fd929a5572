"""zerak's main loop end to end: what the switches do to the status line,
entries that run nothing, pause markers, exit words inside a queued entry,
and the layout of the way out. (Esc typed during a command is in test_keys.)"""

import os
import time

from harness import (ABORTED, BLACK_ON_GREY, CLOCK_ON_BLANK, GOODBYE, GREY_ON_BLACK, PRESS_ANY_KEY,
                     PROMPT, STATUS, ZerakTestCase, attribute, main)


class MainLoopTest(ZerakTestCase):
    def run_to_prompt(self, s, line):
        """Runs a one-line entry and waits until zerak is back at the prompt,
        idle: nothing more is coming."""
        s.line(line)
        s.wait_for_prompt()
        s.wait_until_idle(s.program_pid())
        return s.screen()

    def assertRowStays(self, s, row, seconds=2.5):
        """Row stays as it is while the first line of an entry is typed, for
        longer than a tick of the clock."""
        s.type("abc")
        first = s.wait_for(lambda sc: sc.text(25).startswith(PROMPT + "abc"), what="the typed line")
        deadline = time.time() + seconds
        while time.time() < deadline:
            screen = s.screen()
            self.assertEqual(screen.rows[row - 1], first.rows[row - 1],
                             "row %d changed:\n%s" % (row, screen.dump()))
            time.sleep(0.1)
        s.keys("Escape")

    # ---- The switches and the status line ---------------------------------------

    def test_path_display_off_shows_date_and_time_alone(self):
        s = self.shell()
        screen = self.run_to_prompt(s, "/p")
        self.assertRegex(screen.text(24), CLOCK_ON_BLANK)
        self.assertEqual(set(screen.attributes(24)), {BLACK_ON_GREY})
        self.assertEqual(screen.text(22), "Path Display is now OFF".ljust(80))
        # The clock still runs while the first line is typed.
        s.type("x")
        first = screen.text(24)[:19]
        s.wait_for(lambda sc: sc.text(24)[:19] != first, what="the clock to tick")

    def test_date_and_time_off_shows_the_folder_from_column_1_and_no_clock(self):
        s = self.shell()
        screen = self.run_to_prompt(s, "/t")
        self.assertEqual(screen.text(24), os.path.realpath(s.cwd).ljust(80), screen.dump())
        self.assertEqual(set(screen.attributes(24)), {BLACK_ON_GREY})
        self.assertEqual(screen.text(22), "Date and Time is now OFF".ljust(80))
        self.assertRowStays(s, 24)

    def test_both_off_draw_no_status_line_and_scroll_nothing(self):
        s = self.shell()
        self.run_to_prompt(s, "/p")
        screen = self.run_to_prompt(s, "/t")
        # The message of the second switch stays where it was written.
        self.assertEqual(screen.text(23), "Date and Time is now OFF".ljust(80), screen.dump())
        self.assertEqual(screen.text(24), " " * 80, screen.dump())
        screen = self.run_to_prompt(s, "echo out")
        # One row lower than with a status line: the output stays on row 24.
        self.assertEqual([screen.text(r).rstrip() for r in range(19, 26)],
                         [PROMPT + "echo out", "", "", "", "echo out", "out", PROMPT.rstrip()], screen.dump())
        self.assertEqual(set(screen.attributes(24)), {GREY_ON_BLACK})
        self.assertEqual(set(screen.attributes(25)), {BLACK_ON_GREY})
        self.assertFalse(any(STATUS.match(screen.text(r)) for r in range(15, 25)), screen.dump())
        # No clock writes over the output on row 24.
        self.assertRowStays(s, 24)

    # ---- Entries that run nothing -------------------------------------------------

    def test_an_empty_or_abandoned_entry_repaints_only_the_prompt_row(self):
        # Enter on an empty line scrolls nothing; Esc on it writes its notice
        # (two line ends) and nothing more: no status line after either.
        for key, shift in (("Enter", 0), ("Escape", 2)):
            with self.subTest(key=key):
                s = self.shell()
                zerak = s.program_pid()
                s.type("abc")
                s.keys("Escape")  # a line typed and emptied leaves nothing either
                s.wait_until_idle(zerak)
                before = s.screen()
                s.keys(key)
                s.wait_until_idle(zerak)
                after = s.screen()
                for row in range(1, 24 - shift):
                    if row + shift == 24:
                        # The status line; its clock may have ticked.
                        self.assertEqual(after.rows[row - 1][19:], before.rows[23][19:], after.dump())
                        continue
                    self.assertEqual(after.rows[row - 1], before.rows[row + shift - 1],
                                     "row %d\n%s" % (row, after.dump()))
                if shift:
                    self.assertEqual(after.text(23), ABORTED.ljust(80), after.dump())
                    # Row 24 is blank, but for the clock that goes on.
                    self.assertTrue(after.text(24) == " " * 80 or CLOCK_ON_BLANK.match(after.text(24)),
                                    after.dump())
                else:
                    self.assertTrue(STATUS.match(after.text(24)), after.dump())
                self.assertEqual(after.text(25), PROMPT.ljust(80))
                self.assertEqual(set(after.attributes(25)), {BLACK_ON_GREY})
                self.assertEqual(s.cursor(), (25, 5, True))
                self.assertEqual(s.commands_run(), [])

    # ---- Pause markers ----------------------------------------------------------

    def test_pause_markers_typed_by_hand_and_on_refused_lines_pause(self):
        # (lines typed, answer to the DEL question, command lines run)
        cases = [
            (["echo x _pause_"], None, ["[/C] [echo x] "]),
            (["echo x _PaUsE_"], None, ["[/C] [echo x] "]),
            # Refused at the DEL question, and still paused after.
            (["echo del y;", ""], "n", []),
        ]
        for lines, answer, runs in cases:
            with self.subTest(lines=lines):
                s = self.shell()
                for line in lines:
                    s.line(line)
                if answer is not None:
                    s.wait_for(lambda sc: sc.text(24).startswith("Are you sure? (Y/N) N"), what="the question")
                    s.type(answer)
                    s.keys("Enter")
                screen = s.wait_for_text(PRESS_ANY_KEY)
                self.assertEqual(s.commands_run(), runs)
                if len(lines) == 1:
                    # A marker typed by hand ends the entry: no further line is asked for.
                    self.assertEqual(screen.text(25), " " * 80, screen.dump())
                s.type("k")
                s.wait_for_prompt()
                self.assertEqual(s.commands_run(), runs)

    # ---- Exit words and Esc inside a queued entry --------------------------------

    def test_an_exit_word_inside_an_entry_ends_it_there(self):
        for word in ("/x", "DOFF"):
            with self.subTest(word=word):
                s = self.shell()
                for line in ("echo one,", word + ",", "echo two"):
                    s.line(line)
                self.assertEqual(s.exit_status(), 0)
                self.assertEqual(s.commands_run(), ["[/C] [echo one] "])
                screen = s.screen()
                self.assertIn(GOODBYE.ljust(80), [screen.text(r) for r in range(1, 26)], screen.dump())

    # ---- The way out --------------------------------------------------------------

    def test_the_way_out_blanks_the_prompt_bar_and_leaves_the_goodbye_above_two_rows(self):
        s = self.shell()
        # Cyan on blue where the output starts: the user's colours from now on.
        self.run_to_prompt(s, r"printf '\033\13336;44mX\033\1330m\n'")
        user = attribute(3, 1)
        s.line("/x")
        self.assertEqual(s.exit_status(), 0)
        screen = s.screen()
        # The entry's log, the bar blanked and two line ends, the goodbye, two
        # line ends; the program after zerak writes on row 24.
        log = [r for r in range(1, 25) if screen.text(r) == (PROMPT + "/x").ljust(80)]
        self.assertEqual(log, [18], screen.dump())
        self.assertEqual([screen.text(r).rstrip() for r in range(19, 26)],
                         ["", "", "", GOODBYE, "", "__EXITED__ 0", ""], screen.dump())
        # The bar is gone in the user's colours, as are the rows scrolled in.
        self.assertEqual(set(screen.attributes(25)), {user}, screen.dump())
        for row in (19, 20, 21, 22, 23):
            self.assertEqual(set(screen.attributes(row)), {user}, "row %d\n%s" % (row, screen.dump()))


if __name__ == "__main__":
    main()
