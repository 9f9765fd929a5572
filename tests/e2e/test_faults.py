"""zerak under faults and hostile input, end to end: output no terminal should
get, storms of keys, signals from outside, resizes and odd terminal sizes. In
each case zerak keeps working (or ends cleanly) and gives the terminal back."""

import os
import random
import re
import signal
import time

from harness import (ABORTED, BIN_DIR, BLACK_ON_GREY, DATE_AND_TIME, PATIENCE, PROMPT, STATUS, Session,
                     ZerakTestCase, eventually, hold, main, make_temporary_folder, process_alive,
                     process_descendants, process_state, remove_temporary_folder, wait_for_no_command,
                     wait_for_process)
# The clock alone: the key reader keeps it current on row 24 also when that
# row holds no status line (after an abandoned entry).
CLOCK = re.compile(r"^%s( \u2551 .*| {61})$" % DATE_AND_TIME)
CLOCK_TEXT = re.compile(r"^%s$" % DATE_AND_TIME)


def terminal_defaults(rows):
    """A terminal as a program should leave it (the cursor shown among them)."""
    return {"alternate_on": "0", "cursor_flag": "1", "insert_flag": "0", "keypad_cursor_flag": "0",
            "keypad_flag": "0", "origin_flag": "0", "wrap_flag": "1", "scroll_region_upper": "0",
            "scroll_region_lower": str(rows - 1), "mouse_any_flag": "0", "mouse_all_flag": "0",
            "mouse_sgr_flag": "0"}


# The local modes a command must start in, printed as "icanon echo " when they are on.
MODES_COMMAND = "stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo | tr '\\n' ' '"


def noise(seed, size):
    return random.Random(seed).randbytes(size)


def csi(text):
    return b"\x1b[" + text.encode()


# Output that a command leaves behind; each case runs as "cat out.bin" unless it
# names a command. "\x1b[b" (repeat) before any character and more than 16
# parameters once hung and crashed the emulator.
HOSTILE_OUTPUT = [
    ("random bytes", noise(7, 3000000), None),
    ("huge cursor position", csi("99999999999;99999999HX"), None),
    ("huge counts", csi("12;1H") + b"".join(csi("999999999" + final) for final in "LM@PXSTIZ")
     + csi("99999999999m") + b"X" + csi("999999999b"), None),
    ("repeat before any character", csi("b") + csi("999999999b"), None),
    ("seventeen parameters", csi(";".join(["1"] * 17) + "m") + csi(":".join(["38"] * 40) + "m")
     + b"after", None),
    ("endless OSC", b"\x1b]0;" + b"x" * 1000000, None),
    ("endless DCS", b"\x1bP" + b"q" * 1000000, None),
    ("endless CSI parameter", b"\x1b[" + b"7" * 1000000, None),
    ("scroll region and origin mode left set", csi("5;10r") + csi("?6h") + b"inside", None),
    ("alternate screen left on", csi("?1049h") + csi("2J") + b"alternate", None),
    ("cursor hidden, reverse video, 132 columns", csi("?25l") + csi("?5h") + csi("?3h")
     + csi("8;10;10t"), None),
    ("full reset", b"\x1bc", None),
    ("keypad, mouse, paste, insert and wrap modes left set",
     b"".join(csi(mode) for mode in ("?1h", "?1000h", "?1003h", "?1006h", "?2004h", "4h", "?7l", "?12h",
                                     "5 q")) + b"\x1b=", None),
    ("raw mode without echo", None, "stty raw -echo"),
]


