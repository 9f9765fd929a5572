#!/usr/bin/env python3
# Zerak's benchmark: zerak, bash, tmux, GNU screen, dvtm and the bare
# pseudo-terminal, each on a fresh pseudo-terminal of 80x25 or 200x60 that
# this driver drains and watches, measured side by side round after round.
import argparse
import fcntl
import json
import math
import os
import platform
import re
import select
import shutil
import signal
import statistics
import string
import struct
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import procs  # noqa: E402
from screen import Screen  # noqa: E402

SIZES = [(25, 80), (60, 200)]  # rows, columns
COUNT = 2000000
MARK = 'END_42'
FLOOD = f'seq 1 {COUNT}; echo END_$((6*7))'  # the typed line does not show the marker
PROMPT = 'bench$ '
BAR = '\u2550\u2550> '
KEYS = (string.ascii_lowercase * 3)[:60]
ENTRIES = 100
SUBJECTS = ['zerak', 'bare', 'bash', 'tmux', 'screen', 'dvtm']

now = time.perf_counter


# ---- one subject on its own terminal -----------------------------------------

class Terminal:
    """A program on a fresh pseudo-terminal whose output we read as soon as it
    comes and keep on a Screen."""

    def __init__(self, argv, env, cwd, rows, cols):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack('HHHH', rows, cols, 0, 0))
        self.screen = Screen(rows, cols)
        self.received = 0
        self.ready_at = None  # when the last output was there to read
        self.read_at = None   # when it had been read
        self.eof = False
        self.reaped = None
        self.ending = None
        self.started = now()
        pid = os.fork()
        if pid == 0:
            try:
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(slave, fd)
                os.closerange(3, 4096)
                os.chdir(cwd)
                os.execvpe(argv[0], argv, env)
            finally:
                os._exit(127)
        os.close(slave)
        os.set_blocking(self.master, False)
        self.pid = pid
        self.roots = [pid]

    def write(self, data):
        """All of data; what the subject sends meanwhile is read, so that a
        subject busy writing its echo does not stop taking our input."""
        if isinstance(data, str):
            data = data.encode()
        while data:
            try:
                data = data[os.write(self.master, data):]
            except BlockingIOError:
                readable, _, _ = select.select([self.master], [self.master], [], 0.01)
                if readable:
                    self.pump(0)

    def resize(self, rows, cols):
        """What a terminal does when its window changes: the new size on the
        pseudo-terminal and SIGWINCH to its foreground process group (the
        kernel sends one too); our screen starts blank at the new size."""
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack('HHHH', rows, cols, 0, 0))
        try:
            os.killpg(os.tcgetpgrp(self.master), signal.SIGWINCH)
        except OSError:
            pass
        self.screen.resize(rows, cols)

    def pump(self, timeout, gather=0.0):
        """Wait up to timeout for output, then take all there is; returns it.
        With gather, let more come for that long first: in a flood, reads of a
        few hundred bytes would cost the driver more than the subject."""
        if self.eof:
            time.sleep(max(0.0, timeout))
            return b''
        ready, _, _ = select.select([self.master], [], [], max(0.0, timeout))
        if not ready:
            return b''
        ready_at = now()
        if gather:
            time.sleep(gather)
        chunks, size = [], 0
        while size < (1 << 20):
            try:
                chunk = os.read(self.master, 65536)
            except BlockingIOError:
                break
            except OSError:  # EIO: the last holder of the terminal has gone
                self.eof = True
                break
            if not chunk:
                self.eof = True
                break
            chunks.append(chunk)
            size += len(chunk)
        if not size:
            return b''
        self.ready_at, self.read_at = ready_at, now()
        self.received += size
        data = b''.join(chunks)
        self.screen.feed(data)
        if self.screen.replies:
            self.write(bytes(self.screen.replies))
            self.screen.replies.clear()
        return data

    def drain(self, seconds):
        end = now() + seconds
        while now() < end:
            self.pump(end - now())

    def wait_until(self, predicate, timeout, tick=None, gather=0.0):
        """Until predicate(screen) holds; True if it did within timeout."""
        deadline = now() + timeout
        while not predicate(self.screen):
            left = deadline - now()
            if left <= 0 or self.eof:
                return False
            self.pump(min(left, 0.01) if tick else left, gather)
            if tick:
                tick()
        return True

    def send_and_wait_return(self, data, left, back, timeout):
        """Send data and wait until the screen has shown left(screen) and,
        after it, back(screen). Looked at after every sequence, so that both
        count even when they come within one read."""
        phase = [False]

        def watch(screen):
            if not phase[0]:
                phase[0] = left(screen)
                return False
            return back(screen)

        self.screen.set_watch(watch)
        try:
            self.write(data)
            deadline = now() + timeout
            while not self.screen.watched:
                left_time = deadline - now()
                if left_time <= 0 or self.eof:
                    return False
                self.pump(left_time)
            return True
        finally:
            self.screen.set_watch(None)

    def tree(self):
        return procs.tree(self.roots)

    def wait_exit(self):
        """Reap the program; its CPU and that of the children it reaped."""
        _, status, usage = os.wait4(self.pid, 0)
        self.reaped = status
        return usage.ru_utime + usage.ru_stime

    def close(self):
        if self.ending:  # a zerak under a profiler, which must end on its own
            self.ending(self)
            return
        for pid in self.tree():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        os.close(self.master)
        if self.reaped is None:
            os.waitpid(self.pid, 0)


# ---- the subjects ------------------------------------------------------------

class Bench:
    def __init__(self, zerak, work):
        self.zerak = zerak
        self.work = work
        self.home = os.path.join(work, 'home')
        os.makedirs(self.home, exist_ok=True)
        self.screendir = os.path.join(work, 'screen')
        os.makedirs(self.screendir, mode=0o700, exist_ok=True)
        self.screenrc = os.path.join(work, 'screenrc')
        with open(self.screenrc, 'w') as f:
            f.write('startup_message off\n')  # else screen waits on its banner
        self.serial = 0
        self.rows, self.cols = SIZES[0]  # the size of the terminals started next
        self.wrapper = []  # a profiler to run zerak under
        self.ending = None  # and how to end such a zerak
        self.env = {
            'PATH': os.environ.get('PATH', '/usr/local/bin:/usr/bin:/bin'),
            'HOME': self.home, 'USER': 'bench', 'LOGNAME': 'bench',
            'TERM': 'xterm-256color', 'LANG': 'C.UTF-8', 'SHELL': '/bin/sh',
            'PS1': PROMPT, 'HISTFILE': '/dev/null', 'LESSHISTFILE': '-',
            'TMUX_TMPDIR': work, 'SCREENDIR': self.screendir, 'SYSSCREENRC': '/dev/null',
        }

    def argv(self, name, command=None):
        self.serial += 1
        tag = f'zbench{os.getpid()}n{self.serial}'
        if name == 'zerak':
            return self.wrapper + [self.zerak], tag
        if name == 'bash':
            return ['bash', '--norc'], tag
        if name == 'tmux':
            return ['tmux', '-L', tag, '-f', '/dev/null', 'new-session', 'sh',
                    ';', 'set-option', '-g', 'status', 'off'], tag
        if name == 'screen':
            return ['screen', '-S', tag, '-c', self.screenrc, 'sh'], tag
        if name == 'dvtm':
            return ['dvtm', 'sh'], tag
        if name == 'bare':
            return ['sh', '-c', command or f'printf "{PROMPT}"; exec cat >/dev/null'], tag
        raise ValueError(name)

    def start(self, name, command=None, cwd=None, extra=(), env=None):
        """name started on a new terminal, in cwd (else the empty home), with
        extra arguments after zerak's program name and env over the usual."""
        argv, tag = self.argv(name, command)
        if name == 'zerak':
            argv = argv + list(extra)
        terminal = Terminal(argv, dict(self.env, **(env or {})), cwd or self.home,
                            self.rows, self.cols)
        terminal.tag = tag
        terminal.name = name
        if name == 'zerak':
            terminal.ending = self.ending
        return terminal

    def start_at_prompt(self, name, settle=0.5, **how):
        terminal = self.start(name, **how)
        if not terminal.wait_until(prompt_for(name), 20):
            text = terminal.screen.text()
            terminal.close()
            raise RuntimeError(f'{name}: no prompt within 20 s; screen:\n{text}')
        terminal.startup = terminal.read_at - terminal.started
        terminal.prompt_row = terminal.screen.y
        terminal.drain(settle)
        if name in ('tmux', 'screen'):  # their servers live outside the tree
            inside = set(terminal.tree())
            terminal.roots += [p for p in procs.find_by_argument(terminal.tag) if p not in inside]
        return terminal


