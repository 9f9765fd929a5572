"""Keys, the mouse and reports reaching a running program in its own modes,
end to end: pagers and curses programs driven by cursor keys under several
host terminals, the exact bytes of xterm in application mode, the same key
typed before and while a program reads, the mouse re-encoded in the
program's mode and cells and off again at the host afterwards, focus and
paste only as asked, and a lone Esc as a whole key."""

import os
import signal
import time

from harness import BIN_DIR, ZerakTestCase, eventually, main

# A curses program in keypad mode: the name of each key it decodes, until q.
KEY_NAMES = r"""
import curses, os, sys
def run(window):
    window.keypad(True)
    window.addstr(0, 0, "ready")
    window.refresh()
    names = []
    while True:
        key = window.getch()
        if key == ord("q"):
            break
        names.append(curses.keyname(key).decode())
        window.addstr(1, 0, " ".join(names)[:70])
        window.refresh()
    with open(sys.argv[1] + ".part", "w") as f:
        f.write(" ".join(names))
    os.rename(sys.argv[1] + ".part", sys.argv[1])
curses.wrapper(run)
"""

# The way a process viewer reads its keys: Down moves the selection, and "["
# (which the terminal's ESC [ B would bring if Down came in the wrong form)
# lowers its priority, as "Nice +" does.
NICE_CHECK = r"""
import curses, os, sys
def run(window):
    window.keypad(True)
    selected = 0
    with open(sys.argv[1], "w") as f:
        f.write(str(os.getpid()))
    while True:
        window.addstr(0, 0, "selected %d nice %d  " % (selected, os.nice(0)))
        window.refresh()
        key = window.getch()
        if key == curses.KEY_DOWN:
            selected += 1
        elif key == ord("["):
            os.nice(1)
        elif key == ord("q"):
            break
curses.wrapper(run)
"""

# Turns the mouse on, then off once the file "off" is there, and ends once
# "end" is.
MOUSE_TOGGLE = r"""
import os, time
def wait_for(name):
    while not os.path.exists(name):
        time.sleep(0.02)
os.write(1, b"\033[?1002h\033[?1006hmouse on\r\n")
wait_for("off")
os.write(1, b"\033[?1002l\033[?1006lmouse off\r\n")
wait_for("end")
"""

MAN_PAGE = ".TH KEYS 1\n.SH NAME\nkeys \\- a page of its own\n.SH DESCRIPTION\n" + "".join(
    "Line number %d of the page.\n.br\n" % n for n in range(1, 301))


