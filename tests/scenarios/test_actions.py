"""Actions of the running program, against real receivers."""

import os
import subprocess
import tempfile
import time
import unittest
from pathlib import Path
from subprocess import PIPE

from lab import Lab, require_namespaces, wait_until
from product import Home

LOG, RUN, EMAIL, APPEND, SNMP_TRAP, OPSEC = 0x1, 0x10, 0x20, 0x100, 0x200, 0x800
DEFINE_BLOCKER, SYSLOG, WEBTRENDS, NT_MESSAGE = 0x4000, 0x10000, 0x20000, 0x100000
TITLE, TEXT = 64, 1
TCP_SCAN = 105
SIGNED, ENCIPHERED_AND_SIGNED = 1, 3
KEEP_AND_SIGN, KEEP_ENCIPHER_AND_SIGN = 5, 7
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

END_OF_CAPTURE = """
import socket
socket.socket(socket.AF_INET, socket.SOCK_DGRAM).sendto(b"end of capture", ("10.9.0.2", 9))
"""

SEND_MAIL = """
import smtplib
with smtplib.SMTP("10.9.0.2", local_hostname="client") as server:
    server.sendmail("ann@example.org", "bob@example.org", "Subject: =?UTF-8?Q?hi=0D=0ABcc:_x@evil.example?=\\r\\n\\r\\nText")
"""

HOSTILE_TITLE = '-rf "; touch x; $(id)'

# Writes each of its arguments in brackets, one call a line.
RECORDER = """#!/bin/sh
for argument; do printf '[%s]' "$argument"; done >> "$(dirname "$0")/calls"
echo >> "$(dirname "$0")/calls"
"""

RSYSLOG = """
global(workDirectory="{folder}")
module(load="imudp")
input(type="imudp" port="514")
template(name="seen" type="string" string="%syslogfacility-text% %syslogseverity-text% %rawmsg%\\n")
*.* action(type="omfile" file="{folder}/syslog.txt" template="seen")
"""

# Workstation messages travel only by the first version of the protocol.
SAMBA = """
[global]
lock directory = {folder}/lock
state directory = {folder}/state
cache directory = {folder}/cache
private dir = {folder}/private
pid directory = {folder}
ncalrpc dir = {folder}/ncalrpc
log file = {folder}/log.%m
smb ports = 139
server min protocol = NT1
server role = standalone server
message command = /bin/sh -c '/bin/cat %s >> {folder}/inbox/messages; /bin/rm %s' &
"""

SSHD = """
Port 22
HostKey {folder}/host_key
AuthorizedKeysFile {folder}/authorized_keys
PidFile {folder}/sshd.pid
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
"""

class KeysForSsh:
    """Runs programs of a host with a root's ~/.ssh of their own, so that the machine's stays untouched. A machine
    whose root has none gets an empty one to mount over, for as long as the test runs."""

    def __init__(self, test, host, folder):
        self.host, self.folder = host, folder
        ours = Path("/root/.ssh")
        if not ours.exists():
            ours.mkdir(mode=0o700)
            test.addCleanup(ours.rmdir)

    def command(self, *arguments):
        mount = 'mount --bind "$0" /root/.ssh && exec "$@"'
        return self.host.command("unshare", "--mount", "--propagation", "private", "sh", "-c", mount, self.folder,
                                 *arguments)


