"""zerak end to end: what the sanitizers report is seen. Their options reach
every program through the "env -i" that starts zerak, zerak and zcmd, and
every report goes into the harness's folder, which each test's end checks;
a crash gives the terminal back before the report (or the default) follows."""

import os
import signal

from harness import SANITIZER_LOG_DIR, ZerakTestCase, check_sanitizer_reports, main


def sanitized(pid):
    """True when the process runs with AddressSanitizer's runtime."""
    with open("/proc/%d/maps" % pid) as f:
        return "libasan" in f.read()


class SanitizerTest(ZerakTestCase):
    # Under "env -i" the options were lost, and a report went to the pane.
    def test_the_options_reach_what_zerak_and_zcmd_start(self):
        s = self.session()
        s.wait_for_prompt()
        s.line("echo \"$ASAN_OPTIONS\" > asan; echo \"$UBSAN_OPTIONS\" > ubsan")
        s.wait_for_prompt()
        for name in ["ASAN_OPTIONS", "UBSAN_OPTIONS"]:
            path = os.path.join(s.cwd, name.split("_")[0].lower())
            s.wait_for(lambda _: os.path.exists(path) and os.path.getsize(path) > 0, what=path)
            with open(path) as f:
                given = f.read().strip()
            self.assertIn("log_path=" + os.path.join(SANITIZER_LOG_DIR, "report"), given.split(":"))
            for option in filter(None, os.environ.get(name, "").split(":")):
                self.assertIn(option, given.split(":"))

    # Under AddressSanitizer the crash handler was not installed: a crash left
    # the terminal raw. Now it is given back, and the sanitizer's report
    # still comes (with the sanitizers) into the folder the harness checks.
    def test_a_crash_gives_the_terminal_back_and_its_report_is_seen(self):
        s = self.session(record_modes=True)
        s.wait_for_prompt()
        zerak = s.program_pid()
        with_sanitizers = sanitized(zerak)
        os.kill(zerak, signal.SIGSEGV)
        status = s.exit_status()
        self.assertTrue(s.modes_restored())
        if with_sanitizers:
            self.assertNotEqual(status, 0)
            with self.assertRaisesRegex(AssertionError, "AddressSanitizer.*SEGV"):
                check_sanitizer_reports()
        else:
            self.assertEqual(status, 128 + signal.SIGSEGV)
        check_sanitizer_reports()  # nothing left over

    def test_a_report_fails_the_check_that_finds_it(self):
        with open(os.path.join(SANITIZER_LOG_DIR, "report.12345"), "w") as f:
            f.write("==12345==ERROR: AddressSanitizer: heap-use-after-free\n")
        with self.assertRaisesRegex(AssertionError, "heap-use-after-free"):
            check_sanitizer_reports()
        self.assertEqual(os.listdir(SANITIZER_LOG_DIR), [])


if __name__ == "__main__":
    main()
