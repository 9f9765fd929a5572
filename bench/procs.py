# What /proc tells about a subject's processes: the tree under a set of roots,
# the CPU time it has used (reaped children included), its resident memory and
# its context switches.
import os

TICKS = os.sysconf('SC_CLK_TCK')
PAGE = os.sysconf('SC_PAGE_SIZE')


def children(pid):
    kids = []
    try:
        tasks = os.listdir(f'/proc/{pid}/task')
    except OSError:
        return kids
    for tid in tasks:
        try:
            with open(f'/proc/{pid}/task/{tid}/children') as f:
                kids.extend(int(k) for k in f.read().split())
        except OSError:
            pass
    return kids


def tree(roots):
    seen, todo = [], list(roots)
    while todo:
        pid = todo.pop()
        if pid in seen:
            continue
        seen.append(pid)
        todo.extend(children(pid))
    return seen


def stat_fields(pid):
    """The fields of /proc/pid/stat after the command name; index 0 is the state."""
    try:
        with open(f'/proc/{pid}/stat') as f:
            text = f.read()
    except OSError:
        return None
    return text[text.rindex(')') + 2:].split()


def cpu_ticks(pids):
    """utime+stime of each process and cutime+cstime of the children it reaped.
    A child reaped inside the tree moves its whole time into its parent's
    cutime, so the sum over a tree only grows, and differences of it are the
    CPU the tree used in between."""
    total = 0
    for pid in pids:
        fields = stat_fields(pid)
        if fields:
            total += sum(int(v) for v in fields[11:15])
    return total


def switches(pids):
    """Voluntary and involuntary context switches, summed over all threads."""
    voluntary = involuntary = 0
    for pid in pids:
        try:
            tasks = os.listdir(f'/proc/{pid}/task')
        except OSError:
            continue
        for tid in tasks:
            try:
                with open(f'/proc/{pid}/task/{tid}/status') as f:
                    for line in f:
                        if line.startswith('voluntary_ctxt_switches'):
                            voluntary += int(line.split()[1])
                        elif line.startswith('nonvoluntary_ctxt_switches'):
                            involuntary += int(line.split()[1])
            except OSError:
                pass
    return voluntary, involuntary


def resident_bytes(pids):
    total = 0
    for pid in pids:
        try:
            with open(f'/proc/{pid}/statm') as f:
                total += int(f.read().split()[1]) * PAGE
        except (OSError, IndexError):
            pass
    return total


def peak_resident_bytes(pid):
    """The process's own high-water mark (VmHWM)."""
    try:
        with open(f'/proc/{pid}/status') as f:
            for line in f:
                if line.startswith('VmHWM:'):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def find_by_argument(token, exclude=()):
    """Processes whose command line holds token: the servers that tmux and
    screen start outside the tree of the program we ran."""
    found = []
    for name in os.listdir('/proc'):
        if not name.isdigit() or int(name) in exclude:
            continue
        try:
            with open(f'/proc/{name}/cmdline', 'rb') as f:
                if token.encode() in f.read():
                    found.append(int(name))
        except OSError:
            pass
    return found