class ActionsTest(unittest.TestCase):
    def setUp(self):
        self.lab = self.enterContext(Lab())
        self.home = self.enterContext(Home())
        self.monitor = self.lab.host("monitor", "10.9.0.1")
        self.server = self.lab.host("server", "10.9.0.2")
        self.client = self.lab.host("client", "10.9.0.3")
        self.home.install()

    def add_rule(self, service, kinds, rows, condition=1, word=None):
        """For any session of the service, or for those whose condition holds the word. Its action has the id 500."""
        self.home.sql(f"""
            INSERT INTO Actions (Id, Name, ActionType) VALUES (500, 'Act', {kinds}); {rows};
            INSERT INTO Rules (Id, Name, ServiceId, ParserRuleTypeId)
                SELECT 500, 'Any', Services.Id, ParserRuleTypes.Id FROM Services JOIN ParserRuleTypes USING (ParserId)
                WHERE Services.Name = '{service}' AND QZRuleTypeID = {condition} AND AllowBlock = 0 LIMIT 1;
            INSERT INTO Events (Name, RuleId, ActionId, Priority) VALUES ('Watch', 500, 500, 200)""")
        if word:
            self.home.sql(f"INSERT INTO RuleParameters (RuleId, Type, String) VALUES (500, {TEXT}, '{word}')")

    def serve_mail(self, host, mailbox):
        """An SMTP server that writes each mail that it takes into the file."""
        host.serve(25, "/usr/bin/python3", "-u", "-m", "aiosmtpd", "-n", "-l", "0.0.0.0:25",
                   stdout=self.enterContext(mailbox.open("w")))

    def connect(self, client, count=1):
        return client.run("python3", "-c", ECHO_CLIENT, count).stdout.strip()

    def test_one_mail_answers_a_monitored_mail_and_nothing_answers_ours(self):
        mailbox, lines = self.home.folder / "mailbox", self.home.folder / "lines"
        self.serve_mail(self.server, mailbox)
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

    def test_a_hostile_title_is_one_argument_and_one_line(self):
        (self.home.folder / "x").unlink(missing_ok=True)
        site, lines, recorder = self.home.folder / "site", self.home.folder / "lines", self.home.folder / "recorder"
        site.mkdir()
        (site / "page.html").write_text(f"<html><head><title>{HOSTILE_TITLE}</title></head><body>Hi</body></html>")
        recorder.write_text(RECORDER)
        recorder.chmod(0o700)
        self.server.serve(80, "python3", "-m", "http.server", "80", cwd=site)
        self.add_rule("HTTP", RUN | APPEND, f"""
            INSERT INTO ActionRun (ActionID, RunAppName, RunCommand) VALUES (500, '{recorder}', '$(Title) end');
            INSERT INTO ActionAppendFile (ActionID, AppendFile, AppendText) VALUES (500, '{lines}', 'Title: $(Title)')
            """, condition=TITLE, word="touch")
        run = self.home.watch(self.monitor)
        self.client.run("curl", "-s", "http://10.9.0.2/page.html", check=True)
        calls_file = self.home.folder / "calls"
        calls = wait_until(lambda: calls_file.exists() and (text := calls_file.read_text()).endswith("\n") and text,
                           "the program's whole line")
        run.stop()

        self.assertEqual(calls, f"[ {HOSTILE_TITLE}][end]\n")
        self.assertEqual(lines.read_bytes(), f"Title: {HOSTILE_TITLE}\r\n".encode())
        self.assertEqual(list(self.home.folder.rglob("x")), [])

    def test_syslog_and_traps_reach_real_collectors(self):
        folder = self.home.folder
        (folder / "rsyslog.conf").write_text(RSYSLOG.format(folder=folder))
        (folder / "snmptrapd.conf").write_text("disableAuthorization yes\n")
        self.server.serve(514, "rsyslogd", "-n", "-f", folder / "rsyslog.conf", "-i", folder / "rsyslogd.pid")
        self.server.serve(162, "snmptrapd", "-f", "-n", "-C", "-c", folder / "snmptrapd.conf", "-Lf",
                          folder / "traps.txt", "-p", folder / "snmptrapd.pid", "udp:162",
                          env={**os.environ, "SNMP_PERSISTENT_DIR": str(folder), "MIBS": ""})
        self.server.serve(443, "python3", "-c", ECHO_SERVER)
        self.add_rule("HTTPS", SYSLOG | SNMP_TRAP, """
            INSERT INTO ActionSyslog (ActionID, SyslogHost, SyslogMessage, SyslogPriority, SyslogFacility)
                VALUES (500, '10.9.0.2', 'Seen $(ClientIP) at $(ServerPort)', 3, 128);
            INSERT INTO ActionSNMPTrap (ActionID, SNMPHost, SNMPText) VALUES (500, '10.9.0.2', 'Trap for $(ClientIP)')
            """)
        run = self.home.watch(self.monitor)
        self.assertEqual(self.connect(self.client), "served")
        syslog = wait_until(lambda: (folder / "syslog.txt").exists() and (folder / "syslog.txt").read_text(), "syslog")
        traps = wait_until(lambda: (folder / "traps.txt").exists() and "Trap for" in (folder / "traps.txt").read_text()
                           and (folder / "traps.txt").read_text(), "the trap")
        run.stop()

        self.assertRegex(syslog, r"^local0 err <131>\w{3} [ \d]\d \d\d:\d\d:\d\d Vantrel Quenderlane-3\[\d+\]: "
                                 r"Seen 10\.9\.0\.3 at 443\n$")
        self.assertIn('"Trap for 10.9.0.3"', traps)
        self.assertIn("public", traps)

    def test_mail_waits_for_its_server_while_other_alerts_go_at_once(self):
        mailbox, lines = self.home.folder / "mailbox", self.home.folder / "lines"
        mail_host = self.lab.host("mail", "10.9.0.5")
        self.server.serve(443, "python3", "-c", ECHO_SERVER)
        self.home.configure("Email", UseSMTP=1, SMTPServer="10.9.0.5", EmailAddress="monitor@example.org")
        self.home.configure("Outbox", Retries=5, RetrySeconds=1)
        self.add_rule("HTTPS", EMAIL | APPEND, f"""
            INSERT INTO ActionEmail VALUES (500, 'Seen: $(ClientIP)', 'Text');
            INSERT INTO EmailAddresses VALUES (500, 'admin@example.org');
            INSERT INTO ActionAppendFile VALUES (500, '{lines}', '$(ClientIP)')""")
        run = self.home.watch(self.monitor)
        self.assertEqual(self.connect(self.client), "served")
        wait_until(lambda: lines.exists() and lines.read_text().count("10.9.0.3") == 1, "the first alert", 3)
        self.assertEqual(self.connect(self.client), "served")
        wait_until(lambda: lines.read_text().count("10.9.0.3") == 2, "the second alert while mail is down", 3)
        self.serve_mail(mail_host, mailbox)
        wait_until(lambda: mailbox.read_text().count("To: admin@example.org") == 2, "the mail, late", 60)
        run.stop()
        self.assertEqual(mailbox.read_text().count("Subject: Seen: 10.9.0.3"), 2)

    def test_a_port_scan_has_the_firewall_drop_the_scanner_until_the_expiry(self):
        keys, firewall = self.home.folder / "ssh", self.home.folder / "firewall"
        keys.mkdir(mode=0o700)
        firewall.mkdir(mode=0o700)
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", keys / "id_ed25519"], check=True)
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", firewall / "host_key"], check=True)
        (firewall / "authorized_keys").write_text((keys / "id_ed25519.pub").read_text())
        (keys / "known_hosts").write_text("10.9.0.2 " + (firewall / "host_key.pub").read_text())
        (firewall / "sshd_config").write_text(SSHD.format(folder=firewall))
        Path("/run/sshd").mkdir(mode=0o755, exist_ok=True)
        self.server.serve(22, "/usr/sbin/sshd", "-D", "-e", "-f", firewall / "sshd_config")
        self.server.serve(443, "python3", "-c", ECHO_SERVER)
        self.home.sql(f"""
            UPDATE Actions SET ActionType = ActionType | {OPSEC} WHERE SpecId = {TCP_SCAN};
            INSERT INTO ActionOPSEC (ActionID, OPSECServerAddress, OPSECFilter, OPSECHost, OPSECAction,
                    OPSECExpiration)
                SELECT Id, 'root@10.9.0.2', 1, '$(ClientIP)', 0, 10 FROM Actions WHERE SpecId = {TCP_SCAN}""")
        run = self.home.start("eth0", host=KeysForSsh(self, self.monitor, keys)).wait_until_tracing()
        self.client.run("nmap", "-n", "-Pn", "-T5", "-sS", "-p", "1-200", "10.9.0.2", check=True)
        ruleset = wait_until(lambda: "10.9.0.3" in (text := self.server.run("nft", "list", "ruleset").stdout) and text,
                             "the scanner in the firewall's set")
        blocked_at = time.monotonic()
        self.assertIn("table inet quenderlane", ruleset)
        self.assertEqual(self.connect(self.client), "cut off")
        self.assertEqual(self.connect(self.lab.host("other", "10.9.0.4")), "served")
        wait_until(lambda: self.connect(self.client) == "served", "the expiry", 30)
        run.stop()
        self.assertGreater(time.monotonic() - blocked_at, 7)

    def test_a_replay_leaves_each_matched_session_sealed_and_filed_and_no_other_log(self):
        capture = self.home.folder / "traffic.pcap"
        self.server.serve(443, "python3", "-c", ECHO_SERVER)
        self.server.serve(7000, "python3", "-c", ECHO_SERVER.replace("443", "7000"))
        tap = self.monitor.start("tcpdump", "-U", "-i", "eth0", "-w", capture, stderr=PIPE)
        self.assertIn(b"listening", tap.stderr.readline())
        self.assertEqual(self.connect(self.client, 3), "served")
        self.assertEqual(self.client.run("python3", "-c", ECHO_CLIENT.replace("443", "7000"), 1).stdout, "served\n")
        with self.client.start("python3", "-uc", ECHO_CLIENT + "input()", 1, stdin=PIPE, stdout=PIPE) as client:
            self.assertEqual(client.stdout.readline(), b"served\n")
            # What tcpdump has not yet read when it ends is lost: a last datagram shows that it has read the rest.
            self.client.run("python3", "-c", END_OF_CAPTURE, check=True)
            wait_until(lambda: b"end of capture" in capture.read_bytes(), "the end of the capture")
            tap.terminate()
            tap.wait()

        for content, flags in (KEEP_AND_SIGN, SIGNED), (KEEP_ENCIPHER_AND_SIGN, ENCIPHERED_AND_SIGNED):
            with self.subTest(content=content), Home() as self.home:
                self.home.install()
                self.add_rule("HTTPS", LOG, f"INSERT INTO ActionLog VALUES (500, {content})")
                self.home.replay(capture)
                logs = self.home.logs()
                self.assertEqual([log.path.read_bytes()[HEADER_FLAGS] for log in logs], [flags] * 4)
                self.assertCountEqual(self.home.logs_in_tree(), [log.id for log in logs])
                if flags == SIGNED:
                    self.assertTrue(all(log.whole and log.has_alert for log in logs))

    def test_a_workstation_message_reaches_a_real_station_and_an_unreachable_one_is_traced(self):
        samba = Path(self.enterContext(tempfile.TemporaryDirectory()))
        samba.chmod(0o755)  # the message command runs as the guest
        for name in ("lock", "state", "cache", "private", "ncalrpc"):
            (samba / name).mkdir(parents=True)
        (samba / "inbox").mkdir(mode=0o777)
        (samba / "inbox").chmod(0o777)
        (samba / "smb.conf").write_text(SAMBA.format(folder=samba))
        self.server.serve(139, "smbd", "--foreground", "--no-process-group", f"--configfile={samba / 'smb.conf'}")
        self.server.serve(443, "python3", "-c", ECHO_SERVER)
        self.add_rule("HTTPS", NT_MESSAGE, """
            INSERT INTO ActionNTMessage (ActionID, NTMsgTarget, NTMsgMessage)
                VALUES (500, '10.9.0.99', 'Seen $(ClientIP)'), (500, '$(ServerIP)', 'Seen $(ClientIP)')""")
        run = self.home.watch(self.monitor)
        self.assertEqual(self.connect(self.client), "served")
        inbox = samba / "inbox/messages"
        wait_until(lambda: inbox.exists() and inbox.read_text(), "the message")
        run.stop()

        self.assertEqual(inbox.read_text(), "Seen 10.9.0.3")
        self.assertEqual(self.home.trace.count('Cannot send NT message "Seen $(ClientIP)" to the station 10.9.0.99'), 1)


if __name__ == "__main__":
    require_namespaces()
    unittest.main(warnings="ignore")
