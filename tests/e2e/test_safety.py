"""zerak end to end against what would run what the user never typed, or leave
the terminal unusable: the signals that end it, a Ctrl-C after its exit word,
a paste at the deletion question, and the signals its commands start with."""

import os
import signal
import time

from harness import (PROMPT, RawTerminal, ZerakTestCase, eventually, hold, main, process_descendants,
                     remove_temporary_folder, wait_for_no_command)

# Every signal whose default ends a program, but those of a crash (tested
# with the sanitizers) and SIGPIPE, which zerak ignores.
ENDING_SIGNALS = [signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGUSR1,
                  signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF, signal.SIGXCPU,
                  signal.SIGXFSZ, signal.SIGSYS, signal.SIGTRAP, signal.SIGIO,
                  signal.SIGRTMIN, signal.SIGRTMIN + 5, signal.SIGRTMAX]
for name in ("SIGPWR", "SIGSTKFLT"):
    if hasattr(signal, name):
        ENDING_SIGNALS.append(getattr(signal, name))


def signal_name(number):
    try:
        return signal.Signals(number).name
    except ValueError:
        return "SIGRTMIN+%d" % (number - signal.SIGRTMIN)


def forget(terminal):
    """Closes a RawTerminal whose zerak has ended and been waited for."""
    os.close(terminal.fd)
    remove_temporary_folder(terminal.tmpdir)


