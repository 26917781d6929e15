"""Mail, file and news traffic between real clients and servers, under the running program."""

import email
import io
import struct
import tempfile
import unittest
import zipfile
from pathlib import Path

import mail_peers as peers
from lab import Lab, require_namespaces, wait_until
from product import ALERT_EVENT_RECORD, Home

MESSAGE_RECORDS = {0x00670065, 0x00670066}
TITLE, USER, NEWSGROUP = 0x00780003, 0x00780004, 0x00780013
VIRUS, ACTIVE_MAIL = 1, 2


def event_rule(number, service, condition, word=None):
    parameter = f"INSERT INTO RuleParameters (RuleId, Type, String) VALUES ({number}, 1, '{word}');" if word else ""
    return f"""{parameter}
        INSERT INTO Rules (Id, Name, ServiceId, ParserRuleTypeId)
            SELECT {number}, 'Rule {number}', Services.Id, ParserRuleTypes.Id
            FROM Services JOIN ParserRuleTypes USING (ParserId)
            WHERE Services.Name = '{service}' AND QZRuleTypeID = {condition};
        INSERT INTO Events (Id, Name, RuleId, ActionId)
            SELECT {number}, 'Event {number}', {number}, Id FROM Actions WHERE Name = 'Simple Log Action'"""


def text(log, kind):
    return log.joined({kind}).rstrip(b"\0").decode()


def event(log):
    return struct.unpack("<i", log.joined({ALERT_EVENT_RECORD}))[0]


def message(log):
    return log.joined(MESSAGE_RECORDS)


class MailTest(unittest.TestCase):
    def setUp(self):
        self.folder = Path(self.enterContext(tempfile.TemporaryDirectory()))
        lab = self.enterContext(Lab())
        self.home = self.enterContext(Home())
        self.server, self.client = lab.host("server", "10.7.0.1"), lab.host("client", "10.7.0.2")
        self.monitor = lab.host("monitor")
        self.home.install()

    def play(self, script, port):
        peers.play(self.client, script, self.server.address, port)

    def finish(self, run, count):
        """The logs, once that many have been reported."""
        wait_until(lambda: sum(bool(log.joined({ALERT_EVENT_RECORD})) for log in self.home.logs()) >= count, "the logs")
        run.stop()
        self.home.assert_no_file_holds(*peers.SECRETS)
        self.assertEqual(len(self.home.logs()), count)
        return self.home.logs()

    def test_pipelined_mails_are_logged_byte_for_byte_and_their_addresses_collected(self):
        peers.serve_mailboxes(self.server, self.folder)
        peers.serve_smtp(self.server, self.folder)
        self.home.sql(event_rule(100, "SMTP", 32, "folds its secret plan"))
        run = self.home.watch(self.monitor)
        self.play(peers.pipelined_mails, 25)
        _, folded, dotted = self.finish(run, 3)

        self.assertEqual([event(log) == 100 for log in (folded, dotted)], [True, False])
        self.assertEqual(text(folded, USER), "<ann@a.example>")
        for log, content in ((folded, peers.ALL_BYTES), (dotted, peers.DOTTED)):
            self.assertEqual(email.message_from_bytes(message(log)).get_payload(1).get_payload(decode=True), content)
        self.assertIn(b"alice@b.example\0", (self.home.log_folder / "EMAddr.dat").read_bytes())

    def test_fetched_mail_is_logged_under_the_name_of_its_reader(self):
        peers.serve_mailboxes(self.server, self.folder)
        run = self.home.watch(self.monitor)
        self.play(peers.imap_client, 143)
        self.play(peers.pop_client, 110)
        for url in ("imap://{}/INBOX;UID=2", "pop3://{}/2"):
            self.client.run("curl", "-u", f"{peers.USER}:{peers.PASSWORD}", url.format(self.server.address), check=True)
        logs = self.finish(run, 10)

        self.assertEqual({text(log, USER) for log in logs}, {peers.USER})
        self.assertEqual(sum(text(log, TITLE) == "Dots" and b"\n" + peers.DOTTED in message(log) for log in logs), 4)
        self.assertEqual(sum("secret plan" in text(log, TITLE) for log in logs), 2)

    def test_a_refused_login_and_a_program_download_raise_their_events(self):
        peers.serve_files(self.server, self.folder)
        self.home.sql(event_rule(100, "FTP", 22) + ";" + event_rule(101, "FTP", 21, "exe"))
        run = self.home.watch(self.monitor)
        login = f"USER anonymous\r\nPASS not-{peers.PASSWORD}\r\nUSER anonymous\r\nPASS {peers.PASSWORD}\r\nQUIT\r\n"
        self.assertIn("230 ", self.client.run("curl", f"telnet://{self.server.address}:21", input=login).stdout)
        active = ["-P", "-", "--disable-eprt", "--ftp-method", "nocwd", "--path-as-is"]
        url = f"ftp://{self.server.address}/./a.exe"
        self.assertEqual(self.client.run("curl", "-u", f"anonymous:{peers.PASSWORD}", *active, url).stdout, "MZ")
        refused, download = self.finish(run, 2)

        self.assertEqual([event(refused), event(download)], [100, 101])
        self.assertIn(b"RETR ./a.exe", download.client)
        self.assertEqual(text(download, USER), "anonymous")

    def test_articles_are_logged_with_their_group_after_a_refused_posting(self):
        peers.serve_news(self.server, self.folder)
        self.play(peers.news_poster, 119)
        run = self.home.watch(self.monitor)
        self.play(peers.news_reader, 119)
        _, *articles = self.finish(run, 3)

        self.assertEqual([text(log, TITLE) for log in articles], ["One", "Two"])
        for log in articles:
            self.assertEqual(text(log, NEWSGROUP), "local.test")
            self.assertTrue(message(log).endswith(b"\r\n\r\n" + peers.DOTTED + b".\r\n"))

    def test_viruses_and_scripts_are_found_and_without_signatures_mail_is_still_logged(self):
        peers.serve_mailboxes(self.server, self.folder)
        peers.serve_smtp(self.server, self.folder)
        marked = b"x" * 99 + b"MARKED-FILE" + b"y" * 99
        with zipfile.ZipFile(packed := io.BytesIO(), "w", zipfile.ZIP_DEFLATED) as archive:
            archive.writestr("a.doc", marked)
        page = peers.mail("Script")
        page.set_content(f"<p>{'.' * 69}<script>document.write('x')</script>", "html", cte="quoted-printable")
        mails = [peers.mail("Plain", ("a.doc", marked)), peers.mail("Zipped", ("a.zip", packed.getvalue())), page]
        signatures = self.folder / "signatures"
        signatures.mkdir()
        self.home.configure("ContentLists", VirusSignatures=str(signatures))

        run = self.home.watch(self.monitor)
        peers.swaks(self.client, self.server.address, mails[0])
        self.assertNotEqual(event(self.finish(run, 2)[1]), VIRUS)

        (signatures / "one.ndb").write_text(f"Doc.Marked:0:*:{b'MARKED-FILE'.hex()}\n")
        run = self.home.watch(self.monitor)
        for mail in mails:
            peers.swaks(self.client, self.server.address, mail, "--pipeline")
        found = {text(log, TITLE): event(log) for log in self.finish(run, 8)[2:] if message(log)}
        self.assertEqual(found, {"Plain": VIRUS, "Zipped": VIRUS, "Script": ACTIVE_MAIL})
        self.assertIn(b"Doc.Marked", (self.home.log_folder / "AlView.dat").read_bytes())


if __name__ == "__main__":
    require_namespaces()
    unittest.main()
