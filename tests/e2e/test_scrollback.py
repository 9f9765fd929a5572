"""The terminal's scrollback and small sizes, end to end in tmux: every line
a command wrote reaches tmux's history once and in order whatever changes of
height or width happen, at the prompt or while a command writes, and below
40x10 the one notice fits the width."""

import re
import time

from harness import DATE_AND_TIME, ZerakTestCase, hold, main

# Sizes down to the smallest a terminal has, one after another without a wait.
SMALLEST_SIZES = ((30, 8), (1, 1), (5, 2), (2, 40), (40, 10), (39, 9), (1, 25), (80, 1), (80, 25))


def without_clock(screen):
    """The screen's cells, the clock's digits on the status line left out."""
    rows = [list(screen.rows[r]) for r in range(screen.height)]
    for r in range(screen.height):
        match = re.match(DATE_AND_TIME, screen.text(r + 1))
        if match:
            rows[r][:match.end()] = [None] * match.end()
    return rows


class ScrollbackTest(ZerakTestCase):
    def numbered(self, s):
        return [int(line) for line in (text.strip() for text in s.full_text(history=True))
                if re.fullmatch(r"\d+", line)]

    def test_resizes_at_the_prompt_neither_repeat_nor_lose_lines(self):
        s = self.session(whole_pane=True)
        s.wait_for_prompt()
        s.line("seq 1 60")
        s.wait_for_prompt()
        for _ in range(2):
            s.resize(80, 10)
            s.wait_for_prompt()
            s.resize(80, 25)
            s.wait_for_prompt()
        s.line("seq 61 100")
        s.wait_for_prompt()
        self.assertEqual(self.numbered(s), list(range(1, 101)))

    def test_a_narrower_pane_neither_repeats_nor_loses_lines(self):
        # tmux rewraps a narrower pane's rows as far as each was written and
        # pushes the lines that no longer fit off its top into its history.
        # zerak's rows coloured to their end (the status line, the prompt
        # bar) rewrap as their text alone, and its rows longer than the new
        # width, which tmux pushed there while zerak still shows them, leave
        # its screen without going there a second time. Long rows come back
        # whole in the history, as tmux joins the parts it rewrapped. Also
        # when the height changes at the same time.
        short, long, mixed = "seq %d %d", "sh long.sh %d %d", "sh mixed.sh %d %d"
        cases = (
            ("halved and back", short, ("40x25", "80x25", "seq")),
            ("output while narrow", short, ("40x25", "seq", "80x25")),
            ("a width that does not halve the rows", short, ("60x25", "80x25", "seq")),
            ("twice narrower, then back", short, ("50x25", "45x25", "80x25", "seq")),
            ("long rows halved and back", long, ("40x25", "80x25", "seq")),
            ("long rows, output while narrow", long, ("40x25", "seq", "80x25")),
            ("long rows at a width that does not halve them", long, ("70x25", "80x25", "seq")),
            ("long rows twice narrower", long, ("50x25", "42x25", "80x25", "seq")),
            ("long rows, a window edge dragged", long,
             ("79x25", "78x25", "77x25", "75x25", "72x25", "71x25", "76x25", "70x25", "80x25", "seq")),
            # A corner dragged: tmux changes the height first, then rewraps.
            ("shorter and narrower", short, ("60x20", "80x25", "seq")),
            ("long rows shorter and narrower, twice", long, ("60x20", "50x15", "80x25", "seq")),
            ("long rows, output while shorter and narrower", long, ("60x20", "seq", "80x25")),
            ("taller and narrower", short, ("60x30", "80x25", "seq")),
            ("long rows taller and narrower", long, ("60x30", "80x25", "seq")),
            ("long rows taller and wider", long, ("100x30", "80x25", "seq")),
            # Every third row long: rows the console brought back from above
            # its top are as long in tmux's history as tmux had them.
            ("wider and shorter, then taller and narrower", mixed, ("90x15", "60x25", "80x25", "seq")),
            ("narrower and shorter, then taller and narrower", mixed, ("79x15", "40x20", "80x25", "seq")),
            ("through four sizes", mixed, ("80x40", "45x26", "100x20", "60x30", "80x25", "seq")),
        )
        for name, lines, steps in cases:
            with self.subTest(name), self.session(whole_pane=True, env={"TERM": "tmux-256color"}) as s:
                s.write_file("long.sh", "seq -f '%%g %s' \"$1\" \"$2\"\n" % ("-" * 60))
                s.write_file("mixed.sh", "i=$1; while [ $i -le $2 ]; do if [ $((i %% 3)) = 0 ]; "
                             "then echo \"$i %s\"; else echo $i; fi; i=$((i+1)); done\n" % ("-" * 60))
                # The clock goes on: after a change of height zerak asks
                # where the cursor went, and a clock frame tmux reads before
                # the question leaves the cursor where tmux moved it.
                s.wait_for_prompt()
                s.line(lines % (1, 60))
                s.wait_for_prompt()
                for step in steps:
                    if step == "seq":
                        s.line(lines % (61, 100))
                    else:
                        s.resize(*(int(n) for n in step.split("x")))
                    s.wait_for_prompt()
                joined = s._tmux("capture-pane", "-t", "main", "-p", "-J", "-S", "-").split("\n")
                numbers = [int(m.group(1)) for m in (re.fullmatch(r"(\d+)(?: -+)?", t.strip()) for t in joined) if m]
                self.assertEqual(numbers, list(range(1, 101)), numbers)

    def test_a_change_of_height_neither_repeats_nor_loses_lines(self):
        # A taller pane shows lines of the terminal's history again above
        # the screen, a shorter one keeps the rows below its cursor out of
        # it: zerak's repaint must neither draw over the one nor repeat the
        # other, at the prompt nor while a command runs (tmux keeps 2,000
        # lines: 1,500 fit).
        for running in (False, True):
            with self.subTest(running=running), self.session(whole_pane=True) as s:
                # Each resize once zerak has sent all it drew: a frame the
                # terminal reads after it has changed size was made for the
                # old one, and its cursor move hides how the rows moved.
                # (The clock is off, so that nothing else is drawn meanwhile;
                # its frames restore the cursor where the terminal left it,
                # which the narrower-pane test checks.)
                def resize(width, height):
                    s.wait_until_idle(s.program_pid())
                    s.resize(width, height)
                s.wait_for_prompt()
                s.line("/T")
                s.wait_for(lambda sc: not re.match(DATE_AND_TIME, sc.text(sc.height - 1)), what="no clock")
                s.wait_for_prompt()
                if running:
                    s.write_file("flood.sh", "seq 1 500; %s; seq 501 1000; %s; seq 1001 1500\n"
                                 % (hold("grown"), hold("shrunk")))
                    s.line("sh flood.sh")
                    s.wait_until_held("grown")
                    s.wait_for(lambda sc: sc.text(sc.height - 1).strip() == "500", what="500 drawn")
                    resize(120, 40)
                    s.release("grown")
                    s.wait_until_held("shrunk")
                    s.wait_for(lambda sc: sc.text(sc.height - 1).strip() == "1000", what="1000 drawn")
                    resize(120, 25)
                    s.release("shrunk")
                    s.wait_for_prompt()
                    resize(130, 50)
                    s.wait_for_prompt()
                    s.line("seq 1501 1600")
                    last = 1600
                else:
                    s.line("seq 1 100")
                    s.wait_for_prompt()
                    resize(120, 40)
                    s.wait_for_prompt()
                    s.line("seq 101 200")
                    s.wait_for_prompt()
                    resize(120, 60)
                    s.wait_for_prompt()
                    s.line("seq 201 300")
                    last = 300
                s.wait_for_prompt()
                self.assertEqual(self.numbered(s), list(range(1, last + 1)))

    def test_changes_of_height_while_a_command_floods_neither_repeat_nor_lose_lines(self):
        # tmux changes the pane's height at once and tells zerak a little
        # later (up to a quarter of a second after an earlier resize): the
        # frames zerak sends meanwhile were made for the old height, and tmux
        # reads them at the new one. The changes come close together while a
        # command writes lines steadily, which goes on a while after them and
        # stops when told (at most 1,900 lines: tmux keeps 2,000).
        cases = (
            ("five shrinks", (22, 19, 16, 13, 10)),
            ("a shrink and back", (15, 25)),
            # tmux gives the pseudo-terminal the size before the last of a
            # burst that ends where it began, one its screen no longer has.
            ("a shrink and back, twice", (15, 25, 15, 25)),
        )
        for name, heights in cases:
            with self.subTest(name), self.session(whole_pane=True) as s:
                s.wait_for_prompt()
                s.line("/T")
                s.wait_for(lambda sc: not re.match(DATE_AND_TIME, sc.text(sc.height - 1)), what="no clock")
                s.wait_for_prompt()
                s.write_file("writer.sh", "i=0\nwhile test $i -lt 1900 && ! test -e stop; do\n"
                             "  i=$((i+1)); echo $i\n  case $i in *0) sleep 0.004;; esac\n"
                             "  test $i = 100 && >started\ndone\n")
                s.line("sh writer.sh")
                s.wait_for_file("started")
                for height in heights:
                    s._tmux("resize-window", "-t", "main", "-x", "80", "-y", str(height))
                    time.sleep(0.1)
                time.sleep(0.4)
                s.height = heights[-1]
                s.release("stop")
                s.wait_for_prompt()
                numbers = self.numbered(s)
                self.assertGreater(len(numbers), 100)
                self.assertEqual(numbers, list(range(1, numbers[-1] + 1)))

    def test_narrowings_while_a_command_floods_neither_repeat_nor_lose_lines(self):
        # tmux rewraps the pane's rows at each narrowing and pushes what no
        # longer fits into its history, while zerak's frames made for the
        # wider pane may still be on their way; zerak's rows of short text
        # and its rows longer than the new width, pushed there while it still
        # shows them, must each reach the history once.
        for dashes in (0, 60):
            with self.subTest(row_length=dashes), \
                    self.session(whole_pane=True, env={"TERM": "tmux-256color"}) as s:
                s.wait_for_prompt()
                tail = " " + "-" * dashes if dashes else ""
                # tmux keeps 2,000 lines; a long line written at 40 columns takes two.
                last = 700 if dashes else 1900
                s.write_file("writer.sh", "i=0\nwhile test $i -lt %d && ! test -e stop; do\n"
                             "  i=$((i+1)); echo \"$i%s\"\n  case $i in *0) sleep 0.004;; esac\n"
                             "  test $i = 100 && >started\ndone\n" % (last, tail))
                s.line("sh writer.sh")
                s.wait_for_file("started")
                for width in (70, 60, 50, 45, 40):
                    s._tmux("resize-window", "-t", "main", "-x", str(width), "-y", "25")
                    time.sleep(0.1)
                s.width = 40
                s.release("stop")
                s.wait_for_prompt()
                s.resize(80, 25)
                s.wait_for_prompt()
                joined = s._tmux("capture-pane", "-t", "main", "-p", "-J", "-S", "-").split("\n")
                numbers = [int(m.group(1)) for m in (re.fullmatch(r"(\d+)(?: -+)?", t.strip()) for t in joined) if m]
                self.assertGreater(len(numbers), 100)
                self.assertEqual(numbers, list(range(1, numbers[-1] + 1)), numbers)

    def test_a_commands_alternate_screen_leaves_nothing_in_the_history(self):
        # A full-screen program's rows are its own: as in tmux's own
        # alternate screen, none of those it scrolls reaches the history,
        # line by line or a flood at once; the lines before it stay there.
        s = self.session(whole_pane=True)
        s.wait_for_prompt()
        s.line("seq 1 40")
        s.wait_for_prompt()
        s.write_file("full.sh", "printf '\\033[?1049h'\nfor i in $(seq 1001 1030); do echo $i; sleep 0.01; done\n"
                     "seq 2001 2500\nsleep 0.3\nprintf '\\033[?1049l'\n")
        s.line("sh full.sh")
        s.wait_for_prompt()
        s.line("seq 41 60")
        s.wait_for_prompt()
        self.assertEqual(self.numbered(s), list(range(1, 61)))

    def through_the_smallest_sizes(self, s):
        """Resizes the pane through SMALLEST_SIZES as fast as tmux takes it, back
        to 80x25 at the end, and checks that the terminal is still there."""
        for width, height in SMALLEST_SIZES[:-1]:
            s._tmux("resize-window", "-t", "main", "-x", str(width), "-y", str(height))
        s.resize(*SMALLEST_SIZES[-1])
        self.assertEqual(s._tmux("display", "-t", "main", "-p", "#{window_width}x#{window_height}").strip(),
                         "80x25")

    def test_the_smallest_sizes_at_the_prompt_leave_the_screen_as_it_was(self):
        s = self.session(whole_pane=True)
        s.wait_for_prompt()
        s.line("seq 1 5")
        before = s.wait_for_prompt()
        for _ in range(3):
            self.through_the_smallest_sizes(s)
            after = s.wait_for(lambda sc: without_clock(sc) == without_clock(before),
                               what="the screen as it was before the resizes:\n%s" % before.dump())
        # The editor still takes keys, and they run.
        s.line("echo still here")
        s.wait_for(lambda sc: sc.text(sc.height - 2).rstrip() == "still here", what="the echo")

    def test_the_smallest_sizes_while_a_command_writes_garble_nothing(self):
        s = self.session(whole_pane=True)
        s.wait_for_prompt()
        s.write_file("writer.sh", "i=0; while test $i -lt 400; do i=$((i+1)); echo line $i; sleep 0.002; done\n")
        s.line("sh writer.sh")
        s.wait_for_text("line 20")
        for _ in range(3):
            self.through_the_smallest_sizes(s)
        screen = s.wait_for_prompt(timeout=120)
        # The last lines written, in order, above the status line; the rows
        # above them hold earlier lines or are blank: nothing else.
        self.assertEqual([screen.text(row).rstrip() for row in range(19, 24)],
                         ["line %d" % n for n in range(396, 401)], screen.dump())
        for row in range(1, 24):
            self.assertRegex(screen.text(row).rstrip(), r"^(line \d+)?$", screen.dump())
        self.assertRegex(screen.text(24), r"^%s \u2551 " % DATE_AND_TIME, screen.dump())

    def test_the_too_small_notice_fits_the_width(self):
        s = self.session(whole_pane=True)
        s.wait_for_prompt()
        for width, notice in ((39, "zerak needs 40x10; it is 39x8"), (30, "zerak needs 40x10; it is 30x8"), (25, "zerak needs 40x10"), (8, "40x10")):
            with self.subTest(width=width):
                s.resize(width, 8)
                screen = s.wait_for(lambda sc: sc.text(1).rstrip() == notice, what="the notice")
                self.assertEqual(screen.text(1).rstrip(), notice)
                for row in range(2, 9):
                    self.assertEqual(screen.text(row).strip(), "", screen.dump())
        s.resize(80, 25)
        s.wait_for_prompt()


if __name__ == "__main__":
    main()
