#!/usr/bin/env python3
"""The nightly task (packaging/windows/yoklama-gece.xml) through Wine's
schtasks, in a started session of its own prefix:

  task_xml_test.py --prefix PREFIX

Wine 8 takes the file (its UTF-16 and the Turkish letters of the description)
and stores the registration details and settings, but drops the trigger, the
principal and the action's command and arguments, refuses /RU and /RP, and
prints nothing for /Query: those are checked without Wine by
tests/e2e/verify_task_xml.py (WindowsTaskXmlVerify). A file that is not
well-formed makes it spin forever, hence the limit on each call.
"""
import argparse
import subprocess
import sys
from pathlib import Path

import winelib
from winelib import ROOT, Failure

TASK = r"Yoklama\GeceToplama"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--prefix", required=True)
    args = parser.parse_args()
    env = winelib.wine_env(args.prefix)
    file = ROOT / "packaging/windows/yoklama-gece.xml"
    stored = Path(args.prefix) / "drive_c/windows/system32/tasks/Yoklama/GeceToplama"
    try:
        stored.unlink(missing_ok=True)
        schtasks = [winelib.WINE64, "schtasks.exe"]
        if winelib.quiet(schtasks + ["/Create", "/XML", winelib.windows_path(file), "/TN", TASK, "/F"], env,
                         timeout=120) != 0:
            raise Failure(f"schtasks /Create /XML refused {file}")
        subprocess.run([sys.executable, ROOT / "tests/e2e/verify_task_xml.py", "--stored-by-wine", stored, file],
                       check=True)
        winelib.quiet(schtasks + ["/Delete", "/TN", TASK, "/F"], env, timeout=120)
        if stored.exists():
            raise Failure(f"schtasks /Delete left {stored}")
    except subprocess.TimeoutExpired as e:
        winelib.say("task xml", f"{e.cmd[1]} did not end within 120 s")
        sys.exit(1)
    except (Failure, subprocess.CalledProcessError) as e:
        winelib.say("task xml", str(e))
        sys.exit(1)
    print(f"task xml: Wine's schtasks stored and removed {TASK}")


if __name__ == "__main__":
    main()