def zerak_prompt(s):
    """The prompt bar "══> " with the cursor after it, on whatever row zerak
    draws it: its last (row 25 of 25, or row 60 of 60 once zerak takes the
    whole terminal)."""
    line = s.row_text(s.y)
    return s.x == len(BAR) and line.startswith(BAR) and not line[s.x:].strip()


def shell_prompt(s):
    line = s.row_text(s.y)
    return line[max(0, s.x - len(PROMPT)):s.x] == PROMPT and not line[s.x:].strip()


def prompt_for(name):
    return zerak_prompt if name == 'zerak' else shell_prompt


def entry_taken(terminal):
    """The sign that a typed line has been taken: zerak blanks its prompt
    bar (the clock, which also moves the cursor, never touches the bar's
    row); a shell's cursor line stops being a bare prompt once the line is
    echoed."""
    if terminal.name == 'zerak':
        return lambda s: not s.row_text(terminal.prompt_row).startswith(BAR)
    return lambda s: not shell_prompt(s)


def marker_shown(s):
    return any(MARK in s.row_text(y) for y in range(s.rows))


def flood_exact(s):
    """The marker line within the last three rows of the whole screen (below
    it at most a status line and a prompt), and above it the last numbers of
    the count in order, up to the top of the screen (one row there may belong
    to the subject)."""
    rows = [s.row_text(y).rstrip() for y in range(s.rows)]
    marks = [y for y, row in enumerate(rows) if row == MARK]
    if not marks:
        return False
    m = marks[-1]
    k = 0
    while k < m and rows[m - 1 - k] == str(COUNT - k):
        k += 1
    return m >= s.rows - 3 and k >= 15 and k >= m - 1


# ---- the measurements ----------------------------------------------------------

def measure_startup(bench, name, starts):
    times = []
    for _ in range(starts):
        terminal = bench.start_at_prompt(name, settle=0)
        times.append(terminal.startup)
        terminal.close()
    return {'startup_ms': statistics.median(times) * 1000}


class MemorySampler:
    """Resident memory of a tree, looked at every 10 ms."""

    def __init__(self, terminal):
        self.terminal = terminal  # or the one run_line starts
        self.peak = 0
        self.last = 0.0

    def __call__(self):
        if now() - self.last < 0.01 or self.terminal is None:
            return
        self.last = now()
        self.peak = max(self.peak, procs.resident_bytes(self.terminal.tree()))


def run_line(bench, name, line, sampler=None):
    """line typed at the subject's prompt and ended with Enter (the bare
    terminal: started straight on it), its output ending in the marker.
    Returns the terminal, still open, and the wall time to the read that
    brought the marker, the CPU of the tree until the prompt is back (the
    bare terminal: the rusage of the reaped command), the bytes received
    and whether the marker came and the prompt came back. A MemorySampler
    given looks at the tree all along."""
    tick = sampler
    if name == 'bare':
        terminal = bench.start('bare', line)
        if sampler:
            sampler.terminal = terminal
        shown = terminal.wait_until(marker_shown, 300, tick=tick, gather=0.001)
        wall = terminal.read_at - terminal.started
        terminal.wait_until(lambda s: False, 0.2)  # the rest of the output
        cpu = terminal.wait_exit()
        return terminal, {'wall': wall, 'cpu': cpu, 'bytes': terminal.received, 'done': shown}
    terminal = bench.start_at_prompt(name)
    if sampler:
        sampler.terminal = terminal
        sampler()
    before, received = procs.cpu_ticks(terminal.tree()), terminal.received
    sent = now()
    terminal.write(line + '\r')
    shown = terminal.wait_until(marker_shown, 300, tick=tick, gather=0.001)
    wall = terminal.read_at - sent
    # The CPU is taken once the prompt is back: all the work of the line.
    back = terminal.wait_until(prompt_for(name), 60, tick=tick)
    terminal.drain(0.05)
    cpu = (procs.cpu_ticks(terminal.tree()) - before) / procs.TICKS
    return terminal, {'wall': wall, 'cpu': cpu, 'bytes': terminal.received - received,
                      'done': shown and back}


def measure_throughput(bench, name):
    sampler = MemorySampler(None)
    terminal, run = run_line(bench, name, FLOOD, sampler)
    result = {'flood_wall_s': run['wall'], 'flood_cpu_s': run['cpu'],
              'exact': run['done'] and flood_exact(terminal.screen),
              'flood_scrolled_lines': terminal.screen.scrolled_off,
              'tree_peak_mib': sampler.peak / 2**20}
    if name == 'zerak':
        result['own_peak_mib'] = procs.peak_resident_bytes(terminal.pid) / 2**20
        result['screen_after_flood'] = '\n'.join(terminal.screen.row_text(y).rstrip()
                                                 for y in range(terminal.screen.rows))
    terminal.close()
    return result


def type_keys(terminal):
    """KEYS typed one at a time, 20 ms apart: for each, the bytes received
    until the next, and the time from its write to the read in which the
    text typed so far stands on the cursor's row."""
    latencies, sizes = [], []
    for i, key in enumerate(KEYS):
        typed = KEYS[:i + 1]
        written = now()
        before = terminal.received
        terminal.write(key)
        echoed = None
        window_end = written + 0.020
        while True:
            left = window_end - now()
            if left <= 0 and echoed is not None:
                break
            if now() - written > 2:
                break
            data = terminal.pump(max(left, 0.001) if echoed is None else left)
            if data and echoed is None and typed in terminal.screen.row_text(terminal.screen.y):
                echoed = terminal.ready_at - written
        sizes.append(terminal.received - before)
        if echoed is not None:
            latencies.append(echoed)
    latencies.sort()
    return latencies, sizes


def percentile(ordered, fraction):
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))] if ordered else None


def measure_keys(bench, name):
    terminal = bench.start_at_prompt(name)
    latencies, sizes = type_keys(terminal)
    complete = KEYS in terminal.screen.row_text(terminal.screen.y)
    terminal.close()
    return {'key_bytes': statistics.median(sizes), 'key_bytes_mean': statistics.mean(sizes),
            'echo_median_us': statistics.median(latencies) * 1e6 if latencies else None,
            'echo_p95_us': percentile(latencies, 0.95) * 1e6 if latencies else None,
            'keys_echoed': len(latencies), 'line_complete': complete}


def wait_for_program(terminal, program, timeout=20):
    """Until a process named program runs in the subject's tree."""
    deadline = now() + timeout
    while now() < deadline:
        for pid in terminal.tree():
            try:
                with open(f'/proc/{pid}/comm') as f:
                    if f.read().strip() == program:
                        return True
            except OSError:
                pass
        terminal.pump(0.01)
    return False


