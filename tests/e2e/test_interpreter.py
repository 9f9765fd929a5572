"""zerak end to end: the interpreter COMSPEC names is looked up once, when
zerak first reads it: a relative name against the folder zerak started in, a
bare name through PATH. A later cd neither loses it nor swaps it for a
program of the same name where the line ended."""

import os
import stat

from harness import BIN_DIR, PROMPT, Session, ZerakTestCase, main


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


if __name__ == "__main__":
    main()
