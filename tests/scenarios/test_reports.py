"""Reports of the statistics database and of snapshots: Query opens them on what happened a moment ago from the
window, which is driven by its keys on a virtual display, and the scheduler writes them unattended on its day and
minute."""

import datetime
import os
import shutil
import signal
import socket
import sqlite3
import struct
import subprocess
import time
import unittest
from pathlib import Path

from lab import Lab, require_namespaces, wait_until
from product import PROGRAMS, Home, Run
from test_sessions import BLOCK, LOG, SERVER, SLOW_CLIENT


class Reports(unittest.TestCase):
    def setUp(self):
        require_namespaces()
        self.lab = self.enterContext(Lab())
        self.home = self.enterContext(Home())
        self.monitor = self.lab.host("monitor")
        self.server = self.lab.host("server", "10.9.0.2")
        self.client = self.lab.host("client", "10.9.0.3")
        self.home.install()
        self.server.serve(443, "python3", "-c", SERVER)
        self.home.sql("""
            INSERT INTO Actions (Id, Name, ActionType) VALUES (500, 'Act', %d);
            INSERT INTO ActionLog (ActionID, LogContent) VALUES (500, 1);
            INSERT INTO ActionBlock (ActionID, BlockingMessageNew, BlockPassThrough) VALUES (500, 'Not here', 0);
            INSERT INTO Rules (Id, Name, ServiceId, ParserRuleTypeId)
                SELECT 500, 'Needle', ServiceId, ParserRuleTypes.Id
                FROM Ports JOIN Services ON Services.Id = ServiceId JOIN ParserRuleTypes USING (ParserId)
                WHERE StartPort = 443 AND QZRuleTypeID = 6 LIMIT 1;
            INSERT INTO RuleParameters (RuleId, Type, Number1, Number2, String) VALUES (500, 1, 0, 0, 'needle');
            INSERT INTO Events (Name, ServerId, RuleId, ActionId, Priority) VALUES ('Watch', 0, 500, 500, 200)"""
                      % (LOG | BLOCK))

    def ask_for_snapshot(self, number):
        """As the scheduler would, from a process that is not the one the program started."""
        with socket.socket(socket.AF_UNIX) as link:
            link.connect(str(self.home.folder / "run/KTA_App_Activate"))
            link.sendall(struct.pack("<4I", 0, 16, number << 16, 0))
            return link.recv(1)

    def block_a_connection(self):
        self.assertIn("Not here", self.client.run("python3", "-c", SLOW_CLIENT).stdout)

    def display(self):
        if not shutil.which("xdotool"):
            self.skipTest("xdotool is not installed")
        # It picks a free display, and names it once it listens.
        screen = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x960x24", "-nolisten", "tcp"],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(screen.wait)
        self.addCleanup(screen.terminate)
        number = int(screen.stdout.readline())
        return f":{number}"

    def keys(self, program, *keys):
        """Focuses the window of that program, and types. The window may be gone before the last key's release."""
        # The main program has hidden windows of its own.
        visible = ["--onlyvisible"] if program == "quenderlane" else []
        command = ["xdotool", "search", "--sync", *visible, "--classname", program, "windowfocus", "%1", "sleep", "0.5",
                   "key", "--delay", "150", *keys]
        subprocess.run(command, env={**os.environ, "DISPLAY": self.screen}, stderr=subprocess.DEVNULL, timeout=60)

    def test_query_shows_a_moment_ago_and_a_blocked_connection_and_leaves_no_temporary_file(self):
        self.screen = self.display()
        temporary = self.home.folder / "tmp"
        temporary.mkdir()
        # The blocked connection is of no protocol of its own.
        self.home.configure("Options", **{'Enable "Other protocols" statistics in reports': 1})
        runtime = self.home.folder / "xdg"
        runtime.mkdir(mode=0o700)
        environment = {**self.home.environment("eth0"), "DISPLAY": self.screen, "TMPDIR": str(temporary),
                       "XDG_RUNTIME_DIR": str(runtime)}
        window = Run(self.monitor.command(PROGRAMS / "quenderlane", "-U", "ADMINISTRATOR"), environment,
                     self.home.folder / "window.txt")
        self.addCleanup(window.kill)
        wait_until(lambda: self.home.settings["Status"]["Data saved"] == -1, "the start", patience=60)
        time.sleep(3)
        self.block_a_connection()
        wait_until(self.home.logs, "the log of the blocked connection")
        asked = time.time()

        self.keys("quenderlane", "alt+f", "r", "q")
        ((reporter, arguments),) = wait_until(lambda: self.home.processes("reporter"), "the report program").items()
        self.assertEqual(arguments[:2], ["-q", "-e"])
        snapshot, statistics = Path(arguments[arguments.index("-s") + 1]), Path(arguments[arguments.index("-d") + 1])
        self.assertEqual({snapshot.parent, statistics.parent}, {temporary})
        with sqlite3.connect(f"file:{snapshot}?mode=ro", uri=True) as database:
            self.assertEqual(database.execute("SELECT Servers.Ip FROM Blocks JOIN Servers ON Servers.Id = Blocks.Server")
                             .fetchall(), [("10.9.0.2",)])
        with sqlite3.connect(f"file:{statistics}?mode=ro", uri=True) as database:
            (growth,) = database.execute(
                "SELECT total(Growth) FROM Traffic JOIN Stations USING (Kind, Id) "
                "WHERE Kind = 0 AND Ip = '10.9.0.3' AND FrameTime >= ?", (int(asked) - 1,)).fetchone()
        self.assertGreater(growth, 0, "the traffic of a moment ago")
        if os.environ.get("QL_SHOTS"):
            time.sleep(2)
            subprocess.run(["import", "-display", self.screen, "-window", "root", os.environ["QL_SHOTS"]])

        self.keys("reporter", "alt+r", "c")
        wait_until(lambda: reporter not in self.home.processes("reporter"), "the end of the report program")
        self.assertEqual(list(temporary.iterdir()), [])

        (loader,) = self.home.processes("bin2db")
        os.kill(loader, signal.SIGKILL)
        wait_until(lambda: "statistics loader has ended" in self.home.trace, "the loader's end")
        self.keys("quenderlane", "alt+f", "r", "q")
        wait_until(lambda: "Query - " in self.home.trace, "the error of the query")
        self.assertEqual(self.home.processes("reporter"), {})
        self.assertEqual(list(temporary.iterdir()), [])
        logs = len(self.home.logs())
        self.block_a_connection()
        wait_until(lambda: len(self.home.logs()) > logs, "a log after the loader's end")
        window.process.send_signal(signal.SIGTERM)
        window.wait()

    def test_unattended_a_schedule_due_in_a_minute_yields_a_numbered_snapshot_and_a_report_file(self):
        due = datetime.datetime.now() + datetime.timedelta(seconds=80)
        reports = self.home.folder / "reports"
        self.home.configure("Options", Scheduling=1)
        self.home.configure("Statistics", Interval=1)
        self.home.configure("Scheduler", Days=127, Minute=due.hour * 60 + due.minute, Folder=str(reports))
        run = self.home.watch(self.monitor)
        self.assertEqual(self.ask_for_snapshot(0xAAA), b"\0")
        self.block_a_connection()
        wait_until(lambda: reports.exists() and list(reports.glob("Report-*.html")), "the report", patience=150)
        run.stop()

        snapshot = self.home.workspace / "vodb/Schd0001.mdb"
        with sqlite3.connect(f"file:{snapshot}?mode=ro", uri=True) as database:
            blocked = database.execute(
                "SELECT Servers.Ip, Events.Name FROM Blocks JOIN Servers ON Servers.Id = Blocks.Server "
                "JOIN Events ON Events.Id = Blocks.EventId").fetchall()
        self.assertEqual(blocked, [("10.9.0.2", "Watch")])
        (report,) = reports.glob("Report-*-0001.html")
        text = report.read_text()
        for part in ("Usage Over Time", "Blocked Events", "Sessions", "Violations", "data:image/png;base64,"):
            self.assertIn(part, text)
        blocked_part = text[text.index("<h2>Blocked Events</h2>"):text.index("<h2>Sessions</h2>")]
        self.assertIn("10.9.0.2", blocked_part)
        self.assertIn("Watch", blocked_part)
        self.assertIn("the report", self.home.trace)
        self.assertIn("not our scheduler, refused", self.home.trace)
        self.assertFalse((self.home.workspace / "vodb/Schd0AAA.mdb").exists())


if __name__ == "__main__":
    unittest.main()
