#!/usr/bin/env python3
"""The Wine tests' fixtures, each a ctest test (tests/wine/CMakeLists.txt):

  fixture.py build TARGET
      the Windows build of the target (scripts/build.sh windows[-i686]) and
      the platform layer's tests (tests/windows/, into build/windows-platform[-i686])
  fixture.py session-start --target T --prefix P [--register DLL]...
          [--register-listed BIN]... [--short-date] [--protect EXE --into DIR]
          [--fonts] [--display FILE] [--fresh] [--no-menus]
      the prefix's Wine session, kept until session-stop: its Wine server and
      helper processes, the COM servers registered, and for the comparison
      with the Linux program the Linux locale's short date as the Windows
      user's and passwords protected for that user (DIR/protected-N.txt)
  fixture.py session-stop --prefix P [--remove]
  fixture.py termsim-start --termsim BIN --config JSON --state DIR
      termsim until termsim-stop; DIR/ready holds its ready line
  fixture.py termsim-stop --state DIR
  fixture.py display-start --state DIR [--screen WxHxD]
      a virtual display (Xvfb) until display-stop; DIR/display names it
  fixture.py display-stop --state DIR
  fixture.py run [--target T --prefix P] [--env NAME=FILE]... -- PROGRAM ARGS...
      runs a test program in a started session (a Windows one under the
      target's loader), with NAME set to the first line of FILE: what a
      fixture wrote at run time

Wine's session is started by a fixture, not by each test: its helper
processes would otherwise outlive the test, one test's helpers would serve
the next, and each start would cost seconds (for a 32-bit prefix, a minute).
"""
import argparse
import locale
import os
import shutil
import subprocess
import sys
from pathlib import Path

import winelib
from winelib import ROOT, Failure

WHO = "wine fixture"
PASSWORDS = ("4321", "1234")


def build(args):
    suffix = "" if args.target == "x86_64" else "-i686"
    jobs = os.environ.get("YOKLAMA_JOBS", "2")
    subprocess.run([ROOT / "scripts/install-windows-deps.sh"], check=True, stdout=sys.stderr)
    subprocess.run([ROOT / "scripts/build.sh", f"windows{suffix}"], check=True, cwd=ROOT)
    platform = ROOT / f"build/windows-platform{suffix}"
    if not (platform / "build.ninja").exists():
        subprocess.run(["cmake", "-S", ROOT / "tests/windows", "-B", platform, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release",
                        f"-DCMAKE_TOOLCHAIN_FILE={ROOT}/cmake/toolchains/mingw-{args.target}.cmake"],
                       check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", platform, f"-j{jobs}"], check=True)


def short_date(env):
    """The Linux Turkish locale's short date as the Windows user's, as a user
    may set it in the Control Panel: Finger Keeper lines carry the date in the
    regional short date's separator ("-" in Linux's Turkish locale, "." on a
    Turkish Windows), and both programs must write the same lines. Wine
    resets these values when the user's locale changes: the session and its
    tests run in that locale."""
    locale.setlocale(locale.LC_TIME, env["LC_ALL"])
    fmt = locale.nl_langinfo(locale.D_FMT)
    windows = fmt.replace("%d", "dd").replace("%m", "MM").replace("%Y", "yyyy")
    separator = fmt[2] if fmt.startswith("%d") else "/"
    for name, value in (("sShortDate", windows), ("sDate", separator)):
        cmd = [winelib.WINE64, "reg", "add", r"HKCU\Control Panel\International", "/v", name, "/d", value, "/f"]
        if winelib.quiet(cmd, env) != 0:
            raise Failure(f"reg add {name} failed")


def fonts(env):
    """Wine's fonts in the prefix (this Wine does not read its own font folder;
    without them Turkish letters are cut), and DejaVu Sans Mono under the name
    of Courier New, which Wine lacks and the log panel's fixed-pitch font
    falls back to on Windows."""
    folder = Path(env["WINEPREFIX"]) / "drive_c/windows/Fonts"
    folder.mkdir(parents=True, exist_ok=True)
    for font in Path("/usr/share/wine/fonts").glob("*.ttf"):
        shutil.copy(font, folder)
    mono = Path("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")
    if mono.exists():
        shutil.copy(mono, folder)
        winelib.quiet([winelib.WINE64, "reg", "add", r"HKCU\Software\Wine\Fonts\Replacements", "/v",
                       "Courier New", "/d", "DejaVu Sans Mono", "/f"], env)


def session_start(args):
    prefix = Path(args.prefix)
    extra = {}
    if args.short_date:
        extra["LC_ALL"] = "tr_TR.UTF-8"
    if args.display:
        extra["DISPLAY"] = Path(args.display).read_text().strip()
    env = winelib.wine_env(prefix, extra, winelib.NO_MENUS if args.no_menus else "mscoree,mshtml=")
    if args.fresh:
        winelib.stop_session(prefix)
        shutil.rmtree(prefix, ignore_errors=True)
    winelib.start_session(prefix, env)
    if args.fonts:
        fonts(env)
    servers = [Path(p) for p in args.register]
    for folder in args.register_listed:
        servers += winelib.listed_servers(folder)
    for server in servers:
        winelib.register(args.target, server, env)
    if args.short_date:
        short_date(env)
    if args.protect:
        for password in PASSWORDS:
            code, text = winelib.output(winelib.loader(args.target) + [args.protect, password], env)
            if code != 0 or not text.strip():
                raise Failure(f"{args.protect} {password} ended with {code}")
            Path(args.into, f"protected-{password}.txt").write_text(text.strip() + "\n")
    winelib.say(WHO, f"session of {prefix} started, {len(servers)} COM servers registered")


def session_stop(args):
    winelib.stop_session(args.prefix)
    if args.remove and not os.environ.get("YOKLAMA_KEEP_PREFIX"):
        shutil.rmtree(args.prefix, ignore_errors=True)


def termsim_start(args):
    state = Path(args.state)
    state.mkdir(parents=True, exist_ok=True)
    stop_recorded(state / "termsim.pid")
    sim = winelib.Termsim(args.termsim, args.config, state / "ready", state / "termsim.log", detached=True)
    (state / "termsim.pid").write_text(f"{sim.pid}\n")
    winelib.say(WHO, f"termsim {sim.pid} serves ports {sim.ports}")


def stop_recorded(pid_file):
    """Ends the process a start fixture recorded (by its id), if it runs."""
    if pid_file.exists():
        text = pid_file.read_text().strip()
        pid_file.unlink()
        if text:
            winelib.stop_pid(int(text))


def termsim_stop(args):
    stop_recorded(Path(args.state) / "termsim.pid")


def display_start(args):
    state = Path(args.state)
    state.mkdir(parents=True, exist_ok=True)
    stop_recorded(state / "display.pid")
    read_end, write_end = os.pipe()
    # No window manager: the windows open where Wine puts them, with the frame
    # Wine draws itself; the screen leaves the window its designed size.
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", args.screen,
                               "-nolisten", "tcp"], pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        raise Failure("Xvfb named no display")
    (state / "display.pid").write_text(f"{server.pid}\n")
    (state / "display").write_text(f":{number}\n")
    winelib.say(WHO, f"display :{number} (Xvfb {server.pid})")


