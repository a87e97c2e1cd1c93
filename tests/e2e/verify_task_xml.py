#!/usr/bin/env python3
"""Checks packaging/windows/yoklama-gece.xml, the nightly collection task for
the Windows Task Scheduler, without Windows:

  verify_task_xml.py TASK.xml [YOKLAMA-CLI]
      the encoding Windows exports tasks in (UTF-16 LE with its byte order
      mark, declared so), well-formed XML, every element where the Task
      Scheduler schema allows it (children of xs:all groups in any order,
      sequences in their order, required ones present, enumerated and typed
      values), and what the task must do: the installed yoklama-cli.exe with
      "collect --quiet --log ...", every night at 02:30, a missed night at the
      next start, under the operator's own account with a stored password and
      no account named in the file. With YOKLAMA-CLI (a built yoklama-cli),
      the options the task passes are also ones its help lists.
  verify_task_xml.py --self-test TASK.xml
      the checks above refuse each of a set of broken copies of the file.
  verify_task_xml.py --stored-by-wine STORED TASK.xml
      what Wine's schtasks stored (system32/tasks/...) keeps the task's
      description (its Turkish letters whole) and settings.

Exits 1 naming every fault found.
"""
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

NS = "http://schemas.microsoft.com/windows/2004/02/mit/task"
Q = "{%s}" % NS

PROGRAM = r"C:\Program Files (x86)\Yoklama\yoklama-cli.exe"
FOLDER = r"C:\Program Files (x86)\Yoklama"
ARGUMENTS = r'collect --quiet --log "%APPDATA%\Yoklama\toplama-gunlugu.jsonl"'

BOOLEAN = {"true", "false"}
DURATION = re.compile(r"^-?P(?!$)(\d+Y)?(\d+M)?(\d+D)?(T(?=\d)(\d+H)?(\d+M)?(\d+(\.\d+)?S)?)?$")
DATETIME = re.compile(r"^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})?$")


def enum(*values):
    return lambda text: text in values


def integer(low, high):
    return lambda text: re.fullmatch(r"\d+", text) is not None and low <= int(text) <= high


def nonempty(text):
    return text.strip() != ""


def anytext(text):
    return True