def start_program(bench, name, command, program):
    """command running in the subject (the bare terminal: started straight
    on it), once a process named program is in the tree and the output has
    settled for 0.3 s."""
    if name == 'bare':
        terminal = bench.start('bare', 'exec ' + command)
    else:
        terminal = bench.start_at_prompt(name)
        terminal.write(command + '\r')
    running = wait_for_program(terminal, program)
    terminal.drain(0.3)
    if not running:
        text = terminal.screen.text()
        terminal.close()
        raise RuntimeError(f'{name}: {program} did not start; screen:\n{text}')
    return terminal


def measure_cat_echo(bench, name):
    """Keys typed into cat running in the subject; the pseudo-terminal that
    cat reads echoes them, the subject passes the echo on."""
    terminal = start_program(bench, name, 'cat', 'cat')
    latencies, _ = type_keys(terminal)
    terminal.close()
    return {'cat_echo_median_us': statistics.median(latencies) * 1e6 if latencies else None,
            'cat_echo_p95_us': percentile(latencies, 0.95) * 1e6 if latencies else None,
            'cat_keys_echoed': len(latencies)}


PAGE_DOWN = b'\x1b[6~'
PAGES = 500
PAGED_LINES = 100000
NUMBERED = re.compile(r'(\d{7}) ')


def paged_file(bench):
    path = os.path.join(bench.work, 'paged.txt')
    if not os.path.exists(path):
        with open(path, 'w') as f:
            for i in range(1, PAGED_LINES + 1):
                f.write(f'{i:07d} the quick brown fox jumps over the lazy dog\n')
    return path


def numbers_shown(s):
    """The numbers of the file's lines on the screen, top to bottom."""
    found = []
    for y in range(s.rows):
        match = NUMBERED.search(s.row_text(y))
        if match:
            found.append(int(match.group(1)))
    return found


def measure_paging(bench, name):
    """less over the file, PgDn after PgDn, each sent once the page before it
    has been shown whole: time to the last page, CPU of the tree, bytes."""
    path = paged_file(bench)
    terminal = start_program(bench, name, f'less {path}', 'less')
    first = numbers_shown(terminal.screen)
    if not first or first[0] != 1:
        text = terminal.screen.text()
        terminal.close()
        raise RuntimeError(f'{name}: less shows no first page; screen:\n{text}')
    height = len(first)  # less moves on by one window, the lines it shows
    before, received = procs.cpu_ticks(terminal.tree()), terminal.received
    start = now()
    pages = 0
    for page in range(1, PAGES + 1):
        top, bottom = page * height + 1, page * height + height

        def shown(s):
            numbers = numbers_shown(s)
            return bool(numbers) and numbers[0] == top and numbers[-1] == bottom

        terminal.write(PAGE_DOWN)
        if not terminal.wait_until(shown, 10):
            break
        pages += 1
    elapsed = terminal.read_at - start
    cpu = (procs.cpu_ticks(terminal.tree()) - before) / procs.TICKS
    result = {'paging_s': elapsed if pages == PAGES else None, 'paging_cpu_s': cpu,
              'paging_bytes': terminal.received - received, 'pages_shown': pages,
              'page_lines': height}
    terminal.close()
    return result


PASTED_LINES = 1000
PASTE_LINE = '{:04d} the quick brown fox jumps over the lazy dog'


def paste_bytes(terminal, text):
    """text as a terminal pastes it: in ESC [200~ ... ESC [201~ when the
    subject has asked for the bracketed paste mode."""
    data = text.encode()
    if terminal.screen.bracketed_paste:
        return b'\x1b[200~' + data + b'\x1b[201~'
    return data


def ended_by(path, tail):
    """Whether the file ends with tail (the last line pasted, written by
    cat once it has come through)."""
    with open(path, 'rb') as f:
        f.seek(0, os.SEEK_END)
        if f.tell() < len(tail):
            return False
        f.seek(-len(tail), os.SEEK_END)
        return f.read() == tail


def measure_paste_cat(bench, name):
    """1,000 lines pasted into cat > file running in the subject (lines
    ended with CR, as a terminal pastes them): time from the write until the
    file holds every line and the echo of the last is on the screen, CPU of
    the tree, and whether the file is exactly the lines pasted."""
    path = os.path.join(bench.work, f'pasted-{name}.txt')
    if os.path.exists(path):
        os.unlink(path)
    terminal = start_program(bench, name, f'cat > {path}', 'cat')
    lines = [PASTE_LINE.format(i) for i in range(1, PASTED_LINES + 1)]
    expected = ('\n'.join(lines) + '\n').encode()
    paste = paste_bytes(terminal, '\r'.join(lines) + '\r')
    bracketed = terminal.screen.bracketed_paste
    last = lines[-1]
    tail = (last + '\n').encode()

    def arrived(s):
        return any(last in s.row_text(y) for y in range(s.rows))

    before = procs.cpu_ticks(terminal.tree())
    start = now()
    terminal.write(paste)
    shown_at, complete_at = None, None
    deadline = start + 60
    while now() < deadline and not terminal.eof and (shown_at is None or complete_at is None):
        terminal.pump(0.002)
        if shown_at is None and arrived(terminal.screen):
            shown_at = terminal.read_at
        if complete_at is None and ended_by(path, tail):
            complete_at = now()
    terminal.drain(0.05)
    cpu = (procs.cpu_ticks(terminal.tree()) - before) / procs.TICKS
    with open(path, 'rb') as f:
        exact = f.read() == expected
    terminal.close()
    done = exact and shown_at is not None and complete_at is not None
    return {'paste_cat_s': max(shown_at, complete_at) - start if done else None,
            'paste_cat_cpu_s': cpu, 'paste_cat_exact': exact,
            'paste_cat_bracketed': bracketed}


ENTRY_LINES = 50


def measure_paste_entry(bench, name):
    """50 lines pasted at the prompt, then Enter: 49 of the absolute path
    of true and one that prints the marker. Zerak queues them as one entry,
    shown before it runs, and runs it on Enter; bash holds a bracketed paste
    until Enter too. Time from the write of paste and Enter to the read that
    brings the prompt back after the marker; CPU of the tree; and whether
    the marker came with no "not found" on the screen."""
    if name == 'bare':
        return {}
    true = shutil.which('true')
    terminal = bench.start_at_prompt(name)
    lines = [true] * (ENTRY_LINES - 1) + ['echo END_$((6*7))']
    paste = paste_bytes(terminal, '\r'.join(lines) + '\r')
    bracketed = terminal.screen.bracketed_paste
    before = procs.cpu_ticks(terminal.tree())
    start = now()
    back = terminal.send_and_wait_return(paste + b'\r', marker_shown, prompt_for(name), 60)
    elapsed = terminal.read_at - start
    terminal.drain(0.05)
    cpu = (procs.cpu_ticks(terminal.tree()) - before) / procs.TICKS
    clean = back and 'not found' not in terminal.screen.text()
    terminal.close()
    return {'paste_entry_s': elapsed if back else None, 'paste_entry_cpu_s': cpu,
            'paste_entry_bracketed': bracketed, 'paste_entry_clean': clean}


# ---- the command field's searches ----------------------------------------------

FOLDER_NAMES = 100000
TARGET = 'zcompletion_target'
HISTORY_LINES = 10000
NEEDLE = 'qxzvwj_oldest'  # the oldest line of the history, matched by nothing else
TIMED_KEYS = 10


