"""zerak end to end: a POSIX session from line to line with the real zcmd and
/bin/sh. The environment, the file mode mask and the aliases a line ends with
carry over to the next; what is quoted reaches the interpreter as typed;
lines holding "!" run with or without a BANGRUN; "exit" says what leaves."""

import os
import stat

from harness import (ZerakTestCase, eventually, main, make_temporary_folder, process_descendants,
                     remove_temporary_folder)


def own_mask(pid):
    """A process's own file mode mask, as Linux tells it."""
    with open("/proc/%d/status" % pid) as f:
        return [line.split()[1] for line in f if line.startswith("Umask:")][0]


def rows_of(screen):
    return [screen.text(r).rstrip() for r in range(1, screen.height + 1)]


class CarryOverTest(ZerakTestCase):
    def run_line(self, s, line):
        s.line(line)
        return s.wait_for_prompt()

    def output(self, s, line, name="out"):
        """Runs a line that writes the file name, and gives what it wrote."""
        path = os.path.join(s.cwd, name)
        if os.path.exists(path):
            os.remove(path)
        self.run_line(s, line)
        s.wait_for_file(name)
        with open(path, "rb") as f:
            return f.read()

    def test_exported_variables_carry_over_and_unset_ones_go(self):
        s = self.session()
        s.wait_for_prompt()
        self.run_line(s, "export A=1")
        self.assertEqual(self.output(s, "echo $A > out"), b"1\n")
        self.run_line(s, "B=two; export B")
        self.assertEqual(self.output(s, "echo $A $B > out"), b"1 two\n")
        self.run_line(s, "unset A")
        self.assertEqual(self.output(s, 'echo "[$A]" $B > out'), b"[] two\n")
        # Set, but not exported: the next line's shell does not have it.
        self.run_line(s, "C=3")
        self.assertEqual(self.output(s, 'echo "[$C]" > out'), b"[]\n")

    def test_odd_and_large_values_arrive_whole(self):
        s = self.session()
        s.write_file("big.sh", "export BIG=$(head -c 100000 /dev/zero | tr '\\0' x)\n")
        s.wait_for_prompt()
        self.run_line(s, "export NL=\"$(printf 'a\\n\\nb\\n.')\" Q=\"it's \\\"q\\\" \\$HOME\"")
        self.assertEqual(self.output(s, "printf '%s|' \"$NL\" \"$Q\" > out"), b"a\n\nb\n.|it's \"q\" $HOME|")
        self.run_line(s, ". ./big.sh")
        self.assertEqual(self.output(s, 'printf %s "$BIG" | wc -c > out'), b"100000\n")

    def test_a_mebibyte_of_environment_carries_over(self):
        s = self.session()
        s.write_file("many.sh", "i=0\nwhile [ $i -lt 1100 ]; do\n"
                                "  export V$i=$(head -c 1000 /dev/zero | tr '\\0' v)$i; i=$((i + 1))\ndone\n")
        s.wait_for_prompt()
        self.run_line(s, ". ./many.sh")
        self.assertEqual(self.output(s, 'echo ${#V0} ${#V1099} $(env | wc -c) > out').split()[:2], [b"1001", b"1004"])
        total = int(self.output(s, "env | wc -c > out"))
        self.assertGreater(total, 1 << 20)
        # The status line's cd still runs with all of it: the prompt came, and the next line too.
        self.assertEqual(self.output(s, "echo $V7 | tail -c 3 > out"), b"v7\n")

    # Only a whole report changes the environment: the interpreter here hands
    # the report files of the test over as they are, and every other line to zcmd.
    def test_only_a_whole_report_changes_the_environment(self):
        folder = make_temporary_folder("zerak-reports-")
        self.addCleanup(remove_temporary_folder, folder)
        interpreter = os.path.join(folder, "reporter")
        with open(interpreter, "w") as f:
            f.write('#!/bin/sh\ncase "$2" in report-*) cat "$2" >&9 ;; *) exec zcmd "$@" ;; esac\n')
        os.chmod(interpreter, 0o755)
        s = self.session(env={"COMSPEC": interpreter})
        here = os.path.realpath(s.cwd)
        whole = here + "\n\0\0zerak-state 1\0" + "0077\n\0export A='3'\n\0ll='echo from-ll'\n\0"
        s.write_file("report-whole", whole)
        s.write_file("report-torn", whole[:-1].replace("'3'", "'2'"))
        s.write_file("report-quote-open", whole.replace("'3'", "'2"))
        s.write_file("report-folder", here + "\n\0\0")
        s.wait_for_prompt()
        self.run_line(s, "export A=1")
        for report in ["report-torn", "report-quote-open"]:
            with self.subTest(report=report):
                self.run_line(s, report)
                self.assertEqual(self.output(s, "echo $A $(umask) > out"), b"1 0022\n")
        self.run_line(s, "report-whole")
        self.assertEqual(self.output(s, "echo $A $(umask) > out"), b"3 0077\n")
        self.run_line(s, "report-folder")
        self.assertEqual(self.output(s, "echo $A $(umask) > out"), b"3 0077\n")
        self.assertEqual(self.output(s, "ll > out"), b"from-ll\n")

    # A variable larger than a program can be started with stays with its
    # line: carried, no later line could start. The environment stays as it was.
    def test_an_environment_too_large_to_start_with_is_not_carried(self):
        s = self.session()
        s.write_file("huge.sh", "export HUGE=$(head -c 200000 /dev/zero | tr '\\0' h) LATER=1\n")
        s.wait_for_prompt()
        self.run_line(s, "export EARLIER=1")
        self.run_line(s, ". ./huge.sh")
        self.assertEqual(self.output(s, 'echo "[$EARLIER][$LATER]" ${#HUGE} > out'), b"[1][] 0\n")

    # A venv's activate, sourced: PATH and VIRTUAL_ENV change what the next lines find.
    def test_a_sourced_activate_script_changes_what_the_next_lines_find(self):
        s = self.session()
        venv = os.path.join(s.cwd, "venv")
        os.makedirs(os.path.join(venv, "bin"))
        with open(os.path.join(venv, "bin", "activate"), "w") as f:
            f.write('VIRTUAL_ENV="%s"\nexport VIRTUAL_ENV\nPATH="$VIRTUAL_ENV/bin:$PATH"\nexport PATH\n' % venv)
        program = os.path.join(venv, "bin", "whereami")
        with open(program, "w") as f:
            f.write("#!/bin/sh\necho in-venv\n")
        os.chmod(program, 0o755)
        s.wait_for_prompt()
        self.run_line(s, "source venv/bin/activate")
        self.assertEqual(self.output(s, "echo $VIRTUAL_ENV > out"), (venv + "\n").encode())
        # Plain words run without a shell, from the carried PATH.
        self.run_line(s, "whereami")
        self.assertIn("in-venv", rows_of(s.screen()))
        self.assertEqual(self.output(s, "whereami > out"), b"in-venv\n")
        self.run_line(s, "cd /tmp && export WHERE=tmp")
        self.assertEqual(self.output(s, "echo $WHERE $(pwd) > %s/out" % s.cwd), b"tmp /tmp\n")

    # The status line's cd and each command of a bracket group start with the
    # environment the last line ended with: the interpreter here notes $MARK
    # for every start.
    def test_the_status_line_and_bracket_groups_see_the_same_environment(self):
        folder = make_temporary_folder("zerak-marks-")
        self.addCleanup(remove_temporary_folder, folder)
        log = os.path.join(folder, "log")
        interpreter = os.path.join(folder, "marks")
        with open(interpreter, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s=%%s\\n" "$2" "$MARK" >> %s\nexec zcmd "$@"\n' % log)
        os.chmod(interpreter, 0o755)
        s = self.session(env={"COMSPEC": interpreter})
        s.wait_for_prompt()
        self.run_line(s, "export MARK=m1")
        self.run_line(s, "echo [a,b]")
        with open(log) as f:
            lines = f.read().splitlines()
        self.assertEqual(lines[-5:], ["export MARK=m1=", "cd=m1", "echo a=m1", "echo b=m1", "cd=m1"])

    def test_umask_carries_over(self):
        s = self.session()
        s.wait_for_prompt()
        starting_mask = own_mask(s.program_pid())
        self.run_line(s, "umask 077")
        self.run_line(s, "touch f")
        s.wait_for_file("f")
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(s.cwd, "f")).st_mode), 0o600)
        self.assertEqual(self.output(s, "umask > out"), b"0077\n")
        # The lines' mask is theirs: zerak's own stays as it started, so
        # that what zerak itself writes (the history file) keeps its mode.
        self.run_line(s, "umask 777")
        self.run_line(s, "true")
        self.assertEqual(own_mask(s.program_pid()), starting_mask)

    def test_aliases_carry_over(self):
        s = self.session()
        s.write_file("file", "")
        s.wait_for_prompt()
        self.run_line(s, "alias ll='ls -l'")
        self.assertTrue(self.output(s, "ll file > out").startswith(b"-rw"))
        # An alias of a program's name: the line needs the shell to expand it.
        self.run_line(s, "alias ls='echo aliased'")
        self.assertEqual(self.output(s, "ls > out"), b"aliased\n")
        self.run_line(s, "unalias ls")
        self.assertEqual(self.output(s, "ls file > out"), b"file\n")
        # Aliases named as the commands of the report change nothing of it.
        self.run_line(s, "alias pwd='echo no' umask='echo no' printf='echo no'")
        self.run_line(s, "export Z=1")
        self.assertEqual(self.output(s, "echo $Z > out"), b"1\n")

    # A variable with a name no shell can hold (bash's exported functions)
    # still reaches the commands that run without a shell, line after line.
    def test_variables_no_shell_can_hold_stay_as_zerak_has_them(self):
        s = self.session(env={"BASH_FUNC_f%%": "() {  echo in-f\n}"})
        s.wait_for_prompt()
        self.run_line(s, "export A=1")
        self.run_line(s, "printenv BASH_FUNC_f%%")
        self.assertIn("() {  echo in-f", rows_of(s.screen()), s.screen().dump())

    def test_a_line_ended_by_ctrl_c_hands_back_its_environment(self):
        s = self.session()
        s.wait_for_prompt()
        zerak = s.program_pid()
        s.line("export K=kept; sleep 60")
        eventually(lambda: any(name == "sleep" for _, name in process_descendants(zerak)), "the sleep")
        s.keys("C-c")
        s.wait_for_prompt(timeout=20)
        self.assertEqual(self.output(s, "echo $K > out"), b"kept\n")

    # Functions cannot be listed for reuse by every shell, and do not carry over.
    def test_functions_do_not_carry_over(self):
        s = self.session()
        s.wait_for_prompt()
        self.run_line(s, "f() { echo in-f; }")
        self.assertEqual(self.output(s, "(f || echo no-f) > out 2>/dev/null"), b"no-f\n")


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