class FaultTest(ZerakTestCase):
    def run_line(self, s, line, timeout=PATIENCE):
        """Types a line, waits until zerak has it, runs it and waits for the
        prompt that follows the command."""
        s.type(line)
        s.wait_for(lambda sc: sc.text(25).startswith(PROMPT + line), what="the typed line")
        s.keys("Enter")

        def empty_prompt():
            screen = s.screen()
            return screen if screen.text(25) == PROMPT.ljust(80) and s.cursor()[:2] == (25, 5) else None
        return s.eventually(empty_prompt, "the prompt after %r" % line, timeout)

    def assertPromptBar(self, screen):
        self.assertTrue(STATUS.match(screen.text(24)), screen.dump())
        self.assertEqual(set(screen.attributes(24)), {BLACK_ON_GREY})
        self.assertEqual(screen.text(25), PROMPT.ljust(80))
        self.assertEqual(set(screen.attributes(25)), {BLACK_ON_GREY})

    def assertNextCommandSound(self, s):
        """The next command's output lands on row 23 under its echo, the bar is
        whole, the cursor is shown behind the prompt, and the command got a
        terminal in cooked modes with echo."""
        screen = self.run_line(s, "echo ok")
        self.assertEqual(screen.text(22), "echo ok".ljust(80), screen.dump())
        self.assertEqual(screen.text(23), "ok".ljust(80), screen.dump())
        self.assertPromptBar(screen)
        self.assertEqual(s.cursor(), (25, 5, True))
        screen = self.run_line(s, MODES_COMMAND)
        self.assertEqual(screen.text(23), "icanon echo".ljust(80), screen.dump())

    def assertTerminalAgrees(self, s, pid):
        """A resize below 80x25 and back makes zerak paint its whole console
        again from its cells; if the terminal had drifted from them, the
        repainted screen would differ from what was shown before."""
        s.wait_until_idle(pid)
        before, cursor = s.screen(), s.cursor()
        s.resize(60, 20)
        s.wait_until_idle(pid)
        s.resize(80, 25)
        s.wait_until_idle(pid)
        after = s.screen()
        for row in range(1, 26):
            if row == 24:
                # The clock may have ticked meanwhile, onto a blank row too.
                clock = after.text(24)[:19]
                self.assertTrue(clock == before.text(24)[:19] or CLOCK_TEXT.match(clock), after.dump())
                self.assertEqual(after.rows[23][19:], before.rows[23][19:], "row 24")
                continue
            self.assertEqual(after.rows[row - 1], before.rows[row - 1],
                             "row %d\nbefore:\n%s\nafter:\n%s" % (row, before.dump(), after.dump()))
        self.assertEqual(s.cursor(), cursor)

    def assertTerminalGivenBack(self, s, rows=25):
        """After zerak has ended: the line modes as before it started, and the
        terminal's own modes at their defaults."""
        self.assertTrue(s.modes_restored(), "terminal modes changed")
        self.assertEqual(s.terminal_flags(), terminal_defaults(rows))

    def assertLeavesCleanly(self, s, rows=25):
        s.line("/x")
        self.assertEqual(s.exit_status(), 0)
        self.assertTerminalGivenBack(s, rows)

    # ---- Output no terminal should get ------------------------------------------

    def test_hostile_output_leaves_the_console_and_the_next_command_sound(self):
        for name, data, command in HOSTILE_OUTPUT:
            with self.subTest(name):
                s = Session(record_modes=True)
                try:
                    s.wait_for_prompt()
                    zerak = s.program_pid()
                    if data is not None:
                        with open(os.path.join(s.cwd, "out.bin"), "wb") as f:
                            f.write(data)
                    flags = s.terminal_flags()
                    self.run_line(s, command or "cat out.bin")
                    self.assertPromptBar(s.screen())
                    self.assertEqual(s.terminal_flags(), flags)
                    self.assertTerminalAgrees(s, zerak)
                    self.assertNextCommandSound(s)
                    self.assertLeavesCleanly(s)
                finally:
                    s.close()

    # ---- A storm of keys at the prompt --------------------------------------------

    def test_a_storm_of_keys_at_the_prompt_breaks_nothing(self):
        s = self.session(record_modes=True)
        start = s.wait_for_prompt()
        zerak = s.program_pid()
        allowed = {start.text(row) for row in range(1, 24)} | {" " * 80, ABORTED.ljust(80)}

        def check(sent):
            s.wait_until_idle(zerak)
            screen = s.screen()
            where = "after %d keys:\n%s" % (sent, screen.dump())
            for row in range(1, 25):
                self.assertTrue(screen.text(row) in allowed or CLOCK.match(screen.text(row)),
                                "row %d %s" % (row, where))
            # The field holds at most 71 characters (columns 5-75); End may put
            # the cursor one further.
            self.assertTrue(screen.text(25).startswith(PROMPT), where)
            self.assertEqual(screen.text(25)[75:], " " * 5, where)
            self.assertEqual(set(screen.attributes(25)), {BLACK_ON_GREY}, where)
            row, column, shown = s.cursor()
            self.assertEqual(row, 25, where)
            self.assertTrue(5 <= column <= 76, "column %d %s" % (column, where))
            self.assertTrue(shown, where)
            return screen

        # Insert mode fills the line to its limit of 71: the cursor stops on the
        # 70th cell, so the 71st key goes in before the 70th character; the
        # keys after it only beep.
        digits = "0123456789" * 8
        s.keys("IC")
        s.type(digits)
        screen = check(80)
        self.assertEqual(screen.text(25), PROMPT + digits[:69] + digits[70] + digits[69] + " " * 5)
        s.keys("IC", "Escape")
        rng = random.Random(1)
        sent = 82
        for batch in range(8):
            for event in storm(rng, 1500):
                sent += event.send(s)
            check(sent)
            # A long paste, in overwrite mode: in insert mode each key past the
            # limit beeps, and the beeps take their time.
            self.overwrite_mode(s, zerak)
            data = paste_bytes(rng, 3000)
            s.paste(data)
            sent += len(data)
            check(sent)
        # Esc empties the line, a second one abandons whatever is left.
        for _ in range(2):
            s.keys("Escape")
            s.wait_until_idle(zerak)
        screen = s.screen()
        self.assertEqual(screen.text(25), PROMPT.ljust(80), screen.dump())
        self.assertEqual(s.cursor(), (25, 5, True))
        self.assertTerminalAgrees(s, zerak)
        screen = self.run_line(s, "echo alive")
        self.assertEqual(screen.text(22), "echo alive".ljust(80), screen.dump())
        self.assertEqual(screen.text(23), "alive".ljust(80), screen.dump())
        self.assertPromptBar(screen)
        self.assertLeavesCleanly(s)

    def overwrite_mode(self, s, zerak):
        """Finds the editor's mode from what a typed key does, and leaves it in
        overwrite mode with an empty line."""
        for keys in (["Escape"], ["Escape"], ["a", "b", "Home", "c"]):
            s.keys(*keys)
            s.wait_until_idle(zerak)
        field = s.screen().text(25)[4:].rstrip()
        self.assertIn(field, ("cb", "cab"), s.screen().dump())
        if field == "cab":
            s.keys("IC")
        s.keys("Escape")
        s.wait_until_idle(zerak)

    # ---- Signals ------------------------------------------------------------------

    def end_by_signal(self, number, line=None, ready=None):
        """Runs line (if any) until ready gives its processes, sends zerak the
        signal and checks that zerak, the line's processes and the terminal's
        modes are as they should be."""
        s = Session(record_modes=True)
        processes = []
        try:
            s.wait_for_prompt()
            zerak = s.program_pid()
            processes.append(zerak)
            if line:
                s.line(line)
                processes += [pid for pid, _ in ready(zerak)]
            os.kill(zerak, number)
            self.assertNotEqual(s.exit_status(), 0)
            self.assertTerminalGivenBack(s)
            if not line:
                # The cursor was left on a fresh line below the prompt bar.
                screen = s.screen()
                rows = [r for r in range(1, 26) if "__EXITED__" in screen.text(r)]
                self.assertTrue(screen.text(rows[0]).startswith("__EXITED__"), screen.dump())
                self.assertEqual(screen.text(rows[0] - 1), PROMPT.ljust(80), screen.dump())
            self.assertEqual(left_behind(processes), [])
        finally:
            s.close()
            end_processes(processes)

    def test_a_signal_from_outside_ends_zerak_and_its_command_cleanly(self):
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            # zcmd runs a plain command itself; with a shell between, the shell.
            for line in (None, "sleep 30", "sh -c 'sleep 30; true'"):
                with self.subTest(signal=signal.Signals(number).name, line=line):
                    self.end_by_signal(number, line, wait_for_sleep)

    # A process below the interpreter that has stopped keeps a SIGHUP pending
    # until it is continued, so zerak sends SIGCONT after it. Each case runs
    # three times, since it must hold every time.
    def test_a_signal_from_outside_ends_a_stopped_command_too(self):
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            for attempt in range(3):
                with self.subTest(signal=signal.Signals(number).name, attempt=attempt):
                    self.end_by_signal(number, "sh -c 'kill -STOP $$; true'", wait_for_stop)

    def test_closing_the_terminal_ends_zerak_and_its_command(self):
        for running in (False, True):
            with self.subTest(command_running=running):
                s = Session()
                try:
                    s.wait_for_prompt()
                    zerak = s.program_pid()
                    processes = [zerak]
                    if running:
                        s.line("sh -c 'sleep 30; true'")
                        processes += [pid for pid, _ in wait_for_sleep(zerak)]
                    s.close_terminal()
                    self.assertEqual(left_behind(processes), [])
                finally:
                    s.close()

    def test_a_killed_command_gives_the_prompt_back(self):
        # The command itself, and the shell above a command (whose child then
        # loses its terminal).
        for line, victim in (("sleep 30", "sleep"), ("sh -c 'sleep 30; true'", "sh")):
            with self.subTest(line):
                s = Session(record_modes=True)
                try:
                    s.wait_for_prompt()
                    zerak = s.program_pid()
                    s.line(line)
                    processes = wait_for_sleep(zerak)
                    os.kill([pid for pid, name in processes if name == victim][0], signal.SIGKILL)
                    screen = s.wait_for_prompt()
                    self.assertEqual(screen.text(22), line.ljust(80), screen.dump())
                    self.assertEqual(left_behind([pid for pid, _ in processes]), [])
                    self.assertEqual(process_descendants(zerak), [])
                    self.assertNextCommandSound(s)
                    self.assertLeavesCleanly(s)
                finally:
                    s.close()

    def test_ctrl_backslash_stops_a_command_that_ignores_ctrl_c(self):
        s = self.session(record_modes=True)
        s.wait_for_prompt()
        zerak = s.program_pid()
        s.line("""sh -c 'trap "" INT; while :; do sleep 1; done'""")
        shells = [pid for pid, name in wait_for_sleep(zerak) if name != "sleep"]
        s.keys("C-c")
        time.sleep(1.5)
        self.assertEqual(left_behind(shells, timeout=0), shells, "Ctrl-C ended the loop")
        self.assertFalse(s.screen().text(25).startswith(PROMPT), s.screen().dump())
        s.keys("C-\\")
        s.wait_for_prompt()
        self.assertEqual(left_behind(shells), [])
        self.assertEqual(process_descendants(zerak), [])
        self.assertNextCommandSound(s)
        self.assertLeavesCleanly(s)

    # A stopped command would hold Ctrl-C and Ctrl-\ pending, so that no key
    # brings the prompt back, and could outlive zerak. There is no job
    # control to resume it: zerak continues it.
    def test_a_command_that_stops_itself_does_not_wedge_zerak(self):
        for line in ("kill -STOP $$", "sh -c 'kill -STOP $$; echo resumed'"):
            with self.subTest(line):
                s = Session(record_modes=True)
                processes = []
                try:
                    s.wait_for_prompt()
                    zerak = s.program_pid()
                    s.line(line)
                    # A stopped interpreter is continued at once, and the line
                    # is over; a stopped process below it is continued when
                    # the user presses Ctrl-C.
                    below = []

                    def stopped_or_over(screen):
                        below[:] = process_descendants(zerak)
                        if any(process_state(pid) == "T" for pid, _ in below):
                            return True
                        return screen.text(22) == line.ljust(80) and screen.text(25) == PROMPT.ljust(80)

                    s.wait_for(stopped_or_over, what="the command stopped or over")
                    processes = [pid for pid, _ in below]
                    s.keys("C-c")
                    s.wait_for_prompt()
                    self.assertEqual(left_behind(processes), [])
                    self.assertNextCommandSound(s)
                    self.assertLeavesCleanly(s)
                finally:
                    s.close()
                    end_processes(processes)

    # ---- Terminal sizes -----------------------------------------------------------

    def test_a_resize_below_80x25_and_back_keeps_the_console(self):
        s = self.session(record_modes=True)
        s.wait_for_prompt()
        zerak = s.program_pid()
        self.run_line(s, "echo before")
        # At the prompt: assertTerminalAgrees goes to 60x20 and back.
        self.assertTerminalAgrees(s, zerak)
        # While a command writes, and while a line is typed and run out of sight.
        # (The command writes once the terminal is small: a fixed sleep could
        # end before a busy machine had resized.)
        line = "sh -c '%s; echo during'" % hold("go")
        s.line(line)
        s.wait_until_held("go")
        s.resize(60, 20)
        s.release("go")
        wait_for_no_command(zerak)
        s.resize(50, 15)
        s.wait_until_idle(zerak)
        s.line("echo small")
        wait_for_no_command(zerak)
        for width, height in ((79, 25), (80, 24), (40, 10), (80, 25)):
            s.resize(width, height)
            s.wait_until_idle(zerak)
        screen = s.screen()
        self.assertEqual(screen.text(15), line.ljust(80), screen.dump())
        self.assertEqual(screen.text(16), "during".ljust(80), screen.dump())
        self.assertEqual(screen.text(18), (PROMPT + "echo small").ljust(80), screen.dump())
        self.assertEqual(screen.text(22), "echo small".ljust(80), screen.dump())
        self.assertEqual(screen.text(23), "small".ljust(80), screen.dump())
        self.assertPromptBar(screen)
        self.assertEqual(s.cursor(), (25, 5, True))
        self.assertNextCommandSound(s)
        self.assertLeavesCleanly(s)

    def test_resizes_while_a_command_floods_the_screen(self):
        s = self.session(record_modes=True)
        s.wait_for_prompt()
        zerak = s.program_pid()
        with open(os.path.join(s.cwd, "out.bin"), "wb") as f:
            f.write(noise(3, 2000000))
        # The flood lasts until the resizes are over, however fast the build
        # under test takes it in, and ends with lines of "y".
        s.write_file("flood.sh", "cat out.bin\nwhile [ ! -e stop ]; do yes | head -c 200000; done\n"
                                 "yes | head -c 20000\n")
        s.line("sh flood.sh")
        rng = random.Random(3)
        for _ in range(25):
            s.resize(*rng.choice([(80, 25), (60, 20), (100, 40), (79, 25), (80, 24), (30, 5), (200, 60)]))
            time.sleep(rng.random() * 0.05)
        s.resize(80, 25)
        s.write_file("stop", "")
        wait_for_no_command(zerak, timeout=60)
        s.wait_until_idle(zerak)
        # Blocked in its wait is not yet done: after a change of height zerak
        # waits for the terminal to say where its cursor went, and a terminal
        # behind on a flood answers late. The screen comes right once it has.
        screen = s.wait_for(lambda sc: sc.text(23) == "y".ljust(80) and sc.text(25).startswith(PROMPT),
                            what="the flood's last line above the prompt bar")
        self.assertEqual(screen.text(23), "y".ljust(80), screen.dump())
        self.assertPromptBar(screen)
        self.assertTerminalAgrees(s, zerak)
        self.assertNextCommandSound(s)
        self.assertLeavesCleanly(s)

    def test_a_large_terminal_shows_a_pinned_console_at_the_top_left(self):
        s = self.session(record_modes=True, width=200, height=60, whole_pane=False,
                         command=[os.path.join(BIN_DIR, "zerak"), "--screen", "80x25"])
        start = s.wait_for_prompt()
        self.assertEqual(start.text(21), "Type HELP [ENTER] for help.".ljust(80))
        self.assertPromptBar(start)
        self.assertNextCommandSound(s)
        lines = s.full_text()
        for row, text in enumerate(lines[:60], 1):
            self.assertEqual(text[80:].strip(), "", "row %d beyond column 80" % row)
            if row > 25:
                self.assertEqual(text.strip(), "", "row %d below the console" % row)
        self.assertLeavesCleanly(s, rows=60)

    def test_a_terminal_smaller_than_the_console_refuses_to_start(self):
        # Below 40x10, or below the size that --screen pins.
        for width, height, pinned in ((39, 25, None), (80, 9, None), (30, 5, None), (79, 25, "80x25"),
                                      (80, 24, "80x25")):
            with self.subTest(size="%dx%d" % (width, height), screen=pinned):
                folder = make_temporary_folder("zerak-small-")
                errors = os.path.join(folder, "errors")
                # "before" shows whether zerak wrote anything to the terminal.
                command = ["sh", "-c", 'printf "before\\n"; e=$1; shift; exec "$0" "$@" 2>"$e"',
                           os.path.join(BIN_DIR, "zerak"), errors] + (["--screen", pinned] if pinned else [])
                s = Session(record_modes=True, width=width, height=height, command=command)
                try:
                    self.assertEqual(s.exit_status(), 1)
                    self.assertTrue(s.modes_restored(), "terminal modes changed")
                    with open(errors) as f:
                        message = f.read().splitlines()
                    self.assertEqual(len(message), 1, message)
                    self.assertRegex(message[0], r"(?<!\d)%d(?!\d).*(?<!\d)%d(?!\d)" % (width, height))
                    lines = s.full_text()
                    self.assertEqual(lines[0].rstrip(), "before")
                    self.assertEqual(lines[1].rstrip(), "__EXITED__ 1")
                finally:
                    s.close()
                    remove_temporary_folder(folder)


