"""A private network segment: hosts in network namespaces, joined by a bridge that floods every frame."""

import contextlib
import itertools
import os
import signal
import subprocess
import sys
import time

SKIPPED = 77


def wait_until(condition, what, patience=30):
    """Polls until the condition gives something true, and returns that."""
    deadline = time.monotonic() + patience
    while not (result := condition()):
        if time.monotonic() > deadline:
            raise AssertionError(f"waited in vain for {what}")
        time.sleep(0.02)
    return result


def require_namespaces():
    """Ends the script as skipped where the user may not make network namespaces; in CI that is a failure."""
    name = f"ql-probe-{os.getpid()}"
    if subprocess.run(["ip", "netns", "add", name], capture_output=True).returncode == 0:
        subprocess.run(["ip", "netns", "del", name], check=True)
        return
    print("This user may not make network namespaces.")
    sys.exit(1 if os.environ.get("CI") else SKIPPED)


class Host:
    """One namespace. On the segment its interface is eth0."""

    def __init__(self, namespace, address=None):
        self.namespace = namespace
        self.address = address
        self._started = []
        subprocess.run(["ip", "netns", "add", namespace], check=True)
        self.ip("link set lo up")

    def command(self, *arguments):
        return ["ip", "netns", "exec", self.namespace, *map(str, arguments)]

    def ip(self, words):
        subprocess.run(["ip", "-n", self.namespace, *words.split()], check=True)

    def run(self, *arguments, **options):
        options = {"capture_output": True, "text": True, "timeout": 60, **options}
        return subprocess.run(self.command(*arguments), **options)

    def start(self, *arguments, **options):
        """A program that runs until the host goes."""
        options = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, **options}
        self._started.append(subprocess.Popen(self.command(*arguments), **options))
        return self._started[-1]

    def serve(self, port, *arguments, **options):
        """Starts a server and waits until it listens."""
        server = self.start(*arguments, **options)
        wait_until(lambda: self.run("ss", "-Hltun", f"sport = :{port}").stdout, f"a server on port {port}")
        return server

    def remove(self):
        pids = subprocess.run(["ip", "netns", "pids", self.namespace], capture_output=True, text=True).stdout
        for pid in pids.split():
            with contextlib.suppress(ProcessLookupError):
                os.kill(int(pid), signal.SIGKILL)
        for process in self._started:
            process.kill()
            process.wait()
        subprocess.run(["ip", "netns", "del", self.namespace], check=True)


class Lab(contextlib.ExitStack):
    """The kernel's default offloads stay on, so frames look as they do on a real Linux host."""

    _numbers = itertools.count()

    def __init__(self):
        super().__init__()
        # QL_NAMESPACES names them apart from those of others on the machine.
        self._prefix = f"{os.environ.get('QL_NAMESPACES', 'ql')}{os.getpid()}-{next(Lab._numbers)}"
        self._ports = itertools.count()
        self.hub = self._new_host("hub")
        self.hub.ip("link add br0 up type bridge ageing_time 0")

    def host(self, name, address=None):
        """Joins a host to the segment, whose network is a /24. One without an address only listens."""
        host = self._new_host(name, address)
        port = f"port{next(self._ports)}"
        self.hub.ip(f"link add {port} type veth peer name eth0 netns {host.namespace}")
        self.hub.ip(f"link set {port} master br0 up")
        host.ip("link set eth0 addrgenmode none")
        host.ip("link set eth0 up")
        if address:
            host.ip(f"address add {address}/24 dev eth0")
            host.ip("route add default dev eth0")
        return host

    def _new_host(self, name, address=None):
        host = Host(f"{self._prefix}-{name}", address)
        self.callback(host.remove)
        return host