def names_folder(bench):
    """A folder of 100,000 names: 99,999 files f00000... and one TARGET."""
    path = os.path.join(bench.work, 'names')
    if not os.path.isdir(path):
        os.makedirs(path)
        for i in range(FOLDER_NAMES - 1):
            os.close(os.open(os.path.join(path, f'f{i:05d}'), os.O_CREAT | os.O_WRONLY, 0o644))
        os.close(os.open(os.path.join(path, TARGET), os.O_CREAT | os.O_WRONLY, 0o644))
    return path


def history_file(bench):
    """10,000 lines: the oldest NEEDLE, the others commands with digits that
    share no letter with it, so that a search for it looks at every line."""
    path = os.path.join(bench.work, 'history.txt')
    if not os.path.exists(path):
        with open(path, 'w') as f:
            f.write(NEEDLE + '\n')
            for i in range(1, HISTORY_LINES):
                f.write(f'ls -l /bin/{i:05d} {i * 7 % 1000:03d}\n')
    return path


def key_latency(terminal, data, shown, timeout=5):
    """Seconds from the write of data to the read after which shown(screen)
    holds, or None."""
    written = now()
    terminal.write(data)
    if not terminal.wait_until(shown, timeout):
        return None
    return terminal.ready_at - written


def field_row(terminal):
    return terminal.prompt_row if terminal.name == 'zerak' else None


def on_field(terminal, text):
    row = field_row(terminal)
    return lambda s: text in s.row_text(s.y if row is None else row)


def clear_field(terminal):
    """Back to an empty prompt: Esc in zerak (twice: out of a search, then
    the line), Ctrl-G and Ctrl-U in bash."""
    keys = b'\x1b' if terminal.name == 'zerak' else b'\x07\x15'
    for _ in range(3):
        terminal.write(keys)
        if terminal.wait_until(prompt_for(terminal.name), 1):
            terminal.drain(0.05)
            if prompt_for(terminal.name)(terminal.screen):
                return True
    return False


def measure_completion(bench, name):
    """Tab after `cat zc` in a folder of 100,000 names of which one starts
    so, in a fresh subject (the folder not read yet): time from the Tab to
    the read that shows the completed name in the field; then the same
    again in the same subject."""
    if name not in ('zerak', 'bash'):
        return {}
    folder = names_folder(bench)
    terminal = bench.start_at_prompt(name, cwd=folder)
    times = []
    for _ in range(2):
        terminal.write('cat zc')
        if not terminal.wait_until(on_field(terminal, 'cat zc'), 5):
            break
        terminal.drain(0.05)
        times.append(key_latency(terminal, b'\t', on_field(terminal, 'cat ' + TARGET)))
        if times[-1] is None or not clear_field(terminal):
            break
    terminal.close()
    result = {'tab_first_ms': times[0] * 1000 if times and times[0] is not None else None}
    if len(times) > 1 and times[1] is not None:
        result['tab_again_ms'] = times[1] * 1000
    return result


F8 = b'\x1b[19~'
CTRL_R = b'\x12'


def history_subject(bench, name):
    history = history_file(bench)
    if name == 'zerak':
        return bench.start_at_prompt(name, extra=['--history', history])
    return bench.start_at_prompt(name, env={'HISTFILE': history, 'HISTSIZE': '20000',
                                            'HISTFILESIZE': '20000'})


def measure_history(bench, name):
    """Over a history of 10,000 lines: Ctrl-R, then the first letter of the
    oldest line, which no other line holds (time of that letter to the read
    showing the line found); and in zerak F8 after the first two letters
    (time of F8 to the line found in the field). Ten of each, median."""
    if name not in ('zerak', 'bash'):
        return {}
    terminal = history_subject(bench, name)
    search, prefix = [], []
    for _ in range(TIMED_KEYS):
        terminal.write(CTRL_R)
        terminal.drain(0.05)
        search.append(key_latency(terminal, NEEDLE[0], on_field(terminal, NEEDLE)))
        if search[-1] is None or not clear_field(terminal):
            break
    if name == 'zerak':
        for _ in range(TIMED_KEYS):
            terminal.write(NEEDLE[:2])
            terminal.wait_until(on_field(terminal, NEEDLE[:2]), 5)
            terminal.drain(0.05)
            prefix.append(key_latency(terminal, F8, on_field(terminal, NEEDLE)))
            if prefix[-1] is None or not clear_field(terminal):
                break
    terminal.close()
    result = {}
    if search and None not in search:
        result['ctrl_r_ms'] = statistics.median(search) * 1000
    if prefix and None not in prefix:
        result['f8_ms'] = statistics.median(prefix) * 1000
    return result


def measure_history_startup(bench, name, starts):
    """Zerak's start-up with `--history` over a file of 10,000 lines and
    without, started in turn: the median of each."""
    if name != 'zerak':
        return {}
    history = history_file(bench)
    plain, kept = [], []
    for _ in range(starts):
        for times, extra in ((plain, []), (kept, ['--history', history])):
            terminal = bench.start_at_prompt(name, settle=0, extra=extra)
            times.append(terminal.startup)
            terminal.close()
    result = {'startup_plain_ms': statistics.median(plain) * 1000,
              'startup_history_ms': statistics.median(kept) * 1000}
    result['history_startup_ratio'] = result['startup_history_ms'] / result['startup_plain_ms']
    return result


# ---- the mouse -----------------------------------------------------------------

MOUSE_PROGRAM = r'''
import os, sys, termios, tty
fd = sys.stdin.fileno()
saved = termios.tcgetattr(fd)
tty.setraw(fd)
os.write(1, b'\x1b[?1000h\x1b[?1006hmouse ready\r\n')
count, pending = 0, b''
try:
    while True:
        pending += os.read(fd, 4096)
        if b'q' in pending:
            break
        while True:
            start = pending.find(b'\x1b[<')
            end = min([i for i in (pending.find(b'M', start), pending.find(b'm', start)) if i >= 0] or [-1])
            if start < 0 or end < 0:
                break
            count += 1
            os.write(1, b'\r\nreport %d %s' % (count, pending[start + 3:end + 1]))
            pending = pending[end + 1:]
finally:
    os.write(1, b'\x1b[?1006l\x1b[?1000l')
    termios.tcsetattr(fd, termios.TCSADRAIN, saved)
'''
REPORTS = 30


def measure_mouse(bench, name):
    """A program that turns on the mouse (1000 and 1006) and prints each
    report it reads: 30 clicks (press and release in turn, 20 ms apart)
    written as SGR reports to the terminal, once the subject has asked the
    terminal for the mouse; time from a report's write to the read that
    shows the program's line for it (median, 95th percentile)."""
    path = os.path.join(bench.work, 'mouse.py')
    with open(path, 'w') as f:
        f.write(MOUSE_PROGRAM)
    terminal = start_program(bench, name, f'python3 {path}', 'python3')
    asked = terminal.wait_until(lambda s: 1000 in s.mouse_modes and 1006 in s.mouse_modes, 5)
    terminal.drain(0.2)
    if not asked:
        text = terminal.screen.text()
        terminal.close()
        raise RuntimeError(f'{name}: the mouse was not asked for; screen:\n{text}')
    latencies = []
    for i in range(REPORTS):
        report = b'\x1b[<0;10;5M' if i % 2 == 0 else b'\x1b[<0;10;5m'
        mine = f'report {i + 1} '

        def shown(s):
            return any(mine in s.row_text(y) for y in range(s.rows))

        latency = key_latency(terminal, report, shown, 2)
        if latency is None:
            break
        latencies.append(latency)
        terminal.drain(0.02)
    terminal.close()
    latencies.sort()
    return {'mouse_median_us': statistics.median(latencies) * 1e6 if latencies else None,
            'mouse_p95_us': percentile(latencies, 0.95) * 1e6 if latencies else None,
            'mouse_reports': len(latencies)}