# ---- Helpers ----------------------------------------------------------------------

def wait_for_sleep(zerak, timeout=PATIENCE):
    """(pid, name) of zerak's command down to its sleep, once the sleep runs."""
    return wait_for_process(zerak, "sleep", timeout)


def wait_for_stop(zerak, timeout=PATIENCE):
    """(pid, name) of zerak's command, once a process of it has stopped."""
    def stopped():
        processes = process_descendants(zerak)
        return processes if any(process_state(pid) == "T" for pid, _ in processes) else None
    return eventually(stopped, "a stopped process below zerak", timeout)


def end_processes(pids):
    """Kills what a failed case left behind, so that it does not outlive the test."""
    for pid in pids:
        if process_alive(pid):
            os.kill(pid, signal.SIGKILL)


def left_behind(pids, timeout=PATIENCE):
    """The pids still alive after a grace time (orphans are reaped by init)."""
    try:
        eventually(lambda: not any(process_alive(pid) for pid in pids), "their end", timeout, every=0.05)
    except AssertionError:
        pass
    return [pid for pid in pids if process_alive(pid)]


# ---- The storm --------------------------------------------------------------------

NAMED_KEYS = (["Left", "Right", "Up", "Down", "Home", "End", "DC", "BSpace", "PPage", "NPage",
               "Tab", "BTab", "C-Left", "C-Right", "S-Up", "M-Left", "C-Home", "C-\\", "C-]",
               "C-@", "M-Escape"]
              + ["F%d" % n for n in range(1, 13)]
              + ["C-%s" % c for c in "abcdefghiklnopqrstuvwxyz"]  # no C-j, C-m: Enter
              + ["M-%s" % c for c in "abcdxyz019"])