# The schema as Microsoft documents it ("Task Scheduler Schema", the complex
# types taskType, registrationInfoType, triggersType, triggerBaseType,
# calendarTriggerType, dailyScheduleType, principalsType, principalType,
# settingsType, idleSettingsType, actionsType, execType), for the elements this
# task uses or could be edited to use. "all": each child at most once, in any
# order; "sequence": in the order given. A child named in "required" must be
# present. A leaf is a value check.
BOOL = lambda t: t in BOOLEAN
DUR = lambda t: DURATION.match(t) is not None
SCHEMA = {
    "Task": {"all": ["RegistrationInfo", "Triggers", "Settings", "Data", "Principals", "Actions"],
             "required": ["Actions"], "attributes": ["version"]},
    "RegistrationInfo": {"all": ["URI", "SecurityDescriptor", "Source", "Date", "Author", "Version",
                                 "Description", "Documentation"]},
    "URI": anytext, "SecurityDescriptor": anytext, "Source": anytext, "Author": anytext,
    "Version": anytext, "Description": anytext, "Documentation": anytext,
    "Date": lambda t: DATETIME.match(t) is not None,
    "Triggers": {"choice": ["CalendarTrigger", "TimeTrigger", "BootTrigger", "LogonTrigger",
                            "IdleTrigger", "RegistrationTrigger", "EventTrigger",
                            "SessionStateChangeTrigger"], "max": 48},
    # triggerBaseType's sequence, then calendarTriggerType's: RandomDelay and one schedule.
    "CalendarTrigger": {"sequence": ["Enabled", "StartBoundary", "EndBoundary", "Repetition",
                                     "ExecutionTimeLimit", "RandomDelay",
                                     ("ScheduleByDay", "ScheduleByWeek", "ScheduleByMonth",
                                      "ScheduleByMonthDayOfWeek")],
                        "required": ["StartBoundary", "ScheduleByDay|ScheduleByWeek|ScheduleByMonth|"
                                     "ScheduleByMonthDayOfWeek"], "attributes": ["id"]},
    "Enabled": BOOL,
    "StartBoundary": lambda t: DATETIME.match(t) is not None,
    "EndBoundary": lambda t: DATETIME.match(t) is not None,
    "ExecutionTimeLimit": DUR, "RandomDelay": DUR,
    "ScheduleByDay": {"sequence": ["DaysInterval"]},
    "DaysInterval": integer(1, 365),
    "Principals": {"choice": ["Principal"], "max": 1},
    "Principal": {"all": ["UserId", "LogonType", "GroupId", "DisplayName", "RunLevel",
                          "ProcessTokenSidType", "RequiredPrivileges"], "attributes": ["id"]},
    "UserId": nonempty, "GroupId": nonempty, "DisplayName": anytext,
    "LogonType": enum("S4U", "Password", "InteractiveToken", "InteractiveTokenOrPassword"),
    "RunLevel": enum("LeastPrivilege", "HighestAvailable"),
    "Settings": {"all": ["AllowStartOnDemand", "RestartOnFailure", "MultipleInstancesPolicy",
                         "DisallowStartIfOnBatteries", "StopIfGoingOnBatteries", "AllowHardTerminate",
                         "StartWhenAvailable", "NetworkProfileName", "RunOnlyIfNetworkAvailable",
                         "WakeToRun", "Enabled", "Hidden", "DeleteExpiredTaskAfter", "IdleSettings",
                         "NetworkSettings", "ExecutionTimeLimit", "Priority", "RunOnlyIfIdle"]},
    "AllowStartOnDemand": BOOL, "DisallowStartIfOnBatteries": BOOL, "StopIfGoingOnBatteries": BOOL,
    "AllowHardTerminate": BOOL, "StartWhenAvailable": BOOL, "RunOnlyIfNetworkAvailable": BOOL,
    "WakeToRun": BOOL, "Hidden": BOOL, "RunOnlyIfIdle": BOOL, "DeleteExpiredTaskAfter": DUR,
    "MultipleInstancesPolicy": enum("Parallel", "Queue", "IgnoreNew", "StopExisting"),
    "Priority": integer(0, 10),
    "IdleSettings": {"all": ["Duration", "WaitTimeout", "StopOnIdleEnd", "RestartOnIdle"]},
    "Duration": DUR, "WaitTimeout": DUR, "StopOnIdleEnd": BOOL, "RestartOnIdle": BOOL,
    "Actions": {"choice": ["Exec"], "max": 32, "attributes": ["Context"]},
    "Exec": {"all": ["Command", "Arguments", "WorkingDirectory"], "required": ["Command"],
             "attributes": ["id"]},
    "Command": nonempty, "Arguments": anytext, "WorkingDirectory": nonempty,
}


def local(tag):
    return tag[len(Q):] if tag.startswith(Q) else tag


def check_element(el, path, faults):
    name = local(el.tag)
    if not el.tag.startswith(Q):
        faults.append(f"{path}: {el.tag} is not in the task namespace {NS}")
        return
    rule = SCHEMA.get(name)
    if rule is None:
        faults.append(f"{path}: element {name} is not one this check knows from the schema")
        return
    if callable(rule):
        if len(el):
            faults.append(f"{path}: {name} holds elements, the schema gives it a value")
        elif not rule((el.text or "").strip()):
            faults.append(f"{path}: {name} value {el.text!r} is not one the schema allows")
        return
    for attr in el.attrib:
        if attr not in rule.get("attributes", []):
            faults.append(f"{path}: attribute {attr} is not one {name} has")
    if (el.text or "").strip():
        faults.append(f"{path}: {name} holds text {el.text.strip()!r}")
    children = [local(c.tag) for c in el]
    if "all" in rule:
        for c in children:
            if c not in rule["all"]:
                faults.append(f"{path}: {c} is not a child of {name}")
            elif children.count(c) > 1:
                faults.append(f"{path}: {c} appears more than once in {name}")
    elif "choice" in rule:
        for c in children:
            if c not in rule["choice"]:
                faults.append(f"{path}: {c} is not a child of {name}")
        if len(children) > rule["max"]:
            faults.append(f"{path}: {name} holds {len(children)} children, at most {rule['max']}")
    elif "sequence" in rule:
        order = rule["sequence"]

        def position(c):
            for i, item in enumerate(order):
                if c == item or (isinstance(item, tuple) and c in item):
                    return i
            return None

        last = -1
        for c in children:
            at = position(c)
            if at is None:
                faults.append(f"{path}: {c} is not a child of {name}")
            elif at <= last:
                faults.append(f"{path}: {c} out of the schema's order in {name} "
                              f"({', '.join(i if isinstance(i, str) else '|'.join(i) for i in order)})")
            else:
                last = at
    for req in rule.get("required", []):
        if not any(c in req.split("|") for c in children):
            faults.append(f"{path}: {name} lacks {req}")
    for c in el:
        check_element(c, f"{path}/{local(c.tag)}", faults)


