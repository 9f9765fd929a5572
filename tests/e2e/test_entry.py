"""Entering and running lines on the real zerak: bracket groups, the editor
and its cursor shapes, the live clock, queued entries with pauses and
abandonment, the delete check, automatic clearing and the settings."""

from harness import ABORTED, PRESS_ANY_KEY, PROMPT, RawTerminal, ZerakTestCase, main


class EntryTest(ZerakTestCase):
    def rows(self, screen, first, last):
        return [screen.text(r).rstrip() for r in range(first, last + 1)]

    def test_a_bracket_group_runs_once_per_parameter_each_echoed(self):
        s = self.shell()
        s.line("echo [one,two,three] end")
        screen = s.wait_for_prompt()
        self.assertEqual(s.commands_run(), ["[/C] [echo one end] ", "[/C] [echo two end] ",
                                               "[/C] [echo three end] "])
        self.assertEqual(self.rows(screen, 18, 23), ["echo one end", "one end", "echo two end", "two end",
                                                     "echo three end", "three end"])

    def test_a_line_without_a_command_runs_nothing_but_is_recalled(self):
        s = self.shell()
        s.line("echo ] [a,b]")
        s.wait_for_prompt()
        self.assertEqual(s.commands_run(), [])
        s.keys("Up")
        s.wait_for(lambda sc: sc.text(25).rstrip() == PROMPT + "echo ] [a,b]", what="the recalled line")

    def test_typing_in_overwrite_and_insert_mode(self):
        s = self.shell()
        s.type("abcdef")
        s.keys("Left", "Left", "Left")
        s.type("X")
        s.wait_for(lambda sc: sc.text(25).rstrip() == PROMPT + "abcXef", what="overwrite")
        s.keys("IC")  # Ins
        s.type("Y")
        s.wait_for(lambda sc: sc.text(25).rstrip() == PROMPT + "abcXYef", what="insert")
        self.assertEqual(s.cursor()[:2], (25, 10))
        s.keys("Home", "DC")  # Del at the start
        s.wait_for(lambda sc: sc.text(25).rstrip() == PROMPT + "bcXYef", what="del")
        s.keys("Escape")
        s.wait_for(lambda sc: sc.text(25).rstrip() == PROMPT.rstrip(), what="esc clears")

    def test_the_clock_ticks_while_the_first_line_is_typed(self):
        s = self.shell()
        s.type("abc")
        first = s.screen().text(24)[:19]
        screen = s.wait_for(lambda sc: sc.text(24)[:19] != first, what="the clock to change")
        self.assertEqual(screen.text(24)[19:22], " \u2551 ")
        self.assertEqual(s.cursor()[:2], (25, 8))

    def test_cursor_shapes_follow_the_mode_and_commands_get_the_default(self):
        t = RawTerminal()
        self.addCleanup(t.close)
        t.read_until(b"\x1b[3 q")  # overwrite: blinking underline
        t.send(b"\x1b[2~")  # Ins
        t.read_until(b"\x1b[1 q")  # insert: blinking block
        t.send(b"true\r")
        after = t.read_until(b"\x1b[1 q")  # back at the next key wait
        self.assertIn(b"\x1b[0 q", after)  # the command ran with the terminal's own shape
        self.assertLess(after.index(b"\x1b[0 q"), after.rindex(b"\x1b[1 q"))

    def test_a_queued_entry_runs_in_order_and_pauses_after_a_semicolon(self):
        s = self.shell()
        s.line("echo one;")
        s.line("echo two,")
        s.line("echo three")
        screen = s.wait_for_text(PRESS_ANY_KEY)
        logs = [screen.text(r).rstrip() for r in range(1, 26)]
        for expected in ["\u250c\u2500> echo one _PAUSE_", "\u251c\u2500> echo two", "\u2558\u2550> echo three"]:
            self.assertIn(expected, logs)
        self.assertEqual(s.commands_run(), ["[/C] [echo one] "])
        s.type("x")
        s.wait_for_prompt()
        self.assertEqual(s.commands_run(), ["[/C] [echo one] ", "[/C] [echo two] ", "[/C] [echo three] "])

    def test_esc_at_the_pause_abandons_the_rest(self):
        s = self.shell()
        s.line("echo one;")
        s.line("echo two")
        s.wait_for_text(PRESS_ANY_KEY)
        s.keys("Escape")
        s.wait_for_prompt()
        # The next entry runs; the abandoned line never ran before it.
        s.line("echo three")
        s.wait_for_text("three", row=23)
        s.wait_for_prompt()
        self.assertEqual(s.commands_run(), ["[/C] [echo one] ", "[/C] [echo three] "])

    def test_esc_on_an_empty_line_abandons_the_entry(self):
        s = self.shell()
        s.line("echo a,")
        s.keys("Escape")
        screen = s.wait_for_text(ABORTED)
        s.wait_for_prompt()
        self.assertEqual(s.commands_run(), [])
        self.assertIn(ABORTED, [screen.text(r).rstrip() for r in range(1, 26)])

    def test_a_line_with_del_runs_only_after_yes(self):
        s = self.shell()
        for answer, runs in [([], False), (["n"], False), (["y"], True), (["Y"], True)]:
            with self.subTest(answer=answer):
                s.line("echo del it")
                s.wait_for(lambda sc: sc.text(24).startswith("Are you sure? (Y/N) N"), what="the question")
                self.assertEqual(s.cursor()[:2], (24, 21))
                for key in answer:
                    s.type(key)
                s.keys("Enter")
                s.wait_for_prompt()
                ran = "[/C] [echo del it] " in s.commands_run()
                self.assertEqual(ran, runs)
                s.forget_commands()

    def test_auto_clear_clears_the_screen_before_each_status_line(self):
        s = self.shell()
        s.line("/c")
        screen = s.wait_for_prompt()
        self.assertEqual(self.rows(screen, 1, 23), [""] * 23)
        s.line("echo x")
        screen = s.wait_for_prompt()
        self.assertEqual(self.rows(screen, 1, 23), [""] * 23)
        self.assertEqual(s.commands_run(), ["[/C] [echo x] "])

    def test_settings_ended_with_a_semicolon_pause_after_the_block(self):
        s = self.shell()
        s.line("/s;")
        s.keys("Enter")  # an empty line ends the entry
        screen = s.wait_for_text(PRESS_ANY_KEY)
        rows = [screen.text(r).rstrip() for r in range(1, 26)]
        start = rows.index("Current Settings:")
        self.assertEqual(rows[start:start + 10], [
            "Current Settings:", "",
            "  Path Display - ON", "  Auto ClrScrn - OFF", "  Date & Time  - ON", "  Del Confirm  - ON",
            "  Screen Color - 7  0", "", "", PRESS_ANY_KEY])
        s.type("x")
        s.wait_for_prompt()
        self.assertEqual(s.commands_run(), [])


if __name__ == "__main__":
    main()