TEXT = "abcdefghijklmnopqrstuvwxyz ABCXYZ0123456789.,;:-_/\\|'\"`~!?*()<>{}$%&#=+@^" \
       "\u00e9\u00fc\u00df\u00e5\u2500\u2550\u2591\u20ac\u6f22\U0001f600"
# Beginnings of sequences, cut off or run into what follows.
TORN = ["\x1b", "\x1b[", "\x1b[1;", "\x1b[2", "\x1b[1;5", "\x1bO", "\x1b[[", "\x1b[?", "\x1b]",
        "\x1bP", "\x1b[99999999999", "\x1b[" + ";" * 40]


class Literal:
    def __init__(self, text):
        self.text = text

    def send(self, s):
        s.type_any(self.text)
        return len(self.text)


class Keys:
    def __init__(self, names):
        self.names = names

    def send(self, s):
        s.keys(*self.names)
        return len(self.names)


class Paste:
    def __init__(self, data):
        self.data = data

    def send(self, s):
        s.paste(self.data)
        return len(self.data)


def paste_bytes(rng, size):
    """Any byte but the two that end a line, without the keypad's Enter and
    without Ins, which would leave insert mode on."""
    data = bytes(b for b in rng.randbytes(size * 2) if b not in (10, 13))[:size]
    return data.replace(b"\x1bOM", b"\x1bOm").replace(b"\x1b[2~", b"\x1b[2x")


def storm(rng, keys):
    """Events worth about that many keys, none of them Enter, ending in a whole key."""
    events = []
    count = 0
    while count < keys:
        pick = rng.random()
        if pick < 0.40:
            event = Literal("".join(rng.choice(TEXT) for _ in range(rng.randint(1, 12))))
        elif pick < 0.50:
            # A torn sequence: split from what follows by a pause, or run into it.
            event = Literal(rng.choice(TORN) + rng.choice(["", "x", "A", "~", "1;2"]))
        elif pick < 0.85:
            event = Keys([rng.choice(NAMED_KEYS) for _ in range(rng.randint(1, 6))])
        elif pick < 0.91:
            event = Keys(["Escape"])
        elif pick < 0.92:
            event = Keys(["Home", "IC", "a", "b", "IC"])
        else:
            event = Paste(paste_bytes(rng, rng.randint(20, 400)))
        events.append(event)
        count += len(getattr(event, "text", getattr(event, "names", getattr(event, "data", ""))))
    events.append(Keys(["x", "Left"]))
    return events


if __name__ == "__main__":
    main()
