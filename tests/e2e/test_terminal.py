"""zerak and the terminal around it, end to end: refused keys and bell storms
that cost no time, characters beyond CP437 taken and bytes that are no UTF-8
refused with a beep, a stop and a continue, every way out on a fresh line,
and terminals other than xterm (cursor shapes by family, no cursor
addressing, no colours). The bytes zerak
sends are read on a pseudo-terminal of the test's own; the screen in tmux."""

import os
import re
import signal
import time

from harness import (BLACK_ON_GREY, PATIENCE, PROMPT, RawTerminal, Session, ZerakTestCase, eventually, main,
                     process_descendants, process_state)

PROMPT_BYTES = PROMPT.encode()
CLOCK = re.compile(r"\d\d-\d\d-\d{4} \d\d:\d\d:\d\d")
INS = b"\x1b[2~"
SHAPE_SEQUENCE = re.compile(rb"\x1b\[\d q|\x1b\[\?\d+c")


class Pty(RawTerminal):
    """zerak on a pseudo-terminal of the test's own, its bells counted."""

    def bells(self, since=0):
        # zerak shows code 7 as a glyph; the only BEL it sends is the bell.
        return self.output[since:].count(b"\a")

    def wait_for_bells(self, count, since, timeout=PATIENCE):
        eventually(lambda: self.bells(since) >= count, lambda: "%d bells; %d came" % (count, self.bells(since)),
                   timeout, pause=self.pump)


def unclocked(text):
    return CLOCK.sub("<clock>", text)


def unclocked_rows(screen):
    return [unclocked(screen.text(r)) for r in range(1, 26)]


def settled(session, predicate, what, timeout=PATIENCE):
    """The screen once predicate holds and it no longer changes (the clock
    aside): what a signal arriving now would leave behind."""
    last = [None]

    def steady():
        screen = session.screen()
        rows = unclocked_rows(screen) if predicate(screen) else None
        same = rows is not None and rows == last[0]
        last[0] = rows
        return screen if same else None
    return session.eventually(steady, what + ", no longer changing", timeout, every=0.3)


