"""End-to-end: zerak at the terminal's size. The layout at 80x24, 100x30,
132x43 and 40x10; what commands see of the size; resizes at the prompt,
inside a line being edited, at a pause and while a command (vim among them)
runs; the notice below 40x10 and the repaint after it; --screen in a larger
terminal; the terminal's scrollback after a flood; a folder too long for the
status line."""

import os
import re
import time

from harness import BIN_DIR, BLACK_ON_GREY, PROMPT, STATUS, ZerakTestCase, main, wait_for_no_command, wait_for_process

SIZES = [(80, 24), (100, 30), (132, 43), (40, 10)]


class GeometryTest(ZerakTestCase):
    # Each session is given its size, so it reads the whole pane, whatever
    # size a resize gives it.

    def assertLayout(self, screen, width, height):
        """The prompt bar across the bottom row, the status line above it."""
        where = screen.dump()
        self.assertEqual((screen.width, screen.height), (width, height))
        self.assertTrue(screen.text(height).startswith(PROMPT), where)
        self.assertEqual(set(screen.attributes(height)), {BLACK_ON_GREY}, where)
        self.assertRegex(screen.text(height - 1), STATUS, where)

    def run_line(self, s, zerak, line):
        s.line(line)
        wait_for_no_command(zerak)
        return s.wait_for_prompt()

    def test_each_size_is_the_whole_terminal(self):
        for width, height in SIZES:
            with self.subTest(size="%dx%d" % (width, height)):
                s = self.session(width=width, height=height, env={"COLUMNS": "200", "LINES": "60"})
                screen = s.wait_for_prompt()
                zerak = s.program_pid()
                self.assertLayout(screen, width, height)
                # The banner is cut at the right edge, never wrapped (on 10
                # rows its top has scrolled away).
                help_row = height - 4
                self.assertEqual(screen.text(help_row).rstrip(), "Type HELP [ENTER] for help.", screen.dump())
                bottom = help_row - 2
                self.assertEqual(screen.text(bottom).rstrip()[16:17], "\u2559", screen.dump())
                self.assertEqual(screen.text(bottom - 1)[:17], " " * 16 + "\u2551", screen.dump())
                if width < 80:
                    self.assertEqual(screen.text(bottom), " " * 16 + "\u2559" + "\u2500" * (width - 17))
                else:
                    self.assertEqual(screen.text(bottom).rstrip()[-1], "\u2518", screen.dump())
                # Commands see the terminal's size, and no COLUMNS or LINES from outside.
                screen = self.run_line(s, zerak, "stty size; tput cols")
                self.assertEqual(screen.text(height - 3).rstrip(), "%d %d" % (height, width), screen.dump())
                self.assertEqual(screen.text(height - 2).rstrip(), str(width), screen.dump())
                screen = self.run_line(s, zerak, "echo ${COLUMNS-no}${LINES-ne}")
                self.assertEqual(screen.text(height - 2).rstrip(), "none", screen.dump())
                self.assertLayout(screen, width, height)
                # The field is W-10 characters: the last typed keys are refused
                # and the cursor stays on the screen.
                s.type("x" * (width - 8))
                screen = s.wait_for_text("x" * (width - 10), row=height)
                time.sleep(0.2)
                screen = s.screen()
                self.assertEqual(screen.text(height), PROMPT + "x" * (width - 10) + " " * 6, screen.dump())
                self.assertEqual(s.cursor(), (height, width - 6, True))
                s.keys("Escape", "Escape")
                # The settings block and zhelp fit too.
                screen = self.run_line(s, zerak, "/s")
                self.assertEqual(screen.text(height - 4).rstrip(), "  Screen Color - 7  0", screen.dump())
                s.line("help")
                screen = s.wait_for_text("PRESS ENTER TO CONTINUE")
                lines = [screen.text(r).rstrip() for r in range(1, height)]
                self.assertTrue(all(len(line) <= width for line in lines))
                for _ in range(3):
                    s.keys("Enter")
                    time.sleep(0.2)
                wait_for_no_command(zerak)
                screen = s.wait_for_prompt()
                self.assertLayout(screen, width, height)
                if width < 66:
                    # The widest help line wrapped between words.
                    text = " ".join(screen.text(r).strip() for r in range(1, height))
                    self.assertIn("exits Zerak", text)
                s.line("/x")
                self.assertEqual(s.exit_status(), 0)
                s.close()

    def test_resizes_at_the_prompt_and_inside_a_line(self):
        s = self.session(width=80, height=25)
        s.wait_for_prompt()
        zerak = s.program_pid()
        self.run_line(s, zerak, "echo marker")
        typed = "echo " + "abcdefghij" * 5
        s.type(typed)
        s.wait_for_text("abcdefghij" * 5, row=25)

        def field_drawn(screen):
            # The text keeps its characters; the visible part ends at the
            # cursor. (The status line is drawn again for a new width by a
            # "cd" that may run as a process: the frames meanwhile may show
            # the cursor on the status row.)
            row, column, shown = s.cursor()
            visible = screen.text(screen.height)[4:column - 1]
            return (screen.height, row) == (height, height) and shown and screen.text(height).startswith(PROMPT) \
                and len(visible) >= min(len(typed), width - 6) and typed.endswith(visible)

        for width, height in [(100, 30), (40, 10), (132, 43), (80, 24)]:
            s.resize(width, height)
            screen = s.wait_for(field_drawn, what="the field at %dx%d" % (width, height))
            where = screen.dump()
            self.assertLayout(screen, width, height)
            # The newest output right above the status line, rows in order.
            self.assertEqual(screen.text(height - 2).rstrip(), "marker", where)
            self.assertEqual(screen.text(height - 3).rstrip(), "echo marker", where)
        s.type("K")
        screen = self.run_line(s, zerak, "")
        self.assertEqual(screen.text(22).rstrip(), "abcdefghij" * 5 + "K", screen.dump())

    def test_a_pause_survives_a_resize(self):
        s = self.session(width=80, height=25)
        s.wait_for_prompt()
        zerak = s.program_pid()
        s.line("echo one;")
        s.line("echo two")
        s.wait_for_text("* PRESS ANY KEY *")
        s.resize(100, 30)
        screen = s.wait_for_text("* PRESS ANY KEY *", row=28)
        self.assertEqual(screen.text(29).rstrip(), "", screen.dump())
        time.sleep(0.3)
        self.assertNotIn("two", "".join(s.screen().text(r) for r in range(1, 31)).replace("echo two", ""))
        s.keys("Enter")
        wait_for_no_command(zerak)
        screen = s.wait_for_prompt()
        self.assertEqual(screen.text(28).rstrip(), "two", screen.dump())
        self.assertEqual(screen.text(27).rstrip(), "echo two", screen.dump())

    def test_a_running_command_gets_the_new_size(self):
        s = self.session(width=80, height=25)
        s.wait_for_prompt()
        zerak = s.program_pid()
        s.line("stty size; read x; stty size; tput cols")
        s.wait_for_text("25 80")
        wait_for_process(zerak, "sh")
        s.resize(100, 30)
        time.sleep(0.3)
        s.keys("Enter")
        wait_for_no_command(zerak)
        screen = s.wait_for_prompt()
        self.assertEqual(screen.text(27).rstrip(), "30 100", screen.dump())
        self.assertEqual(screen.text(28).rstrip(), "100", screen.dump())

    def test_vim_redraws_for_the_new_size(self):
        s = self.session(width=80, height=25)
        s.wait_for_prompt()
        zerak = s.program_pid()
        with open(os.path.join(s.cwd, "f.txt"), "w") as f:
            f.write("".join("line %d\n" % n for n in range(1, 200)))
        s.line("vim -u NONE -i NONE -N f.txt")
        s.wait_for_text("line 24", row=24)
        s.resize(100, 40)
        screen = s.wait_for_text("line 39", row=39)
        self.assertEqual(screen.text(1).rstrip(), "line 1", screen.dump())
        s.resize(60, 15)
        screen = s.wait_for(lambda sc: sc.text(14).rstrip() == "line 14" and sc.height == 15,
                            what="vim at 60x15")
        s.type(":q\r")
        wait_for_no_command(zerak)
        screen = s.wait_for_prompt()
        self.assertLayout(screen, 60, 15)

    def test_too_small_a_terminal_shows_a_notice_and_loses_no_key(self):
        s = self.session(width=80, height=25)
        s.wait_for_prompt()
        zerak = s.program_pid()
        s.resize(30, 8)
        screen = s.wait_for_text("zerak needs 40x10; it is 30x8")
        self.assertEqual([r for r in range(1, 9) if screen.text(r).strip()], [1], screen.dump())
        s.type("echo typed while small")
        s.keys("Enter")
        wait_for_no_command(zerak)
        s.resize(80, 25)
        screen = s.wait_for_prompt()
        self.assertLayout(screen, 80, 25)
        self.assertEqual(screen.text(23).rstrip(), "typed while small", screen.dump())
        self.assertNotIn("at least", "".join(screen.text(r) for r in range(1, 26)))

    def test_the_pinned_sizes_at_the_bounds_are_taken(self):
        # 40x10 and 512x256 are sizes --screen takes, in a terminal of just that size.
        for width, height in ((40, 10), (512, 256)):
            with self.subTest(size="%dx%d" % (width, height)):
                s = self.session(width=width, height=height,
                                 command=[os.path.join(BIN_DIR, "zerak"), "--screen", "%dx%d" % (width, height)])
                screen = s.wait_for_prompt()
                self.assertLayout(screen, width, height)
                s.line("stty size")
                s.wait_for_text("%d %d" % (height, width), row=height - 2)
                s.close()

    def test_a_pinned_screen_in_a_larger_terminal(self):
        # The pinned screen is read as the classic 80x25.
        s = self.session(width=120, height=40, whole_pane=False,
                         command=[os.path.join(BIN_DIR, "zerak"), "--screen", "80x25"])
        screen = s.wait_for_prompt()
        self.assertEqual(screen.text(21), "Type HELP [ENTER] for help.".ljust(80))
        s.line("stty size")
        screen = s.wait_for_text("25 80", row=23)
        lines = s.full_text()
        for row, text in enumerate(lines[:40], 1):
            self.assertEqual(text[80:].strip(), "", "row %d beyond column 80" % row)
            if row > 25:
                self.assertEqual(text.strip(), "", "row %d below the console" % row)
        # Shrunk below the pinned size: the notice; grown again: the console.
        s.resize(70, 20)
        s.wait_for(lambda sc: "at least 80x25" in sc.text(1), what="the notice")
        s.resize(120, 40)
        s.wait_for_prompt()

    def test_the_scrollback_gets_every_line_of_a_flood(self):
        for width, height in [(80, 25), (100, 30)]:
            with self.subTest(size="%dx%d" % (width, height)):
                s = self.session(width=width, height=height)
                s.wait_for_prompt()
                zerak = s.program_pid()
                self.run_line(s, zerak, "seq 1000 1100")
                history = [line.rstrip() for line in s.history()]
                screen = [line.rstrip() for line in s.full_text()[:height]]
                numbers = [line for line in history + screen if re.fullmatch(r"1\d\d\d", line)]
                self.assertEqual(numbers, [str(n) for n in range(1000, 1101)], history)
                # A flood: every line in order, none left out between frames,
                # as far back as tmux keeps them (2000 lines).
                self.run_line(s, zerak, "seq 1 30000")
                lines = [line.rstrip() for line in s.history() + s.full_text()[:height]]
                numbers = [int(line) for line in lines if re.fullmatch(r"\d+", line)]
                self.assertGreater(len(numbers), 1900)
                self.assertEqual(numbers, list(range(30001 - len(numbers), 30001)))
                s.close()

    def test_a_long_folder_stays_on_its_row(self):
        for width in (80, 40):
            with self.subTest(width=width):
                s = self.session(width=width, height=25)
                s.wait_for_prompt()
                zerak = s.program_pid()
                os.makedirs(os.path.join(s.cwd, "long_folder_name_one", "long_folder_name_two", "three"))
                for step in ("long_folder_name_one", "long_folder_name_two", "three"):
                    screen = self.run_line(s, zerak, "cd " + step)
                status = screen.text(24)
                self.assertRegex(status, STATUS, screen.dump())
                self.assertTrue(status.rstrip().endswith("_two/three"), screen.dump())
                self.assertEqual(status[22:25], "...", screen.dump())
                # The rows above are the command's own, not a wrapped folder.
                self.assertEqual(screen.text(23).rstrip(), "", screen.dump())
                self.assertEqual(screen.text(22).rstrip(), "cd three", screen.dump())
                # The clock ticks over the date only.
                time.sleep(1.2)
                self.assertTrue(s.screen().text(24).rstrip().endswith("_two/three"))
                s.close()

    # ---- The status line and the keys across a shrink and a grow -------------------

    DEEP = ("a-quite-long-folder-name-to-start", "and-another-quite-long-folder", "the-end-of-it")

    def enter_deep_folder(self, s, zerak):
        os.makedirs(os.path.join(s.cwd, *self.DEEP))
        for step in self.DEEP:
            screen = self.run_line(s, zerak, "cd " + step)
        return screen

    def assertStatusLineFor(self, screen, folder, width, height):
        """The status row as a fresh one at this width: the folder whole, or
        by its end after "...", in black on grey across the row."""
        where = screen.dump()
        row = screen.text(height - 1)
        self.assertRegex(row, STATUS, where)
        room = width - 22
        shown = folder if len(folder) <= room else "..." + folder[len(folder) - (room - 3):]
        self.assertEqual(row[19:], (" \u2551 " + shown).ljust(width - 19), where)
        self.assertEqual(set(screen.attributes(height - 1)), {BLACK_ON_GREY}, where)

    def test_the_status_line_is_drawn_again_for_each_width(self):
        # The bundled interpreter's folder drawn without a process, and a
        # foreign interpreter's, which runs "cd" again at the prompt.
        for interpreter in ("zcmd", "foreign"):
            with self.subTest(interpreter=interpreter):
                s = self.session(width=80, height=25, log_commands=interpreter == "foreign")
                s.wait_for_prompt()
                zerak = s.program_pid()
                self.enter_deep_folder(s, zerak)
                folder = os.path.realpath(os.path.join(s.cwd, *self.DEEP))
                s.type("echo kept")
                for width, height in [(40, 10), (80, 25), (60, 12), (100, 30), (80, 25)]:
                    s.resize(width, height)
                    # Drawn (by a process, with a foreign interpreter), and the
                    # cursor back in the field.
                    screen = s.wait_for(lambda sc: sc.height == height and s.cursor() == (height, 14, True)
                                        and sc.text(height - 1).rstrip().endswith(folder[-(width - 25):]),
                                        what="the status line at %dx%d" % (width, height))
                    self.assertStatusLineFor(screen, folder, width, height)
                    self.assertEqual(screen.text(height), (PROMPT + "echo kept").ljust(width), screen.dump())
                s.keys("Enter")
                screen = s.wait_for_text("kept", row=22)
                s.close()

    def test_a_resize_while_a_command_runs_leaves_the_status_line_to_the_next_prompt(self):
        # A foreign interpreter's "cd" never runs while a command does; the
        # next prompt's status line is drawn at the width the terminal has
        # then, once, and the row the old one scrolled to is left as it was.
        s = self.session(width=80, height=25, log_commands=True)
        s.wait_for_prompt()
        zerak = s.program_pid()
        self.enter_deep_folder(s, zerak)
        folder = os.path.realpath(os.path.join(s.cwd, *self.DEEP))

        def folder_asked():
            with open(s.log) as f:
                return sum(1 for line in f if line.rstrip("\n") == "[/C] [cd] ")

        s.line("echo started; read x")
        s.wait_for_text("started")
        wait_for_process(zerak, "sh")
        asked = folder_asked()
        s.resize(40, 10)
        s.wait_for(lambda sc: sc.height == 10 and sc.text(9).startswith("started"), what="the command at 40x10")
        time.sleep(0.3)
        self.assertEqual(folder_asked(), asked)
        s.keys("Enter")
        wait_for_no_command(zerak)
        screen = s.wait_for_prompt()
        self.assertStatusLineFor(screen, folder, 40, 10)
        time.sleep(0.3)
        self.assertEqual(folder_asked(), asked + 1)
        # A line typed on: the status line scrolled up with its log row, and
        # a resize then draws no status line over the log.
        s.type("echo one,")
        s.keys("Enter")
        screen = s.wait_for(lambda sc: sc.text(10).startswith("\u2558\u2550> "), what="the continuation prompt")
        logged = screen.text(9)
        s.resize(80, 25)
        screen = s.wait_for(lambda sc: sc.height == 25 and sc.text(25).startswith("\u2558\u2550> "),
                            what="the continuation prompt at 80x25")
        self.assertEqual(screen.text(24).rstrip(), logged.rstrip(), screen.dump())
        self.assertEqual(folder_asked(), asked + 1)

    def test_keys_typed_below_the_smallest_size_go_into_the_field_whole(self):
        s = self.session(width=80, height=25)
        s.wait_for_prompt()
        zerak = s.program_pid()
        line = "echo " + "w" * 39  # 44 characters: more than a 40-column field holds
        s.type(line)
        s.wait_for_text(line, row=25)
        s.resize(30, 8)
        s.wait_for_text("zerak needs 40x10", row=1)
        s.type(" MORE")
        time.sleep(0.3)
        s.resize(80, 25)
        screen = s.wait_for(lambda sc: sc.height == 25 and "MORE" in sc.text(25) and s.cursor() == (25, 54, True),
                            what="the field at 80x25")
        self.assertEqual(screen.text(25), (PROMPT + line + " MORE").ljust(80), screen.dump())
        self.assertEqual(set(screen.attributes(25)), {BLACK_ON_GREY}, screen.dump())
        s.keys("Enter")
        wait_for_no_command(zerak)
        screen = s.wait_for_text("w MORE", row=23)
        self.assertEqual(screen.text(23).rstrip(), "w" * 39 + " MORE", screen.dump())


if __name__ == "__main__":
    main()