class SafetyTest(ZerakTestCase):
    # Each gives the terminal its modes back and ends zerak with the status
    # of a program that signal ended, 128 + its number.
    def test_every_ending_signal_gives_the_terminal_back(self):
        for number in ENDING_SIGNALS:
            with self.subTest(signal=signal_name(number)):
                s = self.session(record_modes=True)
                s.wait_for_prompt()
                os.kill(s.program_pid(), number)
                self.assertEqual(s.exit_status(), 128 + number)
                self.assertTrue(s.modes_restored())
                s.close()

    # Once zerak has given the terminal its modes back, Ctrl-C makes a
    # signal again: one typed while zerak ends is not for it.
    def test_ctrl_c_typed_as_zerak_leaves_does_not_change_its_status(self):
        for attempt in range(3):
            with self.subTest(attempt=attempt):
                t = RawTerminal()
                try:
                    t.read_until(PROMPT.encode())
                    t.send(b"/X\r")

                    def ended_under_ctrl_c():
                        try:
                            t.send(b"\x03")
                        except OSError:
                            pass
                        done, wait_status = os.waitpid(t.pid, os.WNOHANG)
                        return (wait_status,) if done == t.pid else None
                    status, = eventually(ended_under_ctrl_c, "zerak's end", every=0.0002)
                    self.assertTrue(os.WIFEXITED(status), "ended by signal %d" % os.WTERMSIG(status))
                    self.assertEqual(os.WEXITSTATUS(status), 0)
                finally:
                    forget(t)

    # A command starts with every signal at its default and none blocked,
    # the C library's own two included (a spawn leaves those ignored).
    def test_a_command_starts_with_every_signal_at_its_default(self):
        s = self.session()
        s.wait_for_prompt()
        for line in ("grep Sig /proc/self/status > plain.txt", "sh -c 'grep Sig /proc/self/status' > shell.txt"):
            s.line(line)
            s.wait_for_prompt()
        for name in ("plain.txt", "shell.txt"):
            with self.subTest(name):
                with open(os.path.join(s.cwd, name)) as f:
                    fields = dict(line.split(":\t") for line in f.read().splitlines())
                self.assertEqual(fields["SigIgn"], "0" * 16)
                self.assertEqual(fields["SigBlk"], "0" * 16)

    # The deletion question takes its answer from the keyboard: neither the
    # paste's next line nor a pasted Y answers it, and the rest of the paste
    # is not lost (it is the entry's next line, run after the answer).
    def test_a_paste_does_not_answer_the_deletion_question(self):
        for second, runs_after in (("echo SECOND", "SECOND"), ("Y", None)):
            with self.subTest(second=second):
                s = self.session()
                s.wait_for_prompt()
                zerak = s.program_pid()
                s.write_file("victim", "")
                s.paste(b"\x1b[200~rm victim; echo del 1\r" + second.encode() + b"\r\x1b[201~")
                s.wait_for(lambda sc: sc.text(24).rstrip().endswith(second), what="the paste queued")
                s.keys("Enter")
                s.wait_for(lambda sc: sc.text(24).startswith("Are you sure? (Y/N) N"), what="the question")
                time.sleep(0.3)
                screen = s.screen()
                self.assertEqual(screen.text(24).rstrip(), "Are you sure? (Y/N) N", screen.dump())
                self.assertTrue(os.path.exists(os.path.join(s.cwd, "victim")))
                s.keys("n", "Enter")
                if runs_after:
                    s.wait_for_text(runs_after, row=23)
                wait_for_no_command(zerak)
                s.wait_for_prompt()
                self.assertTrue(os.path.exists(os.path.join(s.cwd, "victim")))
                s.close()

    # A command that pushes input into its own terminal (TIOCSTI) while keys
    # are typed during it: what it pushed never runs at the prompt, what was
    # typed comes back.
    def test_input_a_command_pushes_into_its_terminal_never_runs(self):
        s = self.session()
        s.wait_for_prompt()
        zerak = s.program_pid()
        s.write_file("inject.py", "import fcntl, termios\n"
                     "try:\n"
                     "    for c in b'Xtouch PWNED\\r':\n"
                     "        fcntl.ioctl(0, termios.TIOCSTI, bytes([c]))\n"
                     "    open('pushed', 'w').close()\n"
                     "except OSError:\n"
                     "    open('refused', 'w').close()\n")
        s.line("python3 inject.py; " + hold("go"))
        s.wait_until_held("go")
        if os.path.exists(os.path.join(s.cwd, "refused")):
            self.skipTest("this system refuses TIOCSTI")
        s.wait_for_file("pushed")
        # Typed while the command runs and reads nothing; the first key comes
        # back and is the key taken after the line, the rest is a line.
        s.type("xecho TYPED")
        s.wait_until_idle(zerak)
        s.release("go")
        s.wait_for(lambda sc: sc.text(25).startswith(PROMPT + "echo TYPED "), what="the typed keys back")
        s.keys("Enter")
        s.wait_for_text("TYPED", row=23)
        wait_for_no_command(zerak)
        s.wait_for_prompt()
        self.assertFalse(os.path.exists(os.path.join(s.cwd, "PWNED")))

    # The way out of a command that ignores Ctrl-C and Ctrl-\: Ctrl-C three
    # times within a second ends it (SIGTERM), once more ends what is left
    # forcefully (SIGKILL); the line's folder and environment come back as
    # after Ctrl-C.
    def test_ctrl_c_three_times_ends_a_command_that_ignores_it(self):
        for ignored, presses in (("INT QUIT", 3), ("INT QUIT TERM", 4)):
            with self.subTest(ignored=ignored):
                s = self.session()
                s.wait_for_prompt()
                zerak = s.program_pid()
                os.mkdir(os.path.join(s.cwd, "sub"))
                s.write_file("stubborn.sh", "trap '' %s\nsleep 999\n" % ignored)
                s.line("cd sub; export MARK=kept; sh ../stubborn.sh")
                eventually(lambda: any(name == "sleep" for _, name in process_descendants(zerak)), "the sleep")
                s.keys("C-c")
                time.sleep(0.5)
                self.assertTrue(any(name == "sleep" for _, name in process_descendants(zerak)))
                s.keys("C-c", "C-c")
                if presses == 4:
                    time.sleep(1)
                    self.assertTrue(any(name == "sleep" for _, name in process_descendants(zerak)),
                                    "SIGTERM ended a command that ignores it")
                    s.keys("C-c")
                wait_for_no_command(zerak)
                screen = s.wait_for_prompt()
                self.assertTrue(screen.text(24).rstrip().endswith("/sub"), screen.dump())
                s.line("echo $MARK")
                s.wait_for_text("kept", row=23)
                s.close()


if __name__ == "__main__":
    main()