def display_stop(args):
    stop_recorded(Path(args.state) / "display.pid")


def run(args):
    program = args.program
    if program and program[0] == "--":
        program = program[1:]
    if not program:
        raise Failure("run: no program")
    env = winelib.wine_env(args.prefix) if args.prefix else dict(os.environ)
    for pair in args.env:
        name, _, file = pair.partition("=")
        lines = Path(file).read_text().splitlines() if Path(file).exists() else []
        if not lines:
            raise Failure(f"{file} holds no value for {name}: its fixture did not run")
        env[name] = lines[0]
    if args.target:
        if not Path(program[0]).exists():
            raise Failure(f"no {program[0]}: its build fixture did not run")
        program = winelib.loader(args.target) + program
    os.execvpe(program[0], program, env)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    p = commands.add_parser("build")
    p.add_argument("target", choices=winelib.TARGETS)
    p.set_defaults(func=build)
    p = commands.add_parser("session-start")
    p.add_argument("--target", choices=winelib.TARGETS, required=True)
    p.add_argument("--prefix", required=True)
    p.add_argument("--register", action="append", default=[])
    p.add_argument("--register-listed", action="append", default=[])
    p.add_argument("--short-date", action="store_true")
    p.add_argument("--protect")
    p.add_argument("--into")
    p.add_argument("--fonts", action="store_true")
    p.add_argument("--display")
    p.add_argument("--fresh", action="store_true")
    p.add_argument("--no-menus", action="store_true")
    p.set_defaults(func=session_start)
    p = commands.add_parser("session-stop")
    p.add_argument("--prefix", required=True)
    p.add_argument("--remove", action="store_true")
    p.set_defaults(func=session_stop)
    p = commands.add_parser("termsim-start")
    p.add_argument("--termsim", required=True)
    p.add_argument("--config", required=True)
    p.add_argument("--state", required=True)
    p.set_defaults(func=termsim_start)
    p = commands.add_parser("termsim-stop")
    p.add_argument("--state", required=True)
    p.set_defaults(func=termsim_stop)
    p = commands.add_parser("display-start")
    p.add_argument("--state", required=True)
    p.add_argument("--screen", default="1100x760x24")
    p.set_defaults(func=display_start)
    p = commands.add_parser("display-stop")
    p.add_argument("--state", required=True)
    p.set_defaults(func=display_stop)
    p = commands.add_parser("run")
    p.add_argument("--target", choices=winelib.TARGETS)
    p.add_argument("--prefix")
    p.add_argument("--env", action="append", default=[])
    p.add_argument("program", nargs=argparse.REMAINDER)
    p.set_defaults(func=run)
    args = parser.parse_args()
    try:
        args.func(args)
    except (Failure, subprocess.CalledProcessError, OSError) as e:
        winelib.say(WHO, str(e))
        sys.exit(1)


if __name__ == "__main__":
    main()
