"""The driver and the analyzer under the real program: who is blocked, what is counted, and what is put together."""

import struct
import sys
import unittest

from lab import Lab, require_namespaces, wait_until
from product import Home

LOG, BLOCK, ALERT = 0x1, 0x2, 0x4
ANY_SESSION, URL_CATEGORY = 1, 62
BY_CONNECTION, BY_CATEGORY = 30, 10

# Plays the sites on port 80 and a proxy on 3128. It answers late enough for a block to win, and notes each reset.
SERVER = """
import asyncio
async def serve(reader, writer):
    try:
        await reader.readuntil(b"\\r\\n\\r\\n")
        await asyncio.sleep(0.1)
        writer.write(b"HTTP/1.1 200 OK\\r\\nContent-Type: text/html\\r\\nContent-Length: 9\\r\\n\\r\\nreal page")
        await reader.read()
    except ConnectionResetError:
        print("reset", flush=True)
    writer.close()
async def main():
    await asyncio.start_server(serve, "0.0.0.0", 3128)
    await (await asyncio.start_server(serve, "0.0.0.0", 80)).serve_forever()
asyncio.run(main())
"""

SEND_DATAGRAMS = """
import socket
for port in (123, 443): socket.socket(type=socket.SOCK_DGRAM).sendto(b"x" * 100, ("10.6.0.1", port))
"""


def checksum(data):
    total = sum(struct.unpack(f"!{len(data) // 2}H", data))
    return struct.pack("!H", 0xFFFF - (total - 1) % 0xFFFF - 1)


def fragment(identification, datagram, start, end):
    """Of a UDP datagram from 10.6.0.2 to 10.6.0.1, as an Ethernet frame."""
    word = start // 8 | (0x2000 if end < len(datagram) else 0)
    front = struct.pack("!BBHHHBB", 0x45, 0, 20 + end - start, identification, word, 64, 17)
    addresses = bytes([10, 6, 0, 2, 10, 6, 0, 1])
    link = bytes.fromhex("020000000001 020000000002 0800")
    return link + front + checksum(front + addresses) + addresses + datagram[start:end]


