"""zerak end to end: the folder a line leaves zerak in. Names with any byte a
file system allows, the previous folder for "cd -", a line ended by Ctrl-C, a
folder removed under zerak, the status line's view of odd names, and the
descriptors commands see."""

import os
import shutil
import time

from harness import BIN_DIR, PROMPT, STATUS, PATIENCE, Session, ZerakTestCase, eventually, main


def folder_of(pid):
    """The folder a process stands in, as bytes (any byte may be in a name)."""
    return os.readlink(b"/proc/%d/cwd" % pid)


class FolderTest(ZerakTestCase):
    def status_folder(self, screen):
        match = STATUS.match(screen.text(24))
        self.assertIsNotNone(match, screen.dump())
        return match.group(1)

    def wait_for_folder(self, pid, folder, timeout=PATIENCE):
        # The ends only: a name may run to thousands of bytes.
        eventually(lambda: folder_of(pid) == folder, lambda: "zerak in %r; it stands in %r"
                   % (folder[-60:], folder_of(pid)[-60:]), timeout)

    # A report read by lines took the last line: "x<LF>/etc" landed in /etc,
    # "nl<LF>rel" went nowhere. Every name must arrive whole.
    def test_any_name_is_carried_over_whole(self):
        s = self.session()
        s.wait_for_prompt()
        zerak = s.program_pid()
        base = os.fsencode(os.path.realpath(s.cwd))
        deep = b"/".join([b"n" * 250] * 15 + [b"e" * 230])
        cases = [
            (b"x\n/etc", "cd x*/etc", "x^J/etc"),
            (b"nl\nrel", "cd nl*rel", "nl^Jrel"),
            (b"t\n", "cd t?", "t^J"),
            (b"bad\xff\xfeutf", "cd bad*", "bad??utf"),
            (b"tab\there\x7f", "cd tab*", "tab^Ihere^?"),
            (deep, "cd " + "/".join(["n*"] * 15 + ["e*"]), None),
        ]
        for name, line, shown in cases:
            with self.subTest(name=name[:20]):
                os.makedirs(base + b"/" + name)
                s.line(line)
                self.wait_for_folder(zerak, base + b"/" + name)
                screen = s.wait_for_prompt()
                if shown is not None:
                    self.assertEqual(self.status_folder(screen), s.cwd + "/" + shown)
                # The next command runs there too.
                s.line("pwd -P > %s/where" % s.cwd)
                s.wait_for_prompt()
                with open(os.path.join(s.cwd, "where"), "rb") as f:
                    self.assertEqual(f.read(), base + b"/" + name + b"\n")
                s.line("cd %s" % s.cwd)
                self.wait_for_folder(zerak, base)
                s.wait_for_prompt()

    # Only a whole report moves zerak: one cut short, in an older shape or
    # with more in it changes nothing. The interpreter here writes to the
    # report descriptor whatever printf makes of the line.
    def test_only_a_whole_report_is_taken(self):
        folder = self.temporary_folder("zerak-reporter-")
        interpreter = os.path.join(folder, "reporter")
        with open(interpreter, "w") as f:
            f.write('#!/bin/sh\n[ "$2" = cd ] && exec pwd\nprintf "$2" >&9\n')
        os.chmod(interpreter, 0o755)
        s = self.session(env={"COMSPEC": interpreter})
        s.wait_for_prompt()
        zerak = s.program_pid()
        start = os.fsencode(os.path.realpath(s.cwd))
        for report in ["/etc\\n", "/etc", "/etc\\n\\0/usr", "/etc\\0/usr\\0", "/etc\\n\\0/usr\\0/var\\0",
                       "etc\\n\\0/usr\\0", "/no/such/folder\\n\\0/usr\\0"]:
            with self.subTest(report=report):
                s.line(report)
                s.wait_for_prompt()
                self.assertEqual(folder_of(zerak), start)
        s.line("/etc\\n\\0/usr\\0")
        self.wait_for_folder(zerak, b"/etc")
        screen = s.wait_for_prompt()
        self.assertEqual(self.status_folder(screen), "/etc")

    # Start in /usr, cd /etc, cd /var, cd -: back in /etc, as in sh.
    def test_cd_dash_goes_back_across_lines(self):
        s = self.session(cwd="/usr")
        s.wait_for_prompt()
        zerak = s.program_pid()
        s.line("cd /etc")
        s.wait_for_prompt()
        s.line("cd /var")
        self.wait_for_folder(zerak, b"/var")
        s.wait_for_prompt()
        s.line("cd -")
        self.wait_for_folder(zerak, b"/etc")
        screen = s.wait_for_prompt()
        self.assertEqual(screen.text(23).rstrip(), "/etc")
        self.assertEqual(self.status_folder(screen), "/etc")
        s.line("echo old=$OLDPWD")
        s.wait_for_text("old=/var", row=23)

    # Ctrl-C (or Ctrl-\) ends the line, but the cd before it holds; the
    # command it hit gets the signal as usual and ends at once.
    def test_a_line_ended_by_ctrl_c_keeps_its_cd(self):
        for key in ["C-c", "C-\\"]:
            with self.subTest(key=key):
                with Session() as s:
                    s.wait_for_prompt()
                    zerak = s.program_pid()
                    s.line("cd /usr; sleep 60; cd /")
                    s.wait_for_process("sleep")
                    s.keys(key)
                    screen = s.wait_for_prompt()  # well before the sleep would end
                    self.assertEqual(folder_of(zerak), b"/usr")
                    self.assertEqual(self.status_folder(screen), "/usr")

    # A folder named with Esc [2J or Esc [?1049h cleared zerak's screen at
    # every status line; now the name is shown in caret notation.
    def test_control_characters_in_a_name_do_not_draw_on_the_screen(self):
        s = self.session()
        s.wait_for_prompt()
        for name, shown in [("c\x1b[2J", "c^[[2J"), ("a\x1b[?1049h", "a^[[?1049h"),
                            ("f\x1b[1;1HFAKE", "f^[[1;1HFAKE")]:
            with self.subTest(name=shown):
                os.mkdir(os.path.join(s.cwd, name))
                s.line("echo MARK_%s" % name[0])
                s.wait_for_prompt()
                s.line("cd %s*" % name[0])
                screen = s.wait_for_prompt()
                self.assertEqual(self.status_folder(screen), s.cwd + "/" + shown)
                self.assertTrue(any(screen.text(r).rstrip() == "MARK_%s" % name[0] for r in range(1, 24)),
                                screen.dump())
                self.assertFalse(any("FAKE" in screen.text(r) and "^[" not in screen.text(r)
                                     for r in range(1, 26)), screen.dump())
                s.line("cd %s" % s.cwd)
                s.wait_for_prompt()

    # With the bundled zcmd, zerak draws the status line's folder without
    # starting it; the cells must be those zcmd itself draws (a copy of zcmd
    # elsewhere is not the bundled one, and runs): cut, caret notation and
    # wide characters included, at 80 and at 40 columns.
    def test_the_folder_drawn_without_zcmd_equals_zcmds_own(self):
        copy_folder = self.temporary_folder("zerak-zcmd-copy-")
        copy = os.path.join(copy_folder, "zcmd")
        shutil.copy(os.path.join(BIN_DIR, "zcmd"), copy)
        # Each typed as its first letter and "*".
        names = ["aplain", "b\x1b[2J", "c" + "\u65e5\u672c\u8a9e" * 12, "d" + "x" * 120, "e" + "y" * 57,
                 "f" + "\u00e9t\u00e9" * 30]
        home = self.temporary_folder("zerak-folders-")  # both sessions in the same folders
        for width in (80, 40):
            screens = []
            for comspec in (None, copy):
                s = self.session(width=width, cwd=home, env={"COMSPEC": comspec} if comspec else None)
                s.wait_for_prompt()
                rows = []
                for name in names:
                    os.makedirs(os.path.join(home, name), exist_ok=True)
                    s.line("cd %s*" % name[0])
                    screen = s.wait_for_prompt()
                    # The folder after the clock, with its colours.
                    rows.append((screen.text(24)[19:], screen.attributes(24)[19:]))
                    s.line("cd ..")
                    s.wait_for_prompt()
                screens.append(rows)
                s.close()
            for name, drawn, zcmds in zip(names, *screens):
                with self.subTest(width=width, name=name[:12]):
                    self.assertEqual(drawn, zcmds)

    # Before any line has handed a folder back, $PWD is whatever zerak was
    # given: none, one that names another folder, or one reached through a
    # link. The status line drawn without zcmd must show what zcmd shows,
    # at the first prompt and after a line that runs without a shell.
    def test_the_first_folder_drawn_without_zcmd_equals_zcmds_own(self):
        copy_folder = self.temporary_folder("zerak-zcmd-copy-")
        copy = os.path.join(copy_folder, "zcmd")
        shutil.copy(os.path.join(BIN_DIR, "zcmd"), copy)
        home = self.temporary_folder("zerak-start-")
        real = os.path.join(home, "b\x1b[2J" + "x" * 70)
        os.mkdir(real)
        link = os.path.join(home, "link")
        os.symlink(real, link)
        for given in (None, home, link):
            screens = []
            for comspec in (None, copy):
                env = {"PWD": given}
                if comspec:
                    env["COMSPEC"] = comspec
                s = self.session(cwd=link, env=env)
                rows = [s.wait_for_prompt().text(24)[19:]]
                s.line("true")
                rows.append(s.wait_for_prompt().text(24)[19:])
                screens.append(rows)
                s.close()
            with self.subTest(pwd=given):
                self.assertEqual(screens[0], screens[1])

    # The folder zerak stands in is removed from elsewhere: the status line
    # shows it as it was, marked; lines still run there, without a warning
    # from the shell; "cd .." leaves it.
    def test_a_removed_folder_is_shown_marked_and_lines_still_run(self):
        s = self.session()
        s.wait_for_prompt()
        zerak = s.program_pid()
        doomed = os.path.join(s.cwd, "doomed")
        os.mkdir(doomed)
        s.line("cd doomed")
        self.wait_for_folder(zerak, os.fsencode(os.path.realpath(doomed)))
        s.wait_for_prompt()
        os.rmdir(doomed)
        s.line("echo first; echo second")
        screen = s.wait_for_prompt()
        self.assertEqual([screen.text(r).rstrip() for r in (22, 23)], ["first", "second"], screen.dump())
        self.assertEqual(self.status_folder(screen), doomed + " (deleted)")
        self.assertFalse(any("getcwd" in screen.text(r) for r in range(1, 26)), screen.dump())
        s.line("ls -a")
        screen = s.wait_for_prompt()
        self.assertFalse(any("getcwd" in screen.text(r) for r in range(1, 26)), screen.dump())
        s.line("cd ..")
        self.wait_for_folder(zerak, os.fsencode(os.path.realpath(s.cwd)))
        screen = s.wait_for_prompt()
        self.assertEqual(self.status_folder(screen), os.path.realpath(s.cwd))

    # Commands see 0, 1 and 2 and nothing of the report: run straight, through
    # sh, and from the interactive interpreter that "[]" starts. (ls lists its
    # own descriptor 3 too.)
    def test_commands_see_only_the_three_standard_descriptors(self):
        s = self.session()
        s.wait_for_prompt()
        for line in ["ls /proc/self/fd", "ls /proc/self/fd; true"]:
            with self.subTest(line=line):
                s.line(line)
                screen = s.wait_for_prompt()
                self.assertEqual(screen.text(23).rstrip(), "0  1  2  3", screen.dump())
        s.line("[]")
        time.sleep(0.1)
        s.line("echo SHELL_FDS $(ls /proc/$$/fd)")
        screen = s.wait_for_text("SHELL_FDS ", row=None)
        s.line("ls /proc/self/fd")
        s.line("exit")
        screen = s.wait_for_prompt()
        texts = [screen.text(r).rstrip() for r in range(1, 25)]
        shell_fds = [t for t in texts if t.startswith("SHELL_FDS ")][-1].split()[1:]
        # The shell's own: its terminal kept for job control (10) and the pipe
        # of the $(...) (3) may be there, the report not.
        self.assertTrue({"0", "1", "2"} <= set(shell_fds), screen.dump())
        self.assertNotIn("9", shell_fds, screen.dump())
        self.assertIn("0  1  2  3", texts, screen.dump())


if __name__ == "__main__":
    main()
