"""zerak end to end: the interpreter COMSPEC names is looked up once, when
zerak first reads it: a relative name against the folder zerak started in, a
bare name through PATH. A later cd neither loses it nor swaps it for a
program of the same name where the line ended."""

import os
import re
import shutil
import stat

from harness import BIN_DIR, PROMPT, Session, ZerakTestCase, main

CLOCK = re.compile(r"\d\d-\d\d-\d{4} \d\d:\d\d:\d\d")


class ComspecTest(ZerakTestCase):
    def folder(self):
        return os.path.realpath(self.temporary_folder("zerak-comspec-"))

    # With COMSPEC=zcmd, a cd into a folder holding a program named zcmd ran
    # that program for the status line at once, and for every line after.
    def test_a_bare_name_is_found_on_path_not_in_the_current_folder(self):
        s = self.session(env={"COMSPEC": "zcmd"})
        decoy = os.path.join(s.cwd, "decoy")
        os.mkdir(decoy)
        marker = os.path.join(s.cwd, "decoy-ran")
        with open(os.path.join(decoy, "zcmd"), "w") as f:
            f.write("#!/bin/sh\ntouch %s\n" % marker)
        os.chmod(os.path.join(decoy, "zcmd"), 0o755)
        s.wait_for_prompt()
        s.line("cd decoy")
        s.wait_for_text(decoy, row=24)
        s.line("echo hello from $((6*7))")
        s.wait_for_text("hello from 42", row=23)
        s.wait_for_prompt()
        self.assertFalse(os.path.exists(marker), "the zcmd in the current folder ran")

    # With COMSPEC=../bin/zcmd the first cd elsewhere ended zerak with Error 53.
    def test_a_relative_path_keeps_working_after_a_cd(self):
        top = self.folder()
        os.mkdir(os.path.join(top, "bin"))
        os.mkdir(os.path.join(top, "start"))
        os.symlink(os.path.join(BIN_DIR, "zcmd"), os.path.join(top, "bin", "zcmd"))
        s = self.session(env={"COMSPEC": "../bin/zcmd"}, cwd=os.path.join(top, "start"))
        s.wait_for_prompt()
        for folder in ["/", "/usr"]:
            s.line("cd " + folder)
            s.wait_for_text(folder.ljust(20), row=24)
            s.line("echo in $((6*7))")
            s.wait_for_text("in 42", row=23)
            s.wait_for_prompt()

    # What cannot be started keeps its error number, however it is named.
    def test_an_interpreter_that_cannot_start_gives_its_error_number(self):
        top = self.folder()
        with open(os.path.join(top, "plain"), "w") as f:
            f.write("not a program\n")
        os.chmod(os.path.join(top, "plain"), 0o644)
        path = top + ":/usr/bin:/bin"
        cases = [
            ("a bare name on no folder of PATH", "no-such-interpreter", 53),
            ("a relative name in a missing folder", "no/such/zcmd", 76),
            ("a relative name, missing", "./nothing", 53),
            ("a bare name found but not executable", "plain", 75),
        ]
        for name, comspec, number in cases:
            with self.subTest(name):
                with Session(record_modes=True, env={"COMSPEC": comspec, "PATH": path}, cwd=top) as s:
                    self.assertEndedWithError(s, number)

    # With the bundled zcmd, zerak starts a line of plain words itself, as
    # zcmd would: the program must find what it finds under a copy of zcmd
    # (not the bundled one, so started): its words, environment, descriptors,
    # session, terminal, signals and mask. What zcmd answers itself, what
    # needs a shell and a program that cannot start are still zcmd's.
    def test_a_plain_line_runs_as_under_zcmd(self):
        top = self.folder()
        tools = os.path.join(top, "tools")
        os.mkdir(tools)
        facts = os.path.join(top, "facts")
        programs = {
            # Read by the shell's own builtins, so that no child it waits for
            # changes what it shows of itself (a shell blocks signals as it waits).
            "show": "#!/bin/sh\n{ printf '<%%s>' \"$0\" \"$@\"; echo;"
                    " while read -r key value; do case $key in SigBlk:|SigIgn:) echo \"$key $value\";; esac;"
                    " done < /proc/$$/status;"
                    " read -r pid name state parent group session tty foreground rest < /proc/$$/stat;"
                    " echo $((group == pid)) $((session == pid)) $((tty != 0)) $((foreground == pid));"
                    " env | grep -v -e '^_=' -e '^COMSPEC=' | sort; ls /proc/$$/fd; umask;"
                    " [ \"$(readlink /proc/$$/fd/2)\" = \"$(tty)\" ] && echo on its terminal; } > %s\n"
                    "echo shown\n" % facts,
            "noheader": "echo never\n",
        }
        for name, text in programs.items():
            with open(os.path.join(tools, name), "w") as f:
                f.write(text)
            os.chmod(os.path.join(tools, name), 0o755)
        copy_folder = self.temporary_folder("zerak-zcmd-copy-")
        copy = os.path.join(copy_folder, "zcmd")
        shutil.copy(os.path.join(BIN_DIR, "zcmd"), copy)
        lines = ["show one  two three", "noheader", "CD", "Quit", "umask 027", "show", "alias show=echo",
                 "show aliased", "  ", "show x; echo shell"]
        runs = []
        for comspec in (None, copy):
            env = {"HOME": top, "PATH": tools + ":" + BIN_DIR + ":/usr/bin:/bin"}
            if comspec:
                env["COMSPEC"] = comspec
            s = self.session(env=env, cwd=top)
            s.wait_for_prompt()
            seen = []
            for line in lines:
                if os.path.exists(facts):
                    os.unlink(facts)
                s.line(line)
                screen = s.wait_for_prompt()
                with open(facts) if os.path.exists(facts) else open(os.devnull) as f:
                    seen.append(([CLOCK.sub("", screen.text(r)) for r in range(1, 24)], f.read()))
            runs.append(seen)
            s.close()
        for line, bundled, copied in zip(lines, *runs):
            with self.subTest(line=line):
                self.assertEqual(bundled, copied)
        self.assertIn("<one><two><three>\n", runs[0][0][1])
        # No signal blocked or ignored; leading its own group and session, on
        # its terminal, in the foreground.
        self.assertIn("SigBlk: 0000000000000000\nSigIgn: 0000000000000000\n1 1 1 1\n", runs[0][0][1])
        self.assertIn("on its terminal", runs[0][0][1])


if __name__ == "__main__":
    main()
