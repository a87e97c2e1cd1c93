"""What the Wine tests share: the loaders of each target, a Wine session of a
prefix, termsim on loopback, and waiting for an event with a limit.

Every process started here that outlives its starter (the Wine server and its
helpers, termsim) gets /dev/null or a file for its standard streams and a
session of its own: ctest waits for a test's pipes to close, and a helper
holding them would keep a finished test running.
"""
import json
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
WINE64 = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver64"
WINE32 = str(ROOT / "tools" / "wine32" / "wine32")
TARGETS = ("x86_64", "i686")


class Failure(Exception):
    """A step that did not happen: its text is the test's verdict."""


def say(who, text):
    print(f"{who}: {text}", file=sys.stderr, flush=True)


# The installer's tool would open menu entries on the Linux desktop.
NO_MENUS = "mscoree,mshtml=;winemenubuilder.exe=d"


def wine_env(prefix, extra=None, overrides="mscoree,mshtml="):
    env = dict(os.environ)
    env.update({
        # Wine takes only an absolute one.
        "WINEPREFIX": str(Path(prefix).resolve()),
        "WINEDEBUG": "-all",
        "WINEDLLOVERRIDES": overrides,
        "WINELOADER": WINE64,
        "WINESERVER": WINESERVER,
    })
    env.update(extra or {})
    return env


def loader(target):
    """The command that runs a Windows program of the target here: the 64-bit
    loader, or the 32-bit one under qemu (tools/wine32/wine32)."""
    if target not in TARGETS:
        raise Failure(f"unknown target {target} (expected x86_64 or i686)")
    return [WINE64] if target == "x86_64" else [WINE32]


def quiet(cmd, env, timeout=None, cwd=None):
    """Runs a command with its output discarded; gives its exit code."""
    return subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=timeout, cwd=cwd).returncode


def output(cmd, env, timeout=None):
    """Runs a command and gives its standard output without CRs."""
    done = subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=timeout)
    return done.returncode, done.stdout.decode("utf-8", "replace").replace("\r", "")


def windows_path(path):
    """A Linux path as a Windows program sees it (Z: is the Linux root)."""
    return "Z:" + str(path).replace("/", "\\")


def start_session(prefix, env):
    """Starts the prefix's Wine server to stay until stop_session, and Wine's
    helper processes with it (a new prefix is made on the way)."""
    prefix = Path(prefix)
    prefix.mkdir(parents=True, exist_ok=True)
    # A server left by a run that was interrupted before its cleanup; it
    # holds the prefix's lock until it has ended.
    quiet([WINESERVER, "-k"], env)
    quiet([WINESERVER, "-w"], env, timeout=60)
    for attempt in range(10):
        if subprocess.run([WINESERVER, "-p"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, start_new_session=True).returncode == 0:
            break
        time.sleep(0.5)
    else:
        raise Failure(f"the Wine server of {prefix} did not start")
    # A first wineboot of a prefix may fail while another session of the run
    # is still coming up on the machine: it is tried again, with its server.
    for attempt in range(3):
        if quiet([WINE64, "wineboot"], env) == 0:
            return
        time.sleep(1)
        subprocess.run([WINESERVER, "-p"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, start_new_session=True)
    raise Failure(f"wineboot failed in {prefix}")


def stop_session(prefix):
    quiet([WINESERVER, "-k"], wine_env(prefix))


def register(target, path, env):
    """Registers an in-process COM server as a user registers a control; a
    32-bit one by the 32-bit regsvr32, which records it in the registry's
    32-bit view."""
    regsvr32 = "regsvr32" if target == "x86_64" else r"C:\windows\syswow64\regsvr32.exe"
    if quiet(loader(target) + [regsvr32, "/s", windows_path(path)], env) != 0:
        raise Failure(f"regsvr32 {path} failed")


def listed_servers(folder):
    """The COM servers a build lists in bin/com-servers.txt."""
    listing = Path(folder) / "com-servers.txt"
    if not listing.exists():
        return []
    return [Path(folder) / name for name in listing.read_text().split()]


class Termsim:
    """termsim (of the Linux build) with a configuration, until stop(); a
    fixture's (detached) outlives the fixture's process."""

    def __init__(self, binary, config, ready, log, detached=False):
        self.ready = Path(ready)
        self.ready.write_text("")
        with open(self.ready, "wb") as out, open(log, "wb") as err:
            self.process = subprocess.Popen([str(binary), "--config", str(config)], stdin=subprocess.DEVNULL,
                                            stdout=out, stderr=err, start_new_session=detached)
        deadline = time.monotonic() + 30
        while not self.ready.read_text().strip():
            if self.process.poll() is not None:
                raise Failure(f"termsim ended: {Path(log).read_text()}")
            if time.monotonic() > deadline:
                self.stop()
                raise Failure("termsim did not say it was ready within 30 s")
            time.sleep(0.05)
        self.line = self.ready.read_text().splitlines()[0]
        self.ports = [t["port"] for t in json.loads(self.line)["terminals"]]

    @property
    def pid(self):
        return self.process.pid

    def stop(self):
        stop_pid(self.process.pid)
        self.process.wait()


def stop_pid(pid, limit=10):
    """Ends a process this test started, by its id, and waits for its end."""
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return
        # A child of ours is reaped here; another's ends by itself.
        try:
            if os.waitpid(pid, os.WNOHANG)[0] == pid:
                return
        except ChildProcessError:
            pass
        time.sleep(0.05)
    os.kill(pid, signal.SIGKILL)


def termsim_state(binary, port):
    """The state termsim gives of one terminal (readMark, clock, ...)."""
    done = subprocess.run([str(binary), "state", f"127.0.0.1:{port}"], stdout=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, check=True)
    return json.loads(done.stdout)


def stop_on_terminate():
    """A test ended by ctest (its time limit) or by a signal still stops what
    it started: its cleanup (the finally blocks) runs."""
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, lambda n, frame: sys.exit(128 + n))


def wait_for(step, limit, check, on_timeout=None, every=0.3):
    """Polls check until it holds; a step that does not come within limit
    seconds fails, named. Gives the seconds it took."""
    started = time.monotonic()
    while not check():
        if time.monotonic() - started >= limit:
            where = on_timeout() if on_timeout else ""
            raise Failure(f"{step} did not come within {limit} s{where}")
        time.sleep(every)
    return time.monotonic() - started
