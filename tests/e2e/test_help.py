"""zhelp under zerak: the three pages exact, in the user's colours, row 25
untouched, any key (typed ahead too) ending each pause; at 40 columns the lines
wrapped, with no blank row after a row that fills the width."""

from harness import GREY_ON_BLACK, ZerakTestCase, attribute, main

# The lines of each page as the viewer writes them, a pause after the last.
PAGES = [['------------------------------------------------------------------', 'Zerak - the DOS command line with groups, queues and recall   ', '------------------------------------------------------------------', '', 'Help-', '', 'This program is a DOS shell.  You can enter any DOS command as you', 'normally would with the following additional features:', '', '* You can group several parameters within a command by placing', '  brackets on either side of a set of parameters.  Each parameter', '  within the group is separated by a comma.  Zerak will run', '  the DOS command several times - each time using one of the', '  parameters in each group in a sequential fashion.  Example:', '', '    copy [*.wk1,*.bak,*.prm] a:', '', '  Will run three commands:', '    copy *.wk1 a:', '    copy *.bak a:', '    copy *.prm a:', '', 'PRESS ENTER TO CONTINUE'], ['', '* You can type in several commands at once and have them executed', '  in an automated fashion.  Just type in a command with either a', '  comma or a semicolon at the end of the command.  Zerak will', '  accept the  current line and allow you to enter another one.', '  The semicolon tells Zerak to pause after this command during', '  execution and wait for any key.  On the final command, just leave', '  off  the comma and Zerak will run the list.  Example:', '', '    copy *.* a:,', '    del *.*,', '    cd \\,', '    print doc1,', '    print doc2,', '    cd \\mydir', '', '  Zerak will wait to execute the lines you have entered until', '  a line is  entered with no comma or semicolon at the end or a', '  blank line is entered.  You may type in up to 50 commands using', '  this method.  If you wish to abort the procedure, press the', '  [ESC] key at any time.', '', 'PRESS ENTER TO CONTINUE'], ['', 'EDITING KEYS', '------------', '', 'Left/Right arrows move the cursor left & right', '   Up/Down arrows retrieve last/next commands stored in buffer', '             HOME jumps to beginning of the line', '              END jumps to the end of the line', '             BKSP removes the character to the left  of the cursor', '              DEL removes the character on the cursor', '              INS toggles insert mode on/off', '              ESC erases entire line (aborts on empty line)', '               F3 retrieves the last command typed', '', 'SWITCHES', '--------', '', '/p - turns path display on/off', '/t - turns date/time on/off', '/d - turns delete checking on/off', '/c - turns automatic clear screen on/off', '/x - exits Zerak', '', 'PRESS ENTER TO CONTINUE']]

# Rows 1-23 at each pause: pages 1 and 2 show their first 23 lines, page 3
# its lines 2-24 (it has one line more).
EXPECTED_ROWS = [PAGES[0][0:23], PAGES[1][0:23], PAGES[2][1:24]]

CYAN_ON_BLUE = attribute(11, 1)

# The pages at 40 columns, row by row: lines wrapped between words, and no
# blank row after a row that fills the width (marked).
PAGES_AT_40 = [
    [
        '----------------------------------------',  # fills the row
        '--------------------------',
        'Zerak - the DOS command line with',
        'groups, queues and recall',
        '----------------------------------------',  # fills the row
        '--------------------------',
        '',
        'Help-',
        '',
        'This program is a DOS shell.  You can',
        'enter any DOS command as you',
        'normally would with the following',
        'additional features:',
        '',
        '* You can group several parameters',
        'within a command by placing',
        '  brackets on either side of a set of',
        '  parameters.  Each parameter',
        '  within the group is separated by a',
        '  comma.  Zerak will run',
        '  the DOS command several times - each',
        '  time using one of the',
        '  parameters in each group in a',
        '  sequential fashion.  Example:',
        '',
        '    copy [*.wk1,*.bak,*.prm] a:',
        '',
        '  Will run three commands:',
        '    copy *.wk1 a:',
        '    copy *.bak a:',
        '    copy *.prm a:',
        '',
        'PRESS ENTER TO CONTINUE',
    ],
    [
        '',
        '* You can type in several commands at',
        'once and have them executed',
        '  in an automated fashion.  Just type in',  # fills the row
        '  a command with either a',
        '  comma or a semicolon at the end of the',  # fills the row
        '  command.  Zerak will',
        '  accept the  current line and allow you',  # fills the row
        '  to enter another one.',
        '  The semicolon tells Zerak to pause',
        '  after this command during',
        '  execution and wait for any key.  On',
        '  the final command, just leave',
        '  off  the comma and Zerak will run the',
        '  list.  Example:',
        '',
        '    copy *.* a:,',
        '    del *.*,',
        '    cd \\,',
        '    print doc1,',
        '    print doc2,',
        '    cd \\mydir',
        '',
        '  Zerak will wait to execute the lines',
        '  you have entered until',
        '  a line is  entered with no comma or',
        '  semicolon at the end or a',
        '  blank line is entered.  You may type',
        '  in up to 50 commands using',
        '  this method.  If you wish to abort the',  # fills the row
        '  procedure, press the',
        '  [ESC] key at any time.',
        '',
        'PRESS ENTER TO CONTINUE',
    ],
    [
        '',
        'EDITING KEYS',
        '------------',
        '',
        'Left/Right arrows move the cursor left &',  # fills the row
        'right',
        '   Up/Down arrows retrieve last/next',
        '   commands stored in buffer',
        '             HOME jumps to beginning of',
        '             the line',
        '              END jumps to the end of',
        '              the line',
        '             BKSP removes the character',
        '             to the left  of the cursor',
        '              DEL removes the character',
        '              on the cursor',
        '              INS toggles insert mode',
        '              on/off',
        '              ESC erases entire line',
        '              (aborts on empty line)',
        '               F3 retrieves the last',
        '               command typed',
        '',
        'SWITCHES',
        '--------',
        '',
        '/p - turns path display on/off',
        '/t - turns date/time on/off',
        '/d - turns delete checking on/off',
        '/c - turns automatic clear screen on/off',  # fills the row
        '/x - exits Zerak',
        '',
        'PRESS ENTER TO CONTINUE',
    ],
]


