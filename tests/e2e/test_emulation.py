"""A command's output as a terminal shows it, end to end in tmux: scroll
regions of one line ignored as xterm ignores them, concealed text in its
background colour, DECRC with the character set, the old alternate screen
(mode 47), the reverse screen, REP after another sequence, protected cells
kept by selective erases, and the colours a coloured listing leaves."""

import os

from harness import GREY_ON_BLACK, ZerakTestCase, attribute, hold, main


def script(session, name, text):
    with open(os.path.join(session.cwd, name), "w") as f:
        f.write(text + "\n")


class EmulationTest(ZerakTestCase):
    def rows(self, screen, first, last):
        return [screen.text(r).rstrip() for r in range(first, last + 1)]

    def test_a_scroll_region_of_fewer_than_two_lines_is_ignored(self):
        s = self.session()
        s.wait_for_prompt()
        lines = "".join("printf 'line %d\\n'; " % i for i in range(1, 7))
        for region in ("0;1", "5;5"):
            with self.subTest(region=region):
                script(s, "region.sh", "printf '\\033[2J\\033[%sr\\033[H'; %sprintf 'end\\033[r'; %s"
                       % (region, lines, hold("shown")))
                s.line("sh region.sh")
                s.wait_until_held("shown")
                screen = s.wait_for_text("end", row=7)
                self.assertEqual(self.rows(screen, 1, 8),
                                 ["line %d" % i for i in range(1, 7)] + ["end", ""], screen.dump())
                s.release("shown")
                s.wait_for_prompt()
                os.remove(os.path.join(s.cwd, "shown"))
                os.remove(os.path.join(s.cwd, "shown.held"))

    def test_sequences_terminals_take_their_own_way(self):
        s = self.session()
        s.wait_for_prompt()
        script(s, "faults.sh", "\n".join([
            "printf 'A\\033[8mSECRET\\033[0mB\\n'",                # concealed
            "printf '\\033(0q\\0337\\033(Bq\\0338q\\033(B\\n'",      # DECRC restores the set
            "printf '+\\033[1b\\033[10b\\n'",                       # REP after REP
            "printf 'ab\\033[1\"qPROT\\033[0\"qcd\\r\\033[?K\\n'",  # DECSEL keeps PROT
        ]))
        s.line("sh faults.sh")
        screen = s.wait_for_prompt()
        self.assertEqual(self.rows(screen, 20, 23), ["ASECRETB", "\u2500\u2500", "++", "  PROT"], screen.dump())
        # Drawn in the background's colour: black on black.
        self.assertEqual(screen.attributes(20)[:8], [GREY_ON_BLACK] + [attribute(0, 0)] * 6 + [GREY_ON_BLACK])

    def test_mode_47_is_the_alternate_screen(self):
        s = self.session()
        s.wait_for_prompt()
        script(s, "old.sh", "printf 'normal\\n\\033[?47h\\033[2JALT'; %s; printf '\\033[?47l'" % hold("alternate"))
        s.line("sh old.sh")
        s.wait_until_held("alternate")
        screen = s.wait_for_text("ALT")
        self.assertNotIn("normal", "".join(self.rows(screen, 1, 24)))
        s.release("alternate")
        screen = s.wait_for_prompt()
        texts = self.rows(screen, 1, 23)
        self.assertNotIn("ALT", "".join(texts), screen.dump())
        self.assertEqual(texts[-1], "normal", screen.dump())

    def test_the_reverse_screen_swaps_every_cells_colours_while_it_is_set(self):
        s = self.session()
        s.wait_for_prompt()
        script(s, "reverse.sh", "printf '\\033[?5hREV'; %s; printf '\\033[?5l\\n'" % hold("reversed"))
        s.line("sh reverse.sh")
        s.wait_until_held("reversed")
        screen = s.wait_for(lambda sc: sc.attribute_at(24, 1) == attribute(0, 7), what="the reverse screen")
        self.assertEqual(screen.text(24)[:3], "REV")
        self.assertEqual(set(screen.attributes(24)), {attribute(0, 7)})   # light grey on black swapped
        self.assertEqual(set(screen.attributes(1)), {attribute(0, 7)})
        s.release("reversed")
        screen = s.wait_for_prompt()
        self.assertEqual(set(screen.attributes(20)), {GREY_ON_BLACK}, screen.dump())

    def test_a_coloured_listing_leaves_the_users_colours_as_they_were(self):
        s = self.session()
        # Enough names that the listing scrolls, its last line starting with a folder.
        for i in range(60):
            os.makedirs(os.path.join(s.cwd, "dir%02d" % i))
            open(os.path.join(s.cwd, "file%02d" % i), "w").close()
        s.wait_for_prompt()
        s.line("ls --color=always")
        s.wait_for_prompt()
        s.line("/S")
        screen = s.wait_for_text("Screen Color")
        self.assertIn("Screen Color - 7  0", "".join(self.rows(screen, 1, 24)), screen.dump())


if __name__ == "__main__":
    main()
