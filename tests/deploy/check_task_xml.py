#!/usr/bin/env python3
"""The scheduled task of deploy/ is well-formed XML in the encoding schtasks reads (UTF-16 with a
byte-order mark), runs the exe path that README's "Deploying" gives, as SYSTEM at system start,
without a second instance and within a time limit, and has a comment before each of those
choices. A check on paper: no Windows is needed, and none is asked whether it takes the task."""
import argparse
import re
import sys
import xml.etree.ElementTree as ET

NS = "{http://schemas.microsoft.com/windows/2004/02/mit/task}"


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)
    print("ok:", what)


def readme_exe_paths(readme):
    """The UNC paths of ZarnUpdate.exe that the "Deploying" section names."""
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    match = re.search(r"^## Deploying\n(.*?)(?=^## )", text, re.M | re.S)
    if not match:
        raise Failure("README.md has no section \"## Deploying\"")
    return set(re.findall(r"(\\\\[^\s`]+\\ZarnUpdate\.exe)", match.group(1)))


def commented(parent, child):
    """True when a comment stands right before child among parent's children."""
    children = list(parent)
    at = children.index(child)
    return at > 0 and children[at - 1].tag is ET.Comment


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--task", required=True)
    parser.add_argument("--readme", required=True)
    args = parser.parse_args()
    try:
        with open(args.task, "rb") as f:
            raw = f.read()
        check(raw.startswith(b"\xff\xfe"), "the task file is UTF-16 LE with a byte-order mark")
        text = raw.decode("utf-16")
        check("\r\n" in text and "\n" not in text.replace("\r\n", ""), "lines end in CR LF")
        builder = ET.TreeBuilder(insert_comments=True)
        root = ET.fromstring(raw, parser=ET.XMLParser(target=builder))
        check(root.tag == NS + "Task", "the root is a task of the Task Scheduler's namespace")

        def one(parent, path):
            found = parent.findall("/".join(NS + p for p in path.split("/")))
            check(len(found) == 1, "one " + path)
            return found[0]

        commands = root.findall("%sActions/%sExec/%sCommand" % (NS, NS, NS))
        check(len(commands) == 1, "one program to run")
        paths = readme_exe_paths(args.readme)
        check(len(paths) == 1, "README's Deploying names one path of ZarnUpdate.exe: %s" % paths)
        check(commands[0].text == next(iter(paths)),
              "the task runs %s, as README says" % commands[0].text)
        check(one(root, "Actions/Exec").find(NS + "Arguments") is None, "with no arguments")

        triggers = one(root, "Triggers")
        boot = one(root, "Triggers/BootTrigger")
        check(len([t for t in triggers if t.tag is not ET.Comment]) == 1, "one trigger")
        check(commented(triggers, boot), "the trigger's choice is explained")

        principals = one(root, "Principals")
        principal = one(root, "Principals/Principal")
        check(one(root, "Principals/Principal/UserId").text == "S-1-5-18", "it runs as SYSTEM")
        check(root.find(NS + "Actions").get("Context") == principal.get("id"),
              "the action runs in that principal's context")
        check(commented(principals, principal), "the account's choice is explained")

        settings = one(root, "Settings")
        policy = one(root, "Settings/MultipleInstancesPolicy")
        check(policy.text == "IgnoreNew", "no second instance")
        check(commented(settings, policy), "the single instance is explained")
        limit = one(root, "Settings/ExecutionTimeLimit")
        check(re.fullmatch(r"PT\d+[HM]", limit.text or "") is not None,
              "a time limit: " + str(limit.text))
        check(commented(settings, limit), "the time limit is explained")
    except (Failure, ET.ParseError, UnicodeError, OSError) as failure:
        print("FAILED:", failure)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
