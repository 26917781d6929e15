"""Actions of the running program, against real receivers."""

import unittest
from subprocess import PIPE

from lab import Lab, require_namespaces, wait_until
from product import Home

LOG, EMAIL, APPEND, DEFINE_BLOCKER, WEBTRENDS = 0x1, 0x20, 0x100, 0x4000, 0x20000
ENCIPHERED_AND_SIGNED = 3
HEADER_FLAGS = 47

ECHO_SERVER = """
import socketserver
class Echo(socketserver.StreamRequestHandler):
    def handle(self):
        for line in self.rfile: self.wfile.write(line)
socketserver.ThreadingTCPServer.request_queue_size = 50
socketserver.ThreadingTCPServer(("", 443), Echo).serve_forever()
"""

# Prints whether all of the connections lasted.
ECHO_CLIENT = """
import socket, sys, time
try:
    lines = [socket.create_connection(("10.9.0.2", 443), 5) for _ in range(int(sys.argv[1]))]
    for _ in range(3):
        for line in lines: line.sendall(b"hello\\n")
        assert all(line.recv(100) == b"hello\\n" for line in lines)
        time.sleep(0.1)
    print("served")
except (OSError, AssertionError):
    print("cut off")
"""

SEND_MAIL = """
import smtplib
with smtplib.SMTP("10.9.0.2", local_hostname="client") as server:
    server.sendmail("ann@example.org", "bob@example.org", "Subject: =?UTF-8?Q?hi=0D=0ABcc:_x@evil.example?=\\r\\n\\r\\nText")
"""


class ActionsTest(unittest.TestCase):
    def setUp(self):
        self.lab = self.enterContext(Lab())
        self.home = self.enterContext(Home())
        self.monitor = self.lab.host("monitor", "10.9.0.1")
        self.server = self.lab.host("server", "10.9.0.2")
        self.client = self.lab.host("client", "10.9.0.3")
        self.home.install()

    def add_rule(self, service, kinds, rows):
        """For any session of the service. Its action has the id 500."""
        self.home.sql(f"""
            INSERT INTO Actions (Id, Name, ActionType) VALUES (500, 'Act', {kinds}); {rows};
            INSERT INTO Rules (Name, ServiceId, ParserRuleTypeId)
                SELECT 'Any', Services.Id, ParserRuleTypes.Id FROM Services JOIN ParserRuleTypes USING (ParserId)
                WHERE Services.Name = '{service}' AND QZRuleTypeID = 1 AND AllowBlock = 0 LIMIT 1;
            INSERT INTO Events (Name, RuleId, ActionId, Priority) VALUES ('Watch', last_insert_rowid(), 500, 200)""")

    def connect(self, client, count=1):
        return client.run("python3", "-c", ECHO_CLIENT, count).stdout.strip()

    def test_one_mail_answers_a_monitored_mail_and_nothing_answers_ours(self):
        mailbox, lines = self.home.folder / "mailbox", self.home.folder / "lines"
        self.server.serve(25, "/usr/bin/python3", "-u", "-m", "aiosmtpd", "-n", "-l", "0.0.0.0:25",
                          stdout=self.enterContext(mailbox.open("w")))
        self.home.configure("Email", UseSMTP=1, SMTPServer="10.9.0.2", EmailAddress="monitor@example.org")
        self.add_rule("SMTP", EMAIL | APPEND, f"""
            INSERT INTO ActionEmail VALUES (500, 'Seen: $(Title)', 'From $(ClientIP)');
            INSERT INTO EmailAddresses VALUES (500, 'admin@example.org');
            INSERT INTO ActionAppendFile VALUES (500, '{lines}', '$(ClientIP)')""")
        run = self.home.watch(self.monitor)
        self.client.run("python3", "-c", SEND_MAIL, check=True)
        wait_until(lambda: lines.exists() and "10.9.0.1" in lines.read_text(), "the alert about our own mail")
        run.stop()

        received = mailbox.read_text()
        self.assertEqual(received.count("To: admin@example.org"), lines.read_text().count("10.9.0.3"))
        self.assertNotIn("From 10.9.0.1", received)
        self.assertNotIn("\nBcc", received)

    def test_a_defined_blocker_stops_that_client_only(self):
        self.server.serve(443, "python3", "-c", ECHO_SERVER)
        other = self.lab.host("other", "10.9.0.4")
        self.add_rule("HTTPS", DEFINE_BLOCKER, "INSERT INTO ActionDefineBlocker VALUES (500, '')")
        self.home.sql("""
            INSERT INTO NetObjects (Name, Type, Byte1, Byte2, Byte3, Byte4) VALUES ('Suspect', 1, 10, 9, 0, 3);
            UPDATE Events SET ClientId = last_insert_rowid() WHERE Name = 'Watch'""")
        run = self.home.watch(self.monitor)
        self.connect(self.client, 20)
        wait_until(lambda: self.connect(self.client) == "cut off", "the blocker")
        self.assertEqual(self.connect(other), "served")
        run.stop()

        run = self.home.watch(self.monitor)
        self.assertEqual(self.connect(self.client), "cut off")
        run.stop()
        self.assertEqual(self.home.sql("SELECT count(*) FROM Events WHERE Name LIKE '%Blocker%'"), "1")

    def test_sessions_that_are_open_at_the_exit_are_sealed_and_exported(self):
        self.server.serve(443, "python3", "-c", ECHO_SERVER)
        self.home.configure("WebTrends", Folder=str(self.home.folder), RecordCount=3)
        self.add_rule("HTTPS", LOG | WEBTRENDS, "INSERT INTO ActionLog VALUES (500, 7)")
        run = self.home.watch(self.monitor)
        with self.client.start("python3", "-uc", ECHO_CLIENT + "input()", 7, stdin=PIPE, stdout=PIPE) as client:
            self.assertEqual(client.stdout.readline(), b"served\n")
            run.stop()

        exported = {path.name: len(path.read_text().splitlines()) for path in self.home.folder.glob("WT*")}
        self.assertEqual(exported, {"WT1.log": 3, "WT2.log": 3, "WT3.log": 1})
        flags = [log.path.read_bytes()[HEADER_FLAGS] for log in self.home.logs()]
        self.assertEqual(flags, [ENCIPHERED_AND_SIGNED] * 7)


if __name__ == "__main__":
    require_namespaces()
    unittest.main(warnings="ignore")
