"""Sessions of real peers, as the running program logs, blocks and names them."""

import unittest

from lab import Lab, require_namespaces, wait_until
from product import Home

LOG, BLOCK, APPEND = 0x1, 0x2, 0x100
ADDRESS_RECORD = 0x00680000
SERVER_NAME = slice(96, 160)

# Answers nothing, and notes how each connection ended.
SERVER = """
import asyncio, resource
resource.setrlimit(resource.RLIMIT_NOFILE, (8192, 8192))
async def serve(reader, writer):
    try:
        while await reader.read(4096): pass
    except ConnectionResetError:
        print("reset", flush=True)
    writer.close()
async def main():
    await (await asyncio.start_server(serve, "0.0.0.0", 443, backlog=4096)).serve_forever()
asyncio.run(main())
"""

SLOW_CLIENT = """
import socket, time
line = socket.create_connection(("10.9.0.2", 443), 10)
for byte in b"a needle":
    time.sleep(0.06)
    line.send(bytes([byte]))
print(line.recv(1000).decode())
time.sleep(0.3)
TCP_CLOSE = 7
print("reset" if line.getsockopt(socket.IPPROTO_TCP, socket.TCP_INFO, 1)[0] == TCP_CLOSE else "still open")
"""

MANY_CLIENTS = """
import resource, socket, sys
resource.setrlimit(resource.RLIMIT_NOFILE, (8192, 8192))
lines = [socket.create_connection(("10.9.0.2", 443), 30) for _ in range(int(sys.argv[1]))]
for number, line in enumerate(lines): line.sendall(b"%s %d" % (b"hay" if number % 1000 else b"needle", number))
for line in lines: line.shutdown(socket.SHUT_WR)
for line in lines: line.recv(1)
"""


class SessionsTest(unittest.TestCase):
    def setUp(self):
        self.lab = self.enterContext(Lab())
        self.home = self.enterContext(Home())
        self.monitor = self.lab.host("monitor")
        self.server = self.lab.host("server", "10.9.0.2")
        self.client = self.lab.host("client", "10.9.0.3")
        self.home.install()
        self.endings = self.home.folder / "endings"
        self.server.serve(443, "python3", "-c", SERVER, stdout=self.enterContext(self.endings.open("w")))

    def add_keyword_rule(self, kinds, rows="SELECT 1", server=0):
        """For "needle" on port 443. Its action has the id 500."""
        self.home.sql(f"""
            INSERT INTO Actions (Id, Name, ActionType) VALUES (500, 'Act', {kinds}); {rows};
            INSERT INTO ActionLog (ActionID, LogContent) VALUES (500, 1);
            INSERT INTO Rules (Id, Name, ServiceId, ParserRuleTypeId)
                SELECT 500, 'Needle', ServiceId, ParserRuleTypes.Id
                FROM Ports JOIN Services ON Services.Id = ServiceId JOIN ParserRuleTypes USING (ParserId)
                WHERE StartPort = 443 AND QZRuleTypeID = 6 LIMIT 1;
            INSERT INTO RuleParameters (RuleId, Type, Number1, Number2, String) VALUES (500, 1, 0, 0, 'needle');
            INSERT INTO Events (Name, ServerId, RuleId, ActionId, Priority) VALUES ('Watch', {server}, 500, 500, 200)""")

    def test_a_keyword_sent_byte_by_byte_cuts_both_ends_and_acts_once(self):
        lines = self.home.folder / "lines"
        self.add_keyword_rule(LOG | BLOCK | APPEND, f"""
            INSERT INTO ActionBlock (ActionID, BlockingMessageNew, BlockPassThrough) VALUES (500, 'Not here', 0);
            INSERT INTO ActionAppendFile VALUES (500, '{lines}', 'blocked')""")
        run = self.home.watch(self.monitor)
        said = self.client.run("python3", "-c", SLOW_CLIENT).stdout
        self.assertIn("Not here", said)
        self.assertIn("reset", said)
        wait_until(lambda: "reset" in self.endings.read_text(), "the reset at the server")
        run.stop()
        self.assertEqual(lines.read_text().count("blocked"), 1)
        self.assertEqual([log.client for log in self.home.logs()], [b"a needle"])

    def test_of_many_open_connections_only_the_matched_leave_a_log(self):
        self.add_keyword_rule(LOG)
        run = self.home.watch(self.monitor)
        self.client.run("python3", "-c", MANY_CLIENTS, 5000, check=True)
        wait_until(lambda: len(self.home.logs()) >= 5, "the logs")
        run.stop()
        self.assertCountEqual([log.client for log in self.home.logs()],
                              [b"needle %d" % number for number in range(0, 5000, 1000)])

    def test_a_server_bears_the_alias_that_was_asked_for_and_falls_under_its_domain(self):
        self.server.serve(53, "dnsmasq", "-d", "-C", "/dev/null", "-R", "-h",
                          "--host-record=edge.hosting.test,10.9.0.2", "--cname=www.shop.test,edge.hosting.test")
        self.add_keyword_rule(LOG, "INSERT INTO NetObjects (Id, Name, Type, Domain) VALUES (500, 'Shop', 5, 'shop.test')",
                              server=500)
        self.home.configure("Options", **{'Enable "active" DNS name resolving': 0})  # or DNS is not parsed
        run = self.home.watch(self.monitor)
        self.assertIn("10.9.0.2", self.client.run("dig", "+short", "@10.9.0.2", "www.shop.test").stdout)
        self.client.run("python3", "-c", "import time; time.sleep(0.5)" + MANY_CLIENTS, 1, check=True)
        wait_until(self.home.logs, "the log")
        run.stop()
        addresses = self.home.logs()[0].joined({ADDRESS_RECORD})
        self.assertEqual(addresses[SERVER_NAME].rstrip(b"\0"), b"www.shop.test")


if __name__ == "__main__":
    require_namespaces()
    unittest.main(warnings="ignore")
