"""End-to-end harness: the real zerak in a real terminal emulator.

Each Session is a tmux server of its own (private socket, no config file) with
one pane running zerak, 80x25 unless told. The screen is read back cell by
cell, colours included, as CP437 codes and PC attributes, so tests compare
exactly what a user would see. Every wait is eventually(): a condition polled
with a generous bound. A watchdog (watchdog.py) ends the servers and removes
the temporary folders of a run that is killed before it can clean up itself.
"""

import fcntl
import os
import platform
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

BIN_DIR = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.environ.get("ZERAK_BIN_DIR", "")
TOOLS_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools")

# How long a test waits for what should come at once: long enough for a busy
# two-core machine running a sanitizer build; a passing test waits only as
# long as it takes.
PATIENCE = 30.0


def eventually(predicate, what, timeout=PATIENCE, every=0.02, holding=1, pause=None):
    """Asks predicate() until it gives a true value, and returns that value.
    With holding, it must give one that many times in a row (a state that has
    settled). Between two asks it sleeps for every seconds, or calls
    pause(seconds left), which may wait on something better than the clock
    (a descriptor). After timeout seconds it fails, saying what it waited
    for: what is a text, or a function that gives one (the state seen last)."""
    deadline = time.monotonic() + timeout
    held = 0
    while True:
        value = predicate()
        held = held + 1 if value else 0
        if held >= holding:
            return value
        left = deadline - time.monotonic()
        if left <= 0:
            raise AssertionError("timed out after %g s waiting for %s" % (timeout, what() if callable(what) else what))
        if pause:
            pause(min(left, 0.5))
        else:
            time.sleep(min(every, left))

WATCHDOG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "watchdog.py")

# The Linux system calls in which a program waits for input, by architecture:
# poll, ppoll, select, pselect6, epoll_wait, epoll_pwait (the newer
# architectures share one table that has only ppoll, pselect6 and epoll_pwait).
POLL_CALLS_BY_MACHINE = {
    "x86_64": {"7", "271", "23", "270", "232", "281"},
    "aarch64": {"73", "72", "22"},
    "riscv64": {"73", "72", "22"},
    "loongarch64": {"73", "72", "22"},
}

# PC colour numbers for ANSI colours 0-7.
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]


# Sanitizer reports of every program the tests start (zerak, zhelp, zcmd and
# what they start) go to files here, not to a pane where nobody reads them;
# the options of the sanitizer pass (ASAN_OPTIONS, UBSAN_OPTIONS) come along
# through the "env -i" that starts zerak.
# (The folder is made below, once the watchdog that removes it is defined.)


def sanitizer_environment():
    """ASAN_OPTIONS and UBSAN_OPTIONS as given, each logging into SANITIZER_LOG_DIR."""
    log = "log_path=" + os.path.join(SANITIZER_LOG_DIR, "report")
    options = {}
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        given = [part for part in os.environ.get(name, "").split(":") if part]
        options[name] = ":".join(given if log in given else given + [log])
    return options


def check_sanitizer_reports():
    """Fails with the reports written since the last check (which it clears).
    main() checks after every test, and once more at the end."""
    reports = []
    for name in sorted(os.listdir(SANITIZER_LOG_DIR)):
        path = os.path.join(SANITIZER_LOG_DIR, name)
        with open(path, errors="replace") as f:
            reports.append("%s:\n%s" % (name, f.read()))
        os.unlink(path)
    if reports:
        raise AssertionError("sanitizer reports:\n" + "\n".join(reports))


def _build_unicode_to_cp437():
    table = {}
    for code in range(256):
        character = bytes([code]).decode("cp437")
        table.setdefault(character, code)
    glyphs = "\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c" \
             "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"
    for index, glyph in enumerate(glyphs):
        table[glyph] = index + 1
    table["\u2302"] = 127
    table[" "] = 32
    return table


UNICODE_TO_CP437 = _build_unicode_to_cp437()


def cp437(text):
    """A test's literal as the CP437 codes zerak holds."""
    return [UNICODE_TO_CP437.get(c, ord("?")) for c in text]


