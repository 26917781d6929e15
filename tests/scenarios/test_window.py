"""How the program starts with and without a display. The window is drawn off screen."""

import subprocess
import time
import unittest

from lab import wait_until
from product import PROGRAMS, SOURCE, Home, Run

DISPLAY = {"DISPLAY": ":none", "QT_QPA_PLATFORM": "offscreen"}


class Window(unittest.TestCase):
    def setUp(self):
        self.home = self.enterContext(Home())
        self.home.install()
        self.environment = self.home.environment(f"file:{self.home.folder / 'empty.pcap'}")

    def attempt(self, display, *switches):
        command = [PROGRAMS / "quenderlane", *switches]
        return subprocess.run(command, env=self.environment | display, capture_output=True, text=True, timeout=60)

    def test_without_a_display_only_the_automatic_start_works(self):
        attempt = self.attempt({})
        self.assertEqual(attempt.returncode, 1)
        self.assertIn("no display", attempt.stderr)

    def test_a_second_start_gives_way_and_a_signal_ends_the_first_behind_its_logon_dialog(self):
        first = Run([PROGRAMS / "quenderlane"], self.environment | DISPLAY, self.home.folder / "first.txt")
        self.addCleanup(first.kill)
        wait_until(lambda: self.home.settings["Status"]["Data saved"] == -1, "the start")
        self.assertEqual(self.attempt(DISPLAY).returncode, 0)
        self.assertIn("already running", self.attempt(DISPLAY, "-S").stderr)
        self.assertIsNone(first.process.poll(), "the window outlasts its capture file")
        first.stop()
        self.assertIn("Layout", self.home.settings["Window"])

    def test_a_window_started_again_on_a_capture_read_to_its_end_lists_each_session_once(self):
        environment = self.home.environment(f"file:{SOURCE / 'resources/sample/sample.pcap'}") | DISPLAY
        record = self.home.log_folder / "ReadFiles.dat"
        listed = None
        for start in range(3):
            window = Run([PROGRAMS / "quenderlane"], environment, self.home.folder / f"window{start}.txt")
            self.addCleanup(window.kill)
            wait_until(lambda: self.home.settings["Status"]["Data saved"] == -1, "the start")
            if start == 0:
                wait_until(record.exists, "the end of the capture")
            else:
                # It asks whether to read the file again, and nothing is read while it asks.
                time.sleep(2)
            window.stop()
            logs = sorted(self.home.logs_in_tree())
            self.assertEqual(sorted(log.id for log in self.home.logs()), logs)
            listed = listed or logs
            self.assertTrue(listed)
            self.assertEqual(logs, listed, f"start {start}")


if __name__ == "__main__":
    unittest.main()
