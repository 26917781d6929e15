"""Replays the demo's capture, as scripts/run does: every protocol, a scan and a blocked request, without a network."""

import shutil
import unittest

from mail_peers import SECRETS
from product import SOURCE, Home
from telnet_peers import ROOT_PASSWORD, WRONG_PASSWORD

SAMPLE = SOURCE / "resources/sample"


class Sample(unittest.TestCase):
    def test_the_demo_shows_everything_and_stores_no_password(self):
        with Home() as home:
            shutil.copy(SAMPLE / "settings.toml", home.folder)
            home.install()
            home.sql((SAMPLE / "rules.sql").read_text())
            said = home.replay(SAMPLE / "sample.pcap").said
            self.assertRegex(said, r" 0 damaged, 0 dropped for overload\.\n26 sessions, 1 blocked, \d+ alerts\.")

            self.assertCountEqual(home.logs_in_tree(), [log.id for log in home.logs() if log.has_alert])
            content = b"".join(log.client + log.server for log in home.logs())
            for text in ["Canteen menu", "Lunch on Friday?", "+OK", "BODY.PEEK", "local.test", "RETR a.exe", "4242"]:
                self.assertIn(text.encode(), content)
            alerts = (home.log_folder / "AlView.dat").read_bytes()
            for text in ["tried to reach", "failed to log on", "TCP port scan"]:
                self.assertIn(text.encode(), alerts)

            stored = b"".join(path.read_bytes() for path in home.log_folder.rglob("*") if path.is_file())
            for secret in [*SECRETS, ROOT_PASSWORD, WRONG_PASSWORD]:
                self.assertNotIn(secret.encode(), stored)

            logs = [log.id for log in home.logs()]
            said = home.replay(SAMPLE / "sample.pcap").said
            self.assertIn("sample.pcap was read into the workspace", said)
            self.assertIn("0 sessions, 0 blocked, 0 alerts.", said)
            self.assertEqual([log.id for log in home.logs()], logs)


if __name__ == "__main__":
    unittest.main()
