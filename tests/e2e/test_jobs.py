"""zerak end to end: work sent to the background with "&". It outlives its
line; nohup and setsid jobs outlive zerak too, while what else still runs on
zerak's terminals is hung up at its end; what a job writes once its line has
ended never reaches the screen and never holds the job up."""

import os
import signal
import time

from harness import Session, ZerakTestCase, eventually, find_sleep, main, process_alive

# The jobs, and whether each outlives zerak's end.
# (Each sleeps a time of its own, so that its pid is found by its arguments:
# zerak's lines cannot hold "$!".)
JOBS = [
    ("sleep 300 &", False),
    ("setsid sleep 301 &", True),
    ("nohup sleep 302 &", True),
]


# Where root chooses the pid the next process gets (less one).
NEXT_PID = "/proc/sys/kernel/ns_last_pid"


def start_in_session_of_its_own(pid, attempts=20):
    """A process that gets pid (and so the session of that number) and waits
    to be killed; None when other processes keep taking the pid first."""
    for _ in range(attempts):
        with open(NEXT_PID, "w") as f:
            f.write(str(pid - 1))
        child = os.fork()
        if child == 0:
            if os.getpid() == pid:
                os.setsid()
                signal.pause()
            os._exit(0)
        if child == pid:
            return child
        os.waitpid(child, 0)
    return None


class JobsTest(ZerakTestCase):
    def end_at_cleanup(self, pid):
        def end():
            if process_alive(pid):
                os.kill(pid, signal.SIGKILL)
        self.addCleanup(end)

    def start_jobs(self, s):
        """Each job on a line of its own; their pids."""
        pids = []
        for job, _ in JOBS:
            s.line(job)
            s.wait_for_prompt()
            seconds = int(job.split()[-2])
            pid = eventually(lambda: find_sleep(seconds, s.cwd), "the sleep of " + job)
            self.end_at_cleanup(pid)
            pids.append(pid)
        # Another line, so that the last job's terminal has been dealt with too.
        s.line("echo next line")
        s.wait_for_text("next line", row=23)
        s.wait_for_prompt()
        return pids

    # The interpreter led the session on the line's terminal; its end hung the
    # job up, before nohup or setsid had acted: none survived, "done" never came.
    def test_a_background_job_outlives_its_line(self):
        s = self.session()
        s.wait_for_prompt()
        s.line("nohup sh -c 'sleep 2; touch done' &")
        s.wait_for_prompt()
        s.wait_for_file("done")
        pids = self.start_jobs(s)
        for (job, _), pid in zip(JOBS, pids):
            self.assertTrue(process_alive(pid), "%s did not outlive its line" % job)

    # At zerak's end, by its exit word or by its terminal closing, what still
    # runs on the terminals it holds is hung up; nohup and setsid jobs are not.
    def test_at_zeraks_end_only_nohup_and_setsid_jobs_live_on(self):
        for ending in ["/X", "the terminal closing"]:
            with self.subTest(ending=ending):
                with Session() as s:
                    s.wait_for_prompt()
                    zerak = s.program_pid()
                    pids = self.start_jobs(s)
                    if ending == "/X":
                        s.line("/X")
                        self.assertEqual(s.exit_status(), 0)
                    else:
                        s.close_terminal()
                        eventually(lambda: not process_alive(zerak), "zerak's end")
                    for (job, survives), pid in zip(JOBS, pids):
                        if survives:
                            time.sleep(0.2)
                            self.assertTrue(process_alive(pid), "%s did not outlive zerak" % job)
                        else:
                            eventually(lambda: not process_alive(pid), "the end of %s after zerak's" % job)

    # A session's number is its leader's pid, free again once its line and
    # jobs have ended. zerak's end hung up whatever had the number by then:
    # a later session given that pid (another zerak's line, whose nohup job
    # had not yet ignored the hang-up; a login elsewhere).
    def test_at_zeraks_end_a_later_session_of_the_same_number_lives_on(self):
        if os.geteuid() != 0 or not os.access(NEXT_PID, os.W_OK):
            self.skipTest("only root can choose the next pid")
        s = self.session()
        s.wait_for_prompt()
        stranger = None
        for _ in range(5):  # while other processes take the pid first
            s.line("echo $$ > leader")
            s.wait_for_prompt()
            with open(os.path.join(s.cwd, "leader")) as f:
                leader = int(f.read())
            # /proc tells start times in ticks of 10 ms: a process started in
            # the tick the line ended in counts as one of the line's. A later
            # session starts later than that.
            time.sleep(0.05)
            stranger = start_in_session_of_its_own(leader)
            if stranger:
                break
        if stranger is None:
            self.skipTest("other processes kept taking the pid")

        def end_stranger():
            try:
                os.kill(stranger, signal.SIGKILL)
                os.waitpid(stranger, 0)
            except OSError:  # already reaped
                pass
        self.addCleanup(end_stranger)
        s.line("/X")
        self.assertEqual(s.exit_status(), 0)
        time.sleep(0.3)
        self.assertEqual(os.waitpid(stranger, os.WNOHANG), (0, 0), "the later session was hung up")

    # An empty line starts the interactive shell, whose jobs have process
    # groups of their own: one left running when it exits lives on, and is
    # hung up at zerak's end with the rest of that terminal's session.
    def test_a_job_left_by_the_interactive_shell(self):
        s = self.session()
        s.wait_for_prompt()
        s.line("[]")
        s.wait_for(lambda sc: any(sc.text(r).rstrip() in ("$", "#") for r in range(1, 26)), what="sh's prompt")
        s.line("sleep 303 &")
        pid = eventually(lambda: find_sleep(303, s.cwd), "the sleep")
        self.end_at_cleanup(pid)
        s.line("exit")
        s.wait_for_prompt()
        s.line("echo next line")
        s.wait_for_text("next line", row=23)
        s.wait_for_prompt()
        self.assertTrue(process_alive(pid), "the job did not outlive the shell")
        s.line("/X")
        self.assertEqual(s.exit_status(), 0)
        eventually(lambda: not process_alive(pid), "the job's end after zerak's")

    # What a job writes after its line is dropped, however much: it must not
    # show on a later screen, nor block the job, nor stop it (SIGTTOU, even
    # with tostop set) or hang it up.
    def test_what_a_job_writes_after_its_line_is_dropped(self):
        s = self.session()
        s.wait_for_prompt()
        # The job writes once its line has ended: the test says so with "go",
        # after the prompt is back.
        with open(os.path.join(s.cwd, "job.sh"), "w") as f:
            f.write("while [ ! -e go ]; do sleep 0.05; done\n"
                    "echo LATE_$((6*7)) && head -c 3000000 /dev/zero | tr '\\0' L &&\n"
                    "echo LATE_$((6*7)) && touch written\n")
        s.line("stty tostop; sh job.sh &")
        s.wait_for_prompt()
        with open(os.path.join(s.cwd, "go"), "w"):
            pass
        # Not made when the job was held up or ended before it had written everything.
        s.wait_for_file("written")
        s.line("echo still here")
        screen = s.wait_for_text("still here", row=23)
        s.wait_for_prompt()
        screen = s.screen()
        texts = [screen.text(row) for row in range(1, 26)]
        self.assertFalse(any("LATE_42" in text or "LLLL" in text for text in texts), screen.dump())


if __name__ == "__main__":
    main()
