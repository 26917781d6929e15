"""Damages every file and folder of a home in turn, after a clean end and after a kill, as root and as an account of
its own. The program either refuses to start, says why and leaves the damage as it found it, or it starts and tells
what it set aside. No case loses a session, a log or a setting in silence."""

import concurrent.futures
import os
import pwd
import shutil
import socket
import stat
import struct
import subprocess
import tempfile
import time
import tomllib
import unittest
from pathlib import Path

from product import LOG_HEADER_SIZE, PROGRAMS, SOURCE, TREE_HEADER_SIZE

SAMPLE = SOURCE / "resources/sample"
EMPTY_CAPTURE = struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1)
# What the program keeps for the operator; the rest of a home is made anew at each start.
KEPT = ("settings.toml", "coder.key", "workspace/vodata/", "workspace/volog/")
TRANSIENT = ("workspace/QZSign.bin", "workspace/volog/TmpUrlList.dat")
RECOVERY_OWED = "the next start recovers it again"


class Account:
    """Who runs the program: root, or an account without any right over other people's files."""

    def __init__(self, user=None):
        self.user = user and pwd.getpwnam(user)

    def __str__(self):
        return self.user.pw_name if self.user else "root"

    def command(self, *command):
        if not self.user:
            return list(command)
        return ["setpriv", f"--reuid={self.user.pw_uid}", f"--regid={self.user.pw_gid}", "--clear-groups", *command]

    def own(self, home):
        if self.user:
            for path in [home, *home.rglob("*")]:
                os.chown(path, self.user.pw_uid, self.user.pw_gid, follow_symlinks=False)


def open_to_others(path):
    """Whether an account without rights of its own can reach the built programs and the sample."""
    folders = [path, *path.parents][1:]
    return all(folder.stat().st_mode & 0o001 for folder in folders) and path.stat().st_mode & 0o004


def accounts():
    if os.geteuid() != 0:
        return [Account()]
    if not (open_to_others(PROGRAMS / "bin2db") and open_to_others(SAMPLE / "sample.pcap")):
        print("The checkout is closed to other accounts, so the trial runs as root alone.")
        return [Account()]
    return [Account(), Account("nobody")]