RESIZES = 100
RESIZE_EVERY = 0.010  # a window dragged: a new size every 10 ms
PROCESS_ROW = re.compile(r'^\s*\d+ +\S+ ')


def top_right(s):
    """top drawn whole at the screen's size: its header line in one of the
    first two rows (a multiplexer may keep one), the column heads, and
    process rows down to one of the last two rows."""
    rows = [s.row_text(y) for y in range(s.rows)]
    return (any(row.startswith('top - ') for row in rows[:2])
            and any('PID' in row and 'COMMAND' in row for row in rows)
            and any(PROCESS_ROW.match(row) for row in rows[-2:]))


def measure_resize(bench, name):
    """While top runs, 100 resizes between the run's size and the other one,
    one every 10 ms, the last back to the run's size: time from the last to
    the read that makes the screen right again, CPU of the tree."""
    terminal = start_program(bench, name, 'top', 'top')
    right_before = terminal.wait_until(top_right, 5)
    home = (bench.rows, bench.cols)
    other = next((size for size in SIZES if size != home), (25, 80))
    before = procs.cpu_ticks(terminal.tree())
    start = now()
    for i in range(RESIZES):
        rows, cols = other if i % 2 == 0 else home
        terminal.resize(rows, cols)
        last = now()
        terminal.drain(max(0.0, start + (i + 1) * RESIZE_EVERY - now()) if i + 1 < RESIZES else 0)
    right = terminal.wait_until(top_right, 5)
    after = terminal.read_at - last if right else None
    cpu = (procs.cpu_ticks(terminal.tree()) - before) / procs.TICKS
    terminal.close()
    return {'resize_right_ms': after * 1000 if after is not None else None,
            'resize_cpu_s': cpu, 'resize_right': right, 'top_right_before': right_before}


BELLS = "head -c 1000000 /dev/zero | tr '\\0' '\\a'; echo END_$((6*7))"
TEXT = "yes $(seq -s '' 0 43) | head -c 1000000; echo END_$((6*7))"  # lines of 78


def measure_bells(bench, name):
    """1 MB of BEL from a command, and 1 MB of text (lines of 78 digits): wall
    time and CPU of each, and the bells passed on to the terminal."""
    result = {}
    for key, line in (('bell', BELLS), ('text', TEXT)):
        terminal, run = run_line(bench, name, line)
        result.update({f'{key}_wall_s': run['wall'] if run['done'] else None,
                       f'{key}_cpu_s': run['cpu'], f'{key}_bytes': run['bytes']})
        if key == 'bell':
            result['bells_passed'] = terminal.screen.bells
        terminal.close()
    if result['bell_wall_s'] and result['text_wall_s']:
        result['bell_text_ratio'] = result['bell_wall_s'] / result['text_wall_s']
    return result


def zerak_clock_text(t):
    """mm-dd-yyyy hh:mm:ss as zerak shows it at wall time t: the time rounded
    to the nearest second (so it changes at every half second past a whole
    one), the date not rounded."""
    date = time.strftime('%m-%d-%Y', time.localtime(t))
    return date + ' ' + time.strftime('%H:%M:%S', time.localtime(math.floor(t + 0.5)))


def clock_digits_changed(start, end):
    """How many characters of zerak's clock text change between two
    wall-clock times."""
    instants = [k for k in range(int(start) + 1, int(end) + 1)]
    instants += [k + 0.5 for k in range(int(start), int(end) + 1) if start < k + 0.5 <= end]
    changed = 0
    before = zerak_clock_text(start)
    for instant in sorted(instants):
        after = zerak_clock_text(instant)
        changed += sum(1 for x, y in zip(before, after) if x != y)
        before = after
    return changed


def measure_idle(bench, name, seconds):
    terminal = bench.start_at_prompt(name, settle=1.0)
    pids = terminal.tree()
    cpu0, (vol0, invol0) = procs.cpu_ticks(pids), procs.switches(pids)
    bytes0, glyphs0 = terminal.received, terminal.screen.glyphs
    clock_before = terminal.screen.row_text(terminal.prompt_row - 1)[:19]
    wall0, start = time.time(), now()
    terminal.drain(seconds)
    elapsed, wall1 = now() - start, time.time()
    pids = terminal.tree()
    cpu1, (vol1, invol1) = procs.cpu_ticks(pids), procs.switches(pids)
    result = {
        'idle_seconds_crossed': int(wall1) - int(wall0),
        'idle_wakeups': vol1 - vol0,
        'idle_cpu_pct': (cpu1 - cpu0) / procs.TICKS / elapsed * 100,
        'idle_wakeups_s': (vol1 - vol0) / elapsed,
        'idle_switches_s': (vol1 - vol0 + invol1 - invol0) / elapsed,
        'idle_bytes_s': (terminal.received - bytes0) / elapsed,
        'idle_glyphs_s': (terminal.screen.glyphs - glyphs0) / elapsed,
    }
    if name == 'zerak':
        result['clock_digits_s'] = clock_digits_changed(wall0, wall1) / elapsed
        result['clock_ran'] = terminal.screen.row_text(terminal.prompt_row - 1)[:19] != clock_before
    terminal.close()
    return result


def spawn_reference(env, count=ENTRIES):
    """Seconds per `sh -c true` spawned and waited for from here."""
    start = now()
    for _ in range(count):
        pid = os.posix_spawn('/bin/sh', ['sh', '-c', 'true'], env)
        os.waitpid(pid, 0)
    return (now() - start) / count


def measure_entries(bench, name):
    if name == 'bare':
        return {'spawn_ms': spawn_reference(bench.env) * 1000}
    true = shutil.which('true')
    terminal = bench.start_at_prompt(name)
    taken, back = entry_taken(terminal), prompt_for(name)
    start = now()
    done = 0
    for _ in range(ENTRIES):
        if not terminal.send_and_wait_return(true + '\r', taken, back, 20):
            break
        done += 1
    per_entry = (now() - start) / max(done, 1)
    terminal.close()
    return {'entry_ms': per_entry * 1000, 'entries_done': done}


# ---- profiling -----------------------------------------------------------------

PROFILED = ['throughput', 'entries', 'paste_cat', 'paste_entry', 'paging', 'cat_echo', 'bells',
            'resize', 'completion', 'history', 'mouse']


def descendants(pid, depth):
    """The processes at least depth generations below pid."""
    level, found = [pid], []
    for generation in range(1, 64):
        level = [kid for parent in level for kid in procs.children(parent)]
        if not level:
            break
        if generation >= depth:
            found += level
    return found


def end_under_profiler(terminal, zerak_depth):
    """Ends a zerak that runs under a profiler so that the profile is
    written: what zerak runs is killed, then zerak leaves by its exit word
    and the profiler ends on its own."""
    zerak = terminal.pid if zerak_depth == 0 else descendants(terminal.pid, 1)[0]
    for pid in descendants(zerak, 1):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    terminal.wait_until(zerak_prompt, 60)
    terminal.write('/X\r')
    terminal.wait_until(lambda s: False, 120)  # until the end of output
    terminal.wait_exit()
    os.close(terminal.master)