def attribute(foreground, background, blink=False):
    return (128 if blink else 0) + 16 * background + foreground


# What the tests compare against: the status line and prompt bar in black on
# light grey, the pane's (and the user's starting) light grey on black.
BLACK_ON_GREY = attribute(0, 7)
GREY_ON_BLACK = attribute(7, 0)
DEFAULT_ATTRIBUTE = GREY_ON_BLACK
PROMPT = "\u2550\u2550> "
# The prompts at which a line is typed: the first line's and a continued one's.
PROMPTS = (PROMPT, "\u2558\u2550> ")
ABORTED = "        * ABORTED *"
PRESS_ANY_KEY = "* PRESS ANY KEY *"
GOODBYE = "Zerak Removed --- Back in DOS."
# The status line: date and time, the separator, the folder; and the clock
# alone on a blank row 24, as the key reader keeps it there without a status line.
DATE_AND_TIME = r"\d\d-\d\d-\d{4} \d\d:\d\d:\d\d"
STATUS = re.compile(r"^%s \u2551 (.*?) *$" % DATE_AND_TIME)
CLOCK_ON_BLANK = re.compile(r"^%s {61}$" % DATE_AND_TIME)


class Screen:
    """The pane's rows of (code, attribute) cells read from a tmux capture
    (25 rows of 80 unless the session is of another size)."""

    def __init__(self, rows):
        self.rows = rows
        self.height = len(rows)
        self.width = len(rows[0]) if rows else 0

    def text(self, row):
        """Row 1-height as a Python string (CP437 decoded)."""
        return bytes(code for code, _ in self.rows[row - 1]).decode("cp437")

    def codes(self, row):
        return [code for code, _ in self.rows[row - 1]]

    def attributes(self, row):
        return [attr for _, attr in self.rows[row - 1]]

    def attribute_at(self, row, column):
        return self.rows[row - 1][column - 1][1]

    def dump(self):
        return "\n".join("%2d|%s|" % (r, self.text(r)) for r in range(1, self.height + 1))


def parse_capture(stream, height=25, width=80):
    """tmux capture-pane -p -e -N output. The colour codes carry on from one
    row to the next; the cells after the last one sent are blanks in the
    pane's default colours, light grey on black. (A blank that was only
    erased in a colour, never written, reads as default too: zerak writes
    every cell it shows, so a coloured blank it did not send is a fault.)"""
    foreground, background, bold, blink, reverse = 7, 0, False, False, False
    default_fg, default_bg = 7, 0
    rows = []
    for line in stream.split("\n")[:height]:
        cells = []
        i = 0
        while i < len(line):
            if line[i] == "\x1b":
                match = re.match(r"\x1b\[([0-9;:]*)m", line[i:])
                if match:
                    params = [p for p in match.group(1).replace(":", ";").split(";")]
                    params = [int(p) if p else 0 for p in params] or [0]
                    k = 0
                    while k < len(params):
                        p = params[k]
                        if p == 0:
                            foreground, background, bold, blink, reverse = default_fg, default_bg, False, False, False
                        elif p == 1:
                            bold = True
                        elif p == 5:
                            blink = True
                        elif p == 7:
                            reverse = True
                        elif p == 22:
                            bold = False
                        elif p == 25:
                            blink = False
                        elif p == 27:
                            reverse = False
                        elif 30 <= p <= 37:
                            foreground = ANSI_TO_PC[p - 30]
                        elif p == 39:
                            foreground = default_fg
                        elif 40 <= p <= 47:
                            background = ANSI_TO_PC[p - 40]
                        elif p == 49:
                            background = default_bg
                        elif 90 <= p <= 97:
                            foreground = ANSI_TO_PC[p - 90] + 8
                        elif 100 <= p <= 107:
                            background = ANSI_TO_PC[p - 100]
                        elif p in (38, 48) and k + 2 < len(params) and params[k + 1] == 5:
                            index = params[k + 2]
                            colour = ANSI_TO_PC[index % 8] + (8 if 8 <= index < 16 else 0)
                            if p == 38:
                                foreground = colour
                            else:
                                background = colour & 7
                            k += 2
                        k += 1
                    i += len(match.group(0))
                    continue
                match = re.match(r"\x1b[^a-zA-Z]*[a-zA-Z]", line[i:])
                i += len(match.group(0)) if match else 1
                continue
            fg = foreground + (8 if bold and foreground < 8 else 0)
            bg = background
            if reverse:
                fg, bg = bg, fg & 7
            cells.append((UNICODE_TO_CP437.get(line[i], ord("?")), attribute(fg, bg, blink)))
            i += 1
        # tmux sends only the cells a program wrote; the rest of the row is in
        # the pane's own colours, whatever colours were in force at its end
        # (they carry on into the codes of the next row only).
        while len(cells) < width:
            cells.append((32, DEFAULT_ATTRIBUTE))
        rows.append(cells[:width])
    while len(rows) < height:
        rows.append([(32, DEFAULT_ATTRIBUTE)] * width)
    return Screen(rows)


