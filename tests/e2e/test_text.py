"""Lines holding characters beyond CP437, end to end: typed or pasted, they
run exactly as they were typed (a pasted "rm -v Привет*" removes only what
starts with Привет), are shown by their one-cell stand-ins in the field and
the status line, are recalled and bracket-expanded exactly; a paste of lines
is shown as a queued entry and runs only at Enter."""

import os
import time

from harness import PROMPT, ZerakTestCase, main

FIRST = "\u250c\u2500> "   # ┌─>
MIDDLE = "\u251c\u2500> "  # ├─>
LAST = "\u2558\u2550> "    # ╘═>


class TextTest(ZerakTestCase):
    def paste(self, s, text):
        """A paste as a terminal sends it, in its markers."""
        path = os.path.join(s.tmpdir, ".clip")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        s._tmux("load-buffer", "-b", "clip", path)
        s._tmux("paste-buffer", "-p", "-d", "-b", "clip", "-t", "main")

    def files(self, folder):
        return sorted(n for n in os.listdir(folder) if not n.startswith("."))

    def field_shows(self, s, shown):
        s.wait_for(lambda sc: sc.text(25) == (PROMPT + shown).ljust(80), what="the field showing %r" % shown)

    def test_a_pasted_rm_removes_only_what_its_pattern_names(self):
        s = self.session()
        s.wait_for_prompt()
        for name in ("keep1", "keep2", "\u041f\u0440\u0438\u0432\u0435\u04421"):
            s.write_file(name, "")
        self.paste(s, "rm -v \u041f\u0440\u0438\u0432\u0435\u0442*")
        self.field_shows(s, "rm -v ??????*")
        s.keys("Enter")
        s.wait_for(lambda sc: not os.path.exists(os.path.join(s.cwd, "\u041f\u0440\u0438\u0432\u0435\u04421")),
                   what="Привет1 removed")
        s.wait_for_prompt()
        self.assertEqual(self.files(s.cwd), ["keep1", "keep2"])

    def test_typed_lines_run_exactly_and_up_runs_them_again(self):
        s = self.session()
        s.wait_for_prompt()
        os.mkdir(os.path.join(s.cwd, "\u041f\u0440\u043e\u0431\u0430"))  # Проба
        os.mkdir(os.path.join(s.cwd, "plain"))
        s.type("cd \u041f\u0440*")
        self.field_shows(s, "cd ??*")
        s.keys("Enter")
        # The status line shows the folder by its stand-ins, one cell each.
        s.wait_for(lambda sc: sc.text(24).rstrip().endswith(os.path.basename(s.cwd) + "/?????"),
                   what="the status line in Проба")
        s.wait_for_prompt()
        folder = os.path.join(s.cwd, "\u041f\u0440\u043e\u0431\u0430")
        s.type("touch \u65e5\u672c.txt")
        self.field_shows(s, "touch ??.txt")
        s.keys("Enter")
        s.wait_for_file(os.path.join(folder, "\u65e5\u672c.txt"), "")
        s.wait_for_prompt()
        self.assertEqual(self.files(folder), ["\u65e5\u672c.txt"])
        os.remove(os.path.join(folder, "\u65e5\u672c.txt"))
        # Up recalls the line as it ran, and it runs exactly again.
        s.keys("Up")
        self.field_shows(s, "touch ??.txt")
        s.keys("Enter")
        s.wait_for_file(os.path.join(folder, "\u65e5\u672c.txt"), "")
        s.wait_for_prompt()
        self.assertEqual(self.files(folder), ["\u65e5\u672c.txt"])

    def test_a_bracket_group_runs_each_parameter_exactly(self):
        s = self.session()
        s.wait_for_prompt()
        s.type("touch [\u65e5\u672c,\u041f\u0440\u0438,caf\u00e9,\u201cq\u201d]")
        self.field_shows(s, "touch [??,???,caf\u00e9,\"q\"]")
        s.keys("Enter")
        s.wait_for_file("\u201cq\u201d", "")
        s.wait_for_prompt()
        self.assertEqual(self.files(s.cwd), sorted(["\u65e5\u672c", "\u041f\u0440\u0438", "caf\u00e9",
                                                    "\u201cq\u201d"]))

    def test_a_pasted_block_runs_in_order_at_enter_and_beyond_cp437_exactly(self):
        s = self.session()
        s.wait_for_prompt()
        self.paste(s, "echo \u65e5 >> log\necho two >> log\necho \u041f >> log")
        s.wait_for(lambda sc: sc.text(23).startswith(FIRST + "echo ? >> log")
                   and sc.text(24).startswith(MIDDLE + "echo two >> log")
                   and sc.text(25) == (LAST + "echo ? >> log").ljust(80), what="the paste queued")
        time.sleep(0.5)
        self.assertFalse(os.path.exists(os.path.join(s.cwd, "log")))
        s.keys("Enter")
        s.wait_for_file("log", "\u65e5\ntwo\n\u041f\n")
        s.wait_for_prompt()


if __name__ == "__main__":
    main()
