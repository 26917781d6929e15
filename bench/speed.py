"""Measures the whole program and prints its figures beside their goals; exits with 1 when a figure is missed."""

import argparse
import collections
import contextlib
import functools
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from typing import NamedTuple

import frames
import traffic
from lab import Lab
from product import PROGRAMS, SOURCE, Home, Run
from traffic import EXCHANGES

THOUSAND_EVENTS = Path(__file__).with_name("policy.sql").read_text()

CLOCK_TIMES = (0x0078000B, 0x0078000C)  # of the start and the end of the session, in an alert

BLOCK_ONE_CLIENT = """
INSERT INTO NetObjects (Id, Name, Type, Byte1, Byte2, Byte3, Byte4) VALUES (5000, 'Culprit', 1, 10, 9, 0, 66);
INSERT INTO Rules (Id, Name, ServiceId, ParserRuleTypeId)
    SELECT 5000, 'Proxy', Services.Id, ParserRuleTypes.Id FROM Services JOIN ParserRuleTypes USING (ParserId)
    WHERE Services.Name = 'HTTP' AND QZRuleTypeID = 65;
INSERT INTO RuleParameters (RuleId, Type, Number1, String) VALUES (5000, 13, 0, 'forbidden.test');
INSERT INTO Events (Name, ClientId, RuleId, ActionId) VALUES ('Forbidden site', 5000, 5000, 1000)
"""


class Cost(NamedTuple):
    seconds: float
    cpu_seconds: float
    mebibytes: float


class Figure(NamedTuple):
    name: str
    goal: str
    measured: str
    reached: bool


def ratio(name, limit, cost, base):
    value = cost.seconds / base.seconds
    times = f"{cost.seconds:.2f} s / {base.seconds:.2f} s; processor time {cost.cpu_seconds / base.cpu_seconds:.2f}"
    return Figure(name, f"{limit} or less", f"**{value:.2f}** ({times})", value <= limit)


def timed(command, **options):
    """Runs a command to its end, and returns its cost and what it said."""
    start = time.perf_counter()
    ended = subprocess.run(["time", "-f", "%U %S %M", *command], stderr=subprocess.PIPE, text=True, **options)
    seconds = time.perf_counter() - start
    assert ended.returncode == 0, ended.stderr
    user, system, kibibytes = map(float, ended.stderr.split()[-3:])
    return Cost(seconds, user + system, kibibytes / 1024), ended.stderr


def totals(said):
    """The counts in the program's last line."""
    return {what: int(count) for count, what in re.findall(r"(\d+) (frames|sessions|dropped)", said)}


def processor_seconds(pid):
    """Of a running process, from /proc."""
    user, system = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[11:13]
    return (int(user) + int(system)) / os.sysconf("SC_CLK_TCK")


def contents(home):
    """Every log's records but the times of the clock in its alert, whatever the log's number."""
    return collections.Counter(tuple(r for r in log.records if r[0] not in CLOCK_TIMES) for log in home.logs())


def count_whole_pages(home):
    page = traffic.html(traffic.PAGE_SIZE)
    return sum(log.whole and log.has_alert and log.server.endswith(page) for log in home.logs())


