"""How the program starts with and without a display. The window is drawn off screen."""

import subprocess
import unittest

from lab import wait_until
from product import PROGRAMS, Home, Run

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


if __name__ == "__main__":
    unittest.main()
