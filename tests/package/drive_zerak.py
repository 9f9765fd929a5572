"""Runs an installed zerak as a user would and checks that it found its zcmd.

zerak starts in an 80x25 tmux pane (the end-to-end harness's) with COMSPEC
unset; one command line is typed that writes $COMSPEC to a file, then, once
the prompt bar is back, /X. The file must name the zcmd expected (the one
beside zerak), and zerak must end with status 0.
Usage: drive_zerak.py ZERAK EXPECTED_COMSPEC
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402

BOUND = 60.0  # seconds; generous, so that a busy machine passes


def main():
    zerak, expected = sys.argv[1], sys.argv[2]
    s = harness.Session(command=[zerak],
                        env={"COMSPEC": None, "TERM": "tmux-256color", "PATH": "/usr/local/bin:/usr/bin:/bin"})
    try:
        s.wait_for_prompt(timeout=BOUND)
        s.line('echo "$COMSPEC" > comspec')
        s.wait_for_file("comspec", timeout=BOUND)
        # The file is there while the line may still run, and a key typed
        # then goes to the key check after the line: "/" would be taken and
        # "X" run as a command. So /X waits for the prompt bar.
        s.wait_for_prompt(timeout=BOUND)
        with open(os.path.join(s.cwd, "comspec")) as f:
            found = f.read().strip()
        s.line("/X")
        status = s.exit_status(timeout=BOUND)
    finally:
        s.close()
        harness.remove_temporary_folder(harness.SANITIZER_LOG_DIR)
    if found != expected:
        sys.exit("zerak ran its line through %r, not %r" % (found, expected))
    if status != 0:
        sys.exit("zerak ended with status %d after /X" % status)
    print("zerak at %s ran its line through %s and ended with status 0" % (zerak, found))


main()
