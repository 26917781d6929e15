"""Statistics, violations and alerts of the unattended program, from real tools on a segment."""

import collections
import signal
import socket
import struct
import unittest
from subprocess import PIPE

from lab import Lab, require_namespaces, wait_until
from product import Home

PING_FLOODING, PING_ABUSE, SYN_ATTACK, TCP_SCAN, UDP_SCAN = range(102, 107)
LAND, SWEEP, SMURF, UDP_FLOODING = 108, 110, 112, 113
FOR_SOURCE = 1
HTTP = 3

SERVER, CLIENT, OTHER = "10.9.0.2", "10.9.0.3", "10.9.0.4"
VIOLATIONS_START, VIOLATION = 13, struct.Struct("<HH4s4x4s30x")
STATIONS_START, STATION = 2344, struct.Struct("<69x4s6x10f53x")
Violation = collections.namedtuple("Violation", "kind target source")

FLOOD = f"ping -f -c 200 {SERVER}"
NMAP = f"nmap -n -Pn -T5 -p 1-200 {SERVER}"

# Each command, and the violation that it must give.
ATTACKS = {
    f"{NMAP} -sS": TCP_SCAN,
    f"{NMAP} -sU --max-retries 0 --min-rate 500": UDP_SCAN,
    FLOOD: PING_FLOODING,
    f"hping3 -1 -C 0 -c 100 -i u1000 {SERVER}": PING_FLOODING,
    f"ping -s 2000 -c 4 -i 0.05 {SERVER}": PING_ABUSE,
    "nmap -n -sn -PE --disable-arp-ping --send-ip 10.9.0.100-119": SWEEP,
    f"hping3 -S -p 80 -c 100 -i u1000 -a 10.9.0.77 {SERVER}": SYN_ATTACK,
    f"hping3 -S -p 9000 -c 100 -i u1000 -a 10.9.0.77 {SERVER}": SYN_ATTACK,
    f"hping3 -S -p 139 -s 139 -c 1 -a {SERVER} {SERVER}": LAND,
    f"hping3 -2 -p 7 -s 19 -c 1 {SERVER}": UDP_FLOODING,
    "ping -b -c 1 -W 0.1 10.9.0.255": SMURF,
}


def violations(home):
    content = (home.log_folder / "SVView.dat").read_bytes()[VIOLATIONS_START:]
    return [
        Violation(kind, socket.inet_ntoa(target), socket.inet_ntoa(source))
        for kind, _, target, source in VIOLATION.iter_unpack(content)
    ]


def alerts(home):
    """The messages about suspicious activity."""
    content, at, found = (home.log_folder / "AlView.dat").read_bytes(), 16, []
    while at < len(content):
        (length,) = struct.unpack_from("<I", content, at)
        rule, _, message = content[at + 24 : at + 3 + length].decode().split("\0")
        if rule == "Suspicious Network Activity":
            found.append(message)
        at += 4 + length
    return found


def station_bytes(home, name):
    """The ten protocol totals of each address in a station table."""
    content = (home.log_folder / name).read_bytes()
    (size,) = struct.unpack_from("<I", content, STATIONS_START - 4)
    records = STATION.iter_unpack(content[STATIONS_START:][:size])
    return {socket.inet_ntoa(address): amounts for address, *amounts in records}


def tcpdump_bytes(host, capture, expression):
    frames = host.run("tcpdump", "-nner", capture, expression).stdout.splitlines()
    return sum(int(line.split(" length ")[1].split(":")[0]) for line in frames)