class Bench:
    def __init__(self, scratch, rounds, baseline=None):
        self.scratch = scratch
        self.rounds = rounds
        self.baseline = baseline

    @functools.cached_property
    def web(self):
        path = self.scratch / "web.pcap"
        traffic.record_web_traffic(path)
        count = sum(1 for _ in traffic.read_capture(path))
        print(f"Recorded {count:,} frames, {path.stat().st_size / 1e6:.0f} MB.", file=sys.stderr)
        return path

    @contextlib.contextmanager
    def made_up(self, all_frames):
        with tempfile.NamedTemporaryFile(dir=self.scratch) as file:
            frames.write_capture(file.name, all_frames)
            yield file.name

    @contextlib.contextmanager
    def home(self, sql=None):
        with Home(self.scratch) as home:
            home.install()
            if sql:
                home.sql(sql)
            yield home

    def side_by_side(self, *runs):
        """The median cost of each run. They take turns, so that a busy moment hits them alike."""
        rounds = [[run() for run in runs] for _ in range(self.rounds)]
        return [Cost(*map(statistics.median, zip(*costs))) for costs in zip(*rounds)]

    def ours(self, *captures, sessions=EXCHANGES, sql=None, check=None, programs=PROGRAMS, cores=None):
        """A replay into a new home, less the time of a start and a stop of that home without frames."""
        with self.home(sql) as home:
            idle, _ = self.replay(home, home.folder / "empty.pcap", programs=programs, cores=cores)
            cost, said = self.replay(home, *captures, programs=programs, cores=cores)
            assert (totals(said)["sessions"], totals(said)["dropped"]) == (sessions, 0), said
            assert not check or check(home), "the logs are not whole"
        return Cost(cost.seconds - idle.seconds, cost.cpu_seconds - idle.cpu_seconds, cost.mebibytes)

    @staticmethod
    def replay(home, *captures, programs=PROGRAMS, cores=None):
        adapters = ",".join(f"file:{capture}" for capture in captures)
        pinned = ["taskset", "-c", cores] if cores else []
        return timed([*pinned, programs / "quenderlane", "-S"], env=home.environment(adapters))

    def tcpflow(self):
        with tempfile.TemporaryDirectory(dir=self.scratch) as output:
            return timed(["tcpflow", "-r", self.web, "-o", output])[0]

    def bare_read(self):
        """libpcap reads each frame of the file and hands it on to a writer that keeps nothing."""
        return timed(["tcpdump", "-r", self.web, "-w", "/dev/null"])[0]

    def peer(self):
        self.ours(self.web, check=lambda home: count_whole_pages(home) == EXCHANGES)
        runs = [lambda: self.ours(self.web), self.tcpflow, self.bare_read]
        if self.baseline:
            runs.append(lambda: self.ours(self.web, programs=self.baseline))
        ours, theirs, bare, *before = self.side_by_side(*runs)
        yield ratio("time against a bare libpcap read of the file", 1.5, ours, bare)
        yield ratio("time against `tcpflow -r`", 0.2, ours, theirs)
        processor = ours.cpu_seconds / theirs.cpu_seconds
        measured = f"**{processor:.2f}** ({ours.cpu_seconds:.2f} s / {theirs.cpu_seconds:.2f} s)"
        yield Figure("processor time against tcpflow's", "1.0 or less", measured, processor <= 1.0)
        memory = f"**{ours.mebibytes:.0f} MiB** (tcpflow: {theirs.mebibytes:.0f} MiB)"
        yield Figure("peak memory on that work", "96 MiB or less", memory, ours.mebibytes <= 96)
        if before:
            yield ratio(f"time against the build in {self.baseline}", 1.0, ours, *before)

    def cores(self):
        """The replay pinned to one core and to eight. Both must log the same, however the threads take their turns."""
        logged = {}
        for cores in ("0", "0-7"):
            self.ours(self.web, cores=cores, check=lambda home, cores=cores: logged.setdefault(cores, contents(home)))
        builds = [PROGRAMS, self.baseline] if self.baseline else [PROGRAMS]
        runs = [
            functools.partial(self.ours, self.web, programs=programs, cores=cores)
            for programs in builds
            for cores in ("0-7", "0")
        ]
        eight, one, *before = self.side_by_side(*runs)
        yield ratio("the replay on 8 cores against 1", 0.3, eight, one)
        if before:
            yield ratio(f"the same of the build in {self.baseline}", 0.3, *before)
        same = logged["0"] == logged["0-7"]
        counts = f"{logged['0'].total():,} and {logged['0-7'].total():,} logs"
        yield Figure("the logs on 8 cores against 1", "the same", f"**{'' if same else 'not '}the same** ({counts})", same)

    def tenfold(self):
        twice = self.scratch / "twice.pcap"
        traffic.write_twice(self.web, twice)
        costs = self.side_by_side(lambda: self.ours(*[twice] * 5, sessions=10 * EXCHANGES), lambda: self.ours(self.web))
        twice.unlink()
        yield ratio("ten times the exchanges", 11, *costs)

    def connections(self):
        for name, media_type, sessions in (
            ("50,000 connections open, against 50", b"text/html", 100_000),
            ("the same with pictures, which are not logged", b"image/png", 0),
        ):
            crowd = functools.partial(traffic.crowd, media_type)
            with self.made_up(crowd(50_000)) as many, self.made_up(crowd(50)) as few:
                runs = (functools.partial(self.ours, capture, sessions=sessions) for capture in (many, few))
                yield ratio(name, 2, *self.side_by_side(*runs))

    def crowd(self):
        """Two pages on each of 200,000 connections that are open at once."""
        connections = 200_000
        with self.made_up(traffic.crowd(b"text/html", connections, connections)) as capture, self.home() as home:
            cost, said = self.replay(home, capture)
        logged, closed = totals(said)["sessions"], int((re.search(r"(\d+) closed early", said) or [0, 0])[1])
        measured = f"**{logged:,} of {2 * connections:,} logged** in {cost.mebibytes:.0f} MiB; {closed:,} closed early"
        reached = logged == 2 * connections and cost.mebibytes <= 512
        yield Figure("200,000 connections open at once", "all logged within 512 MiB", measured, reached)

    def events(self):
        costs = self.side_by_side(lambda: self.ours(self.web, sql=THOUSAND_EVENTS), lambda: self.ours(self.web))
        yield ratio("1,000 events, against the first-run rules", 1.1, *costs)

    SENDERS = 8

    @functools.cached_property
    def senders_captures(self):
        """web.pcap once for each sender, each in a network of its own, so that their sessions differ."""
        paths = [self.scratch / f"web{number}.pcap" for number in range(self.SENDERS)]
        for number, path in enumerate(paths):
            network = f"--pnat=10.9.0.0/24:10.{20 + number}.0.0/24"
            subprocess.run(["tcprewrite", network, "--fixcsum", "-i", self.web, "-o", path], check=True)
        return paths

    def live(self):
        """All senders at top speed; the processor time of the program while they send, against that of a replay."""
        replayed = statistics.median(self.ours(self.web).cpu_seconds for _ in range(self.rounds))
        per_frame = replayed / sum(1 for _ in traffic.read_capture(self.web))
        dropped, logged, speeds, costs = zip(*(self.watch_senders() for _ in range(self.rounds)))
        sessions, worst = self.SENDERS * EXCHANGES, f"worst round; {min(speeds):.0f} Mbit/s"
        measured = f"**{max(dropped):,} dropped, {min(logged):,} of {sessions:,} logged** ({worst})"
        reached = max(dropped) == 0 and min(logged) == sessions
        name = f"live, {self.SENDERS} senders of web.pcap at top speed"
        yield Figure(name, "none dropped, all logged", measured, reached)
        cost = statistics.median(costs)
        measured = f"**{cost / per_frame:.2f}** ({cost * 1e6:.2f} µs / {per_frame * 1e6:.2f} µs)"
        name = "live processor time per frame, against the replay's"
        yield Figure(name, "1.5 or less", measured, cost <= 1.5 * per_frame)

    def tcpreplay(self, *options):
        return ["tcpreplay", "-i", "eth0", "--preload-pcap", "--mbps", 1000, *options, self.web]

    def watch_senders(self):
        """Dropped frames, logs, the senders' rate together, and our processor time per frame that was not dropped."""
        with Lab() as lab, self.home() as home:
            senders = [lab.host(f"sender{number}") for number in range(self.SENDERS)]
            run = home.watch(lab.host("monitor"))
            before = processor_seconds(run.process.pid)
            sending = [
                sender.start("tcpreplay", "-i", "eth0", "--topspeed", capture, stdout=subprocess.PIPE, text=True)
                for sender, capture in zip(senders, self.senders_captures)
            ]
            reports = [process.communicate()[0] for process in sending]
            time.sleep(1)
            cost = processor_seconds(run.process.pid) - before
            run.stop()
            logged, said = sum(1 for _ in home.log_folder.glob("*/*.QZ3")), totals(run.said)
        sent = sum(int(re.search(r"Successful packets: +(\d+)", report)[1]) for report in reports)
        dropped = max(said["dropped"], sent - said["frames"])
        speed = sum(float(re.search(r"([\d.]+) Mbps", report)[1]) for report in reports)
        return dropped, logged, speed, cost / max(1, sent - dropped)

    def blocking(self):
        for name, busy in ("blocking, from the request to our first frame", False), ("the same beside 1 Gbit/s", True):
            delays = sorted(self.blocking_delays(busy))
            median, most = statistics.median(delays), delays[len(delays) * 9 // 10]
            measured = f"**{median:.2f} ms** (nine in ten within {most:.2f} ms)"
            yield Figure(name, "median 1 ms or less", measured, median <= 1)

    def blocking_delays(self, busy, requests=200):
        """In milliseconds, as the client's interface sees them. The server never answers, so every answer is ours."""
        with Lab() as lab, self.home(THOUSAND_EVENTS + BLOCK_ONE_CLIENT) as home:
            server, client = lab.host("server", "10.9.0.65"), lab.host("client", "10.9.0.66")
            silent = "import socket, time; s = socket.create_server(('', 80), backlog=1000); time.sleep(600)"
            server.serve(80, sys.executable, "-c", silent)
            home.watch(lab.host("monitor"))
            if busy:
                lab.host("sender").start(*self.tcpreplay("--loop", 0))
                time.sleep(2)
            seen = self.scratch / "blocking.pcap"
            tcpdump = traffic.start_recording(client, seen, "host", client.address, "and")
            for _ in range(requests):
                client.run("curl", "-m", 2, "-x", f"{server.address}:80", "http://forbidden.test/")
            traffic.stop_recording(tcpdump)
        asked, answered = {}, {}
        for moment, frame in traffic.read_capture(seen):
            source_port, dest_port, flags = frame[34:36], frame[36:38], frame[47]
            if b"GET http" in frame:
                asked.setdefault(source_port, moment)
            elif dest_port in asked and (flags != frames.ACK or b"Not here" in frame):
                answered.setdefault(dest_port, moment)
        assert len(answered) == len(asked) > 0.9 * requests, f"{len(answered)} of {len(asked)} requests were blocked"
        return [1000 * (answered[port] - asked[port]) for port in asked]

    def length(self):
        with self.made_up(traffic.download(10**9)) as long, self.made_up(traffic.download(10**8)) as short:
            long, short = self.side_by_side(lambda: self.ours(long, sessions=1), lambda: self.ours(short, sessions=1))
        yield ratio("a page of 1 GB, against one of 100 MB", 12, long, short)
        memory = f"**{long.mebibytes:.0f} MiB** against {short.mebibytes:.0f} MiB"
        yield Figure("peak memory on those pages", "the same", memory, long.mebibytes < 1.25 * short.mebibytes)

    def idle(self, home, programs):
        """A start and a stop that see no frame."""
        return self.replay(home, home.folder / "empty.pcap", programs=programs)[0]

    @staticmethod
    def at_rest(home, programs):
        """Traces the idle loopback: the resident memory a second after the start, and the time of the stop."""
        run = Run([programs / "quenderlane", "-S"], home.environment("lo"), home.folder / "at-rest.txt")
        try:
            run.wait_until_tracing()
            time.sleep(1)
            resident = int(re.search(r"VmRSS:\s+(\d+)", Path(f"/proc/{run.process.pid}/status").read_text())[1])
        finally:
            start = time.perf_counter()
            run.stop()
        return Cost(time.perf_counter() - start, 0, resident / 1024)

    def workspace(self):
        """A home whose workspace holds a million sessions against an empty one: a start and a stop, and memory at rest."""
        with self.home() as empty, self.home() as full:
            tree = full.log_folder / "Sessions.dat"
            subprocess.run([SOURCE / "build/bench/bench_trees", "--write", tree], check=True, stdout=subprocess.DEVNULL)
            # As a clean stop leaves it, so that the start does not recover the workspace.
            full.configure("Status", **{"Data saved": 1})
            builds = [PROGRAMS, self.baseline] if self.baseline else [PROGRAMS]
            kinds = [(work, programs, home) for programs in builds for work in (self.idle, self.at_rest) for home in (full, empty)]
            runs = (functools.partial(work, home, programs) for work, programs, home in kinds)
            costs = dict(zip(kinds, self.side_by_side(*runs)))
        for programs in builds:
            build = "" if programs == PROGRAMS else f", the build in {programs}"
            many, none = costs[self.idle, programs, full], costs[self.idle, programs, empty]
            more = many.seconds - none.seconds
            yield Figure(f"a start and a stop with a million sessions, against none{build}", "under 0.3 s more",
                         f"**{more:.2f} s more** ({many.seconds:.2f} s / {none.seconds:.2f} s)", more < 0.3)
            more = many.mebibytes - none.mebibytes
            yield Figure(f"peak memory of that start and stop{build}", "under 64 MiB more",
                         f"**{more:.0f} MiB more** ({many.mebibytes:.0f} MiB / {none.mebibytes:.0f} MiB)", more < 64)
            many, none = costs[self.at_rest, programs, full], costs[self.at_rest, programs, empty]
            more = many.mebibytes - none.mebibytes
            held = f"{many.mebibytes:.0f} MiB / {none.mebibytes:.0f} MiB; the stop {many.seconds:.2f} s / {none.seconds:.2f} s"
            yield Figure(f"memory at rest, tracing the idle loopback{build}", "under 64 MiB more",
                         f"**{more:.0f} MiB more** ({held})", more < 64)

    def start(self):
        def first_run():
            with Home(self.scratch) as home, self.made_up([]) as empty:
                return self.replay(home, empty)[0]

        seconds = self.side_by_side(first_run)[0].seconds
        yield Figure("first start and stop of an empty home", "under 1 s", f"**{seconds:.2f} s**", seconds < 1)


@contextlib.contextmanager
def scratch_in_memory():
    with tempfile.TemporaryDirectory(prefix="ql-bench-") as folder:
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=10g,nr_inodes=1m,mode=700", "tmpfs", folder], check=True)
        try:
            yield Path(folder)
        finally:
            subprocess.run(["umount", "--lazy", folder], check=True)


def main():
    groups = ["peer", "cores", "tenfold", "connections", "crowd", "events", "live", "blocking", "length", "start",
              "workspace"]
    parser = argparse.ArgumentParser("bench/run", description=__doc__, epilog="It needs 10 GiB of free memory.")
    parser.add_argument("--rounds", type=int, default=5, help="runs of each kind, of which the median counts")
    parser.add_argument("--only", nargs="+", choices=groups, default=groups, metavar="GROUP", help=", ".join(groups))
    parser.add_argument("--baseline", type=Path, metavar="DIR", help="another build's bin folder, to run beside ours")
    arguments = parser.parse_args()

    processor = re.search(r"model name\s*: (.*)|$", Path("/proc/cpuinfo").read_text())[1]
    print(f"{processor}, {os.cpu_count()} cores, Linux {os.uname().release}, load average {os.getloadavg()[0]:.1f}\n")
    print("| figure | must reach | measured |\n|---|---|---|")
    all_reached = True
    with scratch_in_memory() as scratch:
        bench = Bench(scratch, arguments.rounds, arguments.baseline and arguments.baseline.resolve())
        for group in arguments.only:
            for figure in getattr(bench, group)():
                print(f"| {figure.name} | {figure.goal} | {figure.measured}{'' if figure.reached else ' MISSED'} |", flush=True)
                all_reached &= figure.reached
    return 0 if all_reached else 1


if __name__ == "__main__":
    sys.exit(main())
