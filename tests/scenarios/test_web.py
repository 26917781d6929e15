"""Web and terminal traffic between real clients and servers, under the running program."""

import base64
import sys
import tempfile
import unittest
from pathlib import Path

import telnet_peers
from lab import Lab, require_namespaces, wait_until
from product import Home
from web_peers import page, serve_pages, serve_proxy

PIPELINING_CLIENT = """
import socket, sys
with socket.create_connection((sys.argv[1], 80)) as server:
    server.sendall(b"GET /chunked/one.html HTTP/1.1\\r\\nHost: a\\r\\n\\r\\nGET /chunked/two.html HTTP/1.0\\r\\n\\r\\n")
    while server.recv(9999): pass
"""

# Games is the category at position 9.
BLOCK_GAMES = """
INSERT INTO Actions (Id, Name, ActionType) VALUES (100, 'Block', 2);
INSERT INTO ActionBlock (ActionID, BlockingMessageNew, BlockPassThrough) VALUES (100, 'No games here', 0);
INSERT INTO Rules (Id, Name, ServiceId, ParserRuleTypeId)
    SELECT 100, 'Games', Services.Id, ParserRuleTypes.Id FROM Services JOIN ParserRuleTypes USING (ParserId)
    WHERE Services.Name = 'HTTP' AND QZRuleTypeID = 62;
INSERT INTO RuleParameters (RuleId, Type, Number1, Number2) VALUES (100, 6, 512, 0);
INSERT INTO Events (Name, RuleId, ActionId, Type) VALUES ('Games', 100, 100, 4);
INSERT INTO URLs (Id, Site, Path, Category1, UserDefined) VALUES (1, 'games.example', '/', 512, 1);
INSERT INTO UrlIpAddresses VALUES (1, 10, 7, 0, 1)
"""


class WebTest(unittest.TestCase):
    def setUp(self):
        self.folder = Path(self.enterContext(tempfile.TemporaryDirectory()))
        self.lab = self.enterContext(Lab())
        self.home = self.enterContext(Home())
        self.server, self.client = self.lab.host("server", "10.7.0.1"), self.lab.host("client", "10.7.0.2")
        self.monitor = self.lab.host("monitor")

    def curl(self, *arguments):
        return self.client.run("curl", "-s", "--connect-to", f"::{self.server.address}:", *arguments).stdout

    def test_kept_alive_pipelined_and_uploading_requests_get_a_log_each_without_credentials(self):
        serve_pages(self.server, self.folder)
        upload = self.folder / "upload.bin"
        upload.write_bytes(b"u" * (2 << 20))
        run = self.home.watch(self.monitor)
        self.curl("http://site.example/{one,two,three}.html")
        self.client.run(sys.executable, "-c", PIPELINING_CLIENT, self.server.address, check=True)
        self.curl("-u", "alice:kumquat-7", "-T", upload, "http://site.example/upload")
        wait_until(lambda: any(b"Stored" in log.server for log in self.home.logs()), "the upload's log")
        run.stop()

        self.assertRegex(run.said, r"(?m)^6 sessions")
        logs = {log.client.split()[1].decode(): log for log in self.home.logs()}
        pages = ["/one.html", "/two.html", "/three.html", "/chunked/one.html", "/chunked/two.html"]
        self.assertCountEqual(logs, [*pages, "/upload"])
        for path in pages:
            self.assertTrue(logs[path].server.endswith(b"\r\n\r\n" + page(Path(path).stem).encode()), path)
        self.assertTrue(logs["/upload"].client.endswith(b"\r\n\r\n" + upload.read_bytes()))
        self.home.assert_no_file_holds("kumquat-7", base64.b64encode(b"alice:kumquat-7").decode())

    def test_of_two_sites_at_one_address_only_the_blocked_one_is_refused_also_through_a_proxy(self):
        proxy = self.lab.host("proxy", "10.7.0.3")
        serve_pages(self.server, self.folder)
        serve_proxy(proxy, self.folder, self.server)
        self.home.install()
        self.home.sql(BLOCK_GAMES)

        def fetch(site, *options):
            return self.client.run("curl", "-s", *options, f"http://{site}/late/one.html").stdout

        for _ in range(2):
            run = self.home.watch(self.monitor)
            for route in (["--connect-to", f"::{self.server.address}:"], ["-x", f"{proxy.address}:3128"]):
                self.assertIn("No games here", fetch("games.example", *route))
                self.assertEqual(fetch("news.example", *route), page("one"))
            run.stop()
        self.assertEqual(self.home.sql("SELECT Category1, DefaultCategory1 FROM URLs WHERE Id = 1"), "512|0")

    def test_a_blocker_without_a_message_of_its_own_sends_the_two_lines_of_the_options(self):
        serve_pages(self.server, self.folder)
        self.home.install()
        self.home.sql(BLOCK_GAMES.replace("'No games here'", "''"))
        self.home.configure("Options", DfltBlockMsg="Not here.\r\nAsk the desk.")
        run = self.home.watch(self.monitor)
        self.assertRegex(self.curl("http://games.example/late/one.html"), r"<p>Not here\.\r?\nAsk the desk\.<p>")
        self.assertEqual(self.curl("http://news.example/late/one.html"), page("one"))
        run.stop()

    def test_a_terminal_session_is_logged_under_the_second_name_without_echo_or_passwords(self):
        telnet_peers.serve_logins(self.server, self.folder)
        run = self.home.watch(self.monitor)
        telnet_peers.fail_once_then_become_root(self.client, self.server.address)
        wait_until(self.home.logs, "the log")
        run.stop()

        [log] = self.home.logs()
        self.assertEqual((log.client + log.server).count(b"expr 4000 + 242"), 1)
        self.assertIn(b"4242", log.server)
        self.assertIn(b"alice", [data.rstrip(b"\0") for _, data in log.records])
        self.home.assert_no_file_holds(telnet_peers.PASSWORD, telnet_peers.ROOT_PASSWORD, telnet_peers.WRONG_PASSWORD)


if __name__ == "__main__":
    require_namespaces()
    unittest.main()