def environment(home, adapters):
    kept = {name: value for name, value in os.environ.items() if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
    return {**kept, "QUENDERLANE_HOME": str(home), "QUENDERLANE_ADAPTERS": adapters}


def run(home, account, capture=None):
    adapters = f"file:{capture or home / 'empty.pcap'}"
    program = account.command(PROGRAMS / "quenderlane", "-S")
    done = subprocess.run(program, env=environment(home, adapters), stderr=subprocess.PIPE, text=True, timeout=60)
    return done.returncode, done.stderr


def kill(home, account):
    """Ends a run with SIGKILL while it traces: it waits for frames that a pipe never brings."""
    pipe = home / "frames.pipe"
    os.mkfifo(pipe)
    account.own(home)
    report = home / "killed.txt"
    with report.open("w") as errors:
        program = subprocess.Popen(account.command(PROGRAMS / "quenderlane", "-S"),
                                   env=environment(home, f"file:{pipe}"), stderr=errors)
    with pipe.open("wb") as frames:
        frames.write(EMPTY_CAPTURE)
        frames.flush()
        deadline = time.monotonic() + 30
        while program.poll() is None and "Tracing" not in report.read_text() and time.monotonic() < deadline:
            time.sleep(0.02)
        program.kill()
        program.wait()
    assert "Tracing" in report.read_text(), report.read_text()
    pipe.unlink()
    report.unlink()


def copy_home(source, target):
    """A copy of a home that holds a listening socket."""
    def is_socket(path):
        return stat.S_ISSOCK(path.lstat().st_mode)

    shutil.copytree(source, target, symlinks=True,
                    ignore=lambda folder, names: [name for name in names if is_socket(Path(folder) / name)])
    for path in filter(is_socket, source.rglob("*")):
        with socket.socket(socket.AF_UNIX) as listener:
            listener.bind(str(target / path.relative_to(source)))


def make_home(folder, account, killed):
    """A home after a replay of the sample, as its account left it."""
    folder.mkdir(mode=0o700)
    shutil.copy(SAMPLE / "settings.toml", folder)
    (folder / "empty.pcap").write_bytes(EMPTY_CAPTURE)
    account.own(folder)
    assert run(folder, account)[0] == 0
    key = tomllib.loads((folder / "settings.toml").read_text())["Security"]["RulesPassword"]
    rules = f"PRAGMA key = '{key}';\n{(SAMPLE / 'rules.sql').read_text()};"
    subprocess.run(["sqlcipher", "-bail", folder / "workspace/vodata/Rules.mdb"], input=rules, text=True,
                   stdout=subprocess.DEVNULL, check=True)
    status, said = run(folder, account, SAMPLE / "sample.pcap")
    assert status == 0, said
    if killed:
        kill(folder, account)
    account.own(folder)
    return folder


def flip_a_bit(path):
    content = bytearray(path.read_bytes())
    content[len(content) // 2] ^= 0x10
    path.write_bytes(content)


def move_aside(replacement):
    def damage(path):
        path.rename(path.with_name(path.name + ".moved"))
        replacement(path)

    return damage


def link_to_the_original(path):
    path.rename(path.with_name(path.name + ".moved"))
    path.symlink_to(path.with_name(path.name + ".moved"))


FILE_DAMAGES = {
    "truncated": lambda path: path.write_bytes(path.read_bytes()[: path.stat().st_size // 2]),
    "zeroed": lambda path: path.write_bytes(bytes(path.stat().st_size)),
    "bit-flipped": flip_a_bit,
    "a directory": move_aside(Path.mkdir),
    "a link": link_to_the_original,
    "mode 000": lambda path: path.chmod(0),
}
# Damages of the content that no reader can miss.
PLAIN_DAMAGES = ("truncated", "zeroed")
FOLDER_DAMAGES = {
    "a file": move_aside(lambda path: path.write_text("no folder")),
    "a link": link_to_the_original,
    "mode 000": lambda path: path.chmod(0),
}


def damages_of(path):
    if path.is_dir() and not path.is_symlink():
        return FOLDER_DAMAGES
    if path.is_file() and path.stat().st_size > 0:
        return FILE_DAMAGES
    return {name: FILE_DAMAGES[name] for name in ("a directory", "a link", "mode 000")}


def trial_paths(home):
    """Every file and folder of the home but our own; one log stands for all of them."""
    paths = []
    for path in sorted(home.rglob("*")):
        name = str(path.relative_to(home))
        if name in ("empty.pcap",) or (name.startswith("workspace/volog/0/") and path.name != "00000000.QZ3"):
            continue
        paths.append(name)
    return paths


class State:
    """What a home holds that must not be lost."""

    def __init__(self, home):
        self.names = {str(path.relative_to(home)) for path in home.rglob("*")}
        self.files = {}
        for name in self.names:
            path = home / name
            if path.is_file() and not path.is_symlink():
                self.files[name] = path.read_bytes()
        self.leaves = self.listed(home)
        try:
            self.settings = tomllib.loads((home / "settings.toml").read_text())
            self.settings.pop("Status", None)
        except (OSError, UnicodeError, tomllib.TOMLDecodeError):
            self.settings = None

    @staticmethod
    def listed(home):
        tree = home / "workspace/volog/Sessions.dat"
        if not tree.is_file():
            return None
        nodes = tree.read_bytes()[TREE_HEADER_SIZE:]
        return [log for kind, log in struct.iter_unpack("<B4xi81x", nodes) if kind & 0x80 and kind != 0xFF]


def look(path):
    """What stands at a path, to tell whether the program left it alone."""
    if path.is_symlink():
        return ("link", os.readlink(path))
    if not path.exists():
        return None
    mode = path.lstat().st_mode
    if path.is_file():
        return ("file", path.read_bytes(), stat.S_IMODE(mode))
    return ("other", stat.S_IFMT(mode), stat.S_IMODE(mode))


def trial(template, folder, name, damage, account):
    """Returns what went wrong in one case, in words."""
    copy_home(template, folder)
    account.own(folder)
    before = State(folder)
    target = folder / name
    damages_of(target)[damage](target)
    account.own(folder)
    damaged = look(target)
    status, said = run(folder, account)
    if status != 0 and RECOVERY_OWED in said:
        status, again = run(folder, account)
        said += again

    complaints = []
    refused = status != 0
    if refused and target.name not in said:
        complaints.append(f"the refusal does not name {target.name}")
    if refused and look(target) != damaged:
        complaints.append(f"the refusal changed {name}")
    if damage == "mode 000" and target.exists():
        target.chmod(0o700)
    return complaints + losses(before, State(folder), name, damage, said, refused), said


def losses(before, after, damaged, damage, said, refused):
    """What the run lost; a refusal answers for the damaged file itself."""
    complaints = []
    set_aside = {name.removesuffix(".bad") for name in after.names - before.names if name.endswith(".bad")}
    for name in set_aside:
        if Path(name).name not in said or "set aside" not in said:
            complaints.append(f"{name} was set aside without a word")
    for name in before.files:
        moved = name.replace(damaged, damaged + ".moved", 1)
        if not name.startswith(KEPT) or name == damaged or name.startswith(TRANSIENT) or name in set_aside:
            continue
        if name not in after.files and moved not in after.files:
            complaints.append(f"{name} is gone")
    # Completing a file is no loss: a key file cut to its first half is the older form, the key alone. Nor is cutting
    # off a log's torn last record, which recovery does after a kill, and telling that in the log's header.
    if damaged.startswith(KEPT) and damage in PLAIN_DAMAGES and damaged not in set_aside and not refused:
        left = damaged_content(before, damaged, damage)
        now = after.files.get(damaged, b"")
        records = now[LOG_HEADER_SIZE:]
        cut = damaged.endswith(".QZ3") and len(now) >= LOG_HEADER_SIZE and left.startswith(records, LOG_HEADER_SIZE)
        if not damaged.startswith(TRANSIENT) and not now.startswith(left) and not cut:
            complaints.append(f"{damaged} was {damage} and then replaced in silence")
    tree_refused = refused and "workspace/volog/Sessions.dat".startswith(damaged)
    if before.leaves is not None and not tree_refused:
        kept = set(after.leaves or [])
        gone = [log for log in set(before.leaves) - {-1} if log not in kept]
        set_aside_logs = [name for name in set_aside if name.endswith(".QZ3")]
        if len(gone) > len(set_aside_logs) or len(after.leaves or []) < len(before.leaves):
            complaints.append(f"sessions are no longer listed: {sorted(gone)}")
    settings_refused = refused and damaged == "settings.toml"
    if before.settings is not None and after.settings != before.settings and not settings_refused:
        complaints.append("settings changed")
    return complaints


def damaged_content(before, name, damage):
    content = before.files[name]
    return content[: len(content) // 2] if damage == "truncated" else bytes(len(content))


class HomeTrial(unittest.TestCase):
    def test_no_damage_to_a_home_loses_a_session_or_a_setting_in_silence(self):
        folder = Path(self.enterContext(tempfile.TemporaryDirectory(prefix="ql-trial-")))
        folder.chmod(0o711)  # the account reaches its own homes within
        cases = []
        for account in accounts():
            for killed in (False, True):
                template = make_home(folder / f"{account}-{'killed' if killed else 'clean'}", account, killed)
                for name in trial_paths(template):
                    for damage in damages_of(template / name):
                        cases.append((template, name, damage, account, killed))

        workers = min(8, os.cpu_count() or 1)
        with concurrent.futures.ThreadPoolExecutor(workers) as pool:
            outcomes = [pool.submit(trial, template, folder / f"case{number}", name, damage, account)
                        for number, (template, name, damage, account, killed) in enumerate(cases)]
        for (template, name, damage, account, killed), outcome in zip(cases, outcomes):
            with self.subTest(name, damage=damage, account=str(account), killed=killed):
                complaints, said = outcome.result()
                self.assertEqual(complaints, [], said)


if __name__ == "__main__":
    unittest.main()
