"""Sessions of real peers, as the running program logs, blocks and names them."""

import subprocess
import unittest
from pathlib import Path

from lab import Lab, require_namespaces, wait_until
from product import Home

LOG, BLOCK, APPEND = 0x1, 0x2, 0x100
ADDRESS_RECORD = 0x00680000
SERVER_NAME = slice(96, 160)
USER_RECORD = 0x00710001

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

# Takes all until the client half-closes, then answers.
ANSWERING_SERVER = """
import socket, sys
listener = socket.create_server(("0.0.0.0", 443))
line, _ = listener.accept()
got = bytearray()
while chunk := line.recv(1 << 16): got += chunk
open(sys.argv[1], "wb").write(got)
line.sendall(got[::-1][: 1 << 20])
"""

HALF_CLOSING_CLIENT = """
import random, socket, sys
line = socket.create_connection(("10.9.0.4", 443), 30)
line.sendall(b"needle" + random.Random(7).randbytes(int(sys.argv[1])))
line.shutdown(socket.SHUT_WR)
reply = bytearray()
while chunk := line.recv(1 << 16): reply += chunk
open(sys.argv[2], "wb").write(reply)
"""

# Drops that share of the segments of port 443 on their way out of a host and as much on their way in, so that the
# monitor misses some that the receiver got and sees some that the receiver never got.
LOSS = """
table inet loss {{
    chain input {{ type filter hook input priority 0; th sport 443 numgen random mod 1000 < {0} drop;
                   th dport 443 numgen random mod 1000 < {0} drop; }}
    chain output {{ type filter hook output priority 0; th sport 443 numgen random mod 1000 < {0} drop;
                    th dport 443 numgen random mod 1000 < {0} drop; }}
}}
"""

KEPT_ALIVE_SERVER = """
import http.server
class Page(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def do_GET(self):
        body = b"<html><title>page</title>" + b"p" * 3000 + b"</html>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
http.server.HTTPServer(("0.0.0.0", 80), Page).serve_forever()
"""

KEPT_ALIVE_CLIENT = """
import http.client, time
line = http.client.HTTPConnection("10.9.0.2", 80)
line.request("GET", "/first", headers={"Host": "site.test"})
line.getresponse().read()
time.sleep(1)
line.request("GET", "/second", headers={"Host": "site.test", "Cookie": "c=" + "k" * 8192})
print(line.getresponse().status)
"""

# Waits for both ends to have sent data on port 80, then plays each of them with numbers outside the window.
FORGER = r"""
import socket, struct, sys
sys.path.insert(0, sys.argv[1])
import frames
def frame(sender, receiver, sequence, acknowledgement, flags, data=b""):
    (mac, address, port), (peer_mac, peer_address, peer_port) = sender, receiver
    ends = (int.from_bytes(address), port), (int.from_bytes(peer_address), peer_port)
    return frames.tcp(peer_mac + mac + b"\x08\x00", *ends, flags, sequence, acknowledgement, data)
tap = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(0x0800))
tap.bind(("eth0", 0))
ends = {}
while len(ends) < 2:
    seen = tap.recv(65535)
    if seen[23] != 6: continue
    tcp = 14 + (seen[14] & 15) * 4
    ports, sequence = struct.unpack_from("!4sI", seen, tcp)
    length = struct.unpack_from("!H", seen, 16)[0] - (tcp - 14) - (seen[tcp + 12] >> 4) * 4
    source, destination = struct.unpack("!HH", ports)
    if length > 0 and 80 in (source, destination):
        ends[source == 80] = ((seen[6:12], seen[26:30], source), sequence + length)
(client, client_next), (server, server_next) = ends[False], ends[True]
RST, FIN, ACK, PSH = 4, 1, 16, 8
for forged in (frame(client, server, client_next + 3000000, 0, RST),
               frame(server, client, server_next + 5000000, 0, RST | ACK),
               frame(server, client, server_next, client_next + 2000000, ACK),
               frame(client, server, client_next - 2000000, server_next, FIN | ACK),
               frame(client, server, client_next + 2000000, server_next, PSH | ACK, b"forged")):
    tap.send(forged)
"""

