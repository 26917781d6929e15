"""Starting, ending and crashing the unattended program on a live interface."""

import signal
import subprocess
import unittest

from lab import Lab, require_namespaces, wait_until
from product import Home

PAGE = "<html><head><title>Welcome</title></head><body>" + "words " * 3000 + "</body></html>"


class Lifecycle(unittest.TestCase):
    def setUp(self):
        self.home = self.enterContext(Home())
        lab = self.enterContext(Lab())
        self.monitor = lab.host("monitor")
        self.client = lab.host("client", "10.77.0.2")
        (self.home.folder / "index.html").write_text(PAGE)
        lab.host("server", "10.77.0.1").serve(80, "python3", "-m", "http.server", "80", "-d", self.home.folder)

    def fetch(self):
        self.assertEqual(self.client.run("curl", "-s", "http://10.77.0.1/").stdout, PAGE)

    def assert_holds(self, sessions):
        viewer = self.home.start("", "-V", self.home.workspace)
        self.assertEqual(viewer.wait(), 0, viewer.said)
        self.assertIn(f"holds {sessions} sessions", viewer.said)
        self.assertEqual([log.whole and log.server.endswith(PAGE.encode()) for log in self.home.logs()], [True] * sessions)

    def test_a_signal_ends_it_with_everything_saved(self):
        run = self.home.watch(self.monitor)
        self.fetch()
        wait_until(self.home.logs, "the log")
        run.stop()
        self.assertIn("1 sessions", run.said)
        self.assertEqual(self.home.settings["Status"]["Data saved"], 1)
        self.home.watch(self.monitor).stop()
        self.assertNotIn("Invoking recovery", self.home.trace)
        self.assert_holds(1)

    def test_the_start_after_a_crash_finds_the_finished_sessions(self):
        self.home.settings_file.write_text("[Options]\nEnableGPFSimulation = 1\n")
        for count in (1, 2):
            run = self.home.watch(self.monitor)
            self.fetch()
            wait_until(lambda: sum(log.has_alert for log in self.home.logs()) == count, "the log")
            run.process.send_signal(signal.SIGUSR1)
            self.assertNotEqual(run.wait(), 0)
        tree = self.home.log_folder / "Sessions.dat"
        tree.write_bytes(tree.read_bytes()[:300])
        run = self.home.watch(self.monitor)
        run.stop()
        self.assertIn("Invoking recovery: Lock = 2, DataStatus = -1", self.home.trace)
        self.assertIn(f"{tree} was damaged and has been set aside", run.said)
        self.assert_holds(2)

    def test_a_start_that_fails_says_why(self):
        def refusal(run):
            self.assertNotEqual(run.wait(), 0)
            return run.said

        running = self.home.watch(self.monitor)
        self.assertIn("already running", refusal(self.home.start("lo")))
        with Home() as other:
            other.settings_file.write_text(f"[Directories]\nDATA = '{self.home.workspace}'\n")
            self.assertIn(f"{self.home.workspace}\nis being used", refusal(other.start("lo")))
        running.stop()

        self.assertIn("eth7", refusal(self.home.start("eth7", host=self.monitor)))
        self.assertIn("settings.toml", refusal(self.home.start(f"file:{self.home.settings_file}")))
        self.assertFalse((self.home.workspace / "QZSign.bin").exists())
        self.home.settings_file.write_text("[Options")
        self.assertIn("settings.toml, line 1", refusal(self.home.start("lo")))
        self.assertEqual(self.home.settings_file.read_text(), "[Options")

    def test_a_full_disk_leaves_the_old_tables(self):
        self.home.workspace.mkdir()
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2m", "none", self.home.workspace], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", self.home.workspace])
        run = self.home.watch(self.monitor)
        self.fetch()
        wait_until(self.home.logs, "the log")
        run.stop()

        run = self.home.watch(self.monitor)
        ballast = self.home.workspace / "ballast"
        subprocess.run(["dd", "if=/dev/zero", f"of={ballast}"], capture_output=True)
        self.fetch()
        run.process.terminate()
        self.assertNotEqual(run.wait(), 0)
        self.assertIn("not enough disk space", run.said)
        self.assertEqual(self.home.settings["Status"]["Data saved"], -1)

        ballast.unlink()
        self.home.watch(self.monitor).stop()
        self.assert_holds(1)


if __name__ == "__main__":
    require_namespaces()
    unittest.main()
