"""zerak end to end: the command field's own keys on the real programs. Tab
completes a file of a real folder, and a folder with a space in its name that
cd then enters; F7's box opens and closes leaving the screen as it was; a
history file written by one zerak is searched by the next, two zeraks
appending at once lose no line, and the file's mode is 600."""

import os
import stat

from harness import PROMPT, STATUS, Session, ZerakTestCase, eventually, main


def field(screen):
    return screen.text(screen.height)[4:].rstrip()


class CompletionTest(ZerakTestCase):
    def test_tab_completes_a_file_of_the_folder(self):
        s = self.shell()
        for name in ("report-2026.txt", "results.csv"):
            s.write_file(name, "x\n")
        s.type("cat rep")
        s.keys("Tab")
        s.wait_for(lambda sc: field(sc) == "cat report-2026.txt", what="the completed name")
        s.keys("Enter")
        s.wait_for_prompt()
        self.assertEqual(s.commands_run()[-1], "[/C] [cat report-2026.txt] ")

    def test_cd_into_a_completed_folder_with_spaces(self):
        s = self.session()
        s.wait_for_prompt()
        os.makedirs(os.path.join(s.cwd, "My Documents", "inner"))
        s.type("cd My")
        s.keys("Tab")
        s.wait_for(lambda sc: field(sc) == "cd 'My Documents'/", what="the quoted folder")
        s.keys("Tab")  # completes afresh inside it
        s.wait_for(lambda sc: field(sc) == "cd 'My Documents/inner'/", what="the folder inside")
        s.keys("Enter")
        zerak = s.program_pid()
        target = os.path.realpath(os.path.join(s.cwd, "My Documents", "inner"))
        eventually(lambda: os.readlink("/proc/%d/cwd" % zerak) == target, "zerak in the completed folder")
        screen = s.wait_for_prompt()
        self.assertTrue(STATUS.match(screen.text(24)).group(1).endswith("/My Documents/inner"), screen.dump())


class HistoryListTest(ZerakTestCase):
    def test_f7_opens_and_closes_leaving_the_screen_as_it_was(self):
        s = self.session()
        s.wait_for_prompt()
        for i in range(1, 6):
            s.line("echo line %d" % i)
            s.wait_for_prompt()
        s.type("ec")
        before = s.wait_for(lambda sc: field(sc) == "ec", what="the typed text")
        s.keys("F7")
        shown = s.wait_for(lambda sc: any("History (5/5)" in sc.text(r) for r in range(1, 24)), what="the box")
        box_rows = [r for r in range(1, 24) if "\u2502 echo line" in shown.text(r)]
        self.assertEqual(len(box_rows), 5, shown.dump())
        s.keys("Up", "Escape")
        # Rows 1-23 and the prompt row come back cell for cell (row 24's clock moves on).
        after = s.wait_for(lambda sc: all(sc.rows[r] == before.rows[r] for r in list(range(23)) + [24]),
                           what="the screen as it was")
        self.assertEqual(field(after), "ec")
        s.keys("F7", "Up", "Enter")
        s.wait_for(lambda sc: field(sc) == "echo line 4", what="the line taken")


class HistoryFileTest(ZerakTestCase):
    def history_session(self, path, **options):
        s = self.session(env={"ZERAK_HISTORY": path}, **options)
        s.wait_for_prompt()
        return s

    def test_a_file_written_by_one_run_is_searched_in_the_next(self):
        folder = self.temporary_folder("zerak-history-")
        path = os.path.join(folder, "history")
        first = self.history_session(path)
        first.line("echo from the first run")
        first.wait_for_prompt()
        first.line(" echo kept out")
        first.wait_for_prompt()
        first.line("/X")
        first.exit_status()
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
        with open(path) as f:
            self.assertEqual(f.read(), "echo from the first run\n")  # /X runs in zerak, not as a line

        second = self.history_session(path)
        second.keys("C-r")
        second.type("first")
        second.wait_for(lambda sc: field(sc).startswith("echo from the first run"), what="the search's match")
        second.keys("Enter")
        second.wait_for(lambda sc: field(sc) == "echo from the first run", what="the line taken")
        second.keys("Escape", "Up")  # the newest of the file is the one Up recalls
        second.wait_for(lambda sc: field(sc) == "echo from the first run", what="Up from the file")

    def test_two_zeraks_appending_at_once_lose_nothing(self):
        folder = self.temporary_folder("zerak-history-")
        path = os.path.join(folder, "history")
        sessions = [self.history_session(path) for _ in range(2)]
        count = 25
        # One entry of queued lines in each, typed ahead, run in both at
        # once: each line is appended as it runs.
        for i in range(count):
            for name, s in zip("ab", sessions):
                s.type("echo %s%d%s" % (name, i, "," if i < count - 1 else ""))
                s.keys("Enter")

        def lines():
            with open(path) as f:
                return f.read().splitlines()
        eventually(lambda: len(lines()) >= 2 * count, lambda: "%d lines in the file" % len(lines()), timeout=120)
        self.assertEqual(sorted(lines()), sorted("echo %s%d" % (n, i) for n in "ab" for i in range(count)))
        for name in "ab":
            own = [l for l in lines() if l.startswith("echo " + name)]
            self.assertEqual(own, ["echo %s%d" % (name, i) for i in range(count)])

    def test_the_lines_of_a_long_file_are_there_for_the_first_keys(self):
        # The lines are taken once the first prompt is drawn: keys typed
        # while zerak starts still find all 10,000 of them.
        folder = self.temporary_folder("zerak-history-")
        path = os.path.join(folder, "history")
        with open(path, "w") as f:
            f.write("echo the oldest\n")
            f.writelines("echo line %d\n" % i for i in range(1, 10000))
        s = self.session(env={"ZERAK_HISTORY": path})
        s.keys("Up")
        s.wait_for(lambda sc: field(sc) == "echo line 9999", what="Up from the file")
        s.keys("Escape", "C-r")
        s.type("oldest")
        s.wait_for(lambda sc: field(sc).startswith("echo the oldest"), what="the oldest line found")

    def test_a_file_that_is_not_text_is_said_in_one_line(self):
        folder = self.temporary_folder("zerak-history-")
        path = os.path.join(folder, "history")
        with open(path, "wb") as f:
            f.write(b"ls\n\x00\x01binary\n")
        s = self.history_session(path)
        screen = s.wait_for_text("line 2 is not text")
        self.assertTrue(any(screen.text(r).startswith("History file %s: line 2 is not text" % path)
                            for r in range(1, 25)), screen.dump())
        s.line("echo still here")
        s.wait_for_prompt()
        with open(path, "rb") as f:
            self.assertEqual(f.read(), b"ls\n\x00\x01binary\n")


if __name__ == "__main__":
    main()