_watchdog_pipe = None


def watch(kind, value):
    """Hands a tmux server ("tmux", socket) or a folder ("dir", path) to the
    watchdog, which ends or removes it once this process is gone, however it
    ends (a time-out's SIGKILL too); ("-tmux", ...) and ("-dir", ...) take it
    back after the test has cleaned up itself."""
    global _watchdog_pipe
    if _watchdog_pipe is None:
        _watchdog_pipe = _start_watchdog()
    os.write(_watchdog_pipe, ("%s %s\n" % (kind, value)).encode())


def _start_watchdog():
    """The watchdog reads a pipe whose only writer is this process. It is
    forked twice, into a session of its own, so that a kill of this process's
    group or of its children (as ctest does at a time-out) does not reach it."""
    read_end, write_end = os.pipe()
    child = os.fork()
    if child == 0:
        try:
            os.setsid()
            if os.fork() == 0:
                os.dup2(read_end, 0)
                quiet = os.open(os.devnull, os.O_WRONLY)
                os.dup2(quiet, 1)
                os.dup2(quiet, 2)
                os.execv(sys.executable, [sys.executable, WATCHDOG])
        finally:
            os._exit(0)
    os.close(read_end)
    os.waitpid(child, 0)
    return write_end


def make_temporary_folder(prefix):
    """A temporary folder that the watchdog removes if the run is killed."""
    folder = tempfile.mkdtemp(prefix=prefix)
    watch("dir", folder)
    return folder


def remove_temporary_folder(folder):
    shutil.rmtree(folder, ignore_errors=True)
    watch("-dir", folder)


# Made at import, for the options below: a script that imports the harness
# and never reaches main()'s end (killed, or a helper that only drives
# zerak) leaves no empty folder behind.
SANITIZER_LOG_DIR = make_temporary_folder("zerak-sanitizer-")
os.environ.update(sanitizer_environment())  # for programs a test starts directly


