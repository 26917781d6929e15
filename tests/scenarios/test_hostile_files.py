"""Damages the folders, logs and trees of a workspace between replays: no session may be lost in silence."""

import re
import shutil
import struct
import subprocess
import unittest

from product import SOURCE, Home

SAMPLE = SOURCE / "resources/sample"


class WithoutRights:
    """Runs the program as its own user would: a root that may not pass over a file's mode."""

    @staticmethod
    def command(*command):
        return ["setpriv", "--bounding-set=-dac_override,-dac_read_search", "--inh-caps=-all", *command]


class HostileFiles(unittest.TestCase):
    def setUp(self):
        self.home = self.enterContext(Home())
        shutil.copy(SAMPLE / "settings.toml", self.home.folder)
        self.home.install()
        self.home.sql((SAMPLE / "rules.sql").read_text())
        self.empty = self.home.folder / "empty.pcap"
        self.folder = self.home.log_folder / "0"
        self.tree = self.home.log_folder / "Sessions.dat"
        self.sessions = int(re.search(r"(?m)^(\d+) sessions", self.run_program(status=0).said)[1])
        self.leaves = len(self.home.logs_in_tree())

    def fresh_sample(self):
        """A copy of the sample: a file that the workspace has read to its end is not read into it again."""
        self.copies = getattr(self, "copies", 0) + 1
        return shutil.copy(SAMPLE / "sample.pcap", self.home.folder / f"sample{self.copies}.pcap")

    def run_program(self, capture=None, status=None, host=None):
        run = self.home.start(f"file:{capture or self.fresh_sample()}", host=host)
        if status is None:
            self.assertNotEqual(run.wait(), 0, run.said)
        else:
            self.assertEqual(run.wait(), status, run.said)
        return run

    def log(self, id):
        return self.folder / f"{id:08X}.QZ3"

    def kill_after_second_replay(self):
        """Leaves the logs of a second replay on disk but out of the saved tree, as a kill would."""
        saved = self.tree.read_bytes()
        self.run_program(status=0)
        self.tree.write_bytes(saved)
        self.home.configure("Status", **{"Data saved": -1})

    def test_a_log_folder_that_cannot_be_written_fails_the_run_until_it_can_be(self):
        kept = self.home.log_folder / "kept"

        def move_aside(replacement):
            def damage():
                self.folder.rename(kept)
                replacement()

            def repair():
                self.folder.unlink()
                kept.rename(self.folder)

            return damage, repair

        damages = {
            "a file": (*move_aside(lambda: self.folder.write_text("no folder")), None),
            "a link": (*move_aside(lambda: self.folder.symlink_to(self.home.folder / "gone")), None),
            "mode 000": (lambda: self.folder.chmod(0), lambda: self.folder.chmod(0o700), WithoutRights),
        }
        for name, (damage, repair, host) in damages.items():
            with self.subTest(name):
                logs = len(self.home.logs())
                leaves = len(self.home.logs_in_tree())
                damage()
                capture = self.fresh_sample()
                said = self.run_program(capture, host=host).said
                repair()
                self.assertIn(f"Session logs cannot be written in {self.folder}", said)
                self.assertIn(f"{self.sessions} sessions were not logged", said)
                self.assertEqual(len(self.home.logs()), logs)
                # The sessions are listed without the logs that they do not have, and a recovery keeps them.
                listed = self.home.logs_in_tree()
                self.assertEqual(len(listed), leaves + self.leaves)
                self.assertEqual(set(listed) - {-1}, {log.id for log in self.home.logs()})
                self.home.configure("Status", **{"Data saved": -1})
                self.run_program(capture, status=0)
                self.assertEqual(len(self.home.logs()), logs + self.sessions)
                self.assertEqual(len(self.home.logs_in_tree()), leaves + 2 * self.leaves)
        self.assertIn("Session logs cannot be written", self.home.trace)

    def test_a_full_disk_raises_the_alert_and_fails_the_run_until_there_is_room(self):
        logs = len(self.home.logs())
        kept = self.home.log_folder / "kept"
        self.folder.rename(kept)
        self.folder.mkdir()
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k,mode=0700", "none", self.folder], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", self.folder])
        for log in kept.iterdir():
            shutil.move(log, self.folder)
        ballast = self.folder / "ballast"
        subprocess.run(["dd", "if=/dev/zero", f"of={ballast}"], capture_output=True)

        capture = self.fresh_sample()
        said = self.run_program(capture).said
        self.assertIn("The disk is full", said)
        self.assertIn("You are about to run out of disk space", said)
        self.assertRegex(said, r"\d+ sessions were not logged")
        ballast.unlink()
        self.run_program(capture, status=0)
        self.assertEqual(len(self.home.logs()), logs + self.sessions)

    def test_recovery_keeps_the_leaves_of_a_folder_it_cannot_read_and_files_its_logs_later(self):
        kept = self.home.log_folder / "kept"

        def file_in_place():
            self.folder.rename(kept)
            self.folder.write_text("no folder")

        def folder_back():
            self.folder.unlink()
            kept.rename(self.folder)

        damages = {
            "mode 000": (lambda: self.folder.chmod(0), lambda: self.folder.chmod(0o700), WithoutRights),
            "a file": (file_in_place, folder_back, None),
        }
        for name, (damage, repair, host) in damages.items():
            with self.subTest(name):
                listed = sorted(self.home.logs_in_tree())
                recoveries = self.home.trace.count("Invoking recovery")
                self.kill_after_second_replay()
                damage()
                said = self.run_program(self.empty, host=host).said
                repair()
                self.assertIn(f"{self.folder} cannot be read", said)
                self.assertIn("the next start recovers it again", said)
                self.assertEqual(sorted(self.home.logs_in_tree()), listed)

                self.run_program(self.empty, status=0)
                self.assertEqual(self.home.trace.count("Invoking recovery"), recoveries + 2)
                self.assertEqual(sorted(self.home.logs_in_tree()), [log.id for log in self.home.logs()])

    def test_recovery_sets_aside_a_log_it_cannot_read_and_files_the_others(self):
        damages = {
            "cut below its header": lambda log: log.write_bytes(log.read_bytes()[:10]),
            "empty": lambda log: log.write_bytes(b""),
            "a directory": lambda log: (log.unlink(), log.mkdir()),
        }
        for name, damage in damages.items():
            with self.subTest(name):
                leaves = self.home.logs_in_tree()
                self.kill_after_second_replay()
                on_disk = [log.id for log in self.home.logs()]
                unlisted = [id for id in on_disk if id not in leaves]
                damaged = [self.log(min(set(on_disk) - set(unlisted))), self.log(min(unlisted))]
                for log in damaged:
                    damage(log)
                left = [log.read_bytes() if log.is_file() else None for log in damaged]
                said = self.run_program(self.empty, status=0).said

                for log, content in zip(damaged, left):
                    aside = log.with_name(log.name + ".bad")
                    self.assertIn(f"set aside as {aside}", said)
                    self.assertEqual(aside.read_bytes() if aside.is_file() else None, content)
                    aside.rename(self.home.folder / f"{name}-{log.stem}")
                self.assertEqual(sorted(set(self.home.logs_in_tree()) - {-1}), [log.id for log in self.home.logs()])
                self.assertEqual(len(self.home.logs_in_tree()), len(leaves) + len(unlisted) - 1)
                self.assertNotIn("Error loading workspace", self.home.trace)

if __name__ == "__main__":
    unittest.main()
