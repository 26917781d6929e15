"""Floods and a full disk leave the program small, its trace log short, and able to log the next fetch."""

import itertools
import random
import re
import resource
import signal
import socket
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import frames
from lab import Lab, require_namespaces, wait_until
from product import SANITIZED, Home

SERVER = frames.address("10.9.0.1")
PAGE = b"<html>" + b"many words " * 1000 + b"</html>"


def forged_addresses(count):
    dice = random.Random(1)
    return (dice.randrange(11 << 24, 224 << 24) for _ in range(count))


def syn_flood(count):
    """On ports with a service and without; the server answers some."""
    for source, port in zip(forged_addresses(count), itertools.cycle([80, 443, 21, 25, 9999])):
        client, server = (source, 40000), (SERVER, port)
        yield frames.tcp(frames.TO_SERVER, client, server, frames.SYN)
        if source % 3 == 0:
            yield frames.tcp(frames.TO_CLIENT, server, client, frames.SYN | frames.ACK, 0, 1)


def fragment_flood(count):
    """No datagram is ever complete, and each has two fragments that overlap."""
    for source, offset in ((source, offset) for source in forged_addresses(count) for offset in (0, 1)):
        place = frames.MORE_FRAGMENTS | offset
        yield frames.ip(frames.TO_SERVER, source, SERVER, socket.IPPROTO_UDP, bytes(64), fragment=place)


def fetch(client="10.9.0.2"):
    return frames.connection((frames.address(client), 40000), (SERVER, 80), [frames.fetch("/", PAGE)])


class Floods(unittest.TestCase):
    def setUp(self):
        self.folder = Path(self.enterContext(tempfile.TemporaryDirectory()))

    def capture(self, *parts):
        path = self.folder / "frames.pcap"
        frames.write_capture(path, itertools.chain(*parts))
        return path

    def send(self, sender, *parts, times=1):
        sender.run("tcpreplay", "-i", "eth0", "--topspeed", "-K", "--loop", times, self.capture(*parts), check=True)

    def watch(self, home):
        lab = self.enterContext(Lab())
        return lab.host("sender"), home.watch(lab.host("monitor"))

    def expect_survival(self, home, client="10.9.0.2"):
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        print(f"{self.id().rpartition('.')[2]}: {peak // 1024} MiB at the peak, {len(home.trace)} bytes traced")
        if not SANITIZED:
            self.assertLess(peak, 512 * 1024)
        self.assertLess(len(home.trace), 20_000)
        log = home.logs()[-1]
        self.assertTrue(log.whole and log.has_alert and log.server.endswith(PAGE))
        self.assertIn(client.encode(), log.path.read_bytes(), "the log names its client")

    def test_millions_of_forged_sources_do_not_hide_a_new_station(self):
        home = self.enterContext(Home())
        home.replay(self.capture(syn_flood(2_000_000), fragment_flood(400_000), fetch()))
        self.expect_survival(home)

        home.replay(self.capture(syn_flood(300_000), fetch("10.9.0.3")))
        self.expect_survival(home, "10.9.0.3")

    def test_the_figures_of_a_replay_add_up_to_its_file(self):
        good = list(fetch())
        request = good[3]
        arp = good[0][:12] + b"\x08\x06" + good[0][14:]
        cut, wrong_checksum = request[:30], request[:-1] + bytes([request[-1] ^ 1])
        home = self.enterContext(Home())
        said = home.replay(self.capture(good, fragment_flood(100), [arp, cut, wrong_checksum])).said

        figures = re.search(r"(\d+) frames read: (\d+) analysed, (\d+) filtered, (\d+) damaged, (\d+) dropped ", said)
        self.assertIsNotNone(figures, said)
        read, analysed, filtered, damaged, dropped = map(int, figures.groups())
        self.assertEqual((read, analysed, filtered, damaged, dropped), (len(good) + 203, len(good) + 200, 1, 2, 0))

    def test_an_overload_drops_frames_and_counts_them(self):
        home = self.enterContext(Home())
        home.install()
        home.configure("Options", TraceFileSize=4)
        sender, run = self.watch(home)
        run.process.send_signal(signal.SIGSTOP)  # a fast machine would keep up
        self.send(sender, syn_flood(100_000))
        run.process.send_signal(signal.SIGCONT)
        self.send(sender, syn_flood(100_000), times=10)
        time.sleep(1)
        self.send(sender, fetch())
        wait_until(home.logs, "the log")
        run.stop()
        self.assertGreater(int(re.search(r"(\d+) dropped", run.said)[1]), 0)
        self.expect_survival(home)

    def test_logging_goes_on_when_a_full_disk_has_room_again(self):
        disk = self.folder / "disk"
        disk.mkdir()
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=8m", "tmpfs", disk], check=True)
        self.addCleanup(subprocess.run, ["umount", disk], check=True)
        home = self.enterContext(Home(disk))
        sender, run = self.watch(home)
        (disk / "ballast").write_bytes(bytes(4 << 20))
        self.send(sender, *(fetch(f"10.9.{number // 250 + 1}.{number % 250 + 1}") for number in range(1000)))
        wait_until(lambda: "disk is full" in run.said, "the warning")
        time.sleep(1)

        (disk / "ballast").unlink()
        self.send(sender, fetch())
        wait_until(lambda: b"10.9.0.2" in home.logs()[-1].path.read_bytes(), "the log")
        # The sessions of the full disk have no log, and the end says so.
        run.process.send_signal(signal.SIGTERM)
        self.assertEqual(run.wait(), 1, run.said)
        self.assertRegex(run.said, r"\d+ sessions were not logged")
        self.expect_survival(home)
        self.assertTrue(all(log.whole for log in home.logs()))


if __name__ == "__main__":
    require_namespaces()
    unittest.main()