def profile_zerak(bench, tool, test, out, log, idle_seconds=3.0):
    """One more run of test through zerak under perf (sampling zerak and
    everything it starts; the short tests more often and the entries five
    times as many) or callgrind (exact counts, the flood a tenth as long: it
    runs 50 times slower), and the top of the report."""
    global COUNT, FLOOD, ENTRIES
    saved = COUNT, FLOOD, ENTRIES
    if tool == 'perf':
        frequency = '1999' if test == 'throughput' else '19999'
        # Counting starts 0.3 s in: zerak's start-up stays out of the profile
        # (the measurement starts 0.5 s after the prompt).
        bench.wrapper = ['perf', 'record', '-F', frequency, '-g', '-D', '300', '-o', out, '--']
        if test == 'entries':
            ENTRIES *= 5
        depth = 1
    else:
        bench.wrapper = ['valgrind', '--tool=callgrind', '--trace-children=yes',
                         f'--callgrind-out-file={out}.%p']
        depth = 0
        COUNT = COUNT // 10
        FLOOD = f'seq 1 {COUNT}; echo END_$((6*7))'
    bench.ending = lambda terminal: end_under_profiler(terminal, depth)
    try:
        started = now()
        figures = measure(bench, test, 'zerak', idle_seconds, 1)
        log(f'profile: {test} through zerak under {tool} in {now() - started:.1f} s: '
            + str({k: (round(v, 4) if isinstance(v, float) else v)
                   for k, v in figures.items() if k != 'screen_after_flood'}))
    finally:
        bench.wrapper, bench.ending = [], None
        COUNT, FLOOD, ENTRIES = saved
    if tool == 'perf':
        lines = []
        for sort in (['--sort', 'comm,dso'], ['--comm', 'zerak', '--sort', 'dso,symbol'],
                     ['--comm', 'zcmd', '--sort', 'dso,symbol']):
            report = subprocess.run(['perf', 'report', '-i', out, '--no-children', '-g', 'none', '--stdio']
                                    + sort, capture_output=True, text=True).stdout
            lines += [line.rstrip() for line in report.splitlines() if '%' in line and not line.startswith('#')][:25]
            lines.append('')
        return '\n'.join(lines)
    lines = []
    for name in sorted(os.listdir(os.path.dirname(out))):
        if name.startswith(os.path.basename(out) + '.'):
            path = os.path.join(os.path.dirname(out), name)
            report = subprocess.run(['callgrind_annotate', '--auto=no', path], capture_output=True, text=True).stdout
            lines += [f'== {name}'] + report.splitlines()[:30]
    return '\n'.join(lines)


# ---- the run ---------------------------------------------------------------------

TESTS = ['startup', 'keys', 'entries', 'throughput', 'idle',
         'cat_echo', 'paging', 'paste_cat', 'paste_entry', 'resize', 'bells',
         'completion', 'history', 'history_startup', 'mouse']


def measure(bench, test, name, idle_seconds, starts):
    if test == 'startup':
        return measure_startup(bench, name, starts)
    if test == 'history_startup':
        return measure_history_startup(bench, name, starts)
    if test == 'idle':
        return measure_idle(bench, name, idle_seconds)
    return {'keys': measure_keys, 'entries': measure_entries, 'throughput': measure_throughput,
            'cat_echo': measure_cat_echo, 'paging': measure_paging,
            'paste_cat': measure_paste_cat, 'paste_entry': measure_paste_entry,
            'resize': measure_resize, 'bells': measure_bells, 'completion': measure_completion,
            'history': measure_history, 'mouse': measure_mouse}[test](bench, name)


def size_label(size):
    return f'{size[1]}x{size[0]}'


def run(bench, subjects, tests, sizes, rounds, idle_seconds, starts, log):
    """results[size][subject] is the list of each round's figures."""
    results = {size: {name: [] for name in subjects} for size in sizes}
    for r in range(rounds):
        order = subjects[r % len(subjects):] + subjects[:r % len(subjects)]
        for size in sizes:
            bench.rows, bench.cols = size
            round_results = {name: {} for name in subjects}
            for test in tests:
                for name in order:
                    t = now()
                    try:
                        figures = measure(bench, test, name, idle_seconds, starts)
                    except RuntimeError as failure:  # one subject failing one test
                        figures = {f'failed_{test}': str(failure).splitlines()[0]}
                        log(str(failure))
                    round_results[name].update(figures)
                    shown = {k: (round(v, 4) if isinstance(v, float) else v)
                             for k, v in figures.items() if k != 'screen_after_flood'}
                    log(f'round {r + 1} {size_label(size):7} {test:10} {name:7} {now() - t:6.1f}s {shown}')
            for name in subjects:
                results[size][name].append(round_results[name])
    return results


def median_of(rounds, key):
    values = [r[key] for r in rounds if r.get(key) is not None]
    return statistics.median(values) if values else None


def ratio_of(results, key, subject, reference, reference_key=None):
    """The median over rounds of the ratio taken within each round."""
    ratios = []
    for mine, theirs in zip(results.get(subject, []), results.get(reference, [])):
        a, b = mine.get(key), theirs.get(reference_key or key)
        if a is not None and b:
            ratios.append(a / b)
    return statistics.median(ratios) if ratios else None


def fmt(value, digits=2):
    if value is None:
        return '-'
    if isinstance(value, bool):
        return 'yes' if value else 'NO'
    if isinstance(value, str):
        return value
    return f'{value:.{digits}f}'


ROWS_SHOWN = [
    ('throughput wall (s)', 'flood_wall_s', 2),
    ('throughput CPU, tree (s)', 'flood_cpu_s', 2),
    ('screen exact after flood', 'exact', None),
    ('flood lines into scrollback', 'flood_scrolled_lines', 0),
    ('bytes per key (median)', 'key_bytes', 1),
    ('echo latency median (us)', 'echo_median_us', 0),
    ('echo latency p95 (us)', 'echo_p95_us', 0),
    ('echo in cat median (us)', 'cat_echo_median_us', 0),
    ('echo in cat p95 (us)', 'cat_echo_p95_us', 0),
    ('idle CPU (% of a core)', 'idle_cpu_pct', 1),
    ('idle wake-ups per s', 'idle_wakeups_s', 1),
    ('idle bytes per s', 'idle_bytes_s', 1),
    ('idle characters drawn per s', 'idle_glyphs_s', 1),
    ('start-up to prompt (ms)', 'startup_ms', 1),
    ('per entry of true (ms)', 'entry_ms', 2),
    ('less, 500 pages (s)', 'paging_s', 2),
    ('less, CPU, tree (s)', 'paging_cpu_s', 2),
    ('less, KB sent', 'paging_kb', 0),
    ('less, lines a page', 'page_lines', 0),
    ('paste 1000 lines into cat (s)', 'paste_cat_s', 3),
    ('paste into cat CPU, tree (s)', 'paste_cat_cpu_s', 2),
    ('paste into cat in brackets', 'paste_cat_bracketed', None),
    ('paste into cat: every line', 'paste_cat_exact', None),
    ('paste 50-line entry (s)', 'paste_entry_s', 3),
    ('paste entry CPU, tree (s)', 'paste_entry_cpu_s', 2),
    ('paste entry in brackets', 'paste_entry_bracketed', None),
    ('paste entry ran every line', 'paste_entry_clean', None),
    ('Tab, 100,000 names (ms)', 'tab_first_ms', 1),
    ('Tab again (ms)', 'tab_again_ms', 1),
    ('Ctrl-R key, 10,000 lines (ms)', 'ctrl_r_ms', 2),
    ('F8, 10,000 lines (ms)', 'f8_ms', 2),
    ('start-up, no history (ms)', 'startup_plain_ms', 1),
    ('start-up, 10,000 lines (ms)', 'startup_history_ms', 1),
    ('mouse report median (us)', 'mouse_median_us', 0),
    ('mouse report p95 (us)', 'mouse_p95_us', 0),
    ('top right before the storm', 'top_right_before', None),
    ('resize: right after (ms)', 'resize_right_ms', 1),
    ('resize: right at the end', 'resize_right', None),
    ('resize storm CPU, tree (s)', 'resize_cpu_s', 2),
    ('1 MB of BEL wall (s)', 'bell_wall_s', 2),
    ('1 MB of BEL CPU, tree (s)', 'bell_cpu_s', 2),
    ('bells passed on', 'bells_passed', 0),
    ('1 MB of text wall (s)', 'text_wall_s', 2),
    ('1 MB of text CPU, tree (s)', 'text_cpu_s', 2),
    ('peak RSS, tree (MiB)', 'tree_peak_mib', 1),
]

