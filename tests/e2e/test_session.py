"""zerak end to end: a POSIX session from line to line with the real zcmd and
/bin/sh. What is quoted reaches the interpreter as typed, lines holding "!"
run with or without a BANGRUN, and "exit" says what leaves."""

import os

from harness import ZerakTestCase, main, make_temporary_folder, remove_temporary_folder


def rows_of(screen):
    return [screen.text(r).rstrip() for r in range(1, screen.height + 1)]


class QuotingTest(ZerakTestCase):
    # A "[" in quotes or after a backslash opens no group: each line runs
    # once, as typed; what it printed goes to a file of its own.
    def test_quoted_and_escaped_brackets_reach_the_interpreter_unchanged(self):
        s = self.session()
        s.write_file("f", "1a\nb\n2c\n")
        s.write_file("x.c", "")
        s.write_file("y.h", "")
        s.write_file("z.ch", "")
        s.wait_for_prompt()
        cases = [
            ("grep -c '[0-9]' f > out1", "out1", "2\n"),
            ("find . -name '*.[ch]' | sort > out2", "out2", "./x.c\n./y.h\n"),
            ('echo "a[1" > out3', "out3", "a[1\n"),
            ("echo \\[x,y] > out4", "out4", "[x,y]\n"),
            ("echo '[' [p,q] >> out5", "out5", "[ p\n[ q\n"),
        ]
        for line, name, expected in cases:
            with self.subTest(line=line):
                s.line(line)
                s.wait_for_prompt()
                s.wait_for_file(name)
                with open(os.path.join(s.cwd, name)) as f:
                    self.assertEqual(f.read(), expected)

    # An unquoted "[ -d /tmp ]" is still a group: it runs " -d /tmp " once,
    # which is no test at all; "test -d /tmp" is the way.
    def test_an_unquoted_test_bracket_is_a_group(self):
        s = self.session(log_commands=True)
        s.wait_for_prompt()
        s.line("[ -d /tmp ] && echo yes")
        s.wait_for_prompt()
        self.assertEqual(s.commands_run(), ["[/C] [ -d /tmp  && echo yes] "])


class BangrunTest(ZerakTestCase):
    def test_without_a_bangrun_the_line_runs_itself(self):
        s = self.session()
        s.wait_for_prompt()
        s.line('echo "Hello, world!"')
        screen = s.wait_for_prompt()
        rows = rows_of(screen)
        self.assertIn('BANGRUN echo "Hello, world!"', rows, screen.dump())
        self.assertIn("Hello, world!", rows, screen.dump())
        self.assertFalse(any("not found" in row for row in rows), screen.dump())

    def test_a_bangrun_on_path_gets_the_whole_line(self):
        folder = make_temporary_folder("zerak-bangrun-")
        self.addCleanup(remove_temporary_folder, folder)
        log = os.path.join(folder, "log")
        program = os.path.join(folder, "BANGRUN")
        with open(program, "w") as f:
            f.write('#!/bin/sh\nfor a in "$@"; do printf "<%%s>" "$a"; done > %s\n' % log)
        os.chmod(program, 0o755)
        s = self.session(env={"PATH": folder + ":" + os.environ["PATH"]})
        s.wait_for_prompt()
        s.line('echo "Hello, world!"')
        s.wait_for_prompt()
        s.wait_for_file(log)
        with open(log) as f:
            self.assertEqual(f.read(), "<echo><Hello, world!>")


class ExitWordTest(ZerakTestCase):
    def test_exit_logout_and_quit_name_the_way_out_and_zerak_goes_on(self):
        s = self.session()
        s.wait_for_prompt()
        for word in ["exit", "logout", "QUIT"]:
            with self.subTest(word=word):
                s.line(word)
                screen = s.wait_for_prompt()
                self.assertIn("zcmd: each line runs in a shell of its own; /X leaves Zerak", rows_of(screen),
                              screen.dump())
        s.line("echo still here")
        screen = s.wait_for_prompt()
        self.assertIn("still here", rows_of(screen), screen.dump())


if __name__ == "__main__":
    main()