class CommandKeysTest(ZerakTestCase):
    def start_reader(self, s, modes=b"", name="got"):
        s.copy_tool("raw_reader.py")
        s.line("python3 raw_reader.py %s --until-q %s" % (name, modes.hex()))
        s.wait_for_text("ready")
        return os.path.join(s.cwd, name)

    def reads(self, path):
        eventually(lambda: os.path.exists(path), "the reader's file")
        with open(path) as f:
            return [bytes.fromhex(line) for line in f.read().split("\n") if line]

    def send_bytes(self, s, data):
        """Bytes into the pane as the host terminal would send them."""
        s._tmux("send-keys", "-t", "main", "-H", *("%02x" % b for b in data))

    def mouse_flags(self, s):
        flags = s.terminal_flags()
        return flags["mouse_any_flag"], flags["mouse_sgr_flag"]

    # ---- Pagers and curses programs ----------------------------------------------

    def test_less_moves_with_the_cursor_keys_under_each_host_terminal(self):
        for term in ("xterm-256color", "screen-256color"):
            with self.subTest(host=term):
                s = self.session(env={"TERM": term})
                s.wait_for_prompt()
                s.write_file("lines.txt", "".join("line %d\n" % n for n in range(1, 1001)))
                s.line("less lines.txt")
                s.wait_for(lambda sc: sc.text(1).rstrip() == "line 1", what="less at the top")
                s.keys("Down", "Down", "Down")
                s.wait_for(lambda sc: sc.text(1).rstrip() == "line 4", what="three lines down")
                s.keys("End")
                s.wait_for(lambda sc: sc.text(24).rstrip() == "line 1000", what="the end")
                s.keys("Home")
                s.wait_for(lambda sc: sc.text(1).rstrip() == "line 1", what="the top again")
                screen = s.screen()
                self.assertNotIn("[", screen.text(25), screen.dump())
                s.type("q")
                s.wait_for_prompt()
                s.close()

    def test_man_moves_with_the_cursor_keys_under_each_host_terminal(self):
        for term in ("xterm-256color", "screen-256color"):
            with self.subTest(host=term):
                s = self.session(env={"TERM": term, "MANPAGER": "less", "PAGER": "less"})
                s.wait_for_prompt()
                s.write_file("keys.1", MAN_PAGE)
                s.line("man -l keys.1")
                # The page drawn whole: its prompt comes last.
                first = s.wait_for(lambda sc: "Manual page keys.1 line 1 " in sc.text(25) and
                                   "Line number 18 " in sc.text(24), what="the page")
                s.keys("Down", "Down", "Down")
                s.wait_for(lambda sc: sc.text(1) == first.text(4), what="three lines down")
                s.keys("End")
                s.wait_for(lambda sc: any("Line number 300 " in sc.text(r) for r in range(1, 25)),
                           what="the end of the page")
                s.keys("Home")
                s.wait_for(lambda sc: sc.text(1) == first.text(1), what="the top again")
                s.type("q")
                s.wait_for_prompt()
                s.close()

    def test_a_curses_program_gets_each_key_by_its_name(self):
        s = self.session()
        s.wait_for_prompt()
        s.write_file("names.py", KEY_NAMES)
        s.line("python3 names.py names")
        s.wait_for_text("ready")
        keys = ["Down", "Up", "Home", "End", "PPage", "NPage", "DC", "IC", "KP7", "KP5", "KP9", "KP1", "KP3",
                "KPEnter", "F1", "F5", "S-F5", "F12", "BTab"]
        for key in keys:
            s.keys(key)
        s.type("q")
        path = os.path.join(s.cwd, "names")
        eventually(lambda: os.path.exists(path), "the names")
        with open(path) as f:
            names = f.read().split()
        self.assertEqual(names, ["KEY_DOWN", "KEY_UP", "KEY_HOME", "KEY_END", "KEY_PPAGE", "KEY_NPAGE", "KEY_DC",
                                 "KEY_IC", "KEY_A1", "KEY_B2", "KEY_A3", "KEY_C1", "KEY_C3", "KEY_ENTER",
                                 "KEY_F(1)", "KEY_F(5)", "KEY_F(17)", "KEY_F(12)", "KEY_BTAB"])
        s.wait_for_prompt()

    def test_down_in_a_process_viewer_moves_the_selection_and_leaves_its_priority(self):
        # The viewer starts at the priority the tests run at (a run under
        # "nice" starts higher), which a stray "[" would raise.
        start = os.nice(0)
        if start >= 19:
            self.skipTest("the tests run at the lowest priority already: a raise cannot show")
        s = self.session()
        s.wait_for_prompt()
        s.write_file("viewer.py", NICE_CHECK)
        s.line("python3 viewer.py pid")
        s.wait_for_text("selected 0 nice %d" % start)
        s.keys("Down", "Down", "Down")
        s.wait_for_text("selected 3 nice %d" % start)
        with open(os.path.join(s.cwd, "pid")) as f:
            pid = f.read().strip()
        with open("/proc/%s/stat" % pid) as f:
            nice = int(f.read().rsplit(")", 1)[1].split()[16])
        self.assertEqual(nice, start)
        s.type("q")
        s.wait_for_prompt()

    # ---- Exact bytes ---------------------------------------------------------------

    def test_keys_in_application_mode_are_xterms_bytes(self):
        s = self.session()
        s.wait_for_prompt()
        path = self.start_reader(s, b"\033[?1h\033=")
        table = [("Up", b"\033OA"), ("Home", b"\033OH"), ("End", b"\033OF"), ("KP0", b"\033Op"),
                 ("KPEnter", b"\033OM"), ("C-Up", b"\033[1;5A"), ("M-x", b"\033x"), ("F5", b"\033[15~"),
                 ("S-F5", b"\033[15;2~"), ("S-Up", b"\033[1;2A"), ("DC", b"\033[3~"), ("F1", b"\033OP"),
                 ("BSpace", b"\x7f"), ("C-j", b"\n")]
        for key, _ in table:
            s.keys(key)
            s.type(",")
        s.type("q")
        got = b"".join(self.reads(path)).rstrip(b"q").split(b",")[:-1]
        self.assertEqual(list(zip([k for k, _ in table], got)), [(k, b) for k, b in table])
        s.wait_for_prompt()

    def test_a_key_typed_before_the_program_reads_comes_as_one_typed_while_it_reads(self):
        s = self.session()
        s.wait_for_prompt()
        s.copy_tool("raw_reader.py")
        s.line("python3 raw_reader.py got --until-q " + b"\033[?1h".hex())
        s.keys("Down", "Home")  # held by zerak until the program reads
        s.wait_for_text("ready")
        s.keys("Down", "Home")
        s.type("q")
        got = b"".join(self.reads(os.path.join(s.cwd, "got")))
        self.assertEqual(got, b"\033OB\033OH\033OB\033OHq")
        s.wait_for_prompt()

    def test_a_lone_esc_is_a_whole_key(self):
        s = self.session()
        s.wait_for_prompt()
        path = self.start_reader(s)
        s.keys("Escape")
        time.sleep(0.5)  # the x comes apart from it
        s.type("xq")
        reads = self.reads(path)
        self.assertEqual(reads[0], b"\033", reads)
        self.assertEqual(b"".join(reads), b"\033xq")
        s.wait_for_prompt()

    # ---- The mouse -------------------------------------------------------------------

    def test_a_click_reaches_the_program_in_its_cells_and_mode(self):
        for asked, expected in ((b"\033[?1000h\033[?1006h", b"\033[<0;10;5M\033[<0;10;5m"),
                                (b"\033[?1000h", b"\033[M *%\033[M#*%")):
            with self.subTest(modes=asked):
                s = self.session()
                s.wait_for_prompt()
                self.assertEqual(self.mouse_flags(s), ("0", "0"))
                path = self.start_reader(s, asked)
                # zerak asks the host for the mouse, always in the extended form.
                s.eventually(lambda: self.mouse_flags(s) == ("1", "1"), "the mouse on at the host")
                self.send_bytes(s, b"\033[<0;10;5M\033[<0;10;5m")
                s.type("q")
                self.assertEqual(b"".join(self.reads(path)), expected + b"q")
                s.wait_for_prompt()
                s.eventually(lambda: self.mouse_flags(s) == ("0", "0"), "the mouse off at the host")
                s.close()

    def test_a_click_beyond_a_pinned_screen_goes_nowhere(self):
        s = self.session(command=[os.path.join(BIN_DIR, "zerak"), "--screen", "80x25"], width=100, height=30,
                         whole_pane=False)
        s.wait_for_prompt()
        path = self.start_reader(s, b"\033[?1000h\033[?1006h")
        s.eventually(lambda: self.mouse_flags(s) == ("1", "1"), "the mouse on at the host")
        self.send_bytes(s, b"\033[<0;90;5M\033[<0;90;5m\033[<0;10;28M\033[<0;10;28m\033[<2;80;25M\033[<2;80;25m")
        s.type("q")
        self.assertEqual(b"".join(self.reads(path)), b"\033[<2;80;25M\033[<2;80;25mq")
        s.wait_for_prompt()

    def test_the_mouse_is_off_at_the_host_once_the_program_turns_it_off(self):
        s = self.session()
        s.wait_for_prompt()
        s.write_file("toggle.py", MOUSE_TOGGLE)
        s.line("python3 toggle.py")
        s.wait_for_text("mouse on")
        s.eventually(lambda: self.mouse_flags(s) == ("1", "1"), "the mouse on at the host")
        s.release("off")
        s.wait_for_text("mouse off")
        s.eventually(lambda: self.mouse_flags(s) == ("0", "0"), "the mouse off at the host while it runs")
        s.release("end")
        s.wait_for_prompt()

    def test_the_mouse_is_off_at_the_host_after_zerak_is_ended(self):
        s = self.session()
        s.wait_for_prompt()
        self.start_reader(s, b"\033[?1002h\033[?1006h")
        s.eventually(lambda: self.mouse_flags(s) == ("1", "1"), "the mouse on at the host")
        os.kill(s.program_pid(), signal.SIGTERM)
        s.eventually(lambda: self.mouse_flags(s) == ("0", "0"), "the mouse off at the host")

    def test_the_prompt_asks_for_no_mouse(self):
        s = self.session()
        s.wait_for_prompt()
        s.line("echo hi")
        s.wait_for_prompt()
        self.assertEqual(self.mouse_flags(s), ("0", "0"))

    # ---- Reports and pastes only as asked ------------------------------------------------

    def test_focus_reports_only_for_a_program_that_asked(self):
        for asked, expected in ((b"", b"xq"), (b"\033[?1004h", b"\033[Ix\033[Oq")):
            with self.subTest(modes=asked):
                s = self.session()
                s.wait_for_prompt()
                path = self.start_reader(s, asked)
                # A colour reply that nobody asked for reaches no program either.
                self.send_bytes(s, b"\033[Ix\033]11;rgb:1111/2222/3333\033\\\033[O")
                s.type("q")
                self.assertEqual(b"".join(self.reads(path)), expected)
                s.wait_for_prompt()
                s.close()

    def test_a_paste_is_text_and_framed_only_when_asked(self):
        for asked, expected in ((b"", b"ab\td\rq"), (b"\033[?2004h", b"\033[200~ab\td\r\033[201~q")):
            with self.subTest(modes=asked):
                s = self.session()
                s.wait_for_prompt()
                path = self.start_reader(s, asked)
                # Whatever the paste holds, none of it acts as a key (Esc c is Alt-c).
                self.send_bytes(s, b"\033[200~ab\033[A\t\033c\x7fd\r\033[201~")
                s.type("q")
                self.assertEqual(b"".join(self.reads(path)), expected)
                s.wait_for_prompt()
                s.close()


    # A paste holding the paste's end marker stays one paste for the command:
    # the stray marker never reaches it, so its own paste is not ended early
    # and the rest is not taken as typing.
    def test_a_paste_holding_its_end_marker_stays_one_paste(self):
        s = self.session()
        s.wait_for_prompt()
        path = self.start_reader(s, b"\033[?2004h")
        clip = os.path.join(s.tmpdir, ".clip")
        with open(clip, "wb") as f:
            f.write(b"ab\033[201~cd")
        # As a terminal pastes: its own markers round the text, in one write.
        s._tmux("load-buffer", "-b", "clip", clip)
        s._tmux("paste-buffer", "-p", "-d", "-b", "clip", "-t", "main")
        time.sleep(0.2)
        s.type("q")
        self.assertEqual(b"".join(self.reads(path)), b"\033[200~abcd\033[201~q")
        s.wait_for_prompt()
        s.close()

if __name__ == "__main__":
    main()