FRAME_MS = 1000 / 60


def machine():
    model = '?'
    with open('/proc/cpuinfo') as f:
        for line in f:
            if line.startswith('model name'):
                model = line.split(':', 1)[1].strip()
                break
    return f'{os.cpu_count()} CPUs ({model}), Linux {platform.release()}'


def version(zerak):
    """The commit zerak was built from, when it lives in a work tree."""
    done = subprocess.run(['git', '-C', os.path.dirname(zerak), 'describe', '--always', '--dirty'],
                          capture_output=True, text=True)
    return done.stdout.strip() or '?'


def figures_table(results, subjects, width=30):
    out = ['figure'.ljust(width) + ''.join(f'{name:>9}' for name in subjects)]
    for label, key, digits in ROWS_SHOWN:
        cells = []
        for name in subjects:
            rs = results[name]
            if digits is None:
                values = [r[key] for r in rs if key in r]
                cells.append(fmt(all(values)) if values else '-')
            else:
                cells.append(fmt(median_of(rs, key), digits))
        if any(cell != '-' for cell in cells):
            out.append(label.ljust(width) + ''.join(f'{c:>9}' for c in cells))
    failed = sorted({k[len('failed_'):] for name in subjects for r in results[name] for k in r
                     if k.startswith('failed_')})
    for test in failed:
        who = [name for name in subjects if any(f'failed_{test}' in r for r in results[name])]
        out.append(f'{"failed: " + test:{width}}' + ''.join(f'{("x" if n in who else ""):>9}' for n in subjects))
    return out


def targets(results, size, hyperfine_ms):
    """Zerak's targets at one size: (label, value, goal, met)."""
    z = results.get('zerak', [])
    checks = []

    def check(label, value, goal, met):
        if value not in ('-', '-x', '- %', '- us', '- ms', '- MiB'):
            checks.append((label, value, goal, met))

    def ratio(label, key, reference, goal, limit, strict=False, reference_key=None):
        r = ratio_of(results, key, 'zerak', reference, reference_key)
        check(label, fmt(r) + 'x', goal, r is not None and (r < limit if strict else r <= limit))

    ratio('throughput CPU / bare', 'flood_cpu_s', 'bare', '<= 1.30x', 1.30)
    ratio('flood CPU / bare', 'flood_cpu_s', 'bare', '<= 1.00x', 1.00)
    for other in ('tmux', 'screen', 'dvtm'):  # with every line kept, still below every multiplexer
        ratio(f'flood CPU / {other}', 'flood_cpu_s', other, '< 1.00x', 1.00, strict=True)
    ratio('throughput wall / bare', 'flood_wall_s', 'bare', '<= 1.05x', 1.05)
    kept = median_of(z, 'flood_scrolled_lines')
    if kept is not None:
        check('flood lines into scrollback', f'{kept:.0f}', f'>= {COUNT - size[0]}', kept >= COUNT - size[0])
    exact = [x.get('exact') for x in z if 'exact' in x]
    check('screen exact after flood', fmt(all(exact)) if exact else '-', 'yes', bool(exact) and all(exact))
    b = median_of(z, 'key_bytes')
    check('bytes per key at line end', fmt(b, 1), '<= 2', b is not None and b <= 2)
    ratio('echo latency median / bash', 'echo_median_us', 'bash', '<= 1.00x', 1.0)
    p = median_of(z, 'echo_p95_us')
    check('echo latency p95', fmt(p, 0) + ' us', '< 1000 us', p is not None and p < 1000)
    ratio('echo in cat median / tmux', 'cat_echo_median_us', 'tmux', '<= 1.00x', 1.0)
    p = median_of(z, 'cat_echo_p95_us')
    check('echo in cat p95', fmt(p, 0) + ' us', '< 1000 us', p is not None and p < 1000)
    c = median_of(z, 'idle_cpu_pct')
    check('idle CPU', fmt(c, 1) + ' %', '0.0 %', c is not None and round(c, 1) == 0.0)
    # One wake-up per change of the clock: the window of N seconds crosses N
    # second boundaries, give or take the one at its edge.
    w = median_of(z, 'idle_wakeups_s')
    per_tick = [r['idle_wakeups'] / max(1, r['idle_seconds_crossed']) for r in z if 'idle_wakeups' in r]
    tick = statistics.median(per_tick) if per_tick else None
    if tick is not None:
        check('idle wake-ups per s', f'{fmt(w, 2)} ({fmt(tick, 2)} per clock change)', '<= 1', tick <= 1.0)
    g, d = median_of(z, 'idle_glyphs_s'), median_of(z, 'clock_digits_s')
    if g is not None:
        check('idle characters drawn per s', f'{fmt(g, 1)} (digits changed {fmt(d, 1)})',
              '<= digits changed', d is not None and g <= d + 0.05)
    ratio('start-up / bash', 'startup_ms', 'bash', '<= 1.00x', 1.0)
    ratio('start-up / bash (first goal)', 'startup_ms', 'bash', '<= 1.50x', 1.5)
    ratio('start-up / screen', 'startup_ms', 'screen', '< 1.00x', 1.0, strict=True)
    ratio('per entry / bash', 'entry_ms', 'bash', '<= 0.90x', 0.9)
    for other in ('tmux', 'screen', 'dvtm'):
        ratio(f'per entry / {other}', 'entry_ms', other, '< 1.00x', 1.0, strict=True)
    ratio('per entry / sh -c true', 'entry_ms', 'bare', '<= 2.50x', 2.5, reference_key='spawn_ms')
    ratio('paging CPU / tmux', 'paging_cpu_s', 'tmux', '<= 1.00x', 1.00)
    ratio('paging CPU / tmux (stretch)', 'paging_cpu_s', 'tmux', '<= 0.70x', 0.70)
    ratio('paste into cat / tmux', 'paste_cat_s', 'tmux', '<= 1.10x', 1.10)
    ratio('paste into cat CPU / tmux', 'paste_cat_cpu_s', 'tmux', '<= 1.10x', 1.10)
    exact = [x.get('paste_cat_exact') for x in z if 'paste_cat_exact' in x]
    check('paste into cat: every line', fmt(all(exact)) if exact else '-', 'yes',
          bool(exact) and all(exact))
    ratio('paste 50-line entry / bash', 'paste_entry_s', 'bash', '<= 1.10x', 1.10)
    if checks and checks[-1][0].startswith('paste 50') and not all(
            x.get('paste_entry_clean') for x in z if 'paste_entry_s' in x):
        label, value, goal, _ = checks[-1]  # a garbled paste meets nothing
        checks[-1] = (label, value + ' (garbled)', goal, False)
    t = median_of(z, 'tab_first_ms')
    check('Tab in 100,000 names', fmt(t, 1) + ' ms', '<= 50 ms', t is not None and t <= 50)
    for key, label in (('ctrl_r_ms', 'Ctrl-R key, 10,000 lines'), ('f8_ms', 'F8, 10,000 lines')):
        k = median_of(z, key)
        check(label, fmt(k, 2) + ' ms', '<= 5 ms', k is not None and k <= 5)
    h = median_of(z, 'history_startup_ratio')
    check('start-up with history / without', fmt(h) + 'x', '<= 1.10x', h is not None and h <= 1.10)
    ratio('mouse report median / tmux', 'mouse_median_us', 'tmux', '<= 1.00x', 1.0)
    right = [x.get('resize_right_ms') for x in z if 'resize_right' in x]
    if right:
        worst = None if None in right else max(right)
        check('resize: screen right after', fmt(worst, 1) + ' ms' if worst is not None else 'never',
              f'<= {FRAME_MS:.1f} ms', worst is not None and worst <= FRAME_MS)
    ratio('resize storm CPU / tmux', 'resize_cpu_s', 'tmux', '<= 1.00x', 1.0)
    r = median_of(z, 'bell_text_ratio')
    check('1 MB of BEL / 1 MB of text', fmt(r) + 'x', '<= 1.20x', r is not None and r <= 1.2)
    own = median_of(z, 'own_peak_mib')
    limit = 6 if size[0] * size[1] <= 80 * 25 else 8
    check('zerak own peak RSS', fmt(own, 1) + ' MiB', f'< {limit} MiB', own is not None and own < limit)
    return checks


