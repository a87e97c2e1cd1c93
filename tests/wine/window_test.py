#!/usr/bin/env python3
"""The window's test under Wine on a virtual display: the real yoklama.exe,
driven as a user drives it, with the mouse and the keyboard (xdotool), and
watched on the screen (the darkest and lightest pixel of a part of it).

  window_test.py build TARGET
      the window's build (scripts/build.sh windows-gui / windows-i686-gui);
      exit 77 (skipped) when the target's full static Qt is not built
  window_test.py run TARGET --work DIR --termsim BIN --cli BIN
      the test, in the started session of DIR/wineprefix on the display named
      in DIR/display/display (the fixtures window.TARGET.*)

x86_64: against termsim on loopback, the window opens with one terminal in
its settings; a second one is added through the editor ("Yeni Terminal":
address, port, model, "Kaydet"), the records are collected ("Kayıtları
Aktar"), the window is shot once the status cells and the log are filled
(DIR/window.png; docs/windows-window.png is one such picture), and closed
with its confirmation ("Kapat", then "Evet"). Then: the program ended by
itself, its settings file lists the new terminal, the data and backup files
hold exactly the records termsim served (the lines the Linux yoklama-cli
writes from the same terminals, byte for byte), the picture has the window's
size.
i686, the build users install (one program start through tools/wine32/wine32,
under qemu): the window opens, is shot, has its size, draws its grid and
buttons, and closes with its confirmation.

A step that does not come in time fails the test, naming the step; the screen
as it was is kept beside the picture as window.failed.png.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

import winelib
from winelib import ROOT, Failure

PRESETS = {"x86_64": "windows-gui", "i686": "windows-i686-gui"}
SKIPPED = 77

# Where things are, relative to the main window's origin (its client area:
# with no window manager Wine draws no frame), measured with Wine's fonts at
# the window's designed size.
DESIGNED_SIZE = (1000, 690)
NEW_BUTTON = (51, 33)            # Yeni Terminal
TRANSFER_BUTTON = (243, 33)      # Kayıtları Aktar
CLOSE_BUTTON = (801, 33)         # Kapat
AWAY = (660, 33)                 # the empty part of the button bar
NEW_BUTTON_TEXT = "70x12+12+27"  # the text of Yeni Terminal
TRANSFER_TEXT = "74x12+206+27"   # the text of Kayıtları Aktar
HEADER_TEXT = "40x10+14+68"      # S.No in the grid's header
ROW_Y = (94, 115)                # the middle of grid rows 1 and 2
IP_X, STATUS_X = 76, 692         # inside the IP and the status column
LOG_TEXT = "400x40+300+296"      # the first lines of the log panel
# In the editor and the question box, from their bottom right corner.
SAVE_FROM_CORNER = (97, 20)      # Kaydet
YES_FROM_CORNER = (143, 23)      # Evet

# Both of the M1 (SBXPC) model, whose control is the COM stand-in: the first
# is in the settings the window starts with, the second is added through the
# editor.
TERMINALS = """[
    {"family": "SBXPC", "device": 1,
     "generate": {"count": 40, "start": "2026-12-01T07:45:00", "persons": 20, "seed": 11}},
    {"family": "SBXPC", "device": 1,
     "generate": {"count": 300, "start": "2026-12-01T08:00:00", "persons": 60, "seed": 12}}
]
"""


def qt_cached(target):
    return subprocess.run([ROOT / "scripts/build-qt-windows.sh", "full", target, "--cached"],
                          stdout=subprocess.DEVNULL).returncode == 0


def no_qt(target):
    print(f"window ({target}): skipped: no full Qt for {target} (scripts/build-qt-windows.sh full {target} "
          "builds it, about 10 minutes on 15 cores)")
    return SKIPPED


def build(target):
    if not qt_cached(target):
        return no_qt(target)
    subprocess.run([ROOT / "scripts/install-windows-deps.sh"], check=True, stdout=sys.stderr)
    subprocess.run([ROOT / "scripts/build.sh", PRESETS[target]], check=True, cwd=ROOT, stdout=subprocess.DEVNULL)
    return 0


def settings_text(out, port, count=1):
    return (f"[READERS]\ncount={count}\n[OUTPUT]\npath={out}\npathFile=data.txt\nbackup={out}\n"
            f"backupFile=backup.txt\nscSil=0\n" + reader(1, port))


def reader(n, port):
    return f"[READER_{n}]\nsiraNo={n}\nIP=127.0.0.1\nPort={port}\ncihazId=1\nsifre=0\nmodel=M1 (SBXPC)\n"


def terminal_value(settings, port, key):
    """The value of key in the section of a settings file that has Port=port."""
    section = {}
    for line in settings.read_text(encoding="utf-8", errors="replace").replace("\r", "").splitlines() + ["["]:
        if line.startswith("["):
            if section.get("Port") == str(port) and key in section:
                return section[key]
            section = {}
        elif "=" in line:
            name, _, value = line.partition("=")
            section[name] = value
    return None


class Screen:
    """The display the program is shown on, looked at and clicked in."""

    def __init__(self, display, picture):
        # The tools that look at the screen run in the C locale (in a Turkish
        # one ImageMagick's "fx" expressions print nothing, their names' "i"
        # being another letter there).
        self.env = dict(os.environ, DISPLAY=display, LC_ALL="C.UTF-8")
        self.picture = picture
        self.window = (0, 0, 0, 0)
        self.box = (0, 0, 0, 0)

    def tool(self, *cmd):
        done = subprocess.run(cmd, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
        return done.returncode, done.stdout.decode()

    def geometry(self, title):
        """A top-level window of the program by its title: origin and size,
        or None while it is not on the screen."""
        code, ids = self.tool("xdotool", "search", "--onlyvisible", "--name", title)
        if code != 0 or not ids.split():
            return None
        code, text = self.tool("xdotool", "getwindowgeometry", "--shell", ids.split()[0])
        values = dict(line.split("=", 1) for line in text.split() if "=" in line)
        try:
            return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        except (KeyError, ValueError):
            return None

    def shades(self, area):
        """The darkest and the lightest pixel of a part of the screen given
        relative to the main window's origin (WxH+X+Y): 0 (black) to 100
        (white). Text is black on a light ground; empty cells, an empty log
        and disabled buttons are light only, and a window not drawn yet is
        black only."""
        size, x, y = area.split("+")
        crop = f"{size}+{self.window[0] + int(x)}+{self.window[1] + int(y)}"
        code, text = self.tool("import", "-window", "root", "-crop", crop, "+repage", "-colorspace", "gray",
                               "-format", "%[fx:int(100*minima)] %[fx:int(100*maxima)]", "info:")
        try:
            dark, light = (int(v) for v in text.split())
        except ValueError:
            return None
        return dark, light

    def has_text(self, area):
        s = self.shades(area)
        return s is not None and s[0] < 40 and s[1] > 60

    def main_window_shown(self):
        g = self.geometry("^Yoklama - ")
        if g is None:
            return False
        self.window = g
        # Drawn, not only mapped: the buttons' and the grid header's texts.
        return self.has_text(NEW_BUTTON_TEXT) and self.has_text(HEADER_TEXT)

    def box_shown(self, title):
        g = self.geometry(title)
        if g is None:
            return False
        self.box = g
        return True

    @staticmethod
    def cell(x, row):
        return f"60x10+{x}+{ROW_Y[row] - 5}"

    def click(self, point):
        self.tool("xdotool", "mousemove", str(self.window[0] + point[0]), str(self.window[1] + point[1]),
                  "click", "1")

    def click_in_box(self, from_corner):
        x, y, w, h = self.box
        self.tool("xdotool", "mousemove", str(x + w - from_corner[0]), str(y + h - from_corner[1]), "click", "1")

    def keys(self, *names):
        self.tool("xdotool", "key", *names)

    def type(self, text):
        self.tool("xdotool", "type", "--delay", "20", text)

    def shoot_window(self, file):
        """The main window alone, with the pointer away from the buttons (a
        button under it is drawn raised)."""
        self.tool("xdotool", "mousemove", str(self.window[0] + AWAY[0]), str(self.window[1] + AWAY[1]))
        time.sleep(0.3)
        x, y, w, h = self.window
        self.tool("import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", str(file))

    def keep_failed(self):
        failed = self.picture.with_suffix(".failed.png")
        self.tool("import", "-window", "root", str(failed))
        return f"; the screen is in {failed}"

    def picture_size(self, file):
        code, text = self.tool("identify", "-format", "%w %h", str(file))
        return tuple(int(v) for v in text.split()) if code == 0 else None


class WindowTest:
    def __init__(self, target, work, termsim, cli):
        self.target = target
        self.work = Path(work)
        self.termsim = termsim
        self.cli = cli
        self.bin = ROOT / "build" / PRESETS[target] / "bin"
        self.picture = self.work / "window.png"
        self.app = None
        self.sims = []
        display = (self.work / "display/display").read_text().strip()
        self.screen = Screen(display, self.picture)
        self.env = winelib.wine_env(self.work / "wineprefix", {"DISPLAY": display})
        # The record folder, as a user may name it: C:\Kayıtlar\ in the prefix.
        self.records = self.work / "wineprefix/drive_c/Kayıtlar"
        self.step_started = time.monotonic()

    def say(self, text):
        winelib.say(f"window ({self.target})", text)

    def wait_for(self, step, limit, check):
        winelib.wait_for(step, limit, check, self.screen.keep_failed)
        self.say(f"{step}: {time.monotonic() - self.step_started:.0f} s")
        self.step_started = time.monotonic()

    def start_termsim(self, name):
        (self.work / "terminals.json").write_text(TERMINALS, encoding="utf-8")
        sim = winelib.Termsim(self.termsim, self.work / "terminals.json", self.work / f"{name}.ready",
                              self.work / f"{name}.log")
        self.sims.append(sim)
        if len(sim.ports) != 2:
            raise Failure(f"termsim's ready line names {len(sim.ports)} ports, not 2")
        return sim

    def start_app(self, port):
        app = self.work / "app"
        app.mkdir(parents=True)
        self.records.mkdir(parents=True, exist_ok=True)
        shutil.copy(self.bin / "yoklama.exe", app)
        (app / "yoklama.ini").write_text(settings_text("C:\\Kayıtlar\\", port), encoding="utf-8")
        env = dict(self.env)
        if self.target == "i686":
            # qemu emulates a CPU with AVX2 by default, and Qt's AVX2 drawing
            # code (a masked load, vpmaskmovd, at the end of a line) faults
            # under it, which Wine reports as an illegal instruction: the
            # window gets a CPU without AVX, as many of the users' computers are.
            env["QEMU_CPU"] = "Westmere"
        self.step_started = time.monotonic()
        with open(self.work / "app.log", "wb") as log:
            self.app = subprocess.Popen(winelib.loader(self.target) + ["yoklama.exe"], cwd=app, env=env,
                                        stdin=subprocess.DEVNULL, stdout=log, stderr=log)

    def close_with_confirmation(self, limit):
        self.screen.click(CLOSE_BUTTON)
        self.wait_for("the question before closing", 60, lambda: self.screen.box_shown("^Program kapatılacak!$"))
        time.sleep(0.3)
        self.screen.click_in_box(YES_FROM_CORNER)
        self.wait_for("the program's end after Evet", limit, lambda: self.app.poll() is not None)
        code, self.app = self.app.returncode, None
        if code != 0:
            raise Failure(f"yoklama.exe ended with exit code {code}")

    def check_picture(self):
        # The designed size, or the screen's free part where that is smaller:
        # the screen here leaves the designed size.
        size = self.screen.picture_size(self.picture)
        if size != DESIGNED_SIZE:
            raise Failure(f"the window is {size}, not {DESIGNED_SIZE}: {self.picture}")
        self.say(f"picture: {self.picture} ({size[0]}x{size[1]})")

    def settings_used(self):
        """The program's own settings file after the run: the user's
        application-data folder once the program keeps it there (the one
        beside it copied there on the first start), beside the program before."""
        users = self.work / "wineprefix/drive_c/users"
        found = sorted(users.glob("*/AppData/Roaming/Yoklama/yoklama.ini"))
        return found[0] if found else self.work / "app/yoklama.ini"

    def x86_64(self):
        sim = self.start_termsim("termsim")
        self.start_app(sim.ports[0])
        s = self.screen
        self.wait_for("the window", 90, s.main_window_shown)

        # A terminal added through the editor: address, port, device, model.
        s.click(NEW_BUTTON)
        self.wait_for("the editor (Yeni Terminal)", 30, lambda: s.box_shown("^Terminal Bilgileri$"))
        time.sleep(0.5)
        for value in ("127.0.0.1", str(sim.ports[1]), "1"):
            s.keys("Tab", "ctrl+a")
            s.type(value)
        # Past the password, to the model: the first, M1 (SBXPC).
        s.keys("Tab", "Tab", "Home")
        time.sleep(0.3)
        s.click_in_box(SAVE_FROM_CORNER)
        self.wait_for("the new terminal in the grid (Kaydet)", 30, lambda: s.has_text(s.cell(IP_X, 1)))

        s.click(TRANSFER_BUTTON)
        self.wait_for("the end of the transfer (status cells filled, log filled, buttons enabled)", 120,
                      lambda: s.has_text(s.cell(STATUS_X, 0)) and s.has_text(s.cell(STATUS_X, 1))
                      and s.has_text(TRANSFER_TEXT) and s.has_text(LOG_TEXT))
        s.shoot_window(self.picture)
        self.close_with_confirmation(60)

        # The settings the program wrote list the terminal the editor added.
        settings = self.settings_used()
        if terminal_value(settings, sim.ports[1], "IP") != "127.0.0.1":
            raise Failure(f"{settings} lists no terminal at 127.0.0.1:{sim.ports[1]}")
        if terminal_value(settings, sim.ports[1], "model") != "M1 (SBXPC)":
            raise Failure(f"{settings}: the terminal at port {sim.ports[1]} is not of the model M1 (SBXPC)")
        self.say(f"settings: {settings} lists the new terminal (127.0.0.1:{sim.ports[1]}, M1 (SBXPC))")

        # Every record termsim handed out, once, in both files.
        served = sum(winelib.termsim_state(self.termsim, port)["readMark"] for port in sim.ports)
        for name in ("data.txt", "backup.txt"):
            file = self.records / name
            if not file.exists():
                raise Failure(f"no {name} in {self.records}")
            lines = file.read_bytes().count(b"\n")
            if lines != served:
                raise Failure(f"{name} has {lines} lines; termsim handed out {served} records")
        sim.stop()

        # The same lines as the Linux program's from the same terminals.
        sim = self.start_termsim("termsim-linux")
        linux = self.work / "linux"
        linux.mkdir()
        (linux / "yoklama.ini").write_text(settings_text(f"{linux}/", sim.ports[0], 2) + reader(2, sim.ports[1]),
                                            encoding="utf-8")
        if subprocess.run([str(self.cli), "collect", "--settings", str(linux / "yoklama.ini"), "--quiet"],
                          stdin=subprocess.DEVNULL).returncode != 0:
            raise Failure("the Linux yoklama-cli did not collect")
        for name in ("data.txt", "backup.txt"):
            if (self.records / name).read_bytes() != (linux / name).read_bytes():
                raise Failure(f"{name} differs from the Linux yoklama-cli's ({self.records / name}, {linux / name})")
        self.say(f"records: {served} lines in data.txt and backup.txt, the Linux yoklama-cli's byte for byte")
        self.check_picture()

    def i686(self):
        # The settings list one terminal, on loopback, which is not contacted.
        self.start_app(1)
        s = self.screen
        self.wait_for("the window (one 32-bit program start under qemu)", 400, s.main_window_shown)
        time.sleep(0.5)
        s.shoot_window(self.picture)
        self.check_picture()
        if not s.has_text(TRANSFER_TEXT):
            raise Failure("the window's buttons are not drawn")
        if not s.has_text(s.cell(IP_X, 0)):
            raise Failure("the grid's first row is not drawn")
        self.close_with_confirmation(180)

    def run(self):
        for name in ("app", "linux"):
            shutil.rmtree(self.work / name, ignore_errors=True)
        for name in ("window.png", "window.failed.png"):
            (self.work / name).unlink(missing_ok=True)
        try:
            getattr(self, self.target)()
        finally:
            if self.app is not None:
                winelib.stop_pid(self.app.pid)
            for sim in self.sims:
                sim.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command", choices=("build", "run"))
    parser.add_argument("target", choices=winelib.TARGETS)
    parser.add_argument("--work")
    parser.add_argument("--termsim")
    parser.add_argument("--cli")
    args = parser.parse_args()
    winelib.stop_on_terminate()
    try:
        if args.command == "build":
            sys.exit(build(args.target))
        if not (ROOT / "build" / PRESETS[args.target] / "bin/yoklama.exe").exists():
            sys.exit(no_qt(args.target) if not qt_cached(args.target) else
                     f"no yoklama.exe in build/{PRESETS[args.target]}: its build fixture failed")
        started = time.monotonic()
        WindowTest(args.target, args.work, args.termsim, args.cli).run()
        winelib.say(f"window ({args.target})", f"passed in {time.monotonic() - started:.0f} s")
    except (Failure, subprocess.CalledProcessError, OSError) as e:
        winelib.say(f"window ({args.target})", str(e))
        sys.exit(1)


if __name__ == "__main__":
    main()
