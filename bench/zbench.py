#!/usr/bin/env python3
# Zerak's benchmark: zerak, bash, tmux, GNU screen, dvtm and the bare
# pseudo-terminal, each on a fresh 80x25 pseudo-terminal that this driver
# drains and watches, measured side by side round after round.
import argparse
import fcntl
import json
import math
import os
import platform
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

# The pseudo-terminal's size; ZBENCH_SIZE=COLSxROWS measures at another one.
COLS, ROWS = (int(n) for n in os.environ.get('ZBENCH_SIZE', '80x25').split('x'))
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

    def __init__(self, argv, env, cwd):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack('HHHH', ROWS, COLS, 0, 0))
        self.screen = Screen(ROWS, COLS)
        self.received = 0
        self.ready_at = None  # when the last output was there to read
        self.read_at = None   # when it had been read
        self.eof = False
        self.reaped = None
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
        if isinstance(data, str):
            data = data.encode()
        while data:
            try:
                data = data[os.write(self.master, data):]
            except BlockingIOError:
                select.select([], [self.master], [], 0.01)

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
        self.wrapper = []  # a profiler to run zerak under
        self.env = {
            'PATH': os.environ.get('PATH', '/usr/local/bin:/usr/bin:/bin'),
            'HOME': self.home, 'USER': 'bench', 'LOGNAME': 'bench',
            'TERM': 'xterm-256color', 'LANG': 'C.UTF-8', 'SHELL': '/bin/sh',
            'PS1': PROMPT, 'HISTFILE': '/dev/null',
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

    def start(self, name, command=None):
        argv, tag = self.argv(name, command)
        terminal = Terminal(argv, self.env, self.home)
        terminal.tag = tag
        terminal.name = name
        return terminal

    def start_at_prompt(self, name, settle=0.5):
        terminal = self.start(name)
        if not terminal.wait_until(prompt_for(name), 20):
            text = terminal.screen.text()
            terminal.close()
            raise RuntimeError(f'{name}: no prompt within 20 s; screen:\n{text}')
        terminal.startup = terminal.read_at - terminal.started
        terminal.drain(settle)
        if name in ('tmux', 'screen'):  # their servers live outside the tree
            inside = set(terminal.tree())
            terminal.roots += [p for p in procs.find_by_argument(terminal.tag) if p not in inside]
        return terminal


def zerak_prompt(s):
    return s.y == ROWS - 1 and s.x == len(BAR) and s.row_text(ROWS - 1).startswith(BAR)


def shell_prompt(s):
    line = s.row_text(s.y)
    return line[max(0, s.x - len(PROMPT)):s.x] == PROMPT and not line[s.x:].strip()


def prompt_for(name):
    return zerak_prompt if name == 'zerak' else shell_prompt


def entry_taken(name):
    """The sign that a typed line has been taken: zerak blanks its prompt
    bar (the clock, which also moves the cursor, never touches row 25); a
    shell's cursor line stops being a bare prompt once the line is echoed."""
    if name == 'zerak':
        return lambda s: not s.row_text(ROWS - 1).startswith(BAR)
    return lambda s: not shell_prompt(s)


def marker_shown(s):
    return any(MARK in s.row_text(y) for y in range(s.rows))


def flood_exact(s):
    """The marker line, and above it the last numbers of the count in order,
    up to the top of the screen (one row there may belong to the subject)."""
    rows = [s.row_text(y).rstrip() for y in range(s.rows)]
    marks = [y for y, row in enumerate(rows) if row == MARK]
    if not marks:
        return False
    m = marks[-1]
    k = 0
    while k < m and rows[m - 1 - k] == str(COUNT - k):
        k += 1
    return k >= 15 and k >= m - 1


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
        self.terminal = terminal
        self.peak = 0
        self.last = 0.0

    def __call__(self):
        if now() - self.last < 0.01:
            return
        self.last = now()
        self.peak = max(self.peak, procs.resident_bytes(self.terminal.tree()))


def measure_throughput(bench, name):
    if name == 'bare':
        terminal = bench.start('bare', FLOOD)
        sampler = MemorySampler(terminal)
        shown = terminal.wait_until(marker_shown, 300, tick=sampler, gather=0.001)
        wall = terminal.read_at - terminal.started
        terminal.wait_until(lambda s: False, 0.2)  # the rest of the output
        cpu = terminal.wait_exit()
        exact = shown and flood_exact(terminal.screen)
        terminal.close()
        return {'flood_wall_s': wall, 'flood_cpu_s': cpu, 'exact': exact,
                'tree_peak_mib': sampler.peak / 2**20}
    terminal = bench.start_at_prompt(name)
    sampler = MemorySampler(terminal)
    sampler()
    before = procs.cpu_ticks(terminal.tree())
    sent = now()
    terminal.write(FLOOD + '\r')
    shown = terminal.wait_until(marker_shown, 300, tick=sampler, gather=0.001)
    wall = terminal.read_at - sent
    # The CPU is taken once the prompt is back: all the work of the line.
    back = terminal.wait_until(prompt_for(name), 60, tick=sampler)
    terminal.drain(0.05)
    cpu = (procs.cpu_ticks(terminal.tree()) - before) / procs.TICKS
    result = {'flood_wall_s': wall, 'flood_cpu_s': cpu,
              'exact': shown and back and flood_exact(terminal.screen),
              'tree_peak_mib': sampler.peak / 2**20}
    if name == 'zerak':
        result['own_peak_mib'] = procs.peak_resident_bytes(terminal.pid) / 2**20
        result['screen_after_flood'] = terminal.screen.text()
    terminal.close()
    return result


def measure_keys(bench, name):
    terminal = bench.start_at_prompt(name)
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
    complete = KEYS in terminal.screen.row_text(terminal.screen.y)
    terminal.close()
    latencies.sort()
    return {'key_bytes': statistics.median(sizes), 'key_bytes_mean': statistics.mean(sizes),
            'echo_median_us': statistics.median(latencies) * 1e6 if latencies else None,
            'echo_p95_us': latencies[min(len(latencies) - 1, int(0.95 * len(latencies)))] * 1e6
            if latencies else None,
            'keys_echoed': len(latencies), 'line_complete': complete}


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
    clock_before = terminal.screen.row_text(ROWS - 2)[:19]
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
        result['clock_ran'] = terminal.screen.row_text(ROWS - 2)[:19] != clock_before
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
    taken, back = entry_taken(name), prompt_for(name)
    start = now()
    done = 0
    for _ in range(ENTRIES):
        if not terminal.send_and_wait_return(true + '\r', taken, back, 20):
            break
        done += 1
    per_entry = (now() - start) / max(done, 1)
    terminal.close()
    return {'entry_ms': per_entry * 1000, 'entries_done': done}


def profile_zerak(bench, tool, out, log):
    """One more flood through zerak, under perf (sampling, all 2 million
    lines) or callgrind (exact counts, a tenth of them: it runs 50 times
    slower), and the top of the report."""
    count = COUNT if tool == 'perf' else COUNT // 10
    if tool == 'callgrind':
        bench.wrapper = ['valgrind', '--tool=callgrind', f'--callgrind-out-file={out}']
    try:
        terminal = bench.start_at_prompt('zerak', settle=1.0)
    finally:
        bench.wrapper = []
    recorder = None
    if tool == 'perf':
        recorder = subprocess.Popen(['perf', 'record', '-F', '1999', '-g', '-o', out, '-p', str(terminal.pid)],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)
    sent = now()
    terminal.write(f'seq 1 {count}; echo END_$((6*7))\r')
    terminal.wait_until(marker_shown, 1200, gather=0.001)
    log(f'profile: {count} lines through zerak under {tool} in {terminal.read_at - sent:.2f} s')
    terminal.wait_until(zerak_prompt, 120)
    if recorder:
        recorder.send_signal(signal.SIGINT)
        recorder.wait()
    else:  # callgrind writes its counts when zerak ends by its exit word
        terminal.write('/X\r')
        terminal.wait_until(lambda s: False, 60)
        terminal.wait_exit()
    terminal.close()
    if tool == 'perf':
        lines = []
        for sort in (['--sort', 'comm,dso'], ['--comm', 'zerak', '--sort', 'dso,symbol']):
            report = subprocess.run(['perf', 'report', '-i', out, '--no-children', '-g', 'none', '--stdio']
                                    + sort, capture_output=True, text=True).stdout
            lines += [line.rstrip() for line in report.splitlines() if '%' in line and not line.startswith('#')][:25]
            lines.append('')
        return '\n'.join(lines)
    report = subprocess.run(['callgrind_annotate', '--auto=no', out], capture_output=True, text=True).stdout
    return '\n'.join(report.splitlines()[:45])


# ---- the run ---------------------------------------------------------------------

TESTS = ['startup', 'keys', 'entries', 'throughput', 'idle']


def run(bench, subjects, tests, rounds, idle_seconds, starts, log):
    results = {name: [] for name in subjects}
    for r in range(rounds):
        order = subjects[r % len(subjects):] + subjects[:r % len(subjects)]
        round_results = {name: {} for name in subjects}
        for test in tests:
            for name in order:
                t = now()
                if test == 'startup':
                    figures = measure_startup(bench, name, starts)
                elif test == 'keys':
                    figures = measure_keys(bench, name)
                elif test == 'entries':
                    figures = measure_entries(bench, name)
                elif test == 'throughput':
                    figures = measure_throughput(bench, name)
                else:
                    figures = measure_idle(bench, name, idle_seconds)
                round_results[name].update(figures)
                shown = {k: (round(v, 4) if isinstance(v, float) else v)
                         for k, v in figures.items() if k != 'screen_after_flood'}
                log(f'round {r + 1} {test:10} {name:7} {now() - t:6.1f}s {shown}')
        for name in subjects:
            results[name].append(round_results[name])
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
    ('bytes per key (median)', 'key_bytes', 1),
    ('echo latency median (us)', 'echo_median_us', 0),
    ('echo latency p95 (us)', 'echo_p95_us', 0),
    ('idle CPU (% of a core)', 'idle_cpu_pct', 1),
    ('idle wake-ups per s', 'idle_wakeups_s', 1),
    ('idle bytes per s', 'idle_bytes_s', 1),
    ('idle characters drawn per s', 'idle_glyphs_s', 1),
    ('start-up to prompt (ms)', 'startup_ms', 1),
    ('per entry of true (ms)', 'entry_ms', 2),
    ('peak RSS, tree (MiB)', 'tree_peak_mib', 1),
]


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


