"""Writes the fuzzers' first inputs into FOLDER/TARGET: the tests' recordings, and the files that a replay of them saves.

Usage: seeds.py FOLDER
"""

import gzip
import hashlib
import struct
import sys
import zlib
from itertools import chain
from pathlib import Path
from urllib.parse import unquote_to_bytes

TESTS = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(TESTS / "scenarios"))

from product import LOG_HEADER_SIZE, Home  # noqa: E402

SERVICES = {"ftp": 21, "telnet": 23, "smtp": 25, "http": 80, "pop": 110, "nntp": 119, "imap": 143}
TABLES = ["Clients.dat", "User.dat", "LoginUsr.dat", "OthrSrvc.dat", "AlView.dat", "SVView.dat"]  # as in TableFiles.cpp
FIN, SYN, RST, ACK = 1, 2, 4, 16
ICMP, TCP, UDP = 1, 6, 17

QUESTION = b"\3www\7example\0\0\1\0\1"
DNS = [
    (True, b"\0\7\1\0\0\1\0\0\0\0\0\0" + QUESTION),
    (False, b"\0\7\x81\x80\0\1\0\1\0\0\0\0" + QUESTION + b"\xc0\x0c\0\1\0\1\0\0\0\x3c\0\4\x0a\0\0\2"),
]
LABEL = b'(PICS-1.1 "http://www.rsac.org/ratingsv01.html" l gen true for "http://a.example/" r (n 3 s 2 v 1 l 0))'
PAGE = (
    b"<html><head><title>A &amp; word</title><meta http-equiv=PICS-Label content='" + LABEL + b"'></head><body><!-- x -->"
    b"<script language=VBScript>a</script><applet code=A.class></applet><object classid=clsid:1></object>"
    b'<a href="javascript:b()" onclick="c()">word</a></body></html>'
)
JAVA_CLASS = (
    b"\xca\xfe\xba\xbe\0\0\0\x2d\0\x09\1\0\x0fjava/net/Socket\7\0\1\1\0\6<init>\1\0\3()V\x0c\0\3\0\4\x0a\0\2\0\5"
    b"\1\0\x12java/applet/Applet\7\0\7\0\x21\0\2\0\x08\0\0\0\0\0\0\0\0"
)


def checksum(data):
    total = sum(struct.unpack(f">{(len(data) + 1) // 2}H", data + bytes(len(data) % 2))) % 0xFFFF
    return struct.pack(">H", 0xFFFF - total if total else 0)


def frame(from_client, protocol, data, checksum_at=None, fragment=0):
    ends = [bytes([10, 0, 0, 1]), bytes([10, 0, 0, 2])][:: 1 if from_client else -1]
    if checksum_at is not None:
        pseudo = b"" if protocol == ICMP else b"".join(ends) + struct.pack(">HH", protocol, len(data))
        data = data[:checksum_at] + checksum(pseudo + data) + data[checksum_at + 2 :]
    ip = struct.pack(">BBHHHBBH", 0x45, 0, 20 + len(data), 1, fragment, 64, protocol, 0) + b"".join(ends)
    return b"\2\0" + ends[1] + b"\2\0" + ends[0] + b"\x08\0" + ip[:10] + checksum(ip) + ip[12:] + data


def pieces(turns, size):
    return [(side, data[at : at + size]) for side, data in turns for at in range(0, len(data), size)]


def segments(turns, size):
    """A whole connection as (from the client, flags, sequence, acknowledgement, data)."""
    steps = [(True, SYN, b""), (False, SYN | ACK, b""), (True, ACK, b"")]
    steps += [(side, ACK, data) for side, data in pieces(turns, size)]
    steps += [(True, FIN | ACK, b""), (False, FIN | ACK, b""), (True, ACK, b"")]
    sent = {True: 0, False: 0}
    for side, flags, data in steps:
        yield side, flags, sent[side], sent[not side], data
        sent[side] += len(data) + bool(flags & (SYN | FIN))


def ports(from_client, client, server):
    return struct.pack(">HH", *(client, server)[:: 1 if from_client else -1])


