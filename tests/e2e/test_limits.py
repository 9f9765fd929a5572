"""zerak end to end at its limits: many lines after a background job, few
descriptors, large pastes. Whatever the load, a job is hung up at zerak's end
and not before, the shell keeps its lines, and no byte of a paste is lost."""

import os
import signal
import string

from harness import (BIN_DIR, Session, ZerakTestCase, eventually, find_sleep, main, process_alive, process_descendants,
                     wait_for_no_command)


def descriptors(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


class LimitsTest(ZerakTestCase):
    def end_at_cleanup(self, pid):
        def end():
            if process_alive(pid):
                os.kill(pid, signal.SIGKILL)
        self.addCleanup(end)

    # Every command runs in a session of its own, two a line with the status
    # line's; zerak remembers them to hang up at its end what still runs in
    # them. Some hundreds of commands after a job must not make it forget
    # the job's session.
    def test_a_job_is_hung_up_at_the_end_however_many_commands_followed_it(self):
        s = self.session()
        s.wait_for_prompt()
        s.line("sleep 304 &")
        s.wait_for_prompt()
        eventually(lambda: find_sleep(304, s.cwd), "the sleep")
        job = find_sleep(304, s.cwd)
        self.end_at_cleanup(job)
        # Each line a bracket group of 32 commands: 9 lines make some 300.
        group = "true [%s]" % ",".join((string.ascii_lowercase + "012345")[:32])
        for _ in range(9):
            s.line(group)
            s.wait_for_prompt()
        self.assertTrue(process_alive(job), "the job was hung up before zerak's end")
        s.line("/X")
        self.assertEqual(s.exit_status(), 0)
        eventually(lambda: not process_alive(job), "the job's end after zerak's")

    # With few descriptors, the terminals held for background jobs give way
    # (the oldest job's first) before zerak runs short of them for a line:
    # every queued line runs, and once the jobs are gone their terminals are
    # let go.
    def test_held_job_terminals_give_way_to_the_next_line(self):
        zerak = os.path.join(BIN_DIR, "zerak")
        s = self.session(command=["sh", "-c", "ulimit -n 20 && exec %s" % zerak])
        s.wait_for_prompt()
        pid = s.program_pid()
        at_start = descriptors(pid)
        jobs = list(range(310, 322))
        for seconds in jobs:
            s.line("sleep %d &," % seconds)
        s.line("echo all twelve ran")
        s.wait_for_text("all twelve ran", row=23)
        s.wait_for_prompt()
        pids = [find_sleep(seconds, s.cwd) for seconds in jobs]
        for job in pids:
            if job:
                self.end_at_cleanup(job)
        self.assertTrue(process_alive(pid))
        # The latest jobs keep their terminals and live on.
        self.assertTrue(all(pids[-4:]), pids)
        for job in pids:
            if job:
                os.kill(job, signal.SIGKILL)
        # At the start no command has run yet, so no spare terminal is open:
        # once the jobs are gone, zerak holds no more than it did then.
        eventually(lambda: descriptors(pid) <= at_start,
                   lambda: "no more descriptors than at the start, %d; there are %d" % (at_start, descriptors(pid)))
        # The next line opens the spare terminal again.
        s.line("echo after")
        s.wait_for_text("after", row=23)
        s.wait_for_prompt()
        self.assertEqual(descriptors(pid), at_start + 4)  # the spare terminal: its two ends, its report's two

    # A paste larger than the key queue while nothing takes it (the deletion
    # question takes typed keys only) is refused whole: one beep, none of it
    # runs; the keys typed after it are not lost: they answer the question.
    def test_a_paste_too_big_for_the_queue_is_refused_and_typed_keys_are_kept(self):
        s = self.session()
        s.wait_for_prompt()
        zerak = s.program_pid()
        s.line("echo del 1")
        s.wait_for(lambda sc: sc.text(24).startswith("Are you sure? (Y/N) N"), what="the question")
        lines = b"".join(b"touch p%05d\r" % number for number in range(10000))
        s.paste(b"\x1b[200~" + lines + b"\x1b[201~")
        s.keys("y", "Enter")
        s.wait_for(lambda sc: any(sc.text(r).rstrip() == "del 1" for r in range(1, 26)), what="the line's output")
        wait_for_no_command(zerak)
        s.wait_for_prompt()
        s.line("touch TYPED")
        s.wait_for_file("TYPED")
        wait_for_no_command(zerak)
        s.wait_for_prompt()
        self.assertEqual([name for name in os.listdir(s.cwd) if name.startswith("p0")], [])

    # A paste far larger than the terminal's queue into a command that reads
    # it slowly: zerak stops reading the terminal while the command's input
    # is backed up, so that the terminal holds the rest, and every byte
    # arrives in order.
    def test_a_large_paste_into_a_command_arrives_whole(self):
        s = self.session()
        s.wait_for_prompt()
        zerak = s.program_pid()
        s.line("cat > out.txt")
        eventually(lambda: any(name == "cat" for _, name in process_descendants(zerak)), "cat")
        lines = [b"%06d the quick brown fox jumps !" % number for number in range(200000)]
        data = b"".join(line + b"\r" for line in lines)
        self.assertEqual(len(data), 7000000)
        s.paste(b"\x1b[200~" + data + b"\x1b[201~")
        path = os.path.join(s.cwd, "out.txt")
        eventually(lambda: os.path.getsize(path) >= len(data),
                   lambda: "%d bytes of %d" % (os.path.getsize(path), len(data)), timeout=300)
        s.keys("C-d")
        wait_for_no_command(zerak)
        s.wait_for_prompt()
        with open(path, "rb") as f:
            self.assertTrue(f.read() == data.replace(b"\r", b"\n"), "the paste arrived changed")

if __name__ == "__main__":
    main()