def table(results, rounds, subjects, idle_seconds, hyperfine_ms, built_from):
    out = [f'Zerak benchmark: {rounds} rounds, medians over rounds; idle {idle_seconds:g} s; '
           f'zerak at {built_from}', f'machine: {machine()}', '']
    width = 30
    out.append('figure'.ljust(width) + ''.join(f'{name:>9}' for name in subjects))
    for label, key, digits in ROWS_SHOWN:
        cells = []
        for name in subjects:
            rs = results[name]
            if digits is None:
                values = [r[key] for r in rs if key in r]
                cells.append(fmt(all(values)) if values else '-')
            else:
                cells.append(fmt(median_of(rs, key), digits))
        out.append(label.ljust(width) + ''.join(f'{c:>9}' for c in cells))
    z = results.get('zerak', [])
    spawn = median_of(results.get('bare', []), 'spawn_ms')
    own = median_of(z, 'own_peak_mib')
    out.append(f'{"zerak own peak RSS (MiB)":{width}}{fmt(own, 1):>9}')
    out.append(f'{"sh -c true spawned (ms)":{width}}{fmt(spawn, 2):>9}'
               + (f'   (hyperfine: {hyperfine_ms:.2f} ms)' if hyperfine_ms else ''))
    out.append('')
    out.append("Zerak's targets (ratios taken round by round, then the median):")
    checks = []

    def check(label, value, goal, met):
        checks.append((label, value, goal, met))

    r = ratio_of(results, 'flood_cpu_s', 'zerak', 'bare')
    check('throughput CPU / bare', fmt(r) + 'x', '<= 1.30x', r is not None and r <= 1.30)
    r = ratio_of(results, 'flood_wall_s', 'zerak', 'bare')
    check('throughput wall / bare', fmt(r) + 'x', '<= 1.05x', r is not None and r <= 1.05)
    exact = [x.get('exact') for x in z if 'exact' in x]
    check('screen exact after flood', fmt(all(exact)) if exact else '-', 'yes', bool(exact) and all(exact))
    b = median_of(z, 'key_bytes')
    check('bytes per key at line end', fmt(b, 1), '<= 2', b is not None and b <= 2)
    r = ratio_of(results, 'echo_median_us', 'zerak', 'bash')
    check('echo latency median / bash', fmt(r) + 'x', '<= 1.00x', r is not None and r <= 1.0)
    p = median_of(z, 'echo_p95_us')
    check('echo latency p95', fmt(p, 0) + ' us', '< 1000 us', p is not None and p < 1000)
    c = median_of(z, 'idle_cpu_pct')
    check('idle CPU', fmt(c, 1) + ' %', '0.0 %', c is not None and round(c, 1) == 0.0)
    # One wake-up per change of the clock: the window of N seconds crosses N
    # second boundaries, give or take the one at its edge.
    w = median_of(z, 'idle_wakeups_s')
    per_tick = [r['idle_wakeups'] / max(1, r['idle_seconds_crossed']) for r in z if 'idle_wakeups' in r]
    tick = statistics.median(per_tick) if per_tick else None
    check('idle wake-ups per s', f'{fmt(w, 2)} ({fmt(tick, 2)} per clock change)', '<= 1',
          tick is not None and tick <= 1.0)
    g, d = median_of(z, 'idle_glyphs_s'), median_of(z, 'clock_digits_s')
    check('idle characters drawn per s', f'{fmt(g, 1)} (digits changed {fmt(d, 1)})',
          '<= digits changed', g is not None and d is not None and g <= d + 0.05)
    r = ratio_of(results, 'startup_ms', 'zerak', 'bash')
    check('start-up / bash', fmt(r) + 'x', '<= 1.50x', r is not None and r <= 1.5)
    r = ratio_of(results, 'startup_ms', 'zerak', 'screen')
    check('start-up / screen', fmt(r) + 'x', '< 1.00x', r is not None and r < 1.0)
    r = ratio_of(results, 'entry_ms', 'zerak', 'bare', 'spawn_ms')
    check('per entry / sh -c true', fmt(r) + 'x', '<= 2.50x', r is not None and r <= 2.5)
    check('zerak own peak RSS', fmt(own, 1) + ' MiB', '< 6 MiB', own is not None and own < 6)
    out.append(f'{"target":32}{"zerak":>30}{"goal":>20}  met')
    for label, value, goal, met in checks:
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


