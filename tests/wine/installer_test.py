#!/usr/bin/env python3
"""The Windows installer under Wine, in the started session of a new prefix
(the fixture installer.session), as an administrator installs and removes it
on a 64-bit Windows:

  installer_test.py INSTALLER --prefix PREFIX --termsim BIN

  1. silent install (/S) through tools/wine32/wine32 (the installer is 32-bit);
  2. the files in C:\\Program Files (x86)\\Yoklama (those of the zip beside the
     installer, byte for byte, when it is there, and the uninstaller), no DLL
     among them, the uninstall entry in the registry's 32-bit view, the
     Start-menu shortcuts; installing again over it replaces the programs;
  3. the installed yoklama-cli.exe: --version, then a collection from a
     termsim terminal (Finger Keeper, through the FKAttend.dll stand-in of
     build/windows-i686-gui/bin, copied into the program's folder as a user
     puts the maker's library there), with the settings and record files in
     %APPDATA%\\Yoklama as the program keeps them;
  4. an uninstall without a nightly task ends with 0, saying nothing of one;
     installed again;
  5. a program file in use stops the uninstaller before it removes anything
     (exit code 32);
  6. silent uninstall (Uninstall.exe /S, as the control panel's
     QuietUninstallString runs it): the programs, the documents, the
     shortcuts, the uninstall entry and the nightly task (registered from the
     installed yoklama-gece.xml as docs/windows-guide.md says) gone; the
     settings and record files kept, and the library the user put into the
     program's folder with it.
Before any of it, and on the installed Uninstall.exe: the texts of the pages
are our own Turkish, none of the installer tool's misspelt ones
(tests/e2e/installer_texts.sh).

Every step's time is printed. 32-bit programs start slowly here (Wine's
32-bit loader under qemu-i386): the test starts eight (the installer three
times, yoklama-cli.exe twice, the uninstaller three times). A failed check is
counted and the test goes on; a failed step that later ones need ends it.
Run with YOKLAMA_KEEP_PREFIX=1 to keep the prefix for a look.
"""
import argparse
import hashlib
import re
import shutil
import subprocess
import sys
import time
import zipfile
from pathlib import Path

import winelib
from winelib import ROOT, Failure

INSTDIR = r"C:\Program Files (x86)\Yoklama"
PROGRAMS_MENU = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Yoklama"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Yoklama"
EXPECTED = ["yoklama.exe", "yoklama-cli.exe", "Uninstall.exe", "README.md", "KAYNAKLAR.txt",
            "docs/windows-guide.md", "docs/windows.md", "docs/schedule.md", "lisanslar/LGPL-3.txt",
            "lisanslar/GPL-3.txt", "lisanslar/Qt-telif.txt"]
FK_STANDIN = ROOT / "build/windows-i686-gui/bin/FKAttend.dll"


def say(text):
    winelib.say("installer", text)


