"""The terminal's scrollback and small sizes, end to end in tmux: every line
a command wrote reaches tmux's history once and in order whatever resizes
happen at the prompt, and below 40x10 the one notice fits the width."""

import re

from harness import ZerakTestCase, main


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