class CaptureTest(unittest.TestCase):
    def setUp(self):
        self.home = self.enterContext(Home())
        self.home.install()

    def open_lab(self):
        lab = self.enterContext(Lab())
        self.monitor = lab.host("monitor")
        self.clients = [lab.host(f"client{number}", f"10.6.0.{number}") for number in (2, 3, 4)]
        self.resets = self.home.folder / "resets"
        lab.host("server", "10.6.0.1").serve(80, sys.executable, "-c", SERVER,
                                             stdout=self.enterContext(self.resets.open("w")))

    def alerts(self):
        return (self.home.log_folder / "AlView.dat").read_bytes()

    def add_event(self, number, service, condition, kinds, block_kind=0, client=0, passes=0):
        """Its action and its rule have the id `number`."""
        self.home.sql(f"""
            INSERT INTO Actions (Id, Name, ActionType) VALUES ({number}, 'Act', {kinds});
            INSERT INTO ActionLog (ActionID, LogContent) VALUES ({number}, 1);
            INSERT INTO ActionAlertMessage (ActionID, Message) VALUES ({number}, 'Seen');
            INSERT INTO ActionBlock (ActionID, BlockingMessageNew, BlockPassThrough)
                VALUES ({number}, 'Not here', {passes});
            INSERT INTO Rules (Id, Name, ServiceId, ParserRuleTypeId)
                SELECT {number}, 'Rule', Services.Id, ParserRuleTypes.Id FROM Services JOIN ParserRuleTypes USING (ParserId)
                WHERE Name = '{service}' AND QZRuleTypeID = {condition} AND AllowBlock = {block_kind};
            INSERT INTO Events (Name, ClientId, RuleId, ActionId) VALUES ('Event', {client}, {number}, {number})""")

    def test_a_blocker_stops_its_client_and_spares_a_stranger_and_one_who_may_pass(self):
        self.open_lab()
        self.home.sql("""INSERT INTO NetObjects (Id, Name, Type, Byte1, Byte2, Byte3, Byte4, Byte5, Byte6, Byte7, Byte8)
                         VALUES (500, 'Both', 4, 10, 6, 0, 2, 10, 6, 0, 3), (501, 'Boss', 1, 10, 6, 0, 3, 0, 0, 0, 0)""")
        self.add_event(500, "HTTP", ANY_SESSION, LOG | BLOCK | ALERT, BY_CONNECTION, client=500)
        self.add_event(501, "HTTP", ANY_SESSION, BLOCK, BY_CONNECTION, client=501, passes=1)
        run = self.home.watch(self.monitor)
        blocked, *others = [client.run("curl", "-s", "http://10.6.0.1/").stdout for client in self.clients]
        self.assertIn("Not here", blocked)
        self.assertEqual(others, ["real page"] * 2)
        wait_until(self.resets.read_text, "the reset at the server")
        run.stop()
        self.assertEqual(self.resets.read_text(), "reset\n")
        self.assertIn(" 1 blocked", run.said)
        self.assertEqual(self.alerts().count(b"Seen"), 1)

    def test_of_two_sites_at_one_address_only_the_listed_one_is_blocked_also_through_a_proxy(self):
        self.open_lab()
        self.add_event(500, "HTTP", URL_CATEGORY, LOG | BLOCK, BY_CATEGORY)
        self.home.sql("""
            INSERT INTO RuleParameters (RuleId, Type, Number1, Number2) VALUES (500, 6, 2, 0);
            INSERT INTO URLs (Id, Site, Path, Category1, UserDefined) VALUES (1, 'bad.test', '/', 2, 1);
            INSERT INTO UrlIpAddresses VALUES (1, 10, 6, 0, 1)""")
        run = self.home.watch(self.monitor)
        for way in (["--connect-to", "::10.6.0.1:"], ["--proxy", "10.6.0.1:3128"]):
            self.assertIn("Not here", self.clients[0].run("curl", "-s", *way, "http://bad.test/a").stdout)
            self.assertEqual(self.clients[0].run("curl", "-s", *way, "http://good.test/a").stdout, "real page")
        run.stop()
        self.assertIn("2 blocked", run.said)

    def test_a_service_without_an_event_is_only_counted_and_an_excluded_one_not_even_that(self):
        self.open_lab()
        self.home.sql("INSERT INTO Filters (Name, ServiceId) SELECT 'Hide', Id FROM Services WHERE Name = 'QUIC'")
        run = self.home.watch(self.monitor)
        self.clients[0].run(sys.executable, "-c", SEND_DATAGRAMS, check=True)
        self.clients[0].run("curl", "-s", "http://10.6.0.1/")  # a run without any finding keeps no table
        wait_until(self.home.logs, "the log")
        run.stop()
        self.assertRegex(run.said, r"(?m)^1 sessions")

        table = (self.home.log_folder / "OthrSrvc.dat").read_bytes()
        rows = struct.iter_unpack("<IHfi", table[31:-1024])
        counted = {key: size for key, kind, size, _ in rows if kind & 0xFF == 17}
        time_service = int(self.home.sql("SELECT Id FROM Services WHERE Name = 'NTP'").split()[-1])
        self.assertEqual(counted, {time_service: 142})

    def test_fragments_are_joined_in_any_order_and_only_an_overlap_is_a_violation(self):
        self.add_event(500, "NTP", ANY_SESSION, LOG)
        text = bytes(range(250)) * 16
        datagram = struct.pack("!HHHH", 40000, 123, 8 + len(text), 0) + text
        first, middle, last = (0, 1480), (1480, 2960), (2960, len(datagram))

        def replay(*datagrams):
            frames = [fragment(number, datagram, *part) for number, parts in enumerate(datagrams) for part in parts]
            capture = self.home.folder / "fragments.pcap"
            records = (struct.pack("<4I", 0, 0, len(frame), len(frame)) + frame for frame in frames)
            capture.write_bytes((self.home.folder / "empty.pcap").read_bytes() + b"".join(records))
            self.home.replay(capture)

        replay([last, first, middle], [middle, middle, last, last, first])
        self.assertNotIn(b"Teardrop", self.alerts())
        self.assertEqual([log.client for log in self.home.logs()], [text * 2])
        replay([first, (1000, 2000)])
        self.assertIn(b"Teardrop", self.alerts())


if __name__ == "__main__":
    require_namespaces()
    unittest.main(warnings="ignore")
