"""A real Telnet host with accounts of its own, and a user who types key by key."""

import os
import pty
import select
import subprocess
import sys

PASSWORD, ROOT_PASSWORD, WRONG_PASSWORD = "kumquat-7", "medlar-9", "quince-3"

LISTENER = """
import socket, subprocess
listener = socket.create_server(("", 23))
while True:
    with listener.accept()[0] as client:
        subprocess.run(["/usr/sbin/telnetd", "-h"], stdin=client, stdout=client)
"""

# A host's programs have a mount namespace of their own, so the machine's accounts and login records stay untouched.
WITH_OWN_ACCOUNTS = """
for file in passwd shadow nsswitch.conf; do mount --bind "$0/$file" "/etc/$file" || exit; done
mount -t tmpfs none /var/log && mount -t tmpfs none /run && hostname lab && exec "$@"
"""


def serve_logins(host, folder):
    def shadow_line(user, password):
        hashed = subprocess.check_output(["openssl", "passwd", "-6", password], text=True).strip()
        return f"{user}:{hashed}:20000::::::\n"

    (folder / "nsswitch.conf").write_text("passwd: files\ngroup: files\nshadow: files\nhosts: files\n")
    (folder / "passwd").write_text("root:x:0:0::/:/bin/sh\nalice:x:4711:100::/:/bin/sh\n")
    (folder / "shadow").write_text(shadow_line("root", ROOT_PASSWORD) + shadow_line("alice", PASSWORD))
    host.serve(23, "unshare", "--mount", "--uts", "sh", "-c", WITH_OWN_ACCOUNTS, folder, sys.executable, "-c", LISTENER)


class Terminal:
    def __init__(self, host, address, port):
        self._screen, device = pty.openpty()
        # The sign before the port asks for the usual negotiation on any port.
        command = ["inetutils-telnet", "--", address, f"-{port}"]
        self.process = host.start(*command, stdin=device, stdout=device, stderr=device)
        os.close(device)

    def wait_for(self, text):
        shown = b""
        while not shown.endswith(text.encode()):
            assert select.select([self._screen], [], [], 30)[0], f"waited in vain for {text!r} after {shown!r}"
            shown += os.read(self._screen, 1)

    def answer(self, prompt, line):
        self.wait_for(prompt)
        for key in line:
            os.write(self._screen, key.encode())
            if not prompt.startswith("Password"):
                self.wait_for(key)
        os.write(self._screen, b"\r")

    def close(self):
        self.process.wait(30)
        os.close(self._screen)


def fail_once_then_become_root(host, address, port=23):
    terminal = Terminal(host, address, port)
    for prompt, line in [
        ("login: ", "mallory"),
        ("Password: ", WRONG_PASSWORD),
        ("login: ", "alice"),
        ("Password: ", PASSWORD),
        ("$ ", "su"),
        ("Password: ", ROOT_PASSWORD),
        ("# ", "expr 4000 + 242"),
        ("# ", "exit"),
        ("$ ", "exit"),
    ]:
        terminal.answer(prompt, line)
    terminal.close()