def table(results, sizes, rounds, subjects, idle_seconds, hyperfine_ms, built_from):
    out = [f'Zerak benchmark: {rounds} rounds, medians over rounds; idle {idle_seconds:g} s; '
           f'zerak at {built_from}', f'machine: {machine()}']
    width = 30
    for size in sizes:
        rs = results[size]
        for name in subjects:
            for r in rs[name]:
                if 'paging_bytes' in r:
                    r['paging_kb'] = r['paging_bytes'] / 1000
        out += ['', f'at {size_label(size)}:'] + figures_table(rs, subjects, width)
        z = rs.get('zerak', [])
        own = median_of(z, 'own_peak_mib')
        if own is not None:
            out.append(f'{"zerak own peak RSS (MiB)":{width}}{fmt(own, 1):>9}')
        spawn = median_of(rs.get('bare', []), 'spawn_ms')
        if spawn is not None:
            out.append(f'{"sh -c true spawned (ms)":{width}}{fmt(spawn, 2):>9}'
                       + (f'   (hyperfine: {hyperfine_ms:.2f} ms)' if hyperfine_ms else ''))
        out.append('')
        out.append(f"Zerak's targets at {size_label(size)} (ratios taken round by round, then the median):")
        out.append(f'{"target":32}{"zerak":>30}{"goal":>20}  met')
        for label, value, goal, met in targets(rs, size, hyperfine_ms):
            out.append(f'{label:32}{value:>30}{goal:>20}  {"yes" if met else "NO"}')
    return '\n'.join(out)


def hyperfine_reference():
    """hyperfine's own figure for `sh -c true`, as a check on ours."""
    if not shutil.which('hyperfine'):
        return None
    with tempfile.NamedTemporaryFile(suffix='.json') as f:
        done = subprocess.run(['hyperfine', '-N', '-w', '20', '-r', '300', '--export-json', f.name,
                               'sh -c true'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if done.returncode != 0:
            return None
        return json.load(open(f.name))['results'][0]['mean'] * 1000


def parse_sizes(text):
    sizes = []
    for part in text.split(','):
        cols, rows = part.lower().split('x')
        sizes.append((int(rows), int(cols)))
    return sizes


def main():
    parser = argparse.ArgumentParser(description='Zerak against bash, tmux, GNU screen, dvtm and the bare pseudo-terminal.')
    parser.add_argument('--rounds', type=int, default=5)
    parser.add_argument('--quick', action='store_true', help='2 rounds, 3 s idle, for a smoke run')
    parser.add_argument('--idle', type=float, default=10.0, help='seconds of the idle measurement')
    parser.add_argument('--starts', type=int, default=5, help='start-ups timed per round')
    parser.add_argument('--subjects', default=','.join(SUBJECTS))
    parser.add_argument('--tests', default=','.join(TESTS))
    parser.add_argument('--sizes', default=','.join(size_label(size) for size in SIZES),
                        help='terminal sizes, columns x rows: 80x25,200x60')
    parser.add_argument('--zerak', default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                         '..', 'build', 'bin', 'zerak'))
    parser.add_argument('--json', help='write every round\'s figures here')
    parser.add_argument('--profile', choices=['perf', 'callgrind'],
                        help='after the rounds, profile zerak through one more run of a test')
    parser.add_argument('--profile-test', choices=PROFILED, default='throughput',
                        help='the test to profile (at the first size)')
    parser.add_argument('--profile-out', default='zerak.prof', help='the profiler\'s data file')
    args = parser.parse_args()
    rounds, idle, starts = args.rounds, args.idle, args.starts
    if args.quick:
        rounds, idle, starts = min(rounds, 2), min(idle, 3.0), min(starts, 3)
    subjects = args.subjects.split(',')
    tests = args.tests.split(',')
    unknown = [test for test in tests if test not in TESTS]
    if unknown:
        sys.exit(f'unknown tests {unknown}: choose from {",".join(TESTS)}')
    sizes = parse_sizes(args.sizes)
    zerak = os.path.abspath(args.zerak)
    for program in ['tmux', 'screen', 'dvtm', 'bash', 'seq', 'less', 'top']:
        if (program in subjects or program in ('less', 'top', 'seq')) and not shutil.which(program):
            sys.exit(f'{program} is missing: run bench/dependencies.sh')
    if 'zerak' in subjects and not os.access(zerak, os.X_OK):
        sys.exit(f'{zerak} is missing: build zerak first')
    built_from = version(zerak)
    work = tempfile.mkdtemp(prefix='zbench.')
    try:
        # Our own copy of the programs, which find each other side by side:
        # a rebuild during the run must not mix two versions.
        folder = os.path.join(work, 'bin')
        os.makedirs(folder)
        for program in ('zerak', 'zcmd', 'zhelp'):
            source = os.path.join(os.path.dirname(zerak), program)
            if os.path.exists(source):
                shutil.copy2(source, folder)
        bench = Bench(os.path.join(folder, 'zerak'), work)
        log = lambda line: print(line, file=sys.stderr, flush=True)  # noqa: E731
        results = run(bench, subjects, tests, sizes, rounds, idle, starts, log)
        hyperfine_ms = hyperfine_reference() if 'entries' in tests else None
        profile = None
        if args.profile:
            bench.rows, bench.cols = sizes[0]
            profile = profile_zerak(bench, args.profile, args.profile_test,
                                    os.path.abspath(args.profile_out), log, idle)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if args.json:
        with open(args.json, 'w') as f:
            json.dump({'machine': machine(),
                       'sizes': {size_label(size): results[size] for size in sizes}}, f, indent=1)
    if rounds:
        print(table(results, sizes, rounds, subjects, idle, hyperfine_ms, built_from))
    for size in sizes:
        z = results[size].get('zerak', [])
        if z and z[-1].get('screen_after_flood'):
            print(f'\nzerak\'s screen after the last flood at {size_label(size)}:')
            print(z[-1]['screen_after_flood'])
    if profile:
        print(f'\nwhere the time of {args.profile_test} goes ({args.profile}, data in {args.profile_out}):')
        print(profile)


if __name__ == '__main__':
    main()