def tcp_frames(turns, client, server, size=180):
    return [
        frame(side, TCP, ports(side, client, server) + struct.pack(">IIBBHI", seq, ack, 0x50, flags, 65535, 0) + data, 16)
        for side, flags, seq, ack, data in segments(turns, size)
    ]


def udp_frames(turns, server):
    return [frame(side, UDP, ports(side, 4000, server) + struct.pack(">HH", 8 + len(data), 0) + data) for side, data in turns]


def odd_frames():
    datagram = udp_frames(DNS, 53)[1][34:]
    fragments = [frame(False, UDP, datagram[:24], fragment=0x2000), frame(False, UDP, datagram[24:], fragment=3)]
    return [fragments, [frame(True, ICMP, b"\x08" + bytes(15), 2)], udp_frames(DNS, 53), udp_frames(DNS, 666)]


def dialogue(turns):
    """The form that FuzzedDialogue.h reads."""
    return b"".join(bytes([side << 7 | len(data)]) + data for side, data in pieces(turns, 127))


def recordings():
    for path in sorted(TESTS.glob("protocols/fixtures/*.turns")):
        turns = [(line[:1] == b"C", unquote_to_bytes(line[2:])[:1500]) for line in path.read_bytes().splitlines()]
        yield path.stem.split("-")[0], turns
    request = b"GET /a.html HTTP/1.1\r\nHost: a.example\r\nAuthorization: Basic YTpi\r\n\r\n"
    for field, content in [
        (b"PICS-Label: " + LABEL, PAGE),
        (b"Content-Encoding: gzip", gzip.compress(PAGE, mtime=0)),
        (b"Content-Type: application/java-vm", JAVA_CLASS),
    ]:
        head = b"HTTP/1.1 200 OK\r\n%s\r\nContent-Type: text/html\r\nContent-Length: %d\r\n\r\n" % (field, len(content))
        yield "http", [(True, request), (False, head + content)]


def driver_input(frames, checksums=0):
    return bytes([3 * checksums]) + b"".join(struct.pack(">H", len(one)) + one for one in frames)


def traffic_seeds():
    connections = [tcp_frames(turns, 4000, SERVICES[name])[:24] for name, turns in recordings()]
    for frames in connections + odd_frames():
        yield "DriverFrames", driver_input(frames)
        yield "FrameDecoder", b"".join(bytes([0, len(one)]) + one for one in frames)
    requests = tcp_frames([(True, b"GET /b/ HTTP/1.1\r\nHost: a\r\nContent-Length: 2\r\n\r\nab" * 3)], 4000, 80, 30)
    yield "DriverFrames", driver_input(requests[:3] + requests[4:2:-1] + requests[5:7] + requests[8:])
    yield "DriverFrames", driver_input(tcp_frames([(True, b"BDAT 4 LAST\r\ntextDATA\r\n.\r\n")], 4000, 25))
    giant = [(True, bytes(5000))]  # as offloading hands them over
    for checksums in range(3):
        for frames in (tcp_frames(giant, 4000, 2000, 5000), udp_frames(giant, 2000)):
            yield "DriverFrames", driver_input(frames, checksums)
    for name, turns in recordings():
        yield f"{name.title()}Sessions", dialogue(turns)
        steps = segments([(side, data[:20]) for side, data in turns[:6]], 31)
        yield "TcpSessions", b"".join(bytes([s << 7 | f, seq, ack, len(data)]) + data for s, f, seq, ack, data in steps)
    yield "DnsAndNfsSessions", dialogue(DNS)
    yield "DnsAndNfsSessions", dialogue([(side, struct.pack(">H", len(data)) + data) for side, data in DNS])


