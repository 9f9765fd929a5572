"""The status line's live clock against the real clock, end to end: zerak
runs under faketime from a few seconds before a minute, a day, a leap day and
a year change, and every date and time it shows must be one the clock has
passed through, in order, past the change."""

import datetime
import glob
import os
import time

from harness import BIN_DIR, PROMPT, ZerakTestCase, eventually, main

SHOWN = "%m-%d-%Y %H:%M:%S"
HALF_SECOND = datetime.timedelta(seconds=0.5)


def instant(text, earliest, latest):
    """The moment a shown date and time stands for, between earliest and
    latest, or None. The time is rounded to the nearest second and the date
    is not: in a day's last half second the time shows 00:00:00 beside the
    date of the day that is ending."""
    shown = datetime.datetime.strptime(text, SHOWN)
    candidates = [shown]
    if shown.time() == datetime.time(0, 0, 0):
        candidates.append(shown + datetime.timedelta(days=1) - HALF_SECOND)
    for candidate in candidates:
        if earliest - HALF_SECOND <= candidate <= latest + HALF_SECOND:
            return candidate
    return None
# Seconds before the change: enough for zerak to start on a busy machine.
LEAD = 8
# How far the shown time may fall behind: a rewrite a second, and a busy machine.
LAG = datetime.timedelta(seconds=5)
# The library itself rather than the faketime wrapper, which leaves a
# semaphore behind when it is killed with the session (and a later wrapper of
# the same process number then cannot start). The library too keeps a
# semaphore and shared memory named after its process, which it removes when
# the process exits but not when a signal ends it.
LIBFAKETIME = (glob.glob("/usr/lib/*/faketime/libfaketime.so.1") + ["libfaketime.so.1"])[0]
CHANGES = ["2026-06-15 13:42:00", "2026-12-31 00:00:00", "2027-01-01 00:00:00", "2028-02-29 00:00:00"]


def remove_faketime_leftovers(pids):
    for pid in pids:
        for name in ("faketime_shm_%d" % pid, "sem.faketime_sem_%d" % pid):
            if os.path.exists(os.path.join("/dev/shm", name)):
                os.remove(os.path.join("/dev/shm", name))


class ClockTest(ZerakTestCase):
    def test_the_clock_passes_a_change_of_minute_day_and_year(self):
        runs = []
        zeraks = []
        # After the sessions have closed (cleanups run last first).
        self.addCleanup(remove_faketime_leftovers, zeraks)
        for change in CHANGES:
            at = datetime.datetime.strptime(change, "%Y-%m-%d %H:%M:%S")
            start = at - datetime.timedelta(seconds=LEAD)
            started = time.time()
            # The library comes ahead of a sanitizer build's runtime, which
            # must be told not to mind.
            s = self.session(command=[BIN_DIR + "/zerak"],
                             env={"TZ": "UTC", "LD_PRELOAD": LIBFAKETIME,
                                  "FAKETIME": start.strftime("@%Y-%m-%d %H:%M:%S"),
                                  "FAKETIME_DONT_FAKE_MONOTONIC": "1",
                                  "ASAN_OPTIONS": "verify_asan_link_order=0"})
            runs.append((change, at, start, started, s, []))
        for change, at, start, started, s, seen in runs:
            s.wait_for_prompt()
            zeraks.append(s.program_pid())
            s.type("a")  # the clock runs while the first line of an entry is typed
        pending = list(runs)
        first = {}

        def read_the_clocks():
            """Reads each clock short of its change once; True when all have passed it."""
            for run in list(pending):
                change, at, start, started, s, seen = run
                asked = time.time()
                screen = s.screen()
                now = time.time()
                text = screen.text(24)[:19]
                # Never ahead of the clock (which faketime starts from a whole
                # second), never before its start, never back.
                shown = instant(text, start, start + datetime.timedelta(seconds=now - started + 1))
                self.assertIsNotNone(shown, "%s: %s is not between the start and now:\n%s"
                                     % (change, text, screen.dump()))
                if seen:
                    self.assertGreaterEqual(shown, seen[-1],
                                            "%s: back to %s\n%s" % (change, text, screen.dump()))
                    # Nor far behind: the clock has gone on at least as far
                    # as the real one since the first reading.
                    first_shown, first_now = first[change]
                    since = datetime.timedelta(seconds=asked - first_now)
                    self.assertGreaterEqual(shown, first_shown + since - LAG,
                                            "%s: %s lags\n%s" % (change, text, screen.dump()))
                else:
                    first[change] = (shown, now)
                self.assertTrue(screen.text(25).startswith(PROMPT + "a"), screen.dump())
                seen.append(shown)
                if shown >= at + datetime.timedelta(seconds=1):
                    pending.remove(run)
            return not pending
        eventually(read_the_clocks, lambda: "the clocks to pass %s" % [r[0] for r in pending], 60, every=0.05)
        for change, at, start, started, s, seen in runs:
            with self.subTest(change=change):
                # Shown live on both sides of the change, not only after it.
                self.assertTrue(any(shown < at for shown in seen), seen[:3])
                # The next status line is drawn with the new date.
                s.keys("BSpace")
                s.line("echo x")
                screen = s.wait_for_prompt()
                shown = datetime.datetime.strptime(screen.text(24)[:19], SHOWN)
                self.assertGreaterEqual(shown.date(), at.date(), screen.dump())
                s.line("/x")
                self.assertEqual(s.exit_status(), 0)


if __name__ == "__main__":
    main()