def main():
    parser = argparse.ArgumentParser(description='Zerak against bash, tmux, GNU screen, dvtm and the bare pseudo-terminal.')
    parser.add_argument('--rounds', type=int, default=5)
    parser.add_argument('--quick', action='store_true', help='2 rounds, 3 s idle, for a smoke run')
    parser.add_argument('--idle', type=float, default=10.0, help='seconds of the idle measurement')
    parser.add_argument('--starts', type=int, default=5, help='start-ups timed per round')
    parser.add_argument('--subjects', default=','.join(SUBJECTS))
    parser.add_argument('--tests', default=','.join(TESTS))
    parser.add_argument('--zerak', default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                         '..', 'build', 'bin', 'zerak'))
    parser.add_argument('--json', help='write every round\'s figures here')
    parser.add_argument('--profile', choices=['perf', 'callgrind'],
                        help='after the rounds, profile zerak through one more flood')
    parser.add_argument('--profile-out', default='zerak-flood.prof', help='the profiler\'s data file')
    args = parser.parse_args()
    rounds, idle, starts = args.rounds, args.idle, args.starts
    if args.quick:
        rounds, idle, starts = min(rounds, 2), min(idle, 3.0), min(starts, 3)
    subjects = args.subjects.split(',')
    tests = args.tests.split(',')
    zerak = os.path.abspath(args.zerak)
    for program in ['tmux', 'screen', 'dvtm', 'bash', 'seq']:
        if any(program == s for s in subjects) and not shutil.which(program):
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
        results = run(bench, subjects, tests, rounds, idle, starts, log)
        hyperfine_ms = hyperfine_reference() if 'entries' in tests else None
        profile = profile_zerak(bench, args.profile, os.path.abspath(args.profile_out), log) \
            if args.profile else None
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if args.json:
        with open(args.json, 'w') as f:
            json.dump({'machine': machine(), 'rounds': results}, f, indent=1)
    if rounds:
        print(table(results, rounds, subjects, idle, hyperfine_ms, built_from))
    z = results.get('zerak', [])
    if z and z[-1].get('screen_after_flood'):
        print('\nzerak\'s screen after the last flood:')
        print(z[-1]['screen_after_flood'])
    if profile:
        print(f'\nwhere the flood\'s time goes ({args.profile}, data in {args.profile_out}):')
        print(profile)


if __name__ == '__main__':
    main()