class InstallerTest:
    def __init__(self, installer, prefix, termsim):
        self.installer = Path(installer).resolve()
        self.version = re.sub(r"^Yoklama-Kurulum-", "", self.installer.stem)
        self.prefix = Path(prefix)
        self.work = self.prefix.parent
        self.termsim = termsim
        self.env = winelib.wine_env(self.prefix, overrides=winelib.NO_MENUS)
        self.failures = 0
        self.timings = []
        self.instdir = None
        self.zip_top = None
        self.appdata = None
        self.appdata_win = None
        self.holder = None
        self.collected = False
        self.task_file = self.prefix / "drive_c/windows/system32/tasks/Yoklama/GeceToplama"

    # --- helpers ---------------------------------------------------------------

    def fail(self, text):
        say(f"FAIL: {text}")
        self.failures += 1

    def step(self, name, action):
        say(f"== {name}")
        started = time.monotonic()
        action()
        self.timings.append(f"{name:<34} {time.monotonic() - started:7.1f} s")

    def win64(self, *args):
        """A 64-bit Windows program of the session (Wine's own tools): its exit
        code and output."""
        return winelib.output([winelib.WINE64, *args], self.env)

    def wine32(self, *args, log):
        with open(self.work / log, "wb") as out:
            return subprocess.run([winelib.WINE32, *args], env=self.env, stdin=subprocess.DEVNULL, stdout=out,
                                  stderr=subprocess.STDOUT).returncode

    def unix_path(self, path):
        return Path(self.win64("winepath", "-u", path)[1].splitlines()[0])

    def install(self, log, when=""):
        code = self.wine32(str(self.installer), "/S", log=log)
        if code != 0:
            raise Failure(f"the installer ended with {code}{when}")

    # --- the steps -------------------------------------------------------------

    def details(self):
        """Its version resource (UTF-16 strings: each key, then its value),
        which Windows shows under Properties > Details."""
        text = subprocess.run(["strings", "-a", "-el", str(self.installer)], stdout=subprocess.PIPE,
                              check=True).stdout.decode("utf-8", "replace").splitlines()

        def value(key):
            return text[text.index(key) + 1] if key in text[:-1] else ""

        for key, want in (("ProductName", "Yoklama"), ("ProductVersion", self.version),
                          ("FileVersion", self.version)):
            if value(key) != want:
                self.fail(f"{key} is '{value(key)}'")
        if not re.match(r"^Qt [0-9].*mingw32.*NSIS ", value("Comments")):
            self.fail(f"Comments lack the versions of Qt, the compiler and NSIS: '{value('Comments')}'")

    def texts(self):
        """The texts of the pages, unpacked from the program: our own Turkish
        (the finish page's among them), none of the tool's misspelt ones."""
        if subprocess.run([ROOT / "tests/e2e/installer_texts.sh", self.installer]).returncode != 0:
            self.fail("the installer's texts (above)")

    def first_install(self):
        # The first 32-bit program in a prefix also makes its 32-bit half.
        self.install("install.log")
        code, pf86 = self.win64("cmd", "/c", "echo %ProgramFiles(x86)%")
        if pf86.strip() != r"C:\Program Files (x86)":
            self.fail(f"ProgramFiles(x86) is '{pf86.strip()}'")
        self.instdir = self.unix_path(INSTDIR)
        if not self.instdir.is_dir():
            raise Failure(f"nothing installed in {INSTDIR} ({self.instdir})")

    def files(self):
        for f in EXPECTED:
            file = self.instdir / f
            if not file.is_file() or file.stat().st_size == 0:
                self.fail(f"{INSTDIR}\\{f} is missing")
        dlls = [str(p) for p in self.instdir.rglob("*") if p.suffix.lower() == ".dll"]
        if dlls:
            self.fail(f"the installer put a DLL into {INSTDIR}: {dlls}")
        # The zip beside the installer carries the same files.
        zip_file = self.installer.with_name(f"Yoklama-{self.version}-windows-i686.zip")
        if not zip_file.exists():
            say(f"no {zip_file.name} beside the installer: the files are not compared with it")
            return
        unpacked = self.work / "zip"
        shutil.rmtree(unpacked, ignore_errors=True)
        with zipfile.ZipFile(zip_file) as z:
            z.extractall(unpacked)
        self.zip_top = next(unpacked.iterdir())
        zipped = sorted(str(p.relative_to(self.zip_top)) for p in self.zip_top.rglob("*") if p.is_file())
        installed = sorted(str(p.relative_to(self.instdir)) for p in self.instdir.rglob("*")
                           if p.is_file() and p.name != "Uninstall.exe")
        if zipped != installed:
            self.fail(f"the installed files are not those of {zip_file.name}: "
                      f"only in the zip {sorted(set(zipped) - set(installed))}, "
                      f"only installed {sorted(set(installed) - set(zipped))}")
        for f in zipped:
            if (self.instdir / f).exists() and (self.zip_top / f).read_bytes() != (self.instdir / f).read_bytes():
                self.fail(f"{f} differs from the zip's")

    def registry(self):
        # The 32-bit installer writes to the registry's 32-bit view
        # (Wow6432Node), where the control panel reads it too.
        code, text = self.win64("reg", "query", UNINSTALL_KEY, "/reg:32")
        if code != 0:
            self.fail("no uninstall entry in the 32-bit view")
        lines = {" ".join(line.split()) for line in text.splitlines()}
        for want in (f"DisplayName REG_SZ Yoklama {self.version}", f"DisplayVersion REG_SZ {self.version}",
                     "Publisher REG_SZ Yoklama", f"InstallLocation REG_SZ {INSTDIR}",
                     f"DisplayIcon REG_SZ {INSTDIR}\\yoklama.exe,0",
                     f'UninstallString REG_SZ "{INSTDIR}\\Uninstall.exe"',
                     f'QuietUninstallString REG_SZ "{INSTDIR}\\Uninstall.exe" /S',
                     "NoModify REG_DWORD 0x1", "NoRepair REG_DWORD 0x1"):
            if want not in lines:
                self.fail(f"uninstall entry lacks: {want}")
        # EstimatedSize in KB: at least the two programs.
        size = next((int(f[2], 16) for f in (line.split() for line in text.splitlines())
                     if len(f) == 3 and f[0] == "EstimatedSize" and re.match(r"^0x[0-9a-fA-F]+$", f[2])), None)
        programs = ((self.instdir / "yoklama.exe").stat().st_size +
                    (self.instdir / "yoklama-cli.exe").stat().st_size) // 1024
        if size is None or size < programs:
            self.fail(f"EstimatedSize is '{size if size is not None else 'missing'}' KB, "
                      f"the programs alone are {programs} KB")
        # Nothing in the 64-bit view.
        if self.win64("reg", "query", UNINSTALL_KEY, "/reg:64")[0] == 0:
            self.fail("an uninstall entry in the 64-bit view too")

    def shortcuts(self):
        menu = self.unix_path(PROGRAMS_MENU)
        link = menu / "Yoklama.lnk"
        if not link.is_file():
            self.fail(f"no Start-menu shortcut {PROGRAMS_MENU}\\Yoklama.lnk")
        if not (menu / "Yoklama'yı Kaldır.lnk").is_file():
            self.fail("no Start-menu shortcut to the uninstaller")
        if link.is_file():
            # A shell link keeps its target's path (also as UTF-16).
            data = link.read_bytes()
            target = "yoklama\\yoklama.exe"
            if target not in data.decode("latin-1").lower() and target not in data.decode(
                    "utf-16-le", "replace").lower() and target not in data[1:].decode("utf-16-le", "replace").lower():
                self.fail("Yoklama.lnk does not point to yoklama.exe")

    def reinstall(self):
        """A new install over an older one replaces its programs."""
        cli = self.instdir / "yoklama-cli.exe"
        cli.write_bytes(b"older version\r\n")
        self.install("reinstall.log", " when run again")
        if self.zip_top is not None:
            if cli.read_bytes() != (self.zip_top / "yoklama-cli.exe").read_bytes():
                self.fail("installing again did not replace yoklama-cli.exe")
        elif cli.stat().st_size <= 1000000:
            self.fail("installing again did not replace yoklama-cli.exe")

    def cli_version(self):
        code = self.wine32(f"{INSTDIR}\\yoklama-cli.exe", "--version", log="version.txt")
        if code != 0:
            self.fail(f"yoklama-cli.exe --version ended with {code}")
        printed = (self.work / "version.txt").read_text(errors="replace").replace("\r", "")
        if f"yoklama-cli {self.version}" not in printed.splitlines():
            self.fail(f"--version printed: {printed}")

    def user_folder(self):
        code, text = self.win64("cmd", "/c", "echo %APPDATA%")
        self.appdata_win = text.splitlines()[0].strip() + "\\Yoklama"
        self.appdata = self.unix_path(self.appdata_win)
        if not str(self.appdata):
            raise Failure(f"no folder for {self.appdata_win}")
        self.appdata.mkdir(parents=True, exist_ok=True)

    def collect(self):
        """A Finger Keeper terminal of termsim, natively here on the loopback."""
        config = self.work / "termsim.json"
        config.write_text('{"terminals": [{"family": "FKAttend", "listen": "127.0.0.1:0", "device": 1, '
                          '"password": 0, "generate": {"count": 25, "start": "2026-12-01T08:00:00", '
                          '"persons": 5, "seed": 7}}]}\n')
        sim = winelib.Termsim(self.termsim, config, self.work / "termsim.ready", self.work / "termsim.log")
        try:
            self.user_folder()
            # The maker's library goes beside the program, where it is loaded from.
            shutil.copy(FK_STANDIN, self.instdir / "FKAttend.dll")
            # The settings as the window writes them, in the user's folder.
            lines = ["[READERS]", "count=1", "[OUTPUT]", f"path={self.appdata_win}\\", "pathFile=data.txt",
                     f"backup={self.appdata_win}\\", "backupFile=backup.txt", "scSil=0", "[READER_1]",
                     "siraNo=1", "IP=127.0.0.1", f"Port={sim.ports[0]}", "cihazId=1", "sifre=0",
                     "model=Finger Keeper 01"]
            (self.appdata / "yoklama.ini").write_bytes("".join(f"{line}\r\n" for line in lines).encode())
            code = self.wine32(f"{INSTDIR}\\yoklama-cli.exe", "--settings", f"{self.appdata_win}\\yoklama.ini",
                               "collect", "--all", log="collect.txt")
            self.collected = True
            if code != 0:
                self.fail(f"yoklama-cli.exe collect ended with {code}: {(self.work / 'collect.txt').read_text()}")
            data = self.appdata / "data.txt"
            lines = data.read_bytes().count(b"\n") if data.exists() else 0
            if lines != 25:
                self.fail(f"the data file has {lines} lines, termsim held 25")
            backup = self.appdata / "backup.txt"
            if not data.exists() or not backup.exists() or data.read_bytes() != backup.read_bytes():
                self.fail("the data and backup files differ")
        finally:
            sim.stop()

    def uninstaller_texts(self):
        if subprocess.run([ROOT / "tests/e2e/installer_texts.sh", "--uninstaller",
                           self.instdir / "Uninstall.exe"]).returncode != 0:
            self.fail("the installed uninstaller's texts (above)")

    def uninstall_in_place(self, name):
        """Run in place (`_?=`: it does not copy itself away and end at once),
        the uninstaller's exit code is its own; `_?=` must come last and
        unquoted, blanks and all: Wine would quote an argument with blanks, a
        batch file's line is passed as it stands."""
        batch = self.work / f"{name}.bat"
        batch.write_bytes(f'@"{INSTDIR}\\Uninstall.exe" /S _?={INSTDIR}\r\n@exit /b %errorlevel%\r\n'.encode())
        return self.wine32(r"C:\windows\syswow64\cmd.exe", "/c", winelib.windows_path(batch), log=f"{name}.log")

    def uninstall_without_task(self):
        """Without a nightly task the uninstaller says nothing of one: it ends
        with 0 (a refused deletion would end it with 3). Wine's schtasks
        answers /Query with 0 for a task it does not have, so this takes the
        uninstaller's second look, at the Task Scheduler's store. Installed
        again afterwards."""
        if self.task_file.exists():
            raise Failure("a nightly task is already there")
        code = self.uninstall_in_place("uninstall-no-task")
        if code != 0:
            self.fail(f"the uninstaller ended with {code} without a nightly task (expected 0)")
        if (self.instdir / "yoklama-cli.exe").exists():
            self.fail("the uninstaller without a nightly task left yoklama-cli.exe")
        self.install("install-again.log", " when run after the uninstall")
        if not (self.instdir / "yoklama-cli.exe").is_file():
            raise Failure("installed again, but no yoklama-cli.exe")

    def create_task(self):
        """The nightly task, created as docs/windows-guide.md tells the user
        (from the installed file, under its name), stands in the Task
        Scheduler's store until the uninstaller removes it."""
        if not (self.instdir / "yoklama-gece.xml").is_file():
            raise Failure("no yoklama-gece.xml installed")
        code = winelib.quiet([winelib.WINE64, "schtasks.exe", "/Create", "/XML", f"{INSTDIR}\\yoklama-gece.xml",
                              "/TN", r"Yoklama\GeceToplama", "/F"], self.env, timeout=120)
        if code != 0:
            raise Failure("schtasks /Create /XML refused the installed yoklama-gece.xml")
        if not self.task_file.is_file():
            raise Failure(f"schtasks stored no task at {self.task_file}")

    def refused_in_use(self):
        """A program file in use (a running window or nightly task holds it;
        here a small program of the test holds it sharing nothing, as Windows
        holds a running program's file) stops the uninstaller before it
        removes anything."""
        holder = self.work / "hold-file.exe"
        ready = self.work / "held.ready"
        subprocess.run(["x86_64-w64-mingw32-gcc", "-municode", "-O2", "-static", "-o", holder,
                        ROOT / "tests/windows/HoldFile.c"], check=True)
        ready.unlink(missing_ok=True)
        self.holder = subprocess.Popen([winelib.WINE64, str(holder), f"{INSTDIR}\\yoklama-cli.exe",
                                        winelib.windows_path(ready), "300"], env=self.env,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        try:
            winelib.wait_for("hold-file.exe holding yoklama-cli.exe", 60,
                             lambda: ready.exists() or self.holder.poll() is not None, every=0.2)
            if not ready.exists():
                raise Failure("hold-file.exe could not hold yoklama-cli.exe")
            code = self.uninstall_in_place("uninstall-in-use")
        finally:
            winelib.stop_pid(self.holder.pid)
            self.holder = None
        if code != 32:
            raise Failure(f"the uninstaller ended with {code} while yoklama-cli.exe was in use (expected 32)")
        for f in ("yoklama.exe", "yoklama-cli.exe", "Uninstall.exe", "README.md"):
            if not (self.instdir / f).exists():
                raise Failure(f"the uninstaller refused but removed {f}")
        if self.win64("reg", "query", UNINSTALL_KEY, "/reg:32")[0] != 0:
            raise Failure("the uninstaller refused but removed the uninstall entry")
        if not (self.unix_path(PROGRAMS_MENU) / "Yoklama.lnk").exists():
            raise Failure("the uninstaller refused but removed the Start-menu shortcut")
        if not self.task_file.is_file():
            raise Failure("the uninstaller refused but removed the nightly task")

    def uninstall(self):
        """The uninstaller copies itself to the temporary folder, starts the
        copy and ends at once (so that it can remove itself): its work is
        done when the uninstall entry, the last thing it removes, is gone."""
        code = self.wine32(f"{INSTDIR}\\Uninstall.exe", "/S", log="uninstall.log")
        if code != 0:
            raise Failure(f"the uninstaller ended with {code}")
        winelib.wait_for("the removal of the uninstall entry", 600,
                         lambda: self.win64("reg", "query", UNINSTALL_KEY, "/reg:32")[0] != 0, every=2)

    def removed(self):
        for f in ("yoklama.exe", "yoklama-cli.exe", "Uninstall.exe", "README.md", "KAYNAKLAR.txt", "docs",
                  "lisanslar"):
            if (self.instdir / f).exists():
                self.fail(f"{INSTDIR}\\{f} is still there")
        menu = self.unix_path(PROGRAMS_MENU)
        if menu.exists():
            self.fail(f"the Start-menu folder is still there: {sorted(p.name for p in menu.iterdir())}")
        # What the user put into the program's folder stays, and so does the
        # folder; an empty folder goes.
        if self.collected:
            left = sorted(str(p.relative_to(self.instdir)) for p in self.instdir.rglob("*")) \
                if self.instdir.exists() else ["(no folder)"]
            if left != ["FKAttend.dll"]:
                self.fail(f"the program's folder holds {left}, expected only the user's FKAttend.dll")
        elif self.instdir.exists():
            self.fail("the empty program folder is still there")
        if self.user_files() != self.kept:
            self.fail("the user's settings or record files changed or went")
        if self.task_file.exists():
            self.fail("the nightly task \\Yoklama\\GeceToplama is still registered")

    def user_files(self):
        return {p.name: hashlib.sha256(p.read_bytes()).hexdigest() for p in sorted(self.appdata.iterdir())
                if p.is_file()}

    def run(self):
        self.work.mkdir(parents=True, exist_ok=True)
        self.step("installer details", self.details)
        self.step("installer texts", self.texts)
        self.step("silent install (/S, 32-bit)", self.first_install)
        self.step("installed files", self.files)
        self.step("uninstall entry (registry)", self.registry)
        self.step("Start-menu shortcuts", self.shortcuts)
        self.step("install over it again (/S, 32-bit)", self.reinstall)
        self.step("yoklama-cli.exe --version (32-bit)", self.cli_version)
        if FK_STANDIN.is_file():
            self.step("yoklama-cli.exe collect (32-bit)", self.collect)
        else:
            say(f"no {FK_STANDIN}: no collection with the installed program")
            # The user's files as the program would have left them.
            self.user_folder()
            (self.appdata / "yoklama.ini").write_bytes(b"[READERS]\r\ncount=0\r\n")
            (self.appdata / "data.txt").write_bytes(b"0001 2026-12-01 08:00:00\r\n")
        self.kept = self.user_files()
        self.step("uninstaller texts", self.uninstaller_texts)
        self.step("uninstall without a nightly task", self.uninstall_without_task)
        self.step("nightly task created (schtasks)", self.create_task)
        self.step("uninstall refused while a program is in use", self.refused_in_use)
        self.step("silent uninstall (/S, 32-bit)", self.uninstall)
        self.step("after uninstall", self.removed)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("installer")
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--termsim", required=True)
    args = parser.parse_args()
    winelib.stop_on_terminate()
    if not Path(args.installer).is_file():
        say(f"no installer at {args.installer}")
        sys.exit(2)
    test = InstallerTest(args.installer, args.prefix, args.termsim)
    try:
        test.run()
    except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired, OSError) as e:
        say(str(e))
        test.failures += 1
    print(f"\nInstaller test of {test.installer.name}:")
    for line in test.timings:
        print(f"  {line}")
    if test.failures:
        print(f"{test.failures} check(s) failed")
        sys.exit(1)
    print("all checks passed")


if __name__ == "__main__":
    main()
