"""Command output beyond CP437, end to end: wide characters take two cells
and combining marks none, so that the columns a program counts are the
columns shown (vim's cursor lands where vim thinks); typographic quotes read
as ASCII ones; the DEC line-drawing set in its CP437 glyphs; bright xterm
colours stay bright."""

import os
import re

from harness import GREY_ON_BLACK, ZerakTestCase, attribute, main


def script(session, name, text):
    """A shell script in the session's folder: zerak's line cannot hold the
    characters under test, only "sh NAME"."""
    with open(os.path.join(session.cwd, name), "w", encoding="utf-8") as f:
        f.write(text + "\n")


class UnicodeOutputTest(ZerakTestCase):
    def test_a_wide_character_takes_two_cells_and_a_mark_joins_its_letter(self):
        s = self.session()
        s.wait_for_prompt()
        # printf 'A日B|\n', printf 'abcd\r日\n' and printf 'e\xcc\x81x\n' (e and a combining acute)
        script(s, "cells.sh", "printf 'A\\346\\227\\245B|\\n'; printf 'abcd\\r\\346\\227\\245\\n'; "
                              "printf 'e\\314\\201x|\\n'")
        s.line("sh cells.sh")
        screen = s.wait_for_prompt()
        self.assertEqual(screen.text(21), "A? B|".ljust(80), screen.dump())  # B in column 4
        # Written over "ab", the wide character blanks the b it covers.
        self.assertEqual(screen.text(22), "? cd".ljust(80), screen.dump())
        self.assertEqual(screen.text(23), "\u00e9x|".ljust(80), screen.dump())  # é in one cell, CP437 0x82
        self.assertEqual(screen.codes(23)[0], 0x82)

    def test_vim_puts_the_cursor_where_it_drew_the_characters(self):
        s = self.session()
        s.wait_for_prompt()
        # A, a wide character, B, e with a combining acute, and a bar: vim
        # counts the cells A 1, 日 2-3, B 4, é 5, | 6.
        with open(os.path.join(s.cwd, "line.txt"), "w", encoding="utf-8") as f:
            f.write("A\u65e5Be\u0301|\n")
        s.line("vi line.txt")
        s.wait_for(lambda sc: sc.text(1).startswith("A? B\u00e9|"), what="the line in vi")
        s.wait_for(lambda sc: s.cursor()[:2] == (1, 1), what="vi's cursor on the first character")
        for keys, column in (("$", 6), ("0", 1), ("l", 2), ("l", 4), ("l", 5), ("l", 6), ("h", 5), ("h", 4)):
            s.type(keys)
            s.wait_for(lambda sc: s.cursor()[:2] == (1, column), what="the cursor in column %d after %r" % (column, keys))
        screen = s.screen()
        self.assertEqual(screen.text(1), "A? B\u00e9|".ljust(80))
        s.type(":q")
        s.keys("Enter")
        s.wait_for_prompt()

    def test_messages_in_a_utf8_locale_read_with_ascii_quotes(self):
        s = self.session()
        s.wait_for_prompt()
        s.line("ls nothere")
        screen = s.wait_for_prompt()
        self.assertEqual(screen.text(23), "ls: cannot access 'nothere': No such file or directory".ljust(80))
        # The C compiler quotes with U+2018 and U+2019 in a UTF-8 locale.
        with open(os.path.join(s.cwd, "bad.c"), "w") as f:
            f.write("int x = y;\n")
        s.line("gcc -fsyntax-only -fdiagnostics-color=never bad.c")
        screen = s.wait_for_prompt()
        rows = [screen.text(r) for r in range(1, 24)]
        self.assertTrue(any("error: 'y' undeclared here" in row for row in rows), screen.dump())
        # Dashes, ellipsis, double quotes and non-breaking spaces as man pages and programs write them.
        script(s, "marks.sh", "printf '\u201cquoted\u201d \u2013 dash\u2014dash\u2010hyphen\u2026 a\u202fb\\n'")
        s.line("sh marks.sh")
        screen = s.wait_for_prompt()
        self.assertEqual(screen.text(23), '"quoted" - dash-dash-hyphen. a b'.ljust(80))

    # In a locale without UTF-8 the box of the banner, the status line's bar
    # and the prompt's arrow are drawn in the ASCII forms chosen for them;
    # the rest of the screen is as ever.
    def test_without_utf8_the_boxes_are_drawn_in_ascii(self):
        for locale in ("C", "POSIX"):
            with self.subTest(locale=locale):
                s = self.session(env={"LANG": locale, "LC_ALL": locale})
                screen = s.wait_for(lambda sc: sc.text(25).startswith("--> ") and s.cursor()[:2] == (25, 5),
                                    what="the prompt")
                rows = [screen.text(r) for r in range(1, 26)]
                self.assertEqual(rows[14:19], [
                    " " * 16 + "+" + "-" * 62 + "+",
                    " Zerak 2.31     | Zerak - a command shell for the PC text screen               |",
                    "                | Brackets, queued lines, history of 50 and switches: see HELP |",
                    "                | Free to use and to pass on; it comes with no warranty.       |",
                    " " * 16 + "+" + "-" * 62 + "+"], screen.dump())
                self.assertRegex(rows[23], r"^\d\d-\d\d-\d{4} \d\d:\d\d:\d\d \| %s *$" % re.escape(s.cwd))
                self.assertEqual(rows[24], "-->".ljust(80))
                s.close()

    def test_the_dec_line_drawing_set_shows_its_glyphs(self):
        s = self.session()
        s.wait_for_prompt()
        # The set's less-than-or-equal and greater-than-or-equal, typed as a user would.
        s.line(r"printf '\033(0yz\033(B|\n'")
        screen = s.wait_for_prompt()
        self.assertEqual(screen.text(23), "\u2264\u2265|".ljust(80), screen.dump())
        self.assertEqual(screen.codes(23)[:3], [243, 242, ord("|")])
        # The whole set: every character has a glyph but "not equal", which CP437 lacks.
        script(s, "dec.sh", "printf '\\033(0`abcdefghijklmnopqrstuvwxyz{|}~\\033(B|\\n'")
        s.line("sh dec.sh")
        screen = s.wait_for_prompt()
        self.assertEqual(screen.codes(23)[:32], [
            4, 177, 9, 12, 13, 10, 248, 241, 10, 11,           # diamond, shade, HT FF CR LF, degree, plus-minus, NL VT
            217, 191, 218, 192, 197, 223, 196, 196, 196, 95,   # corners, crossing, scan lines 1 3 5 7 9
            195, 180, 193, 194, 179, 243, 242, 227, 63, 156,   # tees, vertical, <= >=, pi, not equal, pound
            250, ord("|")], screen.dump())

    def test_bright_xterm_colours_stay_bright(self):
        s = self.session()
        s.wait_for_prompt()
        script(s, "colours.sh", "printf '\\033[38;5;196mR\\033[38;5;46mG\\033[38;5;231mW\\033[38;5;124mr\\033[0m\\n'")
        s.line("sh colours.sh")
        screen = s.wait_for_prompt()
        self.assertEqual(screen.text(23), "RGWr".ljust(80))
        self.assertEqual(screen.attributes(23)[:5],
                         [attribute(12, 0), attribute(10, 0), attribute(15, 0), attribute(4, 0), GREY_ON_BLACK])


if __name__ == "__main__":
    main()
