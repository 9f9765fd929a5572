"""What zerak tells the terminal besides the screen, read from a raw
pseudo-terminal that keeps every byte: the folder (OSC 7), the marks of an
entry (OSC 133), the title, a command's clipboard writes when allowed, and
nothing of it to terminals that would show it."""

import os
import re
import socket
import urllib.parse

from harness import RawTerminal, ZerakTestCase, main

FOLDER_REPORT = re.compile(rb"\x1b\]7;file://([^\x1b\x07]*)\x1b\\")
# The prompt bar itself, not an entry's log row that starts the same way.
PROMPT_BYTES = ("\u2550\u2550> " + " " * 70).encode()
CONTINUED = "\u2558\u2550>".encode()


class HostReportTest(ZerakTestCase):
    def raw(self, **options):
        terminal = RawTerminal(**options)
        self.addCleanup(terminal.close)
        terminal.read_until(PROMPT_BYTES)
        return terminal

    def folders_reported(self, output):
        return [urllib.parse.unquote_to_bytes(match.group(1)) for match in FOLDER_REPORT.finditer(output)]

    def test_the_folder_is_reported_whatever_its_name_holds(self):
        t = self.raw()
        start = os.path.realpath(t.tmpdir).encode()
        host = socket.gethostname().encode()
        self.assertEqual(self.folders_reported(t.output), [host + start])
        name = "zz b%c\nd"
        os.mkdir(os.path.join(t.tmpdir, name))
        t.send(b"cd zz*\r")
        reported = t.wait_for(re.compile(rb"\x1b\]7;file://[^\x1b]*%0Ad\x1b\\"))
        t.wait_for(PROMPT_BYTES, reported)
        self.assertEqual(self.folders_reported(t.output)[-1], host + start + b"/" + name.encode())
        # A line that stays in the folder reports nothing new.
        before = len(t.output)
        t.send(b"true\r")
        t.read_until(PROMPT_BYTES)
        t.read_for(0.3)
        self.assertEqual(self.folders_reported(t.output[before:]), [])

    def test_an_entry_is_marked_from_its_log_row_to_its_last_status(self):
        t = self.raw()
        t.send(b"true,\r")
        t.read_until(CONTINUED)
        t.send(b"sh -c 'exit 3'\r")
        t.read_until(PROMPT_BYTES)
        marks = re.findall(rb"\x1b\[(\d+);(\d+)H\x1b\]133;([ABCD][;\d]*)\x1b\\", t.output)
        self.assertEqual([mark for _, _, mark in marks], [b"A", b"B", b"C", b"D;3"])
        # The prompt's marks are on the entry's first log row, the typed text after its prompt.
        self.assertEqual(marks[0][:2], (b"24", b"1"))
        self.assertEqual(marks[1][:2], (b"24", b"5"))
        # Marks change no cell: the log row still reads as the log.
        log_row = t.output.index(b"\x1b]133;A")
        self.assertIn("\u250c\u2500>".encode(), t.output[max(0, log_row - 200):log_row])

    def test_an_abandoned_entry_ends_without_a_status(self):
        t = self.raw()
        t.send(b"true,\r")
        t.read_until(CONTINUED)
        t.send(b"\x1b")
        t.wait_for(b"\x1b]133;D\x1b\\")
        self.assertNotIn(b"\x1b]133;C", t.output)

    def test_the_title_names_the_folder_then_the_command_and_is_given_back(self):
        t = self.raw()
        folder = os.path.realpath(t.tmpdir).encode()
        self.assertIn(b"\x1b[22;0t", t.output)
        self.assertIn(b"\x1b]2;zerak: " + folder + b"\x1b\\", t.output)
        t.send(b"sleep 1\r")
        running = t.wait_for(b"\x1b]2;sleep 1\x1b\\")
        t.wait_for(b"\x1b]2;zerak: " + folder + b"\x1b\\", running)
        # A command that sets the title has it while it runs.
        t.send(b"printf '\\033]2;own title\\007'; sleep 0.2\r")
        owned = t.wait_for(b"\x1b]2;own title\x1b\\")
        t.wait_for(b"\x1b]2;zerak: ", owned)
        t.send(b"/x\r")
        self.assertEqual(t.exit_status(), 0)
        self.assertTrue(t.output.endswith(b"\x1b[23;0t") or b"\x1b[23;0t" in t.output[-80:])
        self.assertGreater(t.output.rindex(b"\x1b[23;0t"), t.output.rindex(b"\x1b]2;"))

    def test_clipboard_writes_pass_only_when_allowed_and_reads_never(self):
        write = b"printf '\\033]52;c;aGVsbG8=\\007'\r"
        # Asks for the clipboard and says whether an answer came within a second.
        asker = ("import os, select, tty\n"
                 "tty.setraw(0)\n"
                 "os.write(1, b'\\033]52;c;?\\007')\n"
                 "readable = select.select((0,), (), (), 1)[0]\n"
                 "print('ANS' if readable else 'NO', 'WER')\n")
        for options, passed in (({"arguments": ["--clipboard"]}, True), ({"env": {"ZERAK_CLIPBOARD": "1"}}, True),
                                ({}, False)):
            with self.subTest(options=options):
                t = self.raw(**options)
                with open(os.path.join(t.tmpdir, "ask.py"), "w") as script:
                    script.write(asker)
                t.send(write)
                t.read_until(PROMPT_BYTES)
                t.send(b"python3 ask.py\r")
                answered = t.wait_for(re.compile(rb"(ANS|NO) WER"))
                t.wait_for(PROMPT_BYTES, answered)
                self.assertEqual(t.output.count(b"\x1b]52;c;aGVsbG8=\x1b\\"), 1 if passed else 0)
                self.assertNotIn(b"52;c;?", t.output)
                self.assertIn(b"NO WER", t.output)

    def test_terminals_that_would_show_them_get_no_reports(self):
        for term in ("linux", "vt100"):
            with self.subTest(term=term):
                t = self.raw(env={"TERM": term, "ZERAK_CLIPBOARD": "1"})
                t.send(b"cd /tmp\r")
                t.read_until(PROMPT_BYTES)
                t.send(b"printf '\\033]52;c;aGVsbG8=\\007'\r")
                t.read_until(PROMPT_BYTES)
                t.send(b"/x\r")
                t.exit_status()
                for report in (b"\x1b]7;", b"\x1b]133;", b"\x1b]2;", b"\x1b[22;0t", b"\x1b[23;0t", b"\x1b]52;"):
                    self.assertNotIn(report, t.output)


if __name__ == "__main__":
    main()
