"""A temporary installation of the built program, and what it leaves on disk."""

import json
import os
import re
import signal
import socket
import sqlite3
import struct
import subprocess
import tempfile
import tomllib
from pathlib import Path

from lab import wait_until

SOURCE = Path(__file__).resolve().parents[2]
PROGRAMS = Path(os.environ.get("QL_PROGRAM_DIR", SOURCE / "build/bin"))


def _built_with_sanitizers():
    """Their shadow memory and quarantine make the program's size no measure of its own."""
    cache = PROGRAMS.parent / "CMakeCache.txt"
    return cache.exists() and bool(re.search(r"^QL_SANITIZERS:STRING=.", cache.read_text(), re.MULTILINE))


SANITIZED = _built_with_sanitizers()

LOG_HEADER_SIZE = 169
TREE_HEADER_SIZE = 42
CLIENT_RECORDS = {0x00650065, 0x00660065, 0x00670065}
SERVER_RECORDS = {0x00650066, 0x00660066, 0x00670066}
ALERT_EVENT_RECORD = 0x00780005
STATIONS_START, STATION = 2344, struct.Struct("<69x4s6x10f53x")
OTHER_PROTOCOL = 8


def client_totals(workspace):
    """What the Clients tab of the workspace shows: each client's total of the protocols that reach the statistics."""
    content = (workspace / "volog/Clients.dat").read_bytes()
    (size,) = struct.unpack_from("<I", content, STATIONS_START - 4)
    records = STATION.iter_unpack(content[STATIONS_START:][:size])
    # The Other protocol reaches the database only when the option asks for it.
    return {socket.inet_ntoa(address): sum(amount for code, amount in enumerate(amounts)
                                           if code != OTHER_PROTOCOL and amount >= 0.1)
            for address, *amounts in records}


def client_growth(workspace):
    """The growth that the workspace's statistics database holds for each client, and its number of frames."""
    with sqlite3.connect(workspace / "vodb/StatDB.mdb") as database:
        rows = database.execute(
            "SELECT Ip, total(Growth) FROM Traffic JOIN Stations USING (Kind, Id) WHERE Kind = 0 GROUP BY Ip")
        return dict(rows.fetchall()), database.execute("SELECT count(*) FROM Frames").fetchone()[0]


class Log:
    """A session log file that is not enciphered."""

    def __init__(self, path):
        self.path = path
        self.id = int(path.stem, 16)
        self.records = []
        content = path.read_bytes()
        at = LOG_HEADER_SIZE
        while at + 8 <= len(content):
            kind, length = struct.unpack_from("<II", content, at)
            self.records.append((kind, content[at + 8 : at + 8 + length]))
            at += 8 + length
        self.whole = at == len(content)
        self.has_alert = any(kind == ALERT_EVENT_RECORD for kind, _ in self.records)
        self.client = self.joined(CLIENT_RECORDS)
        self.server = self.joined(SERVER_RECORDS)

    def joined(self, kinds):
        return b"".join(data for kind, data in self.records if kind in kinds)


class Run:
    """The program, running unattended."""

    def __init__(self, command, environment, report):
        self._report = report
        with report.open("w") as errors:
            self.process = subprocess.Popen(command, env=environment, stderr=errors)

    @property
    def said(self):
        return self._report.read_text()

    def wait_until_tracing(self):
        wait_until(lambda: "Tracing" in self.said or self.process.poll() is not None, "the start")
        assert self.process.poll() is None, self.said
        return self

    def wait(self, patience=120):
        return self.process.wait(patience)

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        assert self.wait() == 0, self.said

    def kill(self):
        self.process.kill()
        self.wait()


class Home:
    def __init__(self, parent=None):
        self._temporary = tempfile.TemporaryDirectory(prefix="ql-home-", dir=parent)
        self._runs = []
        self.folder = Path(self._temporary.name)
        self.settings_file = self.folder / "settings.toml"
        self.workspace = self.folder / "workspace"
        self.log_folder = self.workspace / "volog"

    def __enter__(self):
        return self

    def __exit__(self, *_):
        for run in self._runs:
            run.kill()
        self._temporary.cleanup()

    def environment(self, adapters):
        kept = {name: value for name, value in os.environ.items() if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
        return {**kept, "QUENDERLANE_HOME": str(self.folder), "QUENDERLANE_ADAPTERS": adapters}

    def start(self, adapters, *switches, host=None):
        command = [PROGRAMS / "quenderlane", "-S", *switches]
        report = self.folder / f"run{len(self._runs)}.txt"
        self._runs.append(Run(host.command(*command) if host else command, self.environment(adapters), report))
        return self._runs[-1]

    def watch(self, host):
        """Traces the host's interface."""
        return self.start("eth0", host=host).wait_until_tracing()

    def replay(self, capture):
        run = self.start(f"file:{capture}")
        assert run.wait() == 0, run.said
        return run

    def install(self):
        """A first run that sees no frame."""
        empty = self.folder / "empty.pcap"
        empty.write_bytes(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
        return self.replay(empty)

    @property
    def settings(self):
        return tomllib.loads(self.settings_file.read_text())

    def configure(self, section, **values):
        """Changes settings of an installation that is not running."""
        settings = self.settings
        settings.setdefault(section, {}).update(values)
        lines = []
        for name, entries in settings.items():
            lines += [f"[{json.dumps(name)}]", *(f"{json.dumps(key)} = {json.dumps(entries[key])}" for key in entries)]
        self.settings_file.write_text("\n".join(lines) + "\n")

    @property
    def trace(self):
        return (self.folder / "qz.log").read_text(errors="replace")

    def logs(self):
        return [Log(path) for path in sorted(self.log_folder.glob("*/*.QZ3"), key=lambda p: p.name)]

    def logs_in_tree(self):
        """The log ids on the leaves of the saved tree of sessions."""
        nodes = (self.log_folder / "Sessions.dat").read_bytes()[TREE_HEADER_SIZE:]
        return [log for kind, log in struct.iter_unpack("<B4xi81x", nodes) if kind & 0x80 and kind != 0xFF]

    def processes(self, program):
        """The running processes of one of our programs for this home, with their arguments. Other tests may run the
        same programs meanwhile."""
        found = {}
        for entry in Path("/proc").iterdir():
            try:
                arguments = (entry / "cmdline").read_bytes().split(b"\0")[:-1]
            except OSError:
                continue
            if arguments and arguments[0] == bytes(PROGRAMS / program) and any(
                    bytes(self.folder) in argument for argument in arguments[1:]):
                found[int(entry.name)] = [argument.decode() for argument in arguments[1:]]
        return found

    def assert_no_file_holds(self, *secrets):
        for file in filter(Path.is_file, self.folder.rglob("*")):
            for secret in secrets:
                assert secret.encode() not in file.read_bytes(), file

    def sql(self, statements):
        """Runs statements on the rules database, as an administrator would in the sqlcipher shell."""
        key = self.settings["Security"]["RulesPassword"]
        shell = ["sqlcipher", "-bail", self.workspace / "vodata/Rules.mdb"]
        script = f"PRAGMA key = '{key}';\n{statements};"
        return subprocess.run(shell, input=script, text=True, stdout=subprocess.PIPE, check=True).stdout.strip()
