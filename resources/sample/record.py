#!/usr/bin/env python3
"""Records sample.pcap: a moment in a small office, played by real clients and servers in network namespaces.

Run it as root after scripts/test, with the packages inn2, nmap and tcpdump installed as well.
"""

import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.dont_write_bytecode = True
sys.path.insert(0, str(HERE.parents[1] / "tests/scenarios"))

import mail_peers
import telnet_peers
import web_peers
from lab import Lab
from product import Home

HOSTS = {
    "alice.office.example": "10.20.0.11",
    "bob.office.example": "10.20.0.12",
    "carol.office.example": "10.20.0.13",
    "intranet.office.example": "10.20.0.80",
    "mail.office.example": "10.20.0.25",
    "files.office.example": "10.20.0.21",
    "www.gazette.example": "198.51.100.7",
    "play.arcade.example": "203.0.113.66",
}
SITES = {
    "intranet": {
        "index": ("Office home", "The lift is working again. Fire drill on Thursday at ten."),
        "canteen": ("Canteen menu", "Monday: lentil soup. Tuesday: mushroom risotto. Wednesday: fish pie."),
        "holidays": ("Holiday planner", "Please enter your summer leave by the end of March."),
    },
    "www": {
        "index": ("The Daily Gazette", "Harbour bridge reopens after two years of repairs."),
        "weather": ("Weather for the week", "Showers at first, then dry and mild from Wednesday."),
    },
    "play": {"index": ("Arcade", "Insert coin.")},
}


def page(title, text):
    return (
        f"<!DOCTYPE html>\n<html>\n  <head>\n    <title>{title}</title>\n  </head>\n"
        f"  <body>\n    <h1>{title}</h1>\n    <p>{text}</p>\n  </body>\n</html>\n"
    )


class Office:
    def __init__(self, lab, folder):
        self.names = {name.split(".")[0]: name for name in HOSTS}
        self.hosts = {short: lab.host(short, HOSTS[name]) for short, name in self.names.items()}
        self.stranger = lab.host("stranger", "192.0.2.99")
        for short in self.hosts:
            (folder / short).mkdir()
        folder.chmod(0o755)

        for short, pages in SITES.items():
            web_peers.serve_pages(self.hosts[short], folder / short)
            for name, content in pages.items():
                (folder / short / f"{name}.html").write_text(page(*content))
        for serve in (mail_peers.serve_mailboxes, mail_peers.serve_smtp, mail_peers.serve_news):
            serve(self.hosts["mail"], folder / "mail")
        mail_peers.serve_files(self.hosts["files"], folder / "files")
        telnet_peers.serve_logins(self.hosts["files"], folder / "files")
        records = [f"--host-record={name},{address}" for name, address in HOSTS.items()]
        self.hosts["intranet"].serve(53, "dnsmasq", "-d", "-C", "/dev/null", "-R", "-h", *records)

    def look_up_names(self):
        for name in HOSTS:
            self.hosts["alice"].run("dig", f"@{self.hosts['intranet'].address}", name, check=True)

    def browse(self, user, site, *paths):
        target = f"::{self.hosts[site].address}:80"
        urls = [f"http://{self.names[site]}/{path}" for path in paths]
        return self.hosts[user].run("curl", "--connect-to", target, *urls).stdout

    def work(self):
        alice, bob, carol, mail, files = (self.hosts[name] for name in ("alice", "bob", "carol", "mail", "files"))
        self.browse("alice", "intranet", "", "canteen.html", "holidays.html")
        self.browse("bob", "intranet", "canteen.html")
        self.browse("bob", "www", "", "weather.html")
        self.browse("carol", "www", "weather.html")
        assert "No games" in self.browse("bob", "play", "late/index.html")

        figures = ("figures.csv", b"quarter,orders\n1,412\n2,458\n")
        mail_peers.swaks(carol, mail.address, mail_peers.mail("Figures for the second quarter", figures))
        mail_peers.swaks(bob, mail.address, mail_peers.mail("Lunch on Friday?"))
        mail_peers.play(alice, mail_peers.imap_client, mail.address, 143)
        mail_peers.play(alice, mail_peers.pop_client, mail.address, 110)
        mail_peers.play(carol, mail_peers.news_poster, mail.address, 119)
        mail_peers.play(bob, mail_peers.news_reader, mail.address, 119)

        for user, password in [(self.stranger, "guess"), (carol, mail_peers.PASSWORD)]:
            user.run("curl", "-u", f"anonymous:{password}", f"ftp://{files.address}/a.exe")
        telnet_peers.fail_once_then_become_root(alice, files.address)
        self.stranger.run("nmap", "-n", "-Pn", "-sS", "-p", "200-299", files.address, check=True)


with Lab() as lab, Home() as home, tempfile.TemporaryDirectory() as temporary:
    office = Office(lab, Path(temporary))
    monitor = lab.host("monitor")
    home.install()
    home.sql((HERE / "rules.sql").read_text())
    run = home.watch(monitor)
    recorder = monitor.start("tcpdump", "-Z", "root", "-U", "-i", "eth0", "-w", HERE / "sample.pcap", "ip")
    time.sleep(1)
    office.look_up_names()
    office.work()
    time.sleep(2)
    recorder.terminate()
    recorder.wait()
    run.stop()
    print(run.said)