class Session:
    """zerak (or any command) in a private tmux server, 80x25 unless told.
    screen() reads the whole pane at its size of the moment; a session made
    without a size (or with whole_pane=False) reads 80x25 of it, the classic
    screen, whatever a resize has made of the pane (a pinned --screen 80x25
    in a larger pane too).

    With log_commands, the command interpreter is the logging one of the test
    tools, and commands_run() gives the command lines that reached it."""

    def __init__(self, command=None, env=None, cwd=None, width=None, height=None, record_modes=False,
                 log_commands=False, whole_pane=None):
        self.whole_pane = (width, height) != (None, None) if whole_pane is None else whole_pane
        self.width, self.height = width or 80, height or 25
        width, height = self.width, self.height
        self.socket = "zerak-test-%d-%d" % (os.getpid(), time.monotonic_ns() % 1000000000000)
        self.tmpdir = make_temporary_folder("zerak-e2e-")
        self.cwd = cwd or self.tmpdir
        self.log = os.path.join(self.tmpdir, ".commands")
        environment = {
            "PATH": BIN_DIR + ":/usr/local/bin:/usr/bin:/bin",
            "HOME": self.tmpdir,
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "SHELL": "/bin/sh",
            **sanitizer_environment(),
            "COMSPEC": os.path.join(BIN_DIR, "zcmd"),
        }
        if log_commands:
            environment.update({"COMSPEC": os.path.join(TOOLS_DIR, "logcmd"), "ZERAK_TEST_LOG": self.log})
        environment.update(env or {})
        self.env = environment
        if command is None:
            command = [os.path.join(BIN_DIR, "zerak")]
        exports = " ".join("%s=%s" % (k, shell_quote(v)) for k, v in environment.items() if v is not None)
        unset = " ".join("-u %s" % k for k, v in environment.items() if v is None)
        self.modes_before = os.path.join(self.tmpdir, ".modes-before")
        self.modes_after = os.path.join(self.tmpdir, ".modes-after")
        run = "env -i %s %s %s" % (unset, exports, " ".join(shell_quote(c) for c in command))
        if record_modes:
            run = "stty -g > %s; %s; status=$?; stty -g > %s; (exit $status)" % (
                shell_quote(self.modes_before), run, shell_quote(self.modes_after))
        self.command_line = "cd %s && %s" % (shell_quote(self.cwd), run)
        config = os.path.join(self.tmpdir, ".tmux.conf")
        with open(config, "w") as f:
            f.write("set -g default-terminal tmux-256color\nset -g status off\n"
                    "set -g escape-time 0\n")
        # After the program the pane stays, for its last screen, as long as
        # this process lives; the watchdog ends the server if this process
        # dies first.
        watch("tmux", self.socket)
        self._tmux("-f", config, "new-session", "-d", "-x", str(width), "-y", str(height),
                   "-s", "main", "sh", "-c", self.command_line
                   + "; echo __EXITED__ $?; exec tail --pid=%d -f /dev/null" % os.getpid())

    def _tmux(self, *arguments, check=True):
        result = subprocess.run(["tmux", "-L", self.socket] + list(arguments),
                                capture_output=True, text=True)
        if check and result.returncode != 0:
            raise RuntimeError("tmux %s: %s" % (arguments, result.stderr))
        return result.stdout

    def close(self):
        self._tmux("kill-server", check=False)
        watch("-tmux", self.socket)
        remove_temporary_folder(self.tmpdir)

    def commands_run(self):
        """With log_commands: the command lines that reached the interpreter,
        the status line's "cd" left out."""
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            lines = [line.rstrip("\n") for line in f]
        return [line for line in lines if line != "[/C] [cd] "]

    def write_file(self, name, text):
        """A file in the session's folder, for a command to run or read: the
        line typed stays short and free of the "[" of a bracket group."""
        with open(os.path.join(self.cwd, name), "w") as f:
            f.write(text)

    def eventually(self, predicate, what="the screen", timeout=PATIENCE, **options):
        """eventually(), failing with the screen as it was last."""
        return eventually(predicate, lambda: "%s; screen:\n%s" % (what, self.screen().dump()), timeout, **options)

    def copy_tool(self, name, as_name=None):
        """A program of tests/tools copied into the session's folder, so that
        the line that runs it stays short ("python3 raw_reader.py ...")."""
        shutil.copy(os.path.join(TOOLS_DIR, name), os.path.join(self.cwd, as_name or name))

    def wait_until_held(self, name):
        """Waits until a command made with hold(name) has started waiting."""
        self.wait_for_file(name + ".held")

    def release(self, name):
        """Creates the file that a command made with hold(name) waits for."""
        open(os.path.join(self.cwd, name), "w").close()

    def wait_for_file(self, name, content=None, timeout=PATIENCE):
        """Waits until a command has made name (in the session's folder unless
        a whole path), and with content until the file holds exactly that."""
        path = os.path.join(self.cwd, name)

        def holds():
            if content is None or not os.path.exists(path):
                return os.path.exists(path)
            with open(path) as f:
                return f.read() == content

        def held():
            if not os.path.exists(path):
                return "the file %s" % name
            with open(path) as f:
                return "%s to hold %r; it holds %r" % (name, content, f.read())
        eventually(holds, lambda: "%s; screen:\n%s" % (held(), self.screen().dump()), timeout)

    def wait_for_process(self, name, timeout=PATIENCE):
        """(pid, name) of every process below zerak, once one named name is among them."""
        return wait_for_process(self.program_pid(), name, timeout)

    def wait_for_no_process(self, name, timeout=PATIENCE):
        """Waits until no process named name runs below zerak."""
        wait_for_no_process(self.program_pid(), name, timeout)

    def forget_commands(self):
        if os.path.exists(self.log):
            os.remove(self.log)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close_terminal(self):
        """Kills the pane, as closing a terminal window does: its programs get SIGHUP."""
        self._tmux("kill-pane", "-t", "main", check=False)

    def keys(self, *names):
        """tmux key names: Enter, Escape, Up, F3, C-c ..."""
        self._tmux("send-keys", "-t", "main", *names)

    def type(self, text):
        # tmux takes a ";" that ends an argument as its own command separator.
        for index, part in enumerate(text.split(";")):
            if index > 0:
                self._tmux("send-keys", "-t", "main", "-H", "3b")
            if part:
                self._tmux("send-keys", "-t", "main", "-l", part)

    def type_any(self, text):
        """type() for any text, one that begins with "-" too (tmux would take it for options)."""
        for index, part in enumerate(text.split(";")):
            if index > 0:
                self._tmux("send-keys", "-t", "main", "-H", "3b")
            if part:
                self._tmux("send-keys", "-t", "main", "-l", "--", part)

    def line(self, text):
        """Types text and Enter. At a prompt, Enter goes only once the field
        shows the text: a wait for the next prompt could otherwise see the
        prompt the text was typed at, on a machine too busy to have drawn it."""
        screen = self.screen()
        bottom = screen.height
        at_prompt = screen.text(bottom)[:4] in PROMPTS and self.cursor()[0] == bottom
        self.type(text)
        if at_prompt and text.strip():
            # What fits of it: on a narrow screen the field shows the end of a long line.
            shown = text.rstrip()[-(screen.width - 5):]
            self.wait_for(lambda sc: shown in sc.text(sc.height)[4:], what="the typed line")
        self.keys("Enter")

    def screen(self):
        capture = self._tmux("capture-pane", "-t", "main", "-p", "-e", "-N")
        if self.whole_pane:
            return parse_capture(capture, self.height, self.width)
        return parse_capture(capture)

    def cursor(self):
        """(row, column) from 1, and whether the cursor is shown."""
        x, y, flag = self._tmux("display", "-t", "main", "-p", "#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(y) + 1, int(x) + 1, flag == "1"

    def wait_for(self, predicate, timeout=PATIENCE, what="the screen"):
        """The screen once predicate(screen) holds."""
        def seen():
            screen = self.screen()
            return screen if predicate(screen) else None
        return self.eventually(seen, what, timeout)

    def wait_for_text(self, text, row=None, timeout=PATIENCE):
        def found(screen):
            rows = [row] if row else range(1, screen.height + 1)
            return any(text in screen.text(r) for r in rows)
        return self.wait_for(found, timeout, repr(text))

    def wait_for_prompt(self, timeout=PATIENCE):
        """The prompt bar "══> " on the bottom row with the cursor behind it."""
        def prompt():
            # The cursor first: once it stands behind a fresh prompt, the
            # screen read after it is that prompt's, not one from before it.
            row, column, _ = self.cursor()
            screen = self.screen()
            at_prompt = screen.text(screen.height).startswith(PROMPT) and (row, column) == (screen.height, 5)
            return screen if at_prompt else None
        return self.eventually(prompt, "the prompt", timeout)

    def exit_status(self, timeout=PATIENCE):
        """Waits for the program to end; its exit status."""
        def status():
            match = re.search(r"__EXITED__ (\d+)", "\n".join(self.full_text()))
            return match and int(match.group(1)) + 1  # 0 is a status too
        return self.eventually(status, "the program's end", timeout, every=0.05) - 1

    def modes_restored(self):
        with open(self.modes_before) as before, open(self.modes_after) as after:
            return before.read() == after.read()

    def resize(self, width, height, timeout=PATIENCE):
        """Resizes the window and waits until the pane's terminal has the new
        size (tmux passes a resize on to the terminal a little later)."""
        self._tmux("resize-window", "-t", "main", "-x", str(width), "-y", str(height))
        self.width, self.height = width, height
        path = self._tmux("display", "-t", "main", "-p", "#{pane_tty}").strip()
        terminal = os.open(path, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)

        def size():
            rows, columns = struct.unpack("HHHH", fcntl.ioctl(terminal, termios.TIOCGWINSZ, b"\0" * 8))[:2]
            return columns, rows
        try:
            eventually(lambda: size() == (width, height),
                       lambda: "the terminal's new size %dx%d; it is %dx%d" % ((width, height) + size()),
                       timeout, every=0.01)
        finally:
            os.close(terminal)

    def history(self):
        """The lines in the pane's scrollback, oldest first (no colours)."""
        text = self._tmux("capture-pane", "-t", "main", "-p", "-N", "-S", "-", "-E", "-1")
        return text.split("\n")[:-1] if text.endswith("\n") else text.split("\n")

    def full_text(self, history=False):
        """The whole pane as plain lines, whatever its size (no colours); with
        history, the lines scrolled off its top before them."""
        first = ["-S", "-"] if history else []
        return self._tmux("capture-pane", "-t", "main", "-p", "-N", *first).split("\n")

    def paste(self, data):
        """Raw bytes into the pane, as a terminal's paste sends them (no LF to CR)."""
        path = os.path.join(self.tmpdir, ".paste")
        with open(path, "wb") as f:
            f.write(data)
        self._tmux("load-buffer", "-b", "paste", path)
        self._tmux("paste-buffer", "-d", "-r", "-b", "paste", "-t", "main")

    def wait_until_idle(self, pid, timeout=120.0):
        """Waits until the program has taken every key sent so far and waits for
        more: nothing unread on its terminal, and the program blocked in poll."""
        poll_calls = POLL_CALLS_BY_MACHINE.get(platform.machine())
        if poll_calls is None:
            raise AssertionError("wait_until_idle knows the system calls of %s only, not of %s"
                                 % (", ".join(sorted(POLL_CALLS_BY_MACHINE)), platform.machine()))
        terminal = os.open("/proc/%d/fd/0" % pid, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)

        def idle():
            unread = struct.unpack("i", fcntl.ioctl(terminal, termios.FIONREAD, b"\0" * 4))[0]
            try:
                with open("/proc/%d/syscall" % pid) as f:
                    call = f.read().split()[0]
            except OSError as error:
                if not process_alive(pid):
                    raise AssertionError("%d is gone" % pid)
                raise AssertionError("cannot read /proc/%d/syscall: %s" % (pid, error))
            return unread == 0 and call in poll_calls
        try:
            self.eventually(idle, "%d to become idle" % pid, timeout, every=0.03, holding=5)
        finally:
            os.close(terminal)

    def terminal_flags(self):
        """The pane's terminal modes that a program can leave set, as tmux keeps
        them: alternate screen, cursor shown, insert, application cursor keys
        and keypad, origin, autowrap, scroll region, mouse reporting."""
        names = ["alternate_on", "cursor_flag", "insert_flag", "keypad_cursor_flag", "keypad_flag",
                 "origin_flag", "wrap_flag", "scroll_region_upper", "scroll_region_lower",
                 "mouse_any_flag", "mouse_all_flag", "mouse_sgr_flag"]
        values = self._tmux("display", "-t", "main", "-p", " ".join("#{%s}" % n for n in names)).split()
        return dict(zip(names, values))

    def pane_pid(self):
        return int(self._tmux("display", "-t", "main", "-p", "#{pane_pid}").strip())

    def program_pid(self, name="zerak", timeout=PATIENCE):
        """The pid of the program the pane's shell started (a child of the pane's sh)."""
        pane = self.pane_pid()
        return eventually(lambda: next((pid for pid, command in process_children(pane) if command == name), None),
                          "%s under the pane" % name, timeout)


def hold(name):
    """Shell text that waits until the test calls release(name): a command
    that lasts exactly as long as the test needs, however busy the machine.
    It first creates name.held, for wait_until_held. (No brackets, which
    would make a bracket group of the line.)"""
    return ">%s.held; until test -e %s; do sleep 0.02; done" % (name, name)


def process_children(pid):
    """(pid, command name) of the live children of pid, from /proc."""
    children = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        # The name is in parentheses and may hold blanks; the fields after it are plain.
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[1]) == pid and fields[0] != "Z":
            children.append((int(entry), name))
    return children


