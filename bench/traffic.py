"""The captures that the benchmark replays: one recorded from real peers, the others made up."""

import itertools
import random
import signal
import struct
import subprocess
import time

import frames
from lab import Lab

EXCHANGES = 40_000
PAGE_SIZE = 12_000
PCAP_HEADER_SIZE = 24
SERVER = "10.9.0.1"

NGINX = """
daemon off; user root; pid {folder}/nginx.pid; error_log /dev/null;
events {{}}
http {{ access_log off; default_type text/html; keepalive_requests 100; server {{ listen 80; root {folder}; }} }}
"""


def html(size):
    """A page of made-up words."""
    dice = random.Random(size)
    words = ("".join(dice.choices("eeettaaooiinnsshrdlcumwfgypbvk", k=dice.randint(2, 9))) for _ in range(size // 3))
    start, end = "<html><head><title>A page</title></head><body>", "</body></html>"
    return (start + " ".join(words)[: size - len(start + end)] + end).encode()


def start_web_server(host, folder):
    (folder / "index.html").write_bytes(html(PAGE_SIZE))
    (folder / "nginx.conf").write_text(NGINX.format(folder=folder))
    host.serve(80, "nginx", "-c", folder / "nginx.conf")


def start_recording(host, path, *options):
    command = ["tcpdump", "-i", "eth0", "-Z", "root", "-B", "262144", "-w", path, *options, "tcp"]
    tcpdump = host.start(*command, stderr=subprocess.PIPE, text=True)
    assert "listening" in tcpdump.stderr.readline()
    return tcpdump


def stop_recording(tcpdump):
    time.sleep(1.5)  # it hands its last frames over once a second
    tcpdump.send_signal(signal.SIGINT)
    assert "\n0 packets dropped by kernel" in (report := tcpdump.communicate()[1]), report


def record_web_traffic(path):
    """nginx answers ApacheBench, half of the time on kept-alive connections."""
    with Lab() as lab:
        server, client = lab.host("server", SERVER), lab.host("client", "10.9.0.2")
        for host in server, client:
            host.run("ethtool", "-K", "eth0", *"tso off gso off gro off tx off rx off".split(), check=True)
        start_web_server(server, path.parent)
        tcpdump = start_recording(client, path)
        for keep_alive in [], ["-k"]:
            client.run("ab", "-q", "-c", 8, "-n", EXCHANGES // 2, *keep_alive, f"http://{SERVER}/", check=True)
        stop_recording(tcpdump)


def write_twice(source, path):
    content = source.read_bytes()
    path.write_bytes(content + content[PCAP_HEADER_SIZE:])


def read_capture(path):
    """Gives each frame with its time in seconds."""
    with path.open("rb") as file:
        file.seek(PCAP_HEADER_SIZE)
        while header := file.read(16):
            seconds, microseconds, length, _ = struct.unpack("<4I", header)
            yield seconds + microseconds / 1e6, file.read(length)


def crowd(media_type, open_at_once, connections=50_000):
    """The same frames for any number open at once: those that are open take turns, frame by frame."""
    exchanges = [frames.fetch("/", html(2000), media_type=media_type)] * 2
    server, first_client = (frames.address(SERVER), 80), frames.address("10.9.0.2")
    for first in range(0, connections, open_at_once):
        clients = ((first_client + number % 250, 32768 + number // 250) for number in range(first, first + open_at_once))
        for turn in zip(*(frames.connection(client, server, exchanges) for client in clients)):
            yield from turn


def download(size):
    """One connection with one page."""
    piece = html(50_000)
    ends = (frames.address("10.9.0.2"), 40000), (frames.address(SERVER), 80)
    return frames.connection(*ends, [frames.fetch("/", *itertools.repeat(piece, size // len(piece)))])