def logon_seeds():
    def smb(command, words, flags2=0):
        return b"\xffSMB" + struct.pack("<BIBH16xHHB", command, 0, 0, flags2, 0, 0, words)

    for setup in (smb(0x73, 10) + bytes(22) + b"ann\0", smb(0x73, 13, 0x8000) + bytes(29) + b"a\0n\0\0\0"):
        yield "LogonMessages", struct.pack(">I", len(setup)) + setup
    slot = b"a\0b\0" + smb(0x25, 17) + bytes(30) + b"SLOT\0" + b"\0\0pc\0ann\0" + bytes(40)
    yield "LogonMessages", b"\x11" + bytes(9) + struct.pack(">HH", len(slot), 0) + slot
    user = b"\1\5NTPDC\4a\0n\0" + bytes(7) + b"\4" + bytes(10)
    messages = [struct.pack("<BHi", *head) + rest for *head, rest in [(1, 1, 0, b"\3\1\0"), (0, 1, 0, b""), (1, 2, 0, user)]]
    yield "LogonMessages", b"".join(struct.pack("<I", 4 + len(message)) + message for message in messages)


def content_seeds():
    for path in TESTS.glob("mail/fixtures/*"):
        yield "MailMessage", path.read_bytes()[:4000]
    yield "MailMessage", b"Content-Type: message/rfc822\n\n" * 34
    yield "MailMessage", b"To: =?iso-2022-jp?B?GyRCJCIbKEI=?= <a@b>\r\n\r\n(This file must be converted with BinHex 4.0)\r\n:!@%!:"
    for content in (PAGE, LABEL, JAVA_CLASS, gzip.compress(PAGE, mtime=0), zlib.compress(PAGE), b"a.example/b 1 2\n"):
        yield "WebContent", content
        yield "WebContent", b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n" + content
    yield "TextSearch", b"two w*r?s\nthe two  words \x1b$B$\"\x1b(B \x82\xa0 \xb0\xa1"
    yield "TextSearch", b"two\twords\two\t\xe3\x81\x82\tcaf\xe9\nthe two  words \x82\xa0 caf\xc3\xa9 two"
    yield "Placeholders", b'run "$(VirusName)" $(ClientName)\na "b" c'
    url = b"http://a.example/b/c.html"
    for kind in range(4):
        yield "UrlJournal", struct.pack("<5I", kind, 1, 2, 0, len(url)) + url + struct.pack("<I8BI", 8, *range(8), 0)


def oldest_tree(tree):
    """The same nodes without a heading and without their fourth ordering."""
    nodes = b"".join(
        values + struct.pack("<12i", *(link if link < 0 else link // 90 * 74 for link in links))
        for values, *links in struct.iter_unpack("<26s12i16x", tree[42:])
    )
    return struct.pack("<IIi16x", 4096, len(nodes), -1) + nodes


def saved_files(frames):
    with Home() as home:
        capture = home.folder / "seed.pcap"
        records = (struct.pack("<4I", 0, 0, len(one), len(one)) + one for one in frames)
        capture.write_bytes(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1) + b"".join(records))
        home.replay(capture)
        saved = {path.name: path.read_bytes() for path in home.workspace.rglob("*.dat")}
        yield "SettingsFile", home.settings_file.read_bytes()
        yield "TreeFile", saved["Sessions.dat"]
        yield "TreeFile", oldest_tree(saved["Sessions.dat"])
        yield "ActivityFile", saved["RecentSrv.dat"]
        for number, name in enumerate(TABLES):
            yield "TableFiles", bytes([number]) + saved[name]
        yield "TableFiles", bytes([TABLES.index("User.dat")]) + saved["Misc.dat"]
        for log in home.logs():
            content = log.path.read_bytes()
            yield "SessionLog", content[:27] + bytes(4) + content[31:]  # as log 0
            yield "LogDisplay", bytes([log.id % 5]) + content[LOG_HEADER_SIZE:]


def file_seeds():
    connections = [tcp_frames(turns, 4000 + n, SERVICES[name]) for n, (name, turns) in enumerate(recordings())]
    yield from saved_files(connections[0])
    yield from saved_files(sum(connections + odd_frames(), []))
    yield "SessionLog", struct.pack("<IIII16xIIiII2s", 16, 24, 0, 1, 3, 4, 0, 0, 2, b"ab")  # the older layout


for target, seed in chain(traffic_seeds(), logon_seeds(), content_seeds(), file_seeds()):
    folder = Path(sys.argv[1]) / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / hashlib.sha1(seed).hexdigest()).write_bytes(seed)
