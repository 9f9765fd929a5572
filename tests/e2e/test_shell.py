"""zerak end to end: start-up screen, commands and their output, the colour
capture, type-ahead, the folder through zcmd, start errors and the way out."""

import os

from harness import (BLACK_ON_GREY, GOODBYE, GREY_ON_BLACK, PROMPT, STATUS, Session, ZerakTestCase,
                     attribute, hold, main, make_temporary_folder, remove_temporary_folder)

BANNER = [
    " " * 16 + "\u2554" + "\u2550" * 62 + "\u2555",
    " Zerak 2.31     \u2551 Zerak - a command shell for the PC text screen".ljust(79) + "\u2502",
    (" " * 16 + "\u2551 Brackets, queued lines, history of 50 and switches: see HELP").ljust(79) + "\u2502",
    (" " * 16 + "\u2551 Free to use and to pass on; it comes with no warranty.").ljust(79) + "\u2502",
    " " * 16 + "\u2559" + "\u2500" * 62 + "\u2518",
]


class ShellTest(ZerakTestCase):
    def test_start_up_screen_is_laid_out_exactly(self):
        s = self.session()
        screen = s.wait_for_prompt()
        for row in range(1, 15):
            self.assertEqual(screen.text(row), " " * 80, "row %d" % row)
            self.assertEqual(set(screen.attributes(row)), {GREY_ON_BLACK}, "row %d" % row)
        for index, line in enumerate(BANNER):
            self.assertEqual(screen.text(15 + index), line)
            self.assertEqual(set(screen.attributes(15 + index)), {BLACK_ON_GREY})
        self.assertEqual(screen.text(20), " " * 80)
        self.assertEqual(screen.text(21), "Type HELP [ENTER] for help.".ljust(80))
        self.assertEqual(set(screen.attributes(21)), {GREY_ON_BLACK})
        self.assertEqual(screen.text(22), " " * 80)
        self.assertEqual(screen.text(23), " " * 80)
        status = STATUS.match(screen.text(24))
        self.assertTrue(status, screen.text(24))
        self.assertEqual(status.group(1), os.path.realpath(s.cwd))
        self.assertEqual(set(screen.attributes(24)), {BLACK_ON_GREY})
        self.assertEqual(screen.text(25), PROMPT.ljust(80))
        self.assertEqual(set(screen.attributes(25)), {BLACK_ON_GREY})

    def test_command_output_starts_on_row_24_below_its_echo(self):
        s = self.session(log_commands=True)
        s.wait_for_prompt()
        s.line("echo hello")
        s.wait_for_text("hello", row=23)
        screen = s.wait_for_prompt()
        self.assertEqual(screen.text(23), "hello".ljust(80))
        self.assertEqual(screen.text(22), "echo hello".ljust(80))
        # The entry's log moved up twice: row 25 blanked to column 80, then a line end.
        self.assertEqual(screen.text(18), (PROMPT + "echo hello").ljust(80))
        self.assertEqual(s.commands_run(), ["[/C] [echo hello] "])

    def test_colours_are_captured_from_a_commands_output(self):
        s = self.session()
        s.wait_for_prompt()
        # Cyan on blue at the cell where the command's output starts ("[" is
        # written as \133: a bracket would make the line a bracket group).
        s.line(r"printf '\033\13336;44mX\033\1330m\n'")
        s.wait_for_prompt()
        s.line("echo after")
        screen = s.wait_for_text("after", row=23)
        screen = s.wait_for_prompt()
        echo_row = screen.text(22)
        self.assertEqual(echo_row, "echo after".ljust(80))
        self.assertEqual(set(screen.attributes(22)), {attribute(3, 1)})
        self.assertEqual(set(screen.attributes(24)), {BLACK_ON_GREY})
        self.assertEqual(set(screen.attributes(25)), {BLACK_ON_GREY})

    def test_keys_typed_during_a_command_come_back_to_the_shell(self):
        s = self.session()
        s.wait_for_prompt()
        zerak = s.program_pid()
        s.line(hold("go"))
        s.wait_until_held("go")
        s.type("ab")
        s.wait_until_idle(zerak)
        s.release("go")
        # One key is taken by the check after the command; the other is typed at the prompt.
        screen = s.wait_for(lambda sc: sc.text(25).startswith(PROMPT + "b"), what="the typed-ahead b")
        self.assertEqual(screen.text(25), (PROMPT + "b").ljust(80))

    def test_what_a_command_leaves_running_writes_later_is_not_shown(self):
        s = self.session()
        s.wait_for_prompt()
        zerak = s.program_pid()
        # In a session of its own (the command waits until it is there), so
        # that the interpreter's end does not hang it up; it writes once the
        # command is over and the prompt is back.
        s.write_file("late.sh", "setsid sh -c '>started; %s; echo LATE_$((6*7)); >done' &\n%s\n"
                     % (hold("go"), hold("started")))
        s.line("sh late.sh")
        s.wait_for_prompt()
        s.release("go")
        s.wait_for_file("done")
        s.wait_until_idle(zerak)
        screen = s.screen()
        self.assertFalse(any("LATE_42" in screen.text(row) for row in range(1, 26)), screen.dump())
        s.line("echo still here")
        screen = s.wait_for_text("still here", row=23)
        self.assertFalse(any("LATE_42" in screen.text(row) for row in range(1, 26)), screen.dump())

    def test_the_folder_follows_cd_through_zcmd(self):
        s = self.session()
        os.mkdir(os.path.join(s.cwd, "docs"))
        s.wait_for_prompt()
        s.line("cd docs")
        screen = s.wait_for_prompt()
        self.assertEqual(STATUS.match(screen.text(24)).group(1), os.path.realpath(os.path.join(s.cwd, "docs")))
        s.line("pwd")
        screen = s.wait_for_text(os.path.realpath(os.path.join(s.cwd, "docs")), row=23)

    def test_an_exit_word_leaves_with_the_terminal_restored(self):
        for word in ["/x", "/EXIT", "doff", "DExit"]:
            with self.subTest(word=word):
                s = Session(record_modes=True)
                try:
                    s.wait_for_prompt()
                    s.line(word)
                    self.assertEqual(s.exit_status(), 0)
                    screen = s.screen()
                    texts = [screen.text(r) for r in range(1, 26)]
                    self.assertIn(GOODBYE.ljust(80), texts)
                    self.assertTrue(s.modes_restored())
                    self.assertTrue(s.cursor()[2], "cursor visible")
                finally:
                    s.close()

    def test_an_interpreter_that_cannot_start_gives_its_error_number(self):
        folder = make_temporary_folder("zerak-comspec-")
        self.addCleanup(remove_temporary_folder, folder)
        cases = [
            ("missing program", os.path.join(folder, "nothing"), 53),
            ("missing folder", os.path.join(folder, "no", "such"), 76),
            ("a folder", folder, 75),
            ("not executable", _plain_file(folder), 75),
        ]
        for name, comspec, number in cases:
            with self.subTest(name):
                s = Session(record_modes=True, env={"COMSPEC": comspec})
                try:
                    self.assertEndedWithError(s, number)
                finally:
                    s.close()


def _plain_file(folder):
    path = os.path.join(folder, "plain")
    with open(path, "w") as f:
        f.write("not a program\n")
    os.chmod(path, 0o644)
    return path


if __name__ == "__main__":
    main()