class TerminalTest(ZerakTestCase):
    def pty(self, **options):
        t = Pty(**options)
        self.addCleanup(t.close)
        return t

    # ---- Refused keys and bells ---------------------------------------------------

    def test_a_long_paste_in_insert_mode_leaves_zerak_responsive(self):
        # 71 characters go in; the other 4,929 are refused. Each refused key
        # once cost a tone of 27 ms, some 130 s in all, with Esc taken last.
        s = self.session()
        s.wait_for_prompt()
        s.keys("IC")
        s.paste(b"x" * 5000)
        s.wait_for(lambda sc: sc.text(25) == (PROMPT + "x" * 71).ljust(80), timeout=PATIENCE,
                   what="the field full of the paste")
        s.keys("Escape")
        s.wait_for(lambda sc: sc.text(25) == PROMPT.ljust(80), timeout=PATIENCE, what="Esc emptying the field")
        self.assertEqual(s.cursor()[:2], (25, 5))
        s.line("echo after")
        s.wait_for_prompt(timeout=PATIENCE)
        self.assertIn("after".ljust(80), [s.screen().text(r) for r in range(1, 25)])

    def test_the_refused_keys_of_a_paste_ring_the_bell_once_not_each(self):
        t = self.pty()
        t.wait_for(b"\x1b[3 q")
        t.send(INS)
        start = t.wait_for(b"\x1b[1 q")
        t.write_all(b"x" * 5000)
        t.send(b"\x1b" + INS)  # Esc empties the field, Ins gives the underline back
        t.wait_for(b"\x1b[3 q", since=start)
        bells = t.bells(start)
        self.assertGreaterEqual(bells, 1)
        # One bell for each of the 4,929 refused keys, once; a few at most now.
        self.assertLess(bells, 200)

    def test_a_bell_storm_from_a_command_rings_at_most_once_a_frame(self):
        t = self.pty()
        start = t.wait_for(b"\x1b[3 q")
        began = time.monotonic()
        t.send(b"head -c 1000000 /dev/zero | tr '\\0' '\\a'; echo $((6*7))XY\r")
        t.wait_for(b"42XY", since=start, timeout=120)
        elapsed = time.monotonic() - began
        bells = t.bells(start)
        self.assertGreaterEqual(bells, 1)
        # A frame is 16 ms; a million bells once went out one write each.
        self.assertLessEqual(bells, elapsed * 1000 / 16 + 2)

    # ---- Characters beyond CP437 -------------------------------------------------------

    def test_characters_beyond_cp437_go_in_and_bytes_that_are_no_utf8_beep(self):
        # o slash and a wide character have no CP437 code: they go in without
        # a beep and reach the command as typed; a byte that is no UTF-8
        # beeps once and goes nowhere.
        t = self.pty()
        start = t.wait_for(b"\x1b[3 q")
        t.send(b"printf %s f")
        t.send("\u00f8\u65e5".encode())
        t.send(b"\xff")
        t.wait_for_bells(1, start)
        time.sleep(0.1)  # the tone, 27 ms from the bell, is over before the next key
        t.send(b"x | od -An -tx1\r")
        t.wait_for(b"66 c3 b8 e6 97 a5 78", since=start)
        time.sleep(0.1)
        t.pump(0)
        self.assertEqual(t.bells(start), 1)

    def test_the_field_shows_each_character_beyond_cp437_by_its_stand_in(self):
        s = self.session()
        s.wait_for_prompt()
        s.type("echo f\u00f8\u65e5x")
        s.wait_for(lambda sc: sc.text(25) == (PROMPT + "echo fo?x").ljust(80), what="the field")
        self.assertEqual(s.cursor()[:2], (25, 14))
        s.keys("Enter")

        def ran(screen):
            rows = [screen.text(r).rstrip() for r in range(1, 25)]
            # The command's own output keeps the wide character's two columns.
            return (PROMPT + "echo fo?x" in rows and "echo fo?x" in rows and "fo? x" in rows
                    and screen.text(25) == PROMPT.ljust(80))
        s.wait_for(ran, what="echo fo?x logged and run, and the next prompt")
        # A character CP437 has goes in as ever.
        s.type("echo \u00e9\u00fc")
        s.wait_for(lambda sc: sc.text(25) == (PROMPT + "echo \u00e9\u00fc").ljust(80), what="CP437 letters")

    # ---- Stopped and continued ----------------------------------------------------------

    def test_stopped_and_continued_zerak_takes_its_modes_back_and_repaints(self):
        s = self.session(command=["bash", "--norc", "--noprofile", "-i"], env={"PS1": "outer$ "})
        s.wait_for_text("outer$")
        s.line("zerak")
        s.wait_for_prompt()
        zerak = [pid for pid, name in process_descendants(s.pane_pid()) if name == "zerak"][0]
        s.type("abc")
        before = s.wait_for(lambda sc: sc.text(25) == (PROMPT + "abc").ljust(80), what="abc typed")
        os.kill(zerak, signal.SIGSTOP)
        # The outer shell reports the stop and prompts over zerak's prompt bar.
        s.wait_for(lambda sc: process_state(zerak) == "T" and sc.text(25).startswith("outer$ "),
                   what="the outer shell's prompt")
        s.line("fg")

        def repainted(screen):
            return all(unclocked(screen.text(r)) == unclocked(before.text(r)) for r in range(1, 26))
        s.wait_for(repainted, timeout=PATIENCE, what="the whole screen as it was")
        # Raw modes again: Left moves the cursor rather than echoing ^[[D.
        s.keys("Left")
        s.type("X")
        s.wait_for(lambda sc: sc.text(25) == (PROMPT + "abX").ljust(80), what="Left and X")
        s.keys("Escape")
        s.wait_for(lambda sc: sc.text(25) == PROMPT.ljust(80), what="the field emptied")
        s.line("/X")
        s.wait_for_text("outer$ ", row=24)

    # ---- Every way out on a fresh line ---------------------------------------------------

    def assertFreshLineBelow(self, before, after):
        """The shell after zerak starts at column 1 of a row below all that
        zerak drew, which scrolled up whole and unchanged."""
        rows = [r for r in range(1, 26) if "__EXITED__" in after.text(r)]
        self.assertTrue(rows, after.dump())
        k = rows[0]
        self.assertTrue(after.text(k).startswith("__EXITED__"), after.dump())
        shift = 26 - k
        for r in range(1, k):
            self.assertEqual(unclocked(after.text(r)), unclocked(before.text(r + shift)),
                             "row %d\nbefore:\n%s\nafter:\n%s" % (r, before.dump(), after.dump()))

    def test_sigterm_at_the_prompt_leaves_the_cursor_on_a_fresh_line(self):
        s = self.session(record_modes=True)
        s.wait_for_prompt()
        s.type("abc")
        before = settled(s, lambda sc: sc.text(25) == (PROMPT + "abc").ljust(80), "abc typed")
        os.kill(s.program_pid(), signal.SIGTERM)
        self.assertEqual(s.exit_status(), 128 + signal.SIGTERM)
        self.assertFreshLineBelow(before, s.screen())
        self.assertTrue(s.modes_restored())

    def test_sigterm_during_vim_leaves_its_lines_and_a_fresh_line_below(self):
        s = self.session(record_modes=True)
        s.wait_for_prompt()
        # Without a vimrc: nothing on vim's screen changes by itself once drawn.
        s.line("vi -u NONE notes.txt")
        s.wait_for(lambda sc: sc.text(2).startswith("~"), what="vim")
        s.type("ihello from vim")
        before = settled(s, lambda sc: sc.text(1).startswith("hello from vim"), "the text in vim")
        os.kill(s.program_pid(), signal.SIGTERM)
        self.assertEqual(s.exit_status(), 128 + signal.SIGTERM)
        self.assertFreshLineBelow(before, s.screen())
        self.assertTrue(s.modes_restored())

    # Whichever way zerak ends, the terminal gets its own cursor shape back
    # (the last shape sent is ESC [ 0 q) and plain pastes (the last word on
    # bracketed paste is ESC [ ? 2004 l), so that the shell after it gets
    # neither zerak's underline nor paste markers.
    def test_every_way_out_gives_back_the_cursor_shape_and_plain_pastes(self):
        shape = re.compile(rb"\x1b\[(\d) q")
        paste = re.compile(rb"\x1b\[\?2004([hl])")
        for ending in ("/X", "SIGTERM", "SIGHUP"):
            with self.subTest(ending=ending):
                with Pty() as t:
                    t.wait_for(PROMPT_BYTES)
                    t.wait_for(b"\x1b[3 q")  # overwrite's underline at the key wait
                    t.send(b"\x1b[2~")  # Ins: insert's block
                    t.wait_for(b"\x1b[1 q")
                    if ending == "/X":
                        t.send(b"/X\r")
                    else:
                        os.kill(t.pid, getattr(signal, ending))
                    t.exit_status()
                    shapes = shape.findall(t.output)
                    self.assertEqual(shapes[-1:], [b"0"], "the shapes sent: %r" % shapes)
                    pastes = paste.findall(t.output)
                    self.assertIn(b"h", pastes)
                    self.assertEqual(pastes[-1:], [b"l"], "bracketed paste: %r" % pastes)

    def test_an_error_report_ends_its_line(self):
        s = self.session(record_modes=True, env={"COMSPEC": "/nonexistent-zerak-interpreter"})
        self.assertEqual(s.exit_status(), 53)
        screen = s.screen()
        rows = [screen.text(r).rstrip() for r in range(1, 26)]
        self.assertIn("Error 53 in runCommand", rows, screen.dump())
        exited = [r for r, text in enumerate(rows) if "__EXITED__" in text][0]
        self.assertTrue(rows[exited].startswith("__EXITED__ 53"), screen.dump())
        self.assertLess(rows.index("Error 53 in runCommand"), exited)
        self.assertTrue(s.modes_restored())

    # ---- Terminals other than xterm ---------------------------------------------------------

    def test_cursor_shapes_in_each_terminal_familys_form(self):
        # (TERM, more of the environment, overwrite, insert, the terminal's own)
        decscusr = (b"\x1b[3 q", b"\x1b[1 q", b"\x1b[0 q")
        linux = (b"\x1b[?2c", b"\x1b[?6c", b"\x1b[?0c")
        cases = [
            ("screen", {"STY": "1234.pts-0.host"}, decscusr),
            ("screen-256color", {"TMUX": "/tmp/tmux-1000/default,1234,0"}, decscusr),
            ("screen", {}, None),  # screen outside tmux or screen: no form known
            ("linux", {}, linux),
            ("xterm-256color", {}, decscusr),
        ]
        for term, extra, forms in cases:
            with self.subTest(term=term, environment=extra):
                # Inside tmux the prompt bar's blanks are erased, not written.
                prompt = PROMPT.rstrip().encode() if "TMUX" in extra else PROMPT_BYTES
                with Pty(env=dict(extra, TERM=term)) as t:
                    start = t.wait_for(prompt)
                    if forms:
                        overwrite, insert, own = forms
                        after = t.wait_for(overwrite, since=0)
                        t.send(INS)
                        after = t.wait_for(insert, since=after)
                        t.send(INS + b"true\r")  # a command gets the terminal's own shape
                        after = t.wait_for(own, since=after)
                        # The next prompt bar, in the overwrite shape again: the
                        # shape comes back as the command ends (and, where the
                        # status line's cd runs as a command, once more after it).
                        t.wait_for(prompt, since=after)
                        t.wait_for(overwrite, since=after)
                        self.assertEqual(SHAPE_SEQUENCE.findall(t.output[after:])[-1], overwrite)
                    leaving = len(t.output)
                    t.send(b"/X\r")
                    self.assertEqual(t.exit_status(), 0)
                    if forms:
                        self.assertIn(own, t.output[leaving:])  # the terminal's own shape given back
                    else:
                        self.assertIsNone(SHAPE_SEQUENCE.search(t.output), t.output[start - 200:start + 200])

    def test_a_terminal_without_cursor_addressing_is_refused_with_a_message(self):
        t = self.pty(env={"TERM": "dumb"})
        self.assertEqual(t.exit_status(), 1)
        self.assertIn(b"zerak: the terminal (TERM=dumb) cannot move its cursor; zerak needs a full-screen terminal",
                      t.output)
        self.assertNotIn(b"\x1b", t.output)  # nothing drawn, no modes taken

    def test_a_monochrome_terminal_gets_reverse_video_and_no_colours(self):
        t = self.pty(env={"TERM": "vt100"})
        t.wait_for(PROMPT_BYTES)
        t.send(b"/X\r")
        self.assertEqual(t.exit_status(), 0)
        self.assertIn(b"\x1b[0;7m", t.output)  # status line and prompt bar
        renditions = re.findall(rb"\x1b\[([0-9;]*)m", t.output)
        self.assertTrue(renditions)
        for parameters in renditions:  # plain, bold, blink, reverse: no colour
            self.assertLessEqual(set(parameters.split(b";")), {b"0", b"1", b"5", b"7", b""}, parameters)

    def test_each_terminal_type_in_tmux(self):
        # The prompt bar black on grey on each: by colour, or by reverse video.
        for term in ("screen", "screen-256color", "linux", "vt100"):
            with self.subTest(term=term):
                s = Session(record_modes=True, env={"TERM": term})
                try:
                    s.wait_for_prompt()
                    s.type("echo on-%s" % term)
                    s.wait_for(lambda sc: sc.text(25).rstrip() == PROMPT + "echo on-%s" % term, what="the line")
                    s.keys("Enter")
                    output = ("on-%s" % term).ljust(80)
                    screen = s.wait_for(lambda sc: output in [sc.text(r) for r in range(1, 25)] and
                                        sc.text(25) == PROMPT.ljust(80), what="the output and the prompt")
                    self.assertEqual(set(screen.attributes(24)), {BLACK_ON_GREY}, screen.dump())
                    self.assertEqual(set(screen.attributes(25)), {BLACK_ON_GREY}, screen.dump())
                    s.line("/X")
                    self.assertEqual(s.exit_status(), 0)
                    self.assertTrue(s.modes_restored())
                finally:
                    s.close()
        with self.subTest(term="dumb"):
            s = Session(record_modes=True, env={"TERM": "dumb"})
            try:
                self.assertEqual(s.exit_status(), 1)
                screen = s.screen()
                self.assertIn("zerak: the terminal (TERM=dumb) cannot move its cursor; zerak needs a full-screen "
                              "terminal", "".join(screen.text(r) for r in range(1, 26)), screen.dump())
                self.assertTrue(s.modes_restored())
            finally:
                s.close()


if __name__ == "__main__":
    main()