def process_descendants(pid):
    """(pid, command name) of every live process below pid."""
    found = []
    pending = [pid]
    while pending:
        for child in process_children(pending.pop()):
            found.append(child)
            pending.append(child[0])
    return found


def wait_for_no_command(zerak, timeout=PATIENCE):
    """Waits until zerak's command, and the "cd" of the status line after it, have ended."""
    eventually(lambda: not process_descendants(zerak), lambda: "the end of zerak's command: %s still run"
               % process_descendants(zerak), timeout, every=0.03, holding=5)


def wait_for_process(zerak, name, timeout=PATIENCE):
    """(pid, name) of every process below zerak, once one named name is among them."""
    def processes():
        below = process_descendants(zerak)
        return below if any(command == name for _, command in below) else None
    return eventually(processes, lambda: "%s below zerak; there are %s" % (name, process_descendants(zerak)),
                      timeout)


def wait_for_no_process(zerak, name, timeout=PATIENCE):
    """Waits until no process named name runs below zerak."""
    eventually(lambda: all(command != name for _, command in process_descendants(zerak)),
               "the end of %s below zerak" % name, timeout)


def find_sleep(seconds, folder):
    """The pid of "sleep SECONDS" standing in folder, or None."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                arguments = f.read().split(b"\0")[:2]
            here = os.path.realpath("/proc/%s/cwd" % entry)
        except OSError:
            continue
        if arguments == [b"sleep", str(seconds).encode()] and here == os.path.realpath(folder):
            return int(entry)
    return None


def process_alive(pid):
    """True while pid exists and is not a zombie."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return False
    return stat[stat.rindex(")") + 2:].split()[0] != "Z"


