"""Keys around commands and pastes, end to end: Esc typed while a command runs,
keys typed ahead for a command that reads lines, the emulator's own replies
left unread, bracketed paste as text, and keys typed just as a command ends."""

import os
import time

from harness import PROMPT, PATIENCE, ZerakTestCase, main

ABORTED = "* ABORTED *"


class KeysTest(ZerakTestCase):
    def run_tool(self, s, name, arguments):
        """Runs a program of the test tools, copied to the session's folder."""
        s.copy_tool(name)
        s.line("python3 %s %s" % (name, arguments))

    def paste(self, s, text):
        """A paste as a terminal sends it: line ends as CR, with the paste
        markers when the program asked for them."""
        path = os.path.join(s.tmpdir, ".clip")
        with open(path, "w") as f:
            f.write(text)
        s._tmux("load-buffer", "-b", "clip", path)
        s._tmux("paste-buffer", "-p", "-d", "-b", "clip", "-t", "main")

    def files(self, s):
        return sorted(n for n in os.listdir(s.cwd) if not n.startswith("."))

    def whole_screen(self, s):
        screen = s.screen()
        return [screen.text(row) for row in range(1, 26)]

    # ---- Esc typed while a command runs ------------------------------------------

    def test_esc_during_a_command_abandons_the_rest_of_the_entry(self):
        s = self.session()
        s.wait_for_prompt()
        s.line("sleep 2,")
        s.line("touch after")
        s.wait_for_process("sleep")
        s.keys("Escape")
        s.wait_for_no_process("sleep")
        screen = s.wait_for_prompt()
        time.sleep(0.3)  # room for a wrongly run line to show
        screen = s.wait_for_prompt()
        self.assertFalse(os.path.exists(os.path.join(s.cwd, "after")), screen.dump())
        self.assertFalse(any(ABORTED in screen.text(row) for row in range(1, 26)), screen.dump())

    def test_esc_and_a_key_typed_apart_stay_two_keys(self):
        s = self.session()
        s.wait_for_prompt()
        s.line("sleep 2")
        s.wait_for_process("sleep")
        s.keys("Escape")
        time.sleep(0.5)
        s.type("x")
        # The key check takes the Esc; the x is typed at the prompt.
        screen = s.wait_for(lambda sc: sc.text(25).startswith(PROMPT + "x"), what="the x at the prompt")
        self.assertEqual(screen.text(25), (PROMPT + "x").ljust(80))
        self.assertFalse(any(ABORTED in screen.text(row) for row in range(1, 26)), screen.dump())

    # ---- Keys typed ahead of a command that reads lines ----------------------------

    def test_a_pasted_command_gets_its_input_lines(self):
        s = self.session()
        s.wait_for_prompt()
        # The pasted line is queued at the prompt; the line typed after Enter
        # is type-ahead for cat.
        self.paste(s, "cat > notes.txt\n")
        s.wait_for(lambda sc: sc.text(24).startswith("\u250c\u2500> cat > notes.txt"), what="the paste queued")
        s.keys("Enter")
        s.type("echo TYPED-FOR-CAT\n")
        notes = os.path.join(s.cwd, "notes.txt")
        s.wait_for_file(notes, "echo TYPED-FOR-CAT\n")
        s.keys("C-d")
        s.wait_for_no_process("cat")
        screen = s.wait_for_prompt()
        time.sleep(0.3)
        screen = s.wait_for_prompt()
        with open(notes) as f:
            self.assertEqual(f.read(), "echo TYPED-FOR-CAT\n")
        rows = self.whole_screen(s)
        self.assertNotIn("TYPED-FOR-CAT".ljust(80), rows, screen.dump())
        self.assertNotIn("CHO-FOR-CAT", "".join(rows))
        self.assertEqual(screen.text(25), PROMPT.ljust(80))

    def test_read_gets_the_line_typed_ahead(self):
        s = self.session()
        s.wait_for_prompt()
        # The line and the answer in one go: zerak has both before read starts.
        s.type("read x; echo got=$x")
        s.keys("Enter", "h", "e", "l", "l", "o", "Enter")
        s.wait_for_text("got=hello")
        screen = s.wait_for_prompt()
        time.sleep(0.3)
        screen = s.wait_for_prompt()
        self.assertFalse(any("not found" in screen.text(row) for row in range(1, 26)), screen.dump())
        self.assertEqual(screen.text(25), PROMPT.ljust(80))

    def test_a_reader_that_waits_in_select_gets_the_keys_typed(self):
        # An event loop in line mode (ssh without a remote terminal, a script
        # on select) waits in select, not read, and still gets the keys.
        s = self.session()
        s.wait_for_prompt()
        self.run_tool(s, "select_reader.py", "got")
        s.wait_for_process("python3")
        s.wait_for_text("waiting")
        s.type("hello")
        s.keys("Enter")
        s.wait_for_file(os.path.join(s.cwd, "got"), "hello\n")
        s.wait_for_prompt()

    def test_a_command_that_does_not_read_leaves_the_keys_for_the_prompt(self):
        s = self.session()
        s.wait_for_prompt()
        s.type("sleep 0.5")
        s.keys("Enter", "e", "c", "h", "o", "Space", "k", "e", "p", "t")
        # The key check after the line takes typed keys: the e goes; the rest,
        # never echoed by sleep's terminal, is at the prompt.
        screen = s.wait_for(lambda sc: sc.text(25).startswith(PROMPT + "cho kept"), what="the kept keys")
        self.assertEqual(screen.text(25), (PROMPT + "cho kept").ljust(80))
        self.assertFalse(any("cho kept" in screen.text(row) for row in range(1, 25)), screen.dump())

    def test_keys_typed_while_a_command_that_does_not_read_runs_wait_for_the_prompt(self):
        s = self.session()
        s.wait_for_prompt()
        s.line("sleep 1")
        s.wait_for_process("sleep")
        # The x goes to the key check; the rest is a line of its own.
        s.type("xecho kept")
        s.keys("Enter")
        screen = s.wait_for(lambda sc: any(sc.text(r).rstrip() == "kept" for r in range(1, 25)),
                            what="the typed line's output")
        rows = [screen.text(r).rstrip() for r in range(1, 25)]
        # Nothing was echoed under the sleep: its empty output row, then the
        # status line.
        sleep_row = rows.index("sleep 1")
        self.assertEqual(rows[sleep_row + 1], "", screen.dump())
        self.assertIn("\u2551", rows[sleep_row + 2], screen.dump())

    def test_ctrl_s_and_ctrl_q_stop_and_start_a_commands_output(self):
        s = self.session()
        s.wait_for_prompt()
        s.line("i=0; while :; do i=$((i+1)); echo n$i; sleep 0.05; done")

        def last_count(screen):
            counts = [int(row[1:]) for row in (screen.text(r).rstrip() for r in range(1, 25))
                      if row[:1] == "n" and row[1:].isdigit()]
            return counts[-1] if counts else None

        s.wait_for(lambda sc: last_count(sc) is not None, what="the counting")
        s.keys("C-s")
        # Stopped: the count stands still (a frame's worth may still come).
        seen = {"count": None, "since": time.time()}

        def standing(screen):
            count = last_count(screen)
            if count != seen["count"]:
                seen["count"], seen["since"] = count, time.time()
            return time.time() - seen["since"] > 0.5

        stopped = s.wait_for(standing, what="the output to stop")
        s.keys("C-q")
        s.wait_for(lambda sc: (last_count(sc) or 0) > last_count(stopped), what="the output to go on")
        s.keys("C-c")
        s.wait_for_prompt()

    def test_ctrl_c_still_interrupts_while_keys_are_held(self):
        s = self.session()
        s.wait_for_prompt()
        s.type("sleep 30")
        s.keys("Enter", "a", "b", "c")
        s.wait_for_process("sleep")
        s.keys("C-c")
        s.wait_for_no_process("sleep", timeout=PATIENCE)
        # The held keys come back: the key check takes the a.
        screen = s.wait_for(lambda sc: sc.text(25).startswith(PROMPT + "bc"), what="the held keys")
        self.assertEqual(screen.text(25), (PROMPT + "bc").ljust(80))

    # ---- The emulator's own replies ------------------------------------------------

    def test_unread_cursor_position_reports_are_no_keys(self):
        s = self.session()
        s.wait_for_prompt()
        runs = os.path.join(s.cwd, "runs")
        # In a file: a bracket on the line would be a bracket group.
        s.write_file("ask.sh", "printf '\\033[H\\033[6n\\033[6n'; sleep 1; echo x >> runs\n")
        for entry in range(3):
            s.line("sh ask.sh")
            s.wait_for_process("sleep")
            s.keys("Enter")
            s.wait_for_no_process("sleep")
            s.wait_for_prompt()
        time.sleep(0.5)
        s.wait_for_prompt()
        with open(runs) as f:
            self.assertEqual(f.read(), "x\n" * 3)

    # ---- Paste --------------------------------------------------------------------

    def test_a_pasted_block_is_shown_and_runs_only_at_enter(self):
        # Two lines queued with their box marks, the third in the field;
        # nothing runs until Enter, then all three in order.
        s = self.session()
        s.wait_for_prompt()
        self.paste(s, "touch one\ntouch two\ntouch three")
        s.wait_for(lambda sc: sc.text(23).startswith("\u250c\u2500> touch one")
                   and sc.text(24).startswith("\u251c\u2500> touch two")
                   and sc.text(25) == "\u2558\u2550> touch three".ljust(80), what="the paste shown")
        time.sleep(0.5)
        self.assertEqual(self.files(s), [])
        s.keys("Enter")
        s.wait_for_file(os.path.join(s.cwd, "three"), "")
        screen = s.wait_for_prompt()
        self.assertEqual(self.files(s), ["one", "three", "two"])
        rows = self.whole_screen(s)
        echoes = [row.rstrip() for row in rows if row.rstrip() in ("touch one", "touch two", "touch three")]
        self.assertEqual(echoes, ["touch one", "touch two", "touch three"], screen.dump())

    def test_esc_abandons_a_pasted_block(self):
        s = self.session()
        s.wait_for_prompt()
        self.paste(s, "touch one\ntouch two\n")
        s.wait_for(lambda sc: sc.text(24).startswith("\u251c\u2500> touch two"), what="the paste shown")
        s.keys("Escape")
        s.wait_for_text("* ABORTED *")
        screen = s.wait_for_prompt()
        time.sleep(0.3)
        self.assertEqual(self.files(s), [])
        self.assertEqual(screen.text(25), PROMPT.ljust(80))

    def test_a_pasted_line_longer_than_the_field_is_queued_whole(self):
        s = self.session()
        s.wait_for_prompt()
        name = "n" * 194
        line = "touch " + name  # 200 characters
        self.assertEqual(len(line), 200)
        self.paste(s, line + "\n")
        s.wait_for(lambda sc: sc.text(22).startswith("\u250c\u2500> touch nnn"), what="the long line queued")
        s.keys("Enter")
        s.wait_for_file(os.path.join(s.cwd, name), "")
        s.wait_for_prompt()
        self.assertEqual(self.files(s), [name])

    def test_refused_pastes_beep_once_and_run_nothing(self):
        # 51 lines are more than an entry holds; an Esc makes a paste no text.
        for paste, notice in ((b"".join(b"touch f%d\r" % n for n in range(51)), "Paste refused: 51 lines"),
                              (b"touch a\x1b[31m\rtouch b\r", "Paste refused: it holds control")):
            with self.subTest(notice=notice):
                terminal = self.raw_terminal()
                # Bracketed paste is on while zerak reads keys.
                terminal.read_until(b"\033[?2004h")
                terminal.read_for(0.5)
                terminal.output = b""
                terminal.send(b"\033[200~" + paste + b"\033[201~")
                terminal.read_until(notice.encode())
                terminal.read_for(0.5)
                self.assertEqual(terminal.output.count(b"\a"), 1, terminal.output)
                terminal.send(b"\r")
                terminal.read_for(1.0)
                self.assertEqual([n for n in os.listdir(terminal.tmpdir) if not n.startswith(".")], [])

    # A paste whose text holds the paste's end marker (tmux passes it on
    # inside its own markers): what follows the stray marker is pasted text
    # too, so the paste is refused whole and none of it runs; the field keeps
    # what was typed, and typing goes on.
    def test_a_paste_holding_its_end_marker_is_refused_and_nothing_after_it_runs(self):
        s = self.session()
        s.wait_for_prompt()
        s.type("touch typed")
        self.paste(s, "touch first \x1b[201~; touch ran\necho x\n")
        s.wait_for_text("Paste refused: it holds a paste's end marker")
        time.sleep(0.5)
        self.assertEqual(self.files(s), [])
        s.keys("Enter")
        s.wait_for_file(os.path.join(s.cwd, "typed"), "")
        s.wait_for_prompt()
        time.sleep(0.3)
        self.assertEqual(self.files(s), ["typed"])

    def test_bracketed_paste_stays_on_while_a_command_runs(self):
        # So that a paste into a command is known as a paste: its text goes
        # to the command, framed only if the command asked for it.
        terminal = self.raw_terminal()
        terminal.read_until(b"\033[?2004h")
        terminal.read_for(0.3)
        terminal.send(b"sleep 0.3; echo x$((6*7))y\r")
        during = terminal.read_until(b"x42y")
        self.assertNotIn(b"\033[?2004l", during)

    def test_a_paste_while_a_command_runs_goes_to_the_command(self):
        s = self.session()
        s.wait_for_prompt()
        s.line("cat > pasted.txt")
        s.wait_for_process("cat")
        time.sleep(0.2)
        self.paste(s, "hello\nworld\n")
        path = os.path.join(s.cwd, "pasted.txt")
        s.wait_for_file(path, "hello\nworld\n")
        s.keys("C-d")
        s.wait_for_no_process("cat")
        s.wait_for_prompt()

    # More than the terminal's 4 KB of input at once, as a bracketed paste:
    # whether it begins at the prompt with the line that starts cat or comes
    # while cat runs, the file is the paste, without a paste marker in it.
    def test_a_large_paste_reaches_a_command_whole(self):
        body = "".join("line %03d of the paste: %s\n" % (n, "abcdefghijklmnopqrstuvwxyz"[:n % 27]) for n in range(160))
        self.assertGreater(len(body), 5000)
        for when in ("with the line", "while cat runs"):
            with self.subTest(when=when):
                s = self.session()
                s.wait_for_prompt()
                if when == "with the line":
                    # At the prompt the paste would be an entry of 161 lines,
                    # more than an entry holds: refused whole, nothing runs.
                    self.paste(s, "cat > pasted.txt\n" + body)
                    s.wait_for_text("Paste refused: 161 lines")
                    s.wait_for_prompt()
                    time.sleep(0.3)
                    self.assertFalse(os.path.exists(os.path.join(s.cwd, "pasted.txt")))
                    s.close()
                    continue
                else:
                    s.line("cat > pasted.txt")
                    s.wait_for_process("cat")
                    s.paste(b"\033[200~" + body.replace("\n", "\r").encode() + b"\033[201~")
                s.wait_for_file("pasted.txt", body, timeout=60)
                s.keys("C-d")
                s.wait_for_no_process("cat")
                s.wait_for_prompt()
                with open(os.path.join(s.cwd, "pasted.txt")) as f:
                    self.assertEqual(f.read(), body)
                s.close()

    def test_a_command_that_asks_for_bracketed_paste_gets_it(self):
        s = self.session()
        s.wait_for_prompt()
        self.run_tool(s, "raw_reader.py", "got --paste")
        # "ready" comes after the request in the same write: once it shows,
        # the request has reached the terminal.
        s.wait_for_text("ready")
        self.paste(s, "hi there\n")
        out = os.path.join(s.cwd, "got")
        s.wait_for_file(out)
        with open(out) as f:
            got = bytes.fromhex(f.read())
        self.assertEqual(got, b"\033[200~hi there\r\033[201~")
        s.wait_for_prompt()

    def test_the_key_check_takes_no_pasted_text(self):
        # The key check after the first line must not eat the first letter of
        # the next pasted line.
        s = self.session()
        s.wait_for_prompt()
        self.paste(s, "sleep 0.3\ntouch second\n")
        s.wait_for(lambda sc: sc.text(24).startswith("\u251c\u2500> touch second"), what="the paste queued")
        s.keys("Enter")
        s.wait_for_file(os.path.join(s.cwd, "second"), "")
        s.wait_for_prompt()
        self.assertFalse(os.path.exists(os.path.join(s.cwd, "econd")))

    # ---- Keys typed just as a command ends ---------------------------------------

    def test_keys_typed_around_a_commands_end_arrive_whole_and_in_order(self):
        s = self.session()
        s.wait_for_prompt()
        tail = "abcdefghij"
        for offset in range(30):
            s.line("sleep 0.2")
            time.sleep(0.12 + offset * 0.01)
            s.type("zz" + tail)
            # The key check takes at most the first key typed; the rest is at
            # the prompt, whole and in order.
            # The prompt bar itself, not the status line command's echo of
            # the keys on the row before the bar is drawn over it.
            screen = s.wait_for(lambda sc: sc.text(25).startswith(PROMPT) and
                                sc.text(25).rstrip().endswith(tail) and
                                s.cursor()[:2] == (25, 5 + len(sc.text(25).rstrip()) - 4),
                                what="the keys at offset %d" % offset)
            field = screen.text(25)[4:].rstrip()
            self.assertIn(field, ("z" + tail, "zz" + tail), "offset %d:\n%s" % (offset, screen.dump()))
            # Neither the sleep nor the status line's "cd" reads: nothing
            # echoed the keys above the prompt bar.
            self.assertFalse(any(tail in screen.text(r) for r in range(1, 25)),
                             "offset %d:\n%s" % (offset, screen.dump()))
            s.keys("Escape")
            s.wait_for(lambda sc: sc.text(25) == PROMPT.ljust(80), what="the emptied field")


if __name__ == "__main__":
    main()
