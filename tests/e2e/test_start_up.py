"""zerak's start on a screen that already holds something: the colours it
takes from the cell under the cursor (that of its cleared screen), the
bottom row, and what the screen showed before it started."""

from harness import BIN_DIR, GREY_ON_BLACK, ZerakTestCase, main


class StartUpTest(ZerakTestCase):
    def start_after(self, printf_text):
        """zerak started by a shell that first writes printf_text."""
        s = self.session(command=["sh", "-c", "printf '%s'; exec \"$0\"" % printf_text,
                                  BIN_DIR + "/zerak"])
        return s, s.wait_for_prompt()

    def assertUserColours(self, s, screen, colour, numbers):
        """The rows written in the user's colours at start-up, and the settings."""
        self.assertEqual(screen.text(21), "Type HELP [ENTER] for help.".ljust(80))
        for row in (20, 21, 22, 23):
            self.assertEqual(set(screen.attributes(row)), {colour}, "row %d\n%s" % (row, screen.dump()))
        s.line("/s")
        screen = s.wait_for_text("  Screen Color -")
        rows = [screen.text(r).rstrip() for r in range(1, 26)]
        self.assertIn("  Screen Color - " + numbers, rows, screen.dump())

    def test_a_coloured_cell_under_the_cursor_gives_the_cleared_screens_colours(self):
        # A terminal cannot be asked for a cell's colours, so zerak takes its
        # screen over cleared to light grey on black (what it showed went to
        # the scrollback), and the cell under the cursor is then one of those.
        s, screen = self.start_after("\\033[5;10H\\033[33;44mX\\033[D")
        self.assertUserColours(s, screen, GREY_ON_BLACK, "7  0")

    def test_started_on_the_last_row_the_colours_are_light_grey_on_black(self):
        # The bottom row ends at once: the cell under the cursor is then a
        # fresh blank row, whatever the coloured cell it stood on.
        s, screen = self.start_after("\\033[25;10H\\033[33;44mX\\033[D")
        self.assertUserColours(s, screen, GREY_ON_BLACK, "7  0")

    def test_what_the_screen_showed_goes_to_the_scrollback(self):
        s, screen = self.start_after("".join("before %d\\n" % n for n in range(1, 21)))
        lines = [line.rstrip() for line in s.full_text(history=True)]
        before = [line for line in lines if line.startswith("before ")]
        self.assertEqual(before, ["before %d" % n for n in range(1, 21)], "\n".join(lines))
        first = lines.index("before 1")
        self.assertEqual(lines[first:first + 20], before, "\n".join(lines))
        # Above the banner that follows it.
        self.assertLess(first + 19, lines.index(screen.text(15).rstrip()))


if __name__ == "__main__":
    main()
