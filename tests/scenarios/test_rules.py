"""The rules database under the real program: the first policy, upgrades, refusals, and a blocker that an action
defines."""

import struct
import sys
import tempfile
import unittest
from pathlib import Path

import mail_peers as peers
from lab import Lab, require_namespaces, wait_until
from product import ALERT_EVENT_RECORD, Home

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


TELNET_SERVER = """
import socketserver
class Prompt(socketserver.StreamRequestHandler):
    def handle(self):
        self.wfile.write(b"login: ")
        self.wfile.write(b"Welcome, " + self.rfile.readline())
socketserver.ThreadingTCPServer(("", 23), Prompt).serve_forever()
"""

ADDRESSES_RECORD, PARENT_AT, NO_PARENT = 0x00680000, 31, 0xFFFFFFFF
FIRST_OWN_EVENT = 6
PROTOCOLS = {80: "HTTP", 21: "FTP", 23: "Telnet", 25: "SMTP", 110: "POP", 143: "IMAP", 119: "NNTP"}
WITH_MESSAGES = {"SMTP", "POP", "IMAP", "NNTP"}
TABLES = ["Events", "Rules", "Actions", "Services", "Ports", "ParserRuleTypes", "NetObjects", "Parsers"]


def logged_protocols(home):
    """The logs by protocol: each session's log, then the logs of its messages."""
    logs, parents = {}, {}
    for log in home.logs():
        (parent,) = struct.unpack_from("<I", log.path.read_bytes(), PARENT_AT)
        if parent == NO_PARENT:
            (port,) = struct.unpack_from(">H", log.joined({ADDRESSES_RECORD}), 22)
            parents[log.id] = PROTOCOLS.get(port, port)
            logs.setdefault(parents[log.id], []).insert(0, log)
        else:
            logs[parents[parent]].append(log)
    return logs


class Rules(unittest.TestCase):
    def setUp(self):
        self.home = self.enterContext(Home())
        self.home.install()

    def test_a_first_run_logs_seven_protocols_with_their_messages_and_blocks_nothing(self):
        folder = Path(self.enterContext(tempfile.TemporaryDirectory()))
        lab = self.enterContext(Lab())
        server, client, monitor = lab.host("server", "10.7.0.1"), lab.host("client", "10.7.0.2"), lab.host("monitor")
        (folder / "index.html").write_text("<title>Page</title>Some text")
        server.serve(80, sys.executable, "-m", "http.server", "80", cwd=folder)
        server.serve(23, sys.executable, "-c", TELNET_SERVER)
        peers.serve_mailboxes(server, folder)
        peers.serve_smtp(server, folder)
        peers.serve_files(server, folder)
        news = peers.NEWS_SERVER.exists()
        if news:
            peers.serve_news(server, folder)
            peers.play(client, peers.news_poster, server.address, 119)
        rows = [self.home.sql(f"SELECT count(*) FROM {table}") for table in TABLES]

        run = self.home.watch(monitor)
        fetch = ["curl", "-s", "-u", f"anonymous:{peers.PASSWORD}"]
        self.assertIn("Some text", client.run(*fetch, f"http://{server.address}/index.html").stdout)
        self.assertEqual(client.run(*fetch, f"ftp://{server.address}/a.exe").stdout, "MZ")
        self.assertIn("Welcome", client.run(*fetch, f"telnet://{server.address}:23", input="ann\r\n").stdout)
        for player, port in [(peers.pipelined_mails, 25), (peers.pop_client, 110), (peers.imap_client, 143)]:
            peers.play(client, player, server.address, port)
        if news:
            peers.play(client, peers.news_reader, server.address, 119)
        expected = 7 if news else 6

        def complete():
            logs = logged_protocols(self.home)
            return len(logs) == expected and all(len(logs[name]) > 1 for name in WITH_MESSAGES & logs.keys())

        wait_until(complete, "the logs")
        run.stop()

        self.assertIn(" 0 blocked,", run.said)
        events = {}
        for name, (session, *messages) in logged_protocols(self.home).items():
            with self.subTest(name):
                self.assertTrue(session.client and session.server)
                for log in (session, *messages):
                    (events[log.id],) = struct.unpack("<i", log.joined({ALERT_EVENT_RECORD}))
                    self.assertGreaterEqual(events[log.id], FIRST_OWN_EVENT)
                    self.assertEqual(events[log.id], events[session.id])
                self.assertEqual(bool(messages), name in WITH_MESSAGES)
                self.assertTrue(all(log.client or log.server for log in messages))
        self.assertEqual(len(set(events.values())), expected)
        self.assertEqual([self.home.sql(f"SELECT count(*) FROM {table}") for table in TABLES], rows)

    def test_an_older_file_is_upgraded_and_a_newer_one_or_a_wrong_password_fails_the_start(self):
        self.home.sql("INSERT INTO Events (Name, RuleId, ActionId) VALUES ('Mine', 1, 1)")
        self.home.sql("UPDATE Version SET QZVersion = 1040103; DROP VIEW NewRulesQuery")
        self.home.install()
        self.assertEqual(self.home.sql("SELECT QZVersion, count(*) FROM Version, Events"), "1040104|8")

        self.home.sql("UPDATE Version SET QZVersion = 1040105")
        file = self.home.workspace / "vodata/Rules.mdb"
        before = file.read_bytes()
        for change, reason in [({}, "newer"), ({"RulesPassword": "wrong"}, "encrypted or is not a database")]:
            self.home.configure("Security", **change)
            run = self.home.start(f"file:{self.home.folder}/empty.pcap")
            self.assertNotEqual(run.wait(), 0)
            self.assertIn(reason, run.said)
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