def parse(data, faults):
    """The document, when its bytes are UTF-16 LE with a byte order mark and
    declared so (Windows' own export), and well-formed."""
    if not data.startswith(b"\xff\xfe"):
        faults.append("not UTF-16 LE with a byte order mark (FF FE), as Windows exports tasks")
        return None
    try:
        text = data[2:].decode("utf-16-le")
    except UnicodeDecodeError as e:
        faults.append(f"not valid UTF-16 LE: {e}")
        return None
    if not re.match(r'<\?xml version="1.0" encoding="UTF-16"\?>', text):
        faults.append('the declaration is not <?xml version="1.0" encoding="UTF-16"?>')
    try:
        return ET.fromstring(data)
    except ET.ParseError as e:
        faults.append(f"not well-formed XML: {e}")
        return None


def text_of(root, path):
    el = root.find("/".join(Q + part for part in path.split("/")))
    return None if el is None else (el.text or "").strip()


def check_task(data, faults):
    root = parse(data, faults)
    if root is None:
        return None
    if root.tag != Q + "Task":
        faults.append(f"the root element is {root.tag}, not Task in {NS}")
        return root
    if root.get("version") != "1.2":
        faults.append(f"Task version is {root.get('version')!r}, not 1.2")
    check_element(root, "Task", faults)

    expect = {
        "Actions/Exec/Command": '"' + PROGRAM + '"',
        "Actions/Exec/Arguments": ARGUMENTS,
        "Actions/Exec/WorkingDirectory": FOLDER,
        "Triggers/CalendarTrigger/ScheduleByDay/DaysInterval": "1",
        "Principals/Principal/LogonType": "Password",
        "Principals/Principal/RunLevel": "LeastPrivilege",
        "Settings/StartWhenAvailable": "true",
        "Settings/MultipleInstancesPolicy": "IgnoreNew",
        "Settings/DisallowStartIfOnBatteries": "false",
        "Settings/StopIfGoingOnBatteries": "false",
        "RegistrationInfo/URI": r"\Yoklama\GeceToplama",
    }
    for path, want in expect.items():
        got = text_of(root, path)
        if got != want:
            faults.append(f"{path} is {got!r}, the task needs {want!r}")
    start = text_of(root, "Triggers/CalendarTrigger/StartBoundary") or ""
    if not start.endswith("T02:30:00"):
        faults.append(f"the trigger starts at {start!r}, not at 02:30 local time")
    if len(root.findall(f"{Q}Triggers/*")) != 1 or len(root.findall(f"{Q}Actions/*")) != 1:
        faults.append("the task has more than its one trigger and one action")
    limit = text_of(root, "Settings/ExecutionTimeLimit") or ""
    hours = re.fullmatch(r"PT(\d+)H", limit)
    if not hours or not 1 <= int(hours.group(1)) <= 12:
        faults.append(f"ExecutionTimeLimit is {limit!r}, not a few hours (PT<n>H)")
    # The account is the one given to schtasks /RU (or chosen on import): a
    # UserId in the file would name the account of whoever wrote it.
    if root.find(f"{Q}Principals/{Q}Principal/{Q}UserId") is not None:
        faults.append("the Principal names a UserId: the operator's account is given when the task is created")
    # The schema's key: the actions' Context names a Principal's id.
    ids = {p.get("id") for p in root.findall(f"{Q}Principals/{Q}Principal")}
    context = root.find(f"{Q}Actions").get("Context") if root.find(f"{Q}Actions") is not None else None
    if context is not None and context not in ids:
        faults.append(f"Actions Context {context!r} names no Principal id ({', '.join(sorted(i for i in ids if i))})")
    return root


