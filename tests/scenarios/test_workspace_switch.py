"""The scheduled workspace switch of the unattended program, under live traffic: the sessions, the statistics and the
snapshot that it leaves, also when the statistics loader is dead."""

import os
import re
import signal
import sqlite3
import subprocess
import threading
import time
import unittest

from lab import Lab, require_namespaces, wait_until
from product import Home, Log, client_growth, client_totals

PAGE = "<html><head><title>Page</title></head><body>" + "words " * 500 + "</body></html>"
# The program starts this long before the minute of the switch, in a local time of its own.
LEAD_SECONDS = 14


def shifted_clock():
    """A time zone whose next minute begins LEAD_SECONDS from now, and that minute of its day."""
    now = time.time()
    shift = int(60 - LEAD_SECONDS - now % 60) % 60
    minute = int((now + shift) // 60 + 1) % (24 * 60)
    return f"QLT-0:00:{shift:02d}", minute


def page_numbers(folder):
    """The numbers of the pages whose sessions a workspace logged."""
    numbers = []
    for path in (folder / "volog").glob("*/*.QZ3"):
        if found := re.search(rb"GET /\?n=(\d+) ", Log(path).client):
            numbers.append(int(found[1]))
    return sorted(numbers)


class Fetcher(threading.Thread):
    """Fetches numbered pages one after another, noting when each had its answer."""

    def __init__(self, client):
        super().__init__(daemon=True)
        self.client = client
        self.done = []  # (number, monotonic time of the answer)
        self.stopped = threading.Event()

    def run(self):
        number = 0
        while not self.stopped.is_set():
            answer = self.client.run("curl", "-s", "--max-time", "5", f"http://10.78.0.1/?n={number}")
            if answer.stdout == PAGE:
                self.done.append((number, time.monotonic()))
            number += 1
            time.sleep(0.1)

    def before(self, moment):
        return [number for number, answered in self.done if answered < moment]

    def after(self, moment):
        return [number for number, answered in self.done if answered > moment]


class ScheduledSwitch(unittest.TestCase):
    def setUp(self):
        require_namespaces()
        lab = self.enterContext(Lab())
        self.monitor = lab.host("monitor")
        self.client = lab.host("client", "10.78.0.2")
        self.pages = self.enterContext(Home())
        (self.pages.folder / "index.html").write_text(PAGE)
        lab.host("server", "10.78.0.1").serve(80, "python3", "-m", "http.server", "80", "-d", self.pages.folder)

    def prepare(self, home, secondary, minute):
        home.install()
        home.configure("Autosave", SwitchEnabled=1, SwitchOnDays=127, SwitchAtTime=minute)
        script = home.folder / "on-switch"
        script.write_text(f'#!/bin/sh\necho "$@" > {home.folder}/switched\n')
        script.chmod(0o700)
        home.configure("Directories", DATA_SECONDARY=str(secondary), AppOnSwitch=str(script))

    def assert_growth_is_the_clients_tab(self, workspace):
        growth, frames = client_growth(workspace)
        totals = {address: total for address, total in client_totals(workspace).items() if total >= 0.1}
        self.assertIn("10.78.0.2", totals, workspace)
        self.assertGreaterEqual(frames, 2, workspace)
        for address, total in totals.items():
            self.assertAlmostEqual(growth.get(address, 0), total, delta=total * 1e-6, msg=f"{workspace} {address}")

    def test_later_sessions_land_in_the_second_folder_and_a_full_one_is_refused(self):
        zone, minute = shifted_clock()
        home = self.enterContext(Home())
        second = home.folder / "second"
        self.prepare(home, second, minute)
        # A second installation whose secondary folder has no room left.
        crowded = self.enterContext(Home())
        full = crowded.folder / "full"
        full.mkdir()
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", full], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", full], check=True)
        subprocess.run(["dd", "if=/dev/zero", f"of={full}/filler", "bs=4k"], capture_output=True)
        self.prepare(crowded, full, minute)
        # And one whose statistics loader dies before the switch.
        bereft = self.enterContext(Home())
        self.prepare(bereft, bereft.folder / "second", minute)

        os.environ["TZ"] = zone
        self.addCleanup(os.environ.pop, "TZ")
        run = home.watch(self.monitor)
        crowded_run = crowded.watch(self.monitor)
        bereft_run = bereft.watch(self.monitor)
        (loader,) = wait_until(lambda: bereft.processes("bin2db"), "the statistics loader")
        os.kill(loader, signal.SIGKILL)
        fetcher = Fetcher(self.client)
        fetcher.start()
        self.addCleanup(fetcher.stopped.set)

        wait_until(lambda: "Switched to the workspace" in run.said, "the switch", patience=LEAD_SECONDS + 30)
        switched = time.monotonic()
        wait_until(lambda: len(fetcher.after(switched + 2)) >= 5, "pages after the switch")
        wait_until(lambda: "Switched to the workspace" in bereft_run.said, "the switch without a loader")
        fetcher.stopped.set()
        fetcher.join()
        run.stop()
        crowded_run.stop()
        bereft_run.stop()

        first = page_numbers(home.workspace)
        later = page_numbers(second)
        self.assertTrue(first and later, (first, later))
        self.assertLess(max(first), min(later), "no session of one time lands in the other folder")
        # What ended well before the switch minute is in the first folder, what came well after it in the second.
        self.assertLessEqual(set(fetcher.before(switched - LEAD_SECONDS / 2)) - set(range(3)), set(first))
        self.assertLessEqual(set(fetcher.after(switched + 2)), set(later))
        self.assertEqual(home.settings["Directories"]["DATA"], str(second))
        self.assertEqual(home.settings["Directories"]["DATA_SECONDARY"], str(home.workspace))
        old, day = (home.folder / "switched").read_text().split()
        self.assertEqual(old, str(home.workspace))
        self.assertRegex(day, r"^\d{8}\.qz3$")

        viewer = home.start("", "-V", home.workspace)
        self.assertEqual(viewer.wait(), 0, viewer.said)
        self.assertIn(f"holds {len(first)} sessions", viewer.said)

        # The first folder keeps a snapshot of its sessions and its statistics up to the switch; the second counts on
        # from there, also across a restart.
        snapshot = home.workspace / "vodb/QZSS0000.mdb"
        self.assertEqual((home.workspace / "vodb/SnapShot.txt").read_text(), f"{snapshot}\0")
        with sqlite3.connect(snapshot) as database:
            self.assertGreaterEqual(database.execute("SELECT count(*) FROM Sessions").fetchone()[0], len(first))
        self.assert_growth_is_the_clients_tab(home.workspace)
        again = home.watch(self.monitor)
        for number in range(3):
            self.assertEqual(self.client.run("curl", "-s", f"http://10.78.0.1/?n=again{number}").stdout, PAGE)
        again.stop()
        self.assert_growth_is_the_clients_tab(second)

        # The full folder is refused, says why, and the first workspace goes on tracing.
        self.assertNotIn("Switched to", crowded_run.said)
        self.assertIn("The workspace switch was skipped", crowded.trace)
        self.assertIn("No space left on device", crowded.trace)
        self.assertEqual(crowded.settings["Directories"].get("DATA", ""), "")
        self.assertGreater(len(page_numbers(crowded.workspace)), len(first))
        self.assertFalse((crowded.folder / "switched").exists())

        # Without its loader the switch neither waits nor stays: it says why, and the statistics wait in the channel.
        self.assertIn("The workspace switches without a statistics snapshot", bereft.trace)
        self.assertFalse((bereft.workspace / "vodb/QZSS0000.mdb").exists())
        self.assertGreater((bereft.workspace / "vodb/DumpDB.tmp").stat().st_size, 0)
        self.assertTrue(page_numbers(bereft.folder / "second"))


if __name__ == "__main__":
    unittest.main()
