"""Kills the program at random moments under traffic. QL_CRASH_ROUNDS sets how often."""

import os
import random
import time
import unittest

from lab import Lab, require_namespaces
from product import Home

PAGE = "<html><head><title>Page</title></head><body>" + "words " * 2000 + "</body></html>"

FETCHER = """
import itertools, time, urllib.request
for number in itertools.count():
    began = time.monotonic()
    urllib.request.urlopen(f"http://10.77.0.1/index.html?{number}").read()
    print(number, began, time.monotonic(), flush=True)
    time.sleep(0.01)
"""


class Crashes(unittest.TestCase):
    def setUp(self):
        self.home = self.enterContext(Home())
        lab = self.enterContext(Lab())
        self.monitor = lab.host("monitor")
        (self.home.folder / "index.html").write_text(PAGE)
        lab.host("server", "10.77.0.1").serve(80, "python3", "-m", "http.server", "80", "-d", self.home.folder)
        self.fetches = self.home.folder / "fetches"
        with self.fetches.open("w") as output:
            lab.host("client", "10.77.0.2").start("python3", "-c", FETCHER, stdout=output)

    def crash(self):
        """One round; returns the time in which every whole session must have been kept."""
        if random.random() < 0.3:
            starting = self.home.start("eth0", host=self.monitor)
            time.sleep(random.uniform(0, 0.3))
            starting.kill()
        run = self.home.watch(self.monitor)
        began = time.monotonic()
        time.sleep(random.uniform(1.1, 2))
        ended = time.monotonic()
        if random.random() < 0.4:
            run.process.terminate()
            time.sleep(random.uniform(0, 0.1))
        run.kill()
        return began, ended - 1

    def test_no_finished_session_is_lost(self):
        spans = [self.crash() for _ in range(int(os.environ.get("QL_CRASH_ROUNDS", 4)))]
        self.home.watch(self.monitor).stop()

        fetches = [line.split() for line in self.fetches.read_text().splitlines()[:-1]]
        owed = {n for n, began, ended in fetches if any(a <= float(began) and float(ended) <= b for a, b in spans)}
        leaves = self.home.logs_in_tree()
        listed = set(leaves)
        kept = {
            log.client.split()[1].partition(b"?")[2].decode()
            for log in self.home.logs()
            if log.id in listed and log.whole and log.client and log.server.endswith(PAGE.encode())
        }
        print(f"{len(spans)} rounds, {len(owed)} sessions owed, {self.home.trace.count('Recovered')} recoveries")
        self.assertTrue(owed)
        self.assertEqual(owed - kept, set())
        self.assertEqual(len(leaves), len(listed))
        self.assertNotIn("Error loading workspace", self.home.trace)


if __name__ == "__main__":
    require_namespaces()
    unittest.main()