def check_cli_options(cli, faults):
    out = subprocess.run([cli, "--help"], capture_output=True, text=True, timeout=60).stdout
    for word in ARGUMENTS.split()[:3]:
        if not re.search(r"(^|[\s|])" + re.escape(word) + r"([\s|,]|$)", out):
            faults.append(f"yoklama-cli --help does not list {word}, which the task passes")


def self_test(path):
    data = open(path, "rb").read()
    text = data[2:].decode("utf-16-le")

    def utf16(t):
        return b"\xff\xfe" + t.encode("utf-16-le")

    broken = {
        "UTF-8 bytes": text.encode("utf-8"),
        "UTF-16 without its mark": text.encode("utf-16-le"),
        "not well-formed": utf16(text.replace("</Task>", "")),
        "Enabled after StartBoundary in the trigger": utf16(text.replace(
            "</StartBoundary>", "</StartBoundary>\r\n      <Enabled>true</Enabled>", 1)),
        "no Command": utf16(re.sub(r"<Command>.*?</Command>", "", text)),
        "another program": utf16(text.replace("yoklama-cli.exe", "yoklama.exe")),
        "S4U logon": utf16(text.replace(">Password<", ">S4U<")),
        "a UserId": utf16(text.replace("<LogonType>", "<UserId>OFIS\\ali</UserId><LogonType>")),
        "an element Settings lacks": utf16(text.replace("<Hidden>", "<Gizli>true</Gizli><Hidden>")),
        "a Context naming no Principal": utf16(text.replace('Context="Author"', 'Context="Baska"')),
        "a duration that is none": utf16(text.replace(">PT4H<", ">4 saat<")),
        "two Priority elements": utf16(text.replace("<Priority>", "<Priority>7</Priority><Priority>")),
    }
    faults = []
    check_task(data, faults)
    if faults:
        return ["the file itself: " + f for f in faults]
    missed = []
    for name, variant in broken.items():
        found = []
        check_task(variant, found)
        if not found:
            missed.append(f"a copy with {name} passed")
    return missed


def check_stored(stored_path, task_path):
    """What Wine's schtasks stored against the file given to it."""
    faults = []
    task = ET.fromstring(open(task_path, "rb").read())
    stored_bytes = open(stored_path, "rb").read()
    try:
        stored = ET.fromstring(stored_bytes)
    except ET.ParseError as e:
        return [f"{stored_path}: not well-formed: {e}"]
    for path in ["RegistrationInfo/Description", "RegistrationInfo/Author", "RegistrationInfo/URI"]:
        want, got = text_of(task, path), text_of(stored, path)
        if got != want:
            faults.append(f"stored {path} is {got!r}, the file gives {want!r}")
    for el in task.find(Q + "Settings"):
        if len(el):
            continue
        got = text_of(stored, "Settings/" + local(el.tag))
        if got != (el.text or "").strip():
            faults.append(f"stored Settings/{local(el.tag)} is {got!r}, the file gives {el.text!r}")
    return faults


def main(argv):
    if len(argv) == 3 and argv[1] == "--self-test":
        faults = self_test(argv[2])
    elif len(argv) == 4 and argv[1] == "--stored-by-wine":
        faults = check_stored(argv[2], argv[3])
    elif len(argv) in (2, 3):
        faults = []
        check_task(open(argv[1], "rb").read(), faults)
        if len(argv) == 3:
            check_cli_options(argv[2], faults)
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for f in faults:
        print("verify_task_xml:", f, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