class HelpTest(ZerakTestCase):
    def check_page(self, screen, page, colour, row25):
        for row, line in enumerate(EXPECTED_ROWS[page], start=1):
            self.assertEqual(screen.text(row), line.ljust(80), "page %d row %d" % (page + 1, row))
            self.assertEqual(set(screen.attributes(row)), {colour}, "page %d row %d" % (page + 1, row))
        self.assertEqual(screen.text(24), " " * 80)
        self.assertEqual(screen.rows[24], row25, "row 25 unchanged")

    def wait_for_page(self, s, page):
        last = EXPECTED_ROWS[page][-1]
        first = EXPECTED_ROWS[page][0]
        return s.wait_for(lambda sc: sc.text(23).rstrip() == last and sc.text(1).rstrip() == first.rstrip()
                          and s.cursor()[:2] == (24, 1), what="help page %d" % (page + 1))

    def test_pages_in_the_captured_colours_with_row_25_untouched(self):
        s = self.shell()
        # Light cyan on blue where the command's output starts: the shell takes it on.
        s.line(r"printf '\033\13396;44mX\033\1330m\n'")
        s.wait_for_prompt()
        s.line("help")
        screen = self.wait_for_page(s, 0)
        row25 = screen.rows[24]
        self.assertEqual(screen.text(25), " " * 80)
        for page in range(3):
            screen = self.wait_for_page(s, page)
            self.check_page(screen, page, CYAN_ON_BLUE, row25)
            s.keys("Up" if page == 1 else "x")  # an extended key is one key too
        s.wait_for_prompt()

    def test_a_blinking_start_cell_gives_its_colours_without_blink(self):
        s = self.shell()
        # The viewer starts on a blinking light cyan on blue cell (attribute 155).
        s.line(r"printf '\033\1335;96;44mX\033\133D'; zhelp")
        screen = self.wait_for_page(s, 0)
        for row in range(1, 24):
            self.assertEqual(set(screen.attributes(row)), {CYAN_ON_BLUE}, "row %d" % row)

    def test_started_on_the_last_row_pages_in_light_grey_on_black(self):
        s = self.shell()
        # The cursor on a light cyan on blue cell of row 25: the viewer's
        # start ends that row at once, and the cell under the cursor is then
        # a fresh blank one on row 24.
        s.line(r"printf '\033\13325;1H\033\13396;44mX\033\133D'; zhelp")
        screen = self.wait_for_page(s, 0)
        row25 = screen.rows[24]
        self.assertEqual(row25[0], (ord("X"), CYAN_ON_BLUE))
        for page in range(3):
            screen = self.wait_for_page(s, page)
            self.check_page(screen, page, GREY_ON_BLACK, row25)
            s.type("x")
        s.wait_for_prompt()

    def test_keys_typed_ahead_end_the_three_pauses(self):
        s = self.shell()
        s.type("?")
        s.keys("Enter")
        s.type("abc")
        screen = s.wait_for_prompt()
        # The last page stays, moved up by the next status line.
        texts = [screen.text(r).rstrip() for r in range(1, 26)]
        self.assertEqual(texts[0:22], EXPECTED_ROWS[2][1:23])

    def test_at_40_columns_a_row_that_fills_the_width_has_no_blank_row_after_it(self):
        # 36 rows: each page stands whole above the empty row under the cursor.
        width, height = 40, 36
        s = self.shell(width=width, height=height)
        s.line("help")
        for page, rows in enumerate(PAGES_AT_40):
            second = next(row for row in rows[1:] if row)
            screen = s.wait_for(lambda sc: sc.text(height - 2).rstrip() == "PRESS ENTER TO CONTINUE"
                                and any(sc.text(r).rstrip() == second for r in range(1, height))
                                and s.cursor()[:2] == (height - 1, 1), what="help page %d" % (page + 1))
            first = height - 1 - len(rows)
            shown = [screen.text(r).rstrip() for r in range(first, height - 1)]
            self.assertEqual(shown, rows, screen.dump())
            self.assertEqual(screen.text(height - 1), " " * width)
            s.type("x")
        s.wait_for_prompt()


if __name__ == "__main__":
    main()
