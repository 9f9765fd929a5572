"""A program for the end-to-end tests: a test run that makes a session, says
its tmux socket, its folder, zerak's pid and the folder of sanitizer reports, then waits to be killed (as ctest's
time-out kills a run), so that the test can see what outlives it.
Usage: killed_run.py HARNESS_FOLDER BIN_DIR"""

import sys
import time

sys.path.insert(0, sys.argv[1])
import harness  # noqa: E402

harness.BIN_DIR = sys.argv[2]
s = harness.Session()
s.wait_for_prompt()
print(s.socket, s.tmpdir, s.program_pid(), harness.SANITIZER_LOG_DIR, flush=True)
time.sleep(600)
