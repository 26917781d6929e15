"""Real clients talk to small servers on the loopback of a network namespace of their own, while tcpdump keeps
what they say: curl fetches a compressed, chunked UTF-8 page, and smtplib sends a mail with attachments.

Run as: unshare -n python3 real_peers.py FOLDER. It leaves FOLDER/traffic.pcap and the files that were sent.
"""

import gzip
import socket
import smtplib
import struct
import subprocess
import sys
import threading
import time
import zlib
from email.message import EmailMessage
from email.policy import SMTP
from http.server import BaseHTTPRequestHandler, HTTPServer
from pathlib import Path

SERVER, CLIENT = "10.9.0.1", "10.9.0.2"
PAGE = ("<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\"><title>Grüße aus Köln</title></head>"
        "<body><h1>Willkommen</h1><p>Schöne Grüße – ein Gedicht über Bäume.</p>" + "<p>Zeile</p>" * 400 +
        "</body></html>").encode()


def png():
    """A red dot of 2 × 2 pixels."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + b"\xff\0\0" * 2 for _ in range(2))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


PDF = b"%PDF-1.4\n\x00\x01\r\n\xff\xfe binary \r.\r\n..\n" + bytes(range(256)) * 8 + b"\n%%EOF\n"
SCRIPT = b"#!/bin/sh\nrm -rf ~\n"


class Page(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        body = gzip.compress(PAGE)
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        for start in range(0, len(body), 700):
            piece = body[start:start + 700]
            self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
        self.wfile.write(b"0\r\n\r\n")

    def log_message(self, *_):
        pass


def serve_smtp(listener):
    connection, _ = listener.accept()
    with connection, connection.makefile("rb") as lines:
        connection.sendall(b"220 mail.example ESMTP\r\n")
        in_data = False
        for line in lines:
            if in_data:
                if line == b".\r\n":
                    in_data = False
                    connection.sendall(b"250 2.0.0 Ok: queued\r\n")
                continue
            verb = line[:4].upper()
            if verb == b"EHLO":
                connection.sendall(b"250-mail.example\r\n250 8BITMIME\r\n")
            elif verb == b"DATA":
                in_data = True
                connection.sendall(b"354 End data with <CR><LF>.<CR><LF>\r\n")
            elif verb == b"QUIT":
                connection.sendall(b"221 2.0.0 Bye\r\n")
                return
            else:
                connection.sendall(b"250 2.1.0 Ok\r\n")


def mail():
    inner = EmailMessage(SMTP)
    inner["From"], inner["To"], inner["Subject"] = "bob@c.example", "ann@a.example", "Das Innere"
    inner.set_content("Der innere Text\n")
    message = EmailMessage(SMTP)
    message["From"] = "Zoë Müller <zoe@a.example>"
    message["To"] = "alice@b.example"
    message["Subject"] = "Grüße aus Köln"
    message.set_content("<html><body><p>Grüße aus <b>Köln</b></p><img src=\"cid:logo@a.example\">"
                        "<img src=\"http://tracker.example/pixel.png\"></body></html>", subtype="html")
    message.add_related(png(), "image", "png", cid="<logo@a.example>", filename="logo.png")
    message.add_attachment(PDF, "application", "pdf", filename="report.pdf")
    message.add_attachment(inner)
    message.add_attachment(SCRIPT, "application", "x-sh", filename="../../.bashrc")
    return message


def main(folder):
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    for address in (SERVER, CLIENT):
        subprocess.run(["ip", "addr", "add", f"{address}/32", "dev", "lo"], check=True)
    capture = subprocess.Popen(["tcpdump", "-i", "lo", "--immediate-mode", "-U", "-s", "0", "-w", str(folder / "traffic.pcap"), "tcp"],
                               stderr=subprocess.PIPE)
    # tcpdump says so once it listens, and takes a little longer to see the first packet.
    capture.stderr.readline()
    time.sleep(1)

    web = HTTPServer((SERVER, 80), Page)
    threading.Thread(target=web.handle_request, daemon=True).start()
    listener = socket.create_server((SERVER, 25))
    threading.Thread(target=serve_smtp, args=(listener,), daemon=True).start()

    fetched = subprocess.run(["curl", "-s", "--compressed", "--interface", CLIENT, f"http://{SERVER}/gr%C3%BC%C3%9Fe.html"],
                             check=True, capture_output=True).stdout
    assert fetched == PAGE, "curl did not get the page"
    with smtplib.SMTP(SERVER, 25, source_address=(CLIENT, 0)) as client:
        client.send_message(mail(), "zoe@a.example", ["alice@b.example"])

    (folder / "report.pdf").write_bytes(PDF)
    time.sleep(0.5)
    capture.terminate()
    capture.communicate()


if __name__ == "__main__":
    main(Path(sys.argv[1]))
