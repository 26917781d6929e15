"""What the program does with a home that someone else prepared or damaged: it keeps others out, and it refuses to
start on a file that it cannot trust rather than replace it."""

import os
import unittest

from product import Home


class PrivateHome(unittest.TestCase):
    def setUp(self):
        self.home = self.enterContext(Home())

    def refusal(self):
        run = self.home.start("file:/dev/null")
        self.assertNotEqual(run.wait(), 0)
        return run.said

    def test_a_home_that_was_there_is_made_private(self):
        self.home.folder.chmod(0o755)
        self.home.install()
        self.assertEqual(self.home.folder.stat().st_mode & 0o777, 0o700)
        made_here = {self.home.folder / "empty.pcap", *self.home.folder.glob("run*.txt")}
        for path in set(self.home.folder.rglob("*")) - made_here:
            self.assertEqual(path.stat().st_mode & 0o077, 0, path)

    def test_a_damaged_settings_or_key_file_stops_the_start_and_stays(self):
        self.home.install()
        self.home.configure("Options", SessionTimeout=300)
        self.home.install()
        whole = self.home.settings_file.read_text()
        key = self.home.folder / "coder.key"
        stored_key = key.read_bytes()
        cases = [
            (self.home.settings_file, b"", "settings.toml is empty"),
            (self.home.settings_file, whole[: whole.index("SessionTimeout")].encode(), "settings.toml is cut short"),
            (key, os.urandom(len(stored_key)), "coder.key is damaged"),
            (key, b"", "coder.key is damaged"),
        ]
        for damaged, content, told in cases:
            with self.subTest(told=told, size=len(content)):
                original = damaged.read_bytes()
                damaged.write_bytes(content)
                self.assertIn(told, self.refusal())
                self.assertEqual(damaged.read_bytes(), content)
                damaged.write_bytes(original)
        self.home.install()
        self.assertEqual(self.home.settings["Options"]["SessionTimeout"], 300)

    def test_the_trace_log_follows_no_link(self):
        planted = self.home.folder / "passwd"
        planted.write_text("root:x:0:0:root:/root:/bin/sh\n")
        (self.home.folder / "qz.log").symlink_to(planted)
        self.assertIn("qz.log", self.refusal())
        self.assertEqual(planted.read_text(), "root:x:0:0:root:/root:/bin/sh\n")


if __name__ == "__main__":
    unittest.main()