SMB_SERVER = """
[global]
server role = standalone server
server min protocol = NT1
ntlm auth = yes
disable netbios = yes
smb ports = 445
load printers = no
username map = {folder}/users
passdb backend = tdbsam:{folder}/passdb.tdb
private dir = {folder}
lock directory = {folder}
state directory = {folder}
cache directory = {folder}
pid directory = {folder}
ncalrpc dir = {folder}/ncalrpc
log file = {folder}/smbd.log
[share]
path = {folder}
read only = yes
"""

# The account name goes in clear in the NT1 logon of this client.
SMB_CLIENT = """
[global]
client min protocol = NT1
client max protocol = NT1
client use spnego = no
client ntlmv2 auth = no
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

    def test_a_transfer_under_loss_and_the_reply_to_its_half_closed_client_are_logged_byte_for_byte(self):
        far = self.lab.host("far", "10.9.0.4")
        got, reply = self.home.folder / "got", self.home.folder / "reply"
        far.serve(443, "python3", "-c", ANSWERING_SERVER, got)
        for host in (far, self.client):
            host.ip("link set eth0 gso_max_segs 1")  # segments of one MSS, so that many are lost
            subprocess.run(host.command("nft", "-f", "-"), input=LOSS.format(10), text=True, check=True)
        self.add_keyword_rule(LOG)
        run = self.home.watch(self.monitor)
        self.client.run("python3", "-c", HALF_CLOSING_CLIENT, 50_000_000, reply, check=True, timeout=300)
        wait_until(lambda: (logs := self.home.logs()) and len(logs[0].server) == reply.stat().st_size, "the log")
        run.stop()
        [log] = self.home.logs()
        self.assertTrue(log.client == got.read_bytes() and log.server == reply.read_bytes())

    def test_a_kept_alive_request_with_8_kb_of_cookies_is_logged_whole_among_forged_ends_and_acknowledgements(self):
        self.server.serve(80, "python3", "-c", KEPT_ALIVE_SERVER)
        forger = self.lab.host("forger").start("python3", "-c", FORGER, Path(__file__).parent)
        run = self.home.watch(self.monitor)
        self.assertEqual(self.client.run("python3", "-c", KEPT_ALIVE_CLIENT, check=True).stdout, "200\n")
        self.assertEqual(forger.wait(10), 0)
        wait_until(lambda: len(self.home.logs()) == 2, "the logs")
        run.stop()
        first, second = self.home.logs()
        self.assertTrue(first.client.startswith(b"GET /first "))
        self.assertTrue(second.client.startswith(b"GET /second "))
        self.assertIn(b"\r\nCookie: c=" + b"k" * 8192 + b"\r\n\r\n", second.client)
        for log in (first, second):
            self.assertNotIn(b"forged", log.client)
            self.assertTrue(log.server.endswith(b"p" * 3000 + b"</html>"))

    def test_an_accepted_nt1_logon_names_the_next_session_and_a_refused_one_does_not(self):
        folder = self.home.folder / "smb"
        folder.mkdir()
        (folder / "users").write_text("root = alice\n")  # alice has no account of her own on this machine
        (folder / "smb.conf").write_text(SMB_SERVER.format(folder=folder))
        (folder / "client.conf").write_text(SMB_CLIENT)
        subprocess.run(["smbpasswd", "-c", folder / "smb.conf", "-s", "-a", "root"], input="kumquat\nkumquat\n",
                       text=True, capture_output=True, check=True)
        self.server.serve(445, "smbd", "--foreground", "--no-process-group", "-s", folder / "smb.conf")
        self.add_keyword_rule(LOG)
        run = self.home.watch(self.monitor)
        for user, password, accepted in (("alice", "kumquat", True), ("bob", "guess", False)):
            logon = self.client.run("smbclient", "-s", folder / "client.conf", "-U", f"{user}%{password}",
                                    "//10.9.0.2/share", "-c", "ls")
            self.assertEqual(logon.returncode == 0, accepted, logon.stdout)
            self.client.run("python3", "-c", MANY_CLIENTS, 1, check=True)
        wait_until(lambda: len(self.home.logs()) == 2, "the logs")
        run.stop()
        for log in self.home.logs():
            self.assertIn((USER_RECORD, b"alice"), log.records)


if __name__ == "__main__":
    require_namespaces()
    unittest.main(warnings="ignore")
