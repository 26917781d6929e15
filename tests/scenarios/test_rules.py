"""The rules database under the real program: upgrades, refusals, and a blocker that an action defines."""

import sys
import unittest

from lab import Lab, require_namespaces, wait_until
from product import Home

# Answers late enough for a reset to win the race.
SERVER = """
import socketserver, time
class Echo(socketserver.BaseRequestHandler):
    def handle(self):
        request = self.request.recv(100)
        time.sleep(0.3)
        self.request.sendall(request)
socketserver.ThreadingTCPServer(("", 7000), Echo).serve_forever()
"""

CLIENT = """
import socket, sys
with socket.create_connection((sys.argv[1], 7000)) as server:
    server.sendall(sys.argv[2].encode())
    print(server.recv(100).decode(), end="")
"""

BLOCK_WHOEVER_SAYS_FORBIDDEN = """
INSERT INTO Services (Id, Name, ParserId, Protocol) VALUES (100, 'Echo', 1, 1);
INSERT INTO Ports VALUES (100, 7000, 7000);
INSERT INTO Rules (Id, Name, ServiceId, ParserRuleTypeId)
    SELECT 100, 'Word', 100, Id FROM ParserRuleTypes WHERE ParserId = 1 AND QZRuleTypeID = 6;
INSERT INTO RuleParameters (RuleId, Type, String) VALUES (100, 1, 'forbidden');
INSERT INTO Actions (Id, Name, ActionType) VALUES (100, 'Define', 0x4000);
INSERT INTO Events (Name, RuleId, ActionId) VALUES ('Word', 100, 100)
"""


class Rules(unittest.TestCase):
    def setUp(self):
        self.home = self.enterContext(Home())
        self.home.install()

    def test_an_older_file_is_upgraded_and_a_newer_one_fails_the_start(self):
        self.home.sql("INSERT INTO Events (Name, RuleId, ActionId) VALUES ('Mine', 1, 1)")
        self.home.sql("UPDATE Version SET QZVersion = 1040103; DROP VIEW NewRulesQuery")
        self.home.install()
        self.assertEqual(self.home.sql("SELECT QZVersion, count(*) FROM Version, Events"), "1040104|8")

        self.home.sql("UPDATE Version SET QZVersion = 1040105")
        file = self.home.workspace / "vodata/Rules.mdb"
        before = file.read_bytes()
        run = self.home.start(f"file:{self.home.folder}/empty.pcap")
        self.assertNotEqual(run.wait(), 0)
        self.assertIn("newer", run.said)
        self.assertEqual(file.read_bytes(), before)

    def test_an_action_defines_a_blocker_for_one_client_that_holds_after_a_restart(self):
        lab = self.enterContext(Lab())
        server, monitor = lab.host("server", "10.7.0.1"), lab.host("monitor")
        culprit, bystander = lab.host("culprit", "10.7.0.2"), lab.host("bystander", "10.7.0.3")
        server.serve(7000, sys.executable, "-c", SERVER)

        def echoes(host, word):
            return host.run(sys.executable, "-c", CLIENT, server.address, word).stdout == word

        self.home.sql(BLOCK_WHOEVER_SAYS_FORBIDDEN)
        run = self.home.watch(monitor)
        self.assertTrue(echoes(culprit, "hello"))
        echoes(culprit, "forbidden")
        wait_until(lambda: not echoes(culprit, "hello"), "the blocker")
        self.assertTrue(echoes(bystander, "hello"))
        run.stop()

        run = self.home.watch(monitor)
        self.assertFalse(echoes(culprit, "forbidden"))
        self.assertTrue(echoes(bystander, "hello"))
        run.stop()
        self.assertEqual(self.home.sql("SELECT count(*) FROM Events WHERE Name LIKE '%Blocker%'"), "1")


if __name__ == "__main__":
    require_namespaces()
    unittest.main()