class DetectionTest(unittest.TestCase):
    def setUp(self):
        self.lab = self.enterContext(Lab())
        self.monitor = self.lab.host("monitor")
        self.server = self.lab.host("server", SERVER)
        self.client = self.lab.host("client", CLIENT)
        for last in range(100, 120):
            self.server.ip(f"address add 10.9.0.{last}/24 dev eth0")
        self.home = self.enterContext(Home())
        (self.home.folder / "index.html").write_text("<title>Page</title>" + "Some text. " * 500)
        self.server.serve(80, "python3", "-c", "import http.server as h; h.HTTPServer.server_bind = "
                          "h.socketserver.TCPServer.server_bind; h.test(h.SimpleHTTPRequestHandler, port=80)",
                          cwd=self.home.folder)

    def watch(self, home, *commands):
        run = home.watch(self.monitor)
        for command in commands:
            self.client.run(*command.split())
        run.stop()

    def test_each_attack_gives_its_violation_and_alert(self):
        for command, kind in ATTACKS.items():
            with self.subTest(command), Home() as home:
                self.watch(home, command)
                self.assertEqual([violation.kind for violation in violations(home)], [kind])
                self.assertEqual(len(alerts(home)), 1)

    def test_browsing_gives_none(self):
        fetch = f"curl -s http://{SERVER}/index.html?[1-100]"
        refused = f"curl -s http://{SERVER}:9000/?[1-25]"
        self.watch(self.home, fetch, f"{fetch} --parallel --parallel-immediate --parallel-max 6", refused)
        self.assertEqual(len(self.home.logs()), 200)
        self.assertEqual(violations(self.home), [])

    def test_a_victim_is_not_blamed_for_its_answers(self):
        self.watch(self.home, f"hping3 -2 -p 9000 -c 3 -i u1000 {SERVER}", FLOOD)
        self.assertEqual(violations(self.home), [Violation(PING_FLOODING, SERVER, CLIENT)])

    def test_a_flood_is_kept_and_once_marked_is_ignored(self):
        self.home.install()
        self.home.sql("UPDATE Events SET Disabled = 1")
        self.watch(self.home, FLOOD)
        self.watch(self.home)
        self.assertEqual(violations(self.home), [Violation(PING_FLOODING, SERVER, CLIENT)])
        self.assertEqual(alerts(self.home), [f"Ping flooding of {SERVER} from {CLIENT}"])

        with (self.home.log_folder / "SVView.dat").open("r+b") as file:
            file.seek(VIOLATIONS_START + 2)
            file.write(bytes([FOR_SOURCE]))
        for target in ("10.9.0.100", "10.9.0.101"):
            self.watch(self.home, FLOOD.replace(SERVER, target))
        self.assertEqual((len(violations(self.home)), len(alerts(self.home))), (1, 1))

    def test_station_bytes_agree_with_tcpdump(self):
        other = self.lab.host("other", OTHER)
        # Frames as a cable carries them: an offloaded giant is cut up, and each piece counts with its headers.
        self.server.ip("link set eth0 gso_max_segs 1")
        capture = self.home.folder / "mixed.pcap"
        dump = self.monitor.start("tcpdump", "-Z", "root", "-i", "eth0", "--immediate-mode", "-Uw", capture, stderr=PIPE)
        dump.stderr.readline()
        for host, pages in ((self.client, 30), (other, 7)):
            host.run("curl", "-s", f"http://{SERVER}/index.html?[1-{pages}]", "http://10.9.0.100:9000/")
            host.run("ping", "-c", pages, "-i", 0.002, "-s", 300, SERVER)
            host.run("nmap", "-n", "-Pn", "-sU", "-p", "5000-5002", SERVER)
        other.run("ping", "-c", 1, CLIENT)
        wait_until(lambda: tcpdump_bytes(self.monitor, capture, f"icmp and src {CLIENT} and dst {OTHER}"), "the dump")
        dump.send_signal(signal.SIGINT)
        dump.wait()

        self.home.replay(capture)
        as_client, as_server = (station_bytes(self.home, name) for name in ("Clients.dat", "Servers.dat"))
        for address in (SERVER, CLIENT, OTHER, "10.9.0.100"):
            with self.subTest(address):
                counted = sum(as_client.get(address, [])) + sum(as_server.get(address, []))
                self.assertEqual(counted, tcpdump_bytes(self.monitor, capture, f"ip host {address}"))
        for address, table in ((CLIENT, as_client), (OTHER, as_client), (SERVER, as_server)):
            self.assertEqual(table[address][HTTP], tcpdump_bytes(self.monitor, capture, f"host {address} and port 80"))


if __name__ == "__main__":
    require_namespaces()
    unittest.main(warnings="ignore")