def process_state(pid):
    """The state letter of pid (R, S, T, Z ...), or None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return None
    return stat[stat.rindex(")") + 2:].split()[0]


def shell_quote(text):
    return "'" + str(text).replace("'", "'\\''") + "'"


class SanitizerCheckedResult(unittest.TextTestResult):
    """Fails a test, once its sessions are closed, with the sanitizer reports
    written while it ran."""

    def stopTest(self, test):
        try:
            check_sanitizer_reports()
        except AssertionError:
            self.addFailure(test, sys.exc_info())
        super().stopTest(test)


def main():
    runner = unittest.TextTestRunner(resultclass=SanitizerCheckedResult, verbosity=2)
    program = unittest.main(argv=[sys.argv[0]] + sys.argv[2:], testRunner=runner, exit=False)
    passed = program.result.wasSuccessful()
    # Reports of programs that outlived their test's check come last.
    try:
        check_sanitizer_reports()
    except AssertionError as reports:
        print(reports, file=sys.stderr)
        passed = False
    remove_temporary_folder(SANITIZER_LOG_DIR)
    sys.exit(0 if passed else 1)


class RawTerminal:
    """zerak straight on a pseudo-terminal of ours, every byte it sends kept in
    output (cursor shapes and modes, which tmux keeps to itself)."""

    def __init__(self, env=None, rows=25, columns=80, arguments=()):
        import pty
        self.tmpdir = make_temporary_folder("zerak-raw-")
        environment = {
            "PATH": BIN_DIR + ":/usr/local/bin:/usr/bin:/bin", "HOME": self.tmpdir,
            "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TERM": "xterm-256color", "SHELL": "/bin/sh",
            **sanitizer_environment(),
            "COMSPEC": os.path.join(BIN_DIR, "zcmd"),
        }
        environment.update(env or {})
        environment = {name: value for name, value in environment.items() if value is not None}
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(self.tmpdir)
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
            os.execve(os.path.join(BIN_DIR, "zerak"), ["zerak", *arguments], environment)
        self.output = b""
        self.ended = False

    def pump(self, timeout):
        """Reads what zerak sends within timeout; False once it has gone."""
        if self.ended:
            return False
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return True
        try:
            chunk = os.read(self.fd, 65536)
        except OSError:
            chunk = b""
        self.output += chunk
        self.ended = not chunk
        return not self.ended

    def read_for(self, seconds):
        """Reads whatever comes for that long (or until zerak has gone)."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and self.pump(max(deadline - time.monotonic(), 0)):
            pass

    def wait_for(self, needle, since=0, timeout=PATIENCE):
        """Reads until needle (bytes or a compiled pattern) is in the output
        after offset since; where it ends."""
        def found():
            if hasattr(needle, "search"):
                match = needle.search(self.output, since)
                end = match.end() if match else None
            else:
                at = self.output.find(needle, since)
                end = at + len(needle) if at >= 0 else None
            if end is None and self.ended:
                raise AssertionError("zerak ended before %r; got %r" % (needle, self.output[since:][-600:]))
            return end
        return eventually(found, lambda: "%r; got %r" % (needle, self.output[since:][-600:]), timeout,
                          pause=self.pump)

    def read_until(self, needle, timeout=PATIENCE):
        """Reads until needle comes; all that came since the call."""
        start = len(self.output)
        self.wait_for(needle, start, timeout)
        return self.output[start:]

    def write_all(self, data, timeout=60.0):
        """Writes data however slowly zerak takes it, reading all the while, so
        that neither side waits for the other."""
        left = [data]

        def written():
            readable, writable, _ = select.select([self.fd], [self.fd], [], 0.5)
            if readable:
                self.pump(0)
            if writable:
                left[0] = left[0][os.write(self.fd, left[0][:1024]):]
            return not left[0]
        eventually(written, lambda: "zerak to take the keys; %d bytes left" % len(left[0]), timeout, every=0)

    def exit_status(self, timeout=PATIENCE):
        """Reads to the end; the exit status."""
        eventually(lambda: self.ended, lambda: "zerak's end; got %r" % self.output[-600:], timeout,
                   pause=self.pump)
        _, status = os.waitpid(self.pid, 0)
        return os.waitstatus_to_exitcode(status)

    def send(self, data):
        os.write(self.fd, data)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        import signal
        try:
            os.kill(self.pid, signal.SIGTERM)
            os.waitpid(self.pid, 0)
        except OSError:
            pass
        os.close(self.fd)
        remove_temporary_folder(self.tmpdir)


class ZerakTestCase(unittest.TestCase):
    """A test case whose sessions close when the test ends, pass or fail."""

    def session(self, **options):
        session = Session(**options)
        self.addCleanup(session.close)
        return session

    def temporary_folder(self, prefix):
        """A folder of the test's own, removed when the test ends (or by the
        watchdog, if the run is killed)."""
        folder = make_temporary_folder(prefix)
        self.addCleanup(remove_temporary_folder, folder)
        return folder

    def raw_terminal(self, **options):
        """zerak on a pseudo-terminal of the test's own (RawTerminal)."""
        terminal = RawTerminal(**options)
        self.addCleanup(terminal.close)
        return terminal

    def shell(self, **options):
        """zerak at its first prompt, with the command lines it runs logged."""
        session = self.session(log_commands=True, **options)
        session.wait_for_prompt()
        return session

    def assertEndedWithError(self, s, number):
        """zerak ended with "Error <number>" on its screen and the terminal's modes back."""
        self.assertEqual(s.exit_status(), number)
        screen = s.screen()
        texts = [screen.text(r).strip() for r in range(1, screen.height + 1)]
        self.assertTrue(any(t.startswith("Error %d" % number) for t in texts), "\n".join(texts))
        self.assertTrue(s.modes_restored())
