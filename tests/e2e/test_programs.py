"""Everyday programs inside zerak, end to end: editors, pagers, the Python
prompt, colours, non-ASCII names, the folder through zcmd, floods, Ctrl-C,
type-ahead and the alternate screen, each read back from the screen."""

import os
import time

from harness import (BLACK_ON_GREY, GREY_ON_BLACK, PROMPT, STATUS, TOOLS_DIR, Session, ZerakTestCase,
                     attribute, cp437, hold, main)


class ProgramsTest(ZerakTestCase):
    def assertScreenCameBack(self, before, after, command):
        """After a one-line entry whose command left its output row blank:
        the old screen moved up intact above the entry's log, then the
        echo, the blank output row, a fresh status line and the prompt."""
        log_rows = [r for r in range(1, 25) if after.text(r) == (PROMPT + command).ljust(80)]
        self.assertTrue(log_rows, "no log of %r:\n%s" % (command, after.dump()))
        log = log_rows[-1]
        shift = 25 - log
        for row in range(1, log):
            if row + shift == 24:
                # The status line: its clock went on after "before" was read.
                self.assertTrue(STATUS.match(after.text(row)), after.dump())
                self.assertEqual(after.rows[row - 1][19:], before.rows[23][19:], after.dump())
                continue
            self.assertEqual(after.rows[row - 1], before.rows[row + shift - 1],
                             "row %d (was row %d)\n%s" % (row, row + shift, after.dump()))
        for row in range(log + 1, 22):
            self.assertEqual(after.text(row), " " * 80, "row %d" % row)
        self.assertEqual(after.text(22), command.ljust(80))
        self.assertEqual(after.text(23), " " * 80)
        self.assertEqual(set(after.attributes(24)), {BLACK_ON_GREY})
        self.assertEqual(after.text(25), PROMPT.ljust(80))

    def test_vi_edits_a_new_file_and_gives_the_screen_back(self):
        s = self.session()
        before = s.wait_for_prompt()
        s.line("vi note.txt")
        s.wait_for_text("note.txt", row=25)
        s.type("ihello from vi")
        s.keys("Enter")
        s.type("second line")
        s.wait_for(lambda sc: sc.text(2).startswith("second line"), what="the typed text")
        s.keys("Escape")
        # Esc steps back one column; only then is ":" a command.
        s.wait_for(lambda sc: s.cursor()[:2] == (2, 11), what="vi's normal mode")
        screen = s.screen()
        self.assertEqual(screen.text(1), "hello from vi".ljust(80))
        self.assertEqual(screen.text(2), "second line".ljust(80))
        for row in range(3, 25):
            self.assertEqual(screen.text(row), "~".ljust(80), "vi sees 24 text rows; row %d" % row)
        s.type(":wq")
        s.keys("Enter")
        after = s.wait_for_prompt()
        with open(os.path.join(s.cwd, "note.txt")) as f:
            self.assertEqual(f.read(), "hello from vi\nsecond line\n")
        self.assertScreenCameBack(before, after, "vi note.txt")

    def test_less_pages_searches_and_quits(self):
        s = self.session()
        with open(os.path.join(s.cwd, "long.txt"), "w") as f:
            f.writelines("line %03d\n" % n for n in range(1, 201))
        before = s.wait_for_prompt()

        def shows_from(first):
            page = [("line %03d" % n).ljust(80) for n in range(first, first + 24)]
            return lambda sc: [sc.text(r) for r in range(1, 25)] == page

        s.line("less long.txt")
        s.wait_for(shows_from(1), what="the first page")
        s.keys("Space")
        s.wait_for(shows_from(25), what="the second page")
        s.type("/line 150")
        s.keys("Enter")
        screen = s.wait_for(shows_from(150), what="the line found")
        # The match is shown in reverse: black on light grey, the rest of the row as it was.
        self.assertEqual(screen.attributes(1), [BLACK_ON_GREY] * 8 + [GREY_ON_BLACK] * 72)
        self.assertEqual(set(screen.attributes(2)), {GREY_ON_BLACK})
        s.type("q")
        after = s.wait_for_prompt()
        self.assertScreenCameBack(before, after, "less long.txt")

    def test_python_prompt_evaluates_and_ctrl_d_leaves(self):
        s = self.session()
        s.wait_for_prompt()
        s.line("python3")
        s.wait_for(lambda sc: s.cursor()[1] == 5 and sc.text(s.cursor()[0]).startswith(">>> "),
                   what="python's prompt")
        s.line("2**70")
        s.wait_for_text("1180591620717411303424")
        s.keys("C-d")
        screen = s.wait_for_prompt()
        self.assertEqual(screen.text(21), ">>> 2**70".ljust(80))
        self.assertEqual(screen.text(22), "1180591620717411303424".ljust(80))
        self.assertEqual(screen.text(23), ">>> ".ljust(80))
        self.assertEqual(set(screen.attributes(24)), {BLACK_ON_GREY})

    def test_colours_of_programs_become_pc_colours(self):
        s = self.session(env={"LS_COLORS": "rs=0:di=01;34:ex=01;32:fi=0"})
        os.makedirs(os.path.join(s.cwd, "box", "sub"))
        open(os.path.join(s.cwd, "box", "plain.txt"), "w").close()
        program = os.path.join(s.cwd, "box", "run.sh")
        open(program, "w").close()
        os.chmod(program, 0o755)
        s.wait_for_prompt()
        cells = [
            ("91;44", "A", attribute(12, 1)),        # bright red on blue
            ("1;31;42", "B", attribute(12, 2)),      # bold is bright, as on the PC
            ("0", "C", GREY_ON_BLACK),               # back to the default colours
            ("38;5;196", "D", attribute(12, 0)),     # 256-colour #ff0000: to the eye the PC's light red
            ("0;48;2;255;0;0", "E", attribute(7, 4)),  # RGB red background
            ("0;38;2;255;255;85", "F", attribute(14, 0)),  # RGB yellow, exactly the PC's
            ("0;5;7;34", "G", attribute(0, 1, blink=True)),  # blink and reverse
            ("0;1", "H", attribute(15, 0)),          # bold in the default colours: white, as man writes
            ("0;1;37", "I", attribute(15, 0)),       # bold white, as compilers write
        ]
        sequence = "".join("\\033[%sm%s" % (sgr, text) for sgr, text, _ in cells)
        s.write_file("colours.sh", "printf '%s\\033[0m\\n'" % sequence)
        s.line("sh colours.sh")
        screen = s.wait_for_prompt()
        texts = "".join(text for _, text, _ in cells)
        self.assertEqual(screen.text(23), texts.ljust(80))
        self.assertEqual(screen.attributes(23)[:len(texts)], [a for _, _, a in cells])
        self.assertEqual(set(screen.attributes(23)[len(texts):]), {GREY_ON_BLACK})
        # The cell where the output began was bright red on blue: from now on
        # zerak writes in those colours, and they are the command's default.
        s.line("ls -1 --color=always box")
        screen = s.wait_for_prompt()
        user = attribute(12, 1)
        self.assertEqual(screen.text(20), "ls -1 --color=always box".ljust(80))
        self.assertEqual(set(screen.attributes(20)), {user})
        self.assertEqual([screen.text(r).rstrip() for r in range(21, 24)], ["plain.txt", "run.sh", "sub"])
        self.assertEqual(screen.attributes(21)[:9], [user] * 9)
        self.assertEqual(screen.attributes(22)[:6], [attribute(10, 1)] * 6)
        self.assertEqual(screen.attributes(23)[:3], [attribute(9, 1)] * 3)
        self.assertEqual(set(screen.attributes(24)), {BLACK_ON_GREY})
        self.assertEqual(set(screen.attributes(25)), {BLACK_ON_GREY})

    def test_non_ascii_names_go_in_as_cp437_and_out_as_utf8(self):
        s = self.session()
        s.wait_for_prompt()
        line = "touch café.txt Größe.txt"
        s.type(line)
        screen = s.wait_for(lambda sc: sc.text(25).startswith(PROMPT + line), what="the typed line")
        self.assertEqual(screen.codes(25)[4:4 + len(line)], cp437(line))
        s.keys("Enter")
        s.wait_for_prompt()
        names = sorted(n for n in os.listdir(os.fsencode(s.cwd)) if not n.startswith(b"."))
        self.assertEqual(names, ["Größe.txt".encode(), "café.txt".encode()])
        s.line("ls -1")
        screen = s.wait_for_prompt()
        self.assertEqual(screen.codes(22)[:9], cp437("Größe.txt"))
        self.assertEqual(screen.codes(23)[:8], cp437("café.txt"))

    def test_cd_in_queued_lines_moves_the_shell_through_zcmd(self):
        s = self.session()
        top = os.path.realpath(s.cwd)
        os.mkdir(os.path.join(top, "sub"))
        s.wait_for_prompt()
        status = lambda sc: sc.text(24)[22:].rstrip()
        cases = [
            (["cd sub,", "pwd"], os.path.join(top, "sub")),
            # "cd" alone is zcmd's own: it prints the folder.
            (["cd ..,", "cd"], top),
        ]
        for lines, folder in cases:
            with self.subTest(lines=lines):
                s.line(lines[0])
                s.wait_for_text("\u2558\u2550> ", row=25)
                s.line(lines[1])
                screen = s.wait_for_prompt()
                self.assertEqual(screen.text(23), folder.ljust(80))
                self.assertEqual(screen.text(22), lines[1].ljust(80))
                self.assertEqual(status(screen), folder)

    def test_a_flood_loses_no_data_beside_a_bare_terminal(self):
        flood = "head -c 50000000 /dev/zero | tr '\\0' x | fold -w 100; echo; printf 'flood-%s\\n' done"

        def timed(session, ready):
            session.write_file("flood.sh", flood)
            ready()
            start = time.time()
            session.line("sh flood.sh")
            session.wait_for_text("flood-done", timeout=120)
            return time.time() - start

        bare = Session(command=["sh"], env={"PS1": "$ "})
        try:
            bare_seconds = timed(bare, lambda: bare.wait_for_text("$"))
        finally:
            bare.close()
        s = self.session()
        zerak_seconds = timed(s, s.wait_for_prompt)
        # Frames may be skipped, data never: the last lines are all there,
        # each line of 100 wrapped at column 80.
        screen = s.wait_for_prompt()
        self.assertEqual(screen.text(23), "flood-done".ljust(80))
        for row in range(1, 23):
            self.assertEqual(screen.text(row), ("x" * (20 if row % 2 == 0 else 80)).ljust(80), "row %d" % row)
        # How fast is the benchmark's to judge (bench/): here it is only shown.
        print("\nflood of 50 MB: bare tmux pane %.2f s, inside zerak %.2f s (%.2fx)"
              % (bare_seconds, zerak_seconds, zerak_seconds / bare_seconds))

    def test_ctrl_c_stops_a_flooding_command_at_once(self):
        s = self.session()
        s.wait_for_prompt()
        s.line("yes")
        s.wait_for(lambda sc: sc.text(23).startswith("y "), what="yes running")
        time.sleep(0.3)  # well into the flood
        s.keys("C-c")
        start = time.time()
        # A bound for a busy machine: yes never ends of itself, so any prompt
        # shows that Ctrl-C stopped it; how soon is the benchmark's to measure.
        screen = s.wait_for_prompt()
        self.assertEqual(screen.text(25), PROMPT.ljust(80))
        print("\nCtrl-C to prompt: %.2f s" % (time.time() - start))

    # Keys left in zerak's buffer after the key check must not be handed to
    # the status line's "cd", whose pseudo-terminal would echo them into the
    # status line.
    def test_keys_typed_during_a_command_reach_the_next_prompt(self):
        # An interpreter slow to start lets any echo of handed-on keys reach
        # the screen every time, not only when the race goes that way.
        s = self.session(env={"COMSPEC": os.path.join(TOOLS_DIR, "slowcmd")})
        s.wait_for_prompt()
        zerak = s.program_pid()
        s.line(hold("go"))
        s.wait_until_held("go")
        s.line("echo typed")
        s.wait_until_idle(zerak)
        s.release("go")
        # The key check after the command takes the "e" and drops it; the
        # rest, Enter included, is typed at the prompt, so "cho typed" runs.
        s.wait_for_text("cho: not found")
        screen = s.wait_for_prompt()
        self.assertEqual(screen.text(25), PROMPT.ljust(80))
        self.assertIn("cho: not found", screen.text(23))
        self.assertEqual(screen.text(22), "cho typed".ljust(80))
        self.assertEqual(screen.text(18), (PROMPT + "cho typed").ljust(80))
        # Above the log: the status line drawn after the first command, untouched by the keys.
        self.assertEqual(STATUS.match(screen.text(17)).group(1), os.path.realpath(s.cwd), screen.dump())

    def test_the_alternate_screen_gives_back_every_cell(self):
        s = self.session()
        s.wait_for_prompt()
        s.write_file("alternate.sh", "printf 'before'; %s; tput smcup\n"
                                  "printf '\\033[H\\033[41mfull screen'\n"
                                  "%s; tput rmcup; %s" % (hold("go1"), hold("go2"), hold("go3")))
        s.write_file("colours.sh", "printf 'plain \\033[1;33;44mcoloured\\033[0m \\033[5;31mblink\\033[0m\\n'")
        s.line("sh colours.sh")
        s.wait_for_prompt()
        s.line("sh alternate.sh")
        before = s.wait_for(lambda sc: sc.text(24).startswith("before") and s.cursor()[:2] == (24, 7),
                            what="the text before the alternate screen")
        cursor = s.cursor()
        coloured = [r for r in range(1, 24) if before.text(r).startswith("plain coloured blink")]
        self.assertEqual(before.attributes(coloured[0])[6:21], [attribute(14, 1)] * 8 + [GREY_ON_BLACK]
                         + [attribute(4, 0, blink=True)] * 5 + [GREY_ON_BLACK])
        s.release("go1")
        during = s.wait_for_text("full screen", row=1)
        self.assertEqual(during.attributes(1)[:11], [attribute(7, 4)] * 11)
        for row in range(2, 26):
            self.assertEqual(during.text(row), " " * 80, "the alternate screen starts blank; row %d" % row)
        s.release("go2")
        after = s.wait_for(lambda sc: "full screen" not in sc.text(1) and "before" in sc.text(24),
                           what="the main screen back")
        for row in range(1, 26):
            self.assertEqual(after.rows[row - 1], before.rows[row - 1], "row %d\n%s" % (row, after.dump()))
        self.assertEqual(s.cursor(), cursor)
        s.release("go3")
        s.wait_for_prompt()


if __name__ == "__main__":
    main()
