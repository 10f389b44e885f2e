#!/usr/bin/env python3
"""The Windows build refused by read-only files and folders: the program under Wine as the user
nobody, in a Wine prefix of that user's own, since Wine as root writes to read-only files too.

The prefix is created once and kept (under /var/tmp, which that user can reach); its C:\\windows
is the Windows directory of these runs. The update folders lie under /tmp and are named to the
program through Wine's drive Z:. Each case sets up its files, runs the program once or more and
checks what it left behind; the host build's gtest suite e2e_faults checks the same refusals.
"""
import argparse
import glob
import os
import pwd
import grp
import shutil
import subprocess
import sys
import tempfile
import time

USER = "nobody"
GROUP = "nogroup"
SETPRIV = "/usr/bin/setpriv"
HEADER = ('"DateTime";"ServerVersion";"ClientVersion";"Computer";"NetUser";"Action";'
          '"Parameters";"Result";"Description"\r\n')


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)
    print("ok:", what)


def as_nobody(args, env, **kwargs):
    """Runs a command as the user nobody with the given environment (argument vector only)."""
    command = [SETPRIV, "--reuid=" + USER, "--regid=" + GROUP, "--clear-groups",
               "/usr/bin/env", "-i"] + ["%s=%s" % kv for kv in sorted(env.items())] + args
    return subprocess.run(command, stdin=subprocess.DEVNULL, **kwargs)


def give(path):
    uid = pwd.getpwnam(USER).pw_uid
    gid = grp.getgrnam(GROUP).gr_gid
    os.lchown(path, uid, gid)
    for root, dirs, files in os.walk(path):
        for name in dirs + files:
            os.lchown(os.path.join(root, name), uid, gid)


def windows_path(unix_path):
    return "Z:" + unix_path.replace("/", "\\")


class Prefix:
    def __init__(self, root):
        self.root = root
        self.prefix = os.path.join(root, "wine32")
        self.env = {
            "HOME": root,
            "PATH": "/usr/bin:/bin",
            "WINEPREFIX": self.prefix,
            "WINEARCH": "win32",
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
        }
        self.windir = os.path.join(self.prefix, "drive_c", "windows")
        # The common application data folder of the prefix, where the program keeps log lines
        # that their logs did not take.
        self.spool = os.path.join(self.prefix, "drive_c", "ProgramData", "ZarnUpdate", "LogSpool")

    def ensure(self):
        if os.path.exists(os.path.join(self.prefix, "system.reg")):
            return
        os.makedirs(self.root, exist_ok=True)
        give(self.root)
        with open(os.path.join(self.root, "wineboot.txt"), "wb") as out:
            as_nobody(["wineboot", "-i"], self.env, stdout=out, stderr=out, timeout=300)
            as_nobody(["wineserver", "-w"], self.env, stdout=out, stderr=out, timeout=300)
        if not os.path.exists(os.path.join(self.prefix, "system.reg")):
            raise Failure("could not create the Wine prefix of the user nobody in " + self.prefix)

    def clean(self):
        for pattern in ("ZarnVersion*.ini", "ZarnLanguage_*.ini", "zarnversion*.ini"):
            for name in glob.glob(os.path.join(self.windir, pattern)):
                os.remove(name)
        # Log lines that earlier cases kept back belong to folders that are gone.
        for name in glob.glob(os.path.join(self.spool, "*")):
            os.remove(name)

    def run(self, exe, output):
        start = time.monotonic()
        # Output to a file: Wine's own processes outlive the run and would hold a pipe open.
        with open(output, "ab") as out:
            result = as_nobody(["wine", exe], self.env, stdout=out, stderr=out, timeout=180)
        print("run as nobody ended with %d after %.1f s" % (result.returncode,
                                                           time.monotonic() - start))


def write(path, text, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # Readable for the user whatever the umask, so that only the write is refused.
    os.chmod(os.path.dirname(path), 0o755)
    with open(path, "wb") as f:
        f.write(text.encode("latin-1"))
    os.chmod(path, mode)


def read(path):
    with open(path, "rb") as f:
        return f.read().decode("latin-1")


def records(path):
    """The log's records as "action|parameters|result|description", the header left out."""
    text = read(path)
    if not text.endswith("\r\n"):
        raise Failure("text after the last CR LF in " + path)
    out = []
    for line in text.split("\r\n")[1:-1]:
        fields = line[1:-1].split('";"')
        if len(fields) != 9:
            raise Failure("not a record of nine fields: " + line)
        out.append("|".join([fields[5], fields[6], fields[7], fields[8]]))
    return out


class Setup:
    def __init__(self, prefix, scratch):
        self.prefix = prefix
        self.server = os.path.join(scratch, "server")
        self.app = os.path.join(scratch, "app")
        self.version = os.path.join(prefix.windir, "ZarnVersionTool.ini")
        for folder in (self.server, self.app):
            os.makedirs(folder)
            os.chmod(folder, 0o755)

    def descriptor(self, keys, lists):
        write(os.path.join(self.server, "Update.ini"),
              "[Update]\r\nUpdateVersion=2\r\nAppPath=" + windows_path(self.app) +
              "\r\nWriteLogfile=true\r\nWriteErrorLogfile=true\r\n" + keys + lists)

    def version_file(self):
        write(self.version, "[Update]\r\nServerpath=" + windows_path(self.server) +
              "\r\nClientversion=1\r\nLanguage=DE\r\n")
        give(self.version)

    def target(self, rest):
        return (windows_path(self.app) + rest).lower()


def unreadable_source(s, run):
    write(os.path.join(s.server, "Secret.txt"), "secret v2\r\n")
    write(os.path.join(s.server, "Open.txt"), "open v2\r\n")
    write(os.path.join(s.app, "secret.txt"), "secret v1\r\n")
    s.descriptor("CopyFiles=2\r\n",
                 "[CopyFiles]\r\n1=%apppath%\\Secret.txt\r\n2=%apppath%\\Open.txt\r\n")
    s.version_file()
    give(s.server)
    give(s.app)
    os.chmod(os.path.join(s.server, "Secret.txt"), 0o000)
    run()
    failed = ("FileCopy|" + s.target("\\secret.txt") + "|Failed|Error: filecopy Secret.txt")
    check(read(os.path.join(s.app, "secret.txt")) == "secret v1\r\n", "the old copy is kept")
    check(read(os.path.join(s.app, "open.txt")) == "open v2\r\n", "the readable source is copied")
    check("Clientversion=2\r\n" in read(s.version), "the new version is written back")
    check(records(os.path.join(s.server, "LogFile.txt")) ==
          [failed, "FileCopy|" + s.target("\\open.txt") + "|OK|Success: filecopy Open.txt"],
          "the activity log shows the failed and the good copy")
    check(records(os.path.join(s.server, "ErrorLog.txt")) == [failed],
          "the error log shows the failed copy")


def read_only_target_folder(s, run):
    write(os.path.join(s.server, "Keep.txt"), "keep v2\r\n")
    write(os.path.join(s.server, "New.txt"), "new v2\r\n")
    s.descriptor("NewFolders=2\r\nCopyFiles=2\r\n",
                 "[NewFolder]\r\n1=%apppath%\\locked\\sub\r\n2=%apppath%\\free\\sub\r\n"
                 "[CopyFiles]\r\n1=%apppath%\\locked\\Keep.txt\r\n2=%apppath%\\free\\New.txt\r\n")
    s.version_file()
    os.makedirs(os.path.join(s.app, "free"))
    give(s.server)
    give(s.app)
    # Root's folder, readable for the user but not writable.
    write(os.path.join(s.app, "locked", "keep.txt"), "keep v1\r\n")
    run()
    locked = s.target("\\locked\\sub")
    free = s.target("\\free\\sub")
    failed_folder = "New Folder|" + locked + "|Failed|Error: new folder " + locked
    failed_copy = ("FileCopy|" + s.target("\\locked\\keep.txt") +
                   "|Failed|Error: filecopy Keep.txt")
    check(not os.path.exists(os.path.join(s.app, "locked", "sub")), "no folder in the locked one")
    check(read(os.path.join(s.app, "locked", "keep.txt")) == "keep v1\r\n",
          "the locked file is kept")
    check(os.path.isdir(os.path.join(s.app, "free", "sub")), "the free folder is made")
    check(read(os.path.join(s.app, "free", "new.txt")) == "new v2\r\n", "the free copy is made")
    check("Clientversion=2\r\n" in read(s.version), "the new version is written back")
    check(records(os.path.join(s.server, "LogFile.txt")) ==
          [failed_folder, "New Folder|" + free + "|OK|Success: new folder " + free, failed_copy,
           "FileCopy|" + s.target("\\free\\new.txt") + "|OK|Success: filecopy New.txt"],
          "the activity log shows every action")
    check(records(os.path.join(s.server, "ErrorLog.txt")) == [failed_folder, failed_copy],
          "the error log shows the two failures")


def read_only_log_folder(s, run):
    write(os.path.join(s.server, "Tool.txt"), "tool v2\r\n")
    s.descriptor("CopyFiles=2\r\n",
                 "[CopyFiles]\r\n1=%apppath%\\Tool.txt\r\n2=%apppath%\\Missing.txt\r\n")
    earlier = HEADER + ('"24.12.2005 17:05:09";"1";"0";"PC1";"anna";"FileCopy";"c:\\x";"OK";'
                        '"Success: filecopy x"\r\n')
    write(os.path.join(s.server, "LogFile.txt"), earlier)
    s.version_file()
    give(s.app)
    # The update folder and its log stay root's.
    run()
    check(read(os.path.join(s.server, "LogFile.txt")) == earlier, "the old log is kept as it was")
    check(not os.path.exists(os.path.join(s.server, "ErrorLog.txt")), "no error log appears")
    check(read(os.path.join(s.app, "tool.txt")) == "tool v2\r\n", "the copy is made")
    check("Clientversion=2\r\n" in read(s.version), "the new version is written back")
    check(len(glob.glob(os.path.join(s.prefix.spool, "*.spool"))) == 2,
          "the lines of both logs wait in the spool")
    # Writable again: the next run, with nothing to install, delivers the kept lines.
    give(s.server)
    give(os.path.join(s.server, "LogFile.txt"))
    run()
    copied = "FileCopy|" + s.target("\\tool.txt") + "|OK|Success: filecopy Tool.txt"
    failed = "FileCopy|" + s.target("\\missing.txt") + "|Failed|Error: filecopy Missing.txt"
    log = read(os.path.join(s.server, "LogFile.txt"))
    check(log.startswith(earlier), "the old log is kept in front")
    check(records(os.path.join(s.server, "LogFile.txt")) ==
          ["FileCopy|c:\\x|OK|Success: filecopy x", copied, failed],
          "the kept lines follow in their order")
    check(records(os.path.join(s.server, "ErrorLog.txt")) == [failed], "the error log gets its line")
    check(not glob.glob(os.path.join(s.prefix.spool, "*.spool")), "the spool is empty")


NO_RIGHTS = ("ZarnUpdate must run with administrator rights, for example as the computer's "
             "startup script")


def refusal(version_file):
    """The line of a client's error log when the run may not write its version file."""
    return ("Rights Check|C:\\windows\\" + version_file + "|Failed|Error: cannot write " +
            version_file + ": " + NO_RIGHTS)


def read_only_version_file(s, run):
    write(os.path.join(s.server, "Tool.txt"), "tool v2\r\n")
    s.descriptor("CopyFiles=1\r\n", "[CopyFiles]\r\n1=%apppath%\\Tool.txt\r\n")
    s.version_file()
    give(s.server)
    give(s.app)
    before = read(s.version)
    copied = "FileCopy|" + s.target("\\tool.txt") + "|OK|Success: filecopy Tool.txt"
    refused = refusal("ZarnVersionTool.ini")
    os.chmod(s.version, 0o444)
    run()
    check(read(s.version) == before, "the read-only version file stays as it was")
    check(not os.path.exists(os.path.join(s.app, "tool.txt")), "nothing of the update ran")
    check(not os.path.exists(os.path.join(s.server, "LogFile.txt")), "no action was logged")
    check(records(os.path.join(s.server, "ErrorLog.txt")) == [refused],
          "one line in the error log says why")
    os.chmod(s.version, 0o644)
    run()
    check(read(os.path.join(s.app, "tool.txt")) == "tool v2\r\n", "now the update ran")
    check("Clientversion=2\r\n" in read(s.version), "now the new version is written back")
    check(records(os.path.join(s.server, "LogFile.txt")) == [copied], "one run in the log")
    run()
    check(records(os.path.join(s.server, "LogFile.txt")) == [copied],
          "the third start finds nothing to do")
    check(records(os.path.join(s.server, "ErrorLog.txt")) == [refused],
          "the error log still holds the one line")


def read_only_version_file_of_one_client(s, run):
    """Two clients: the one whose version file the user may not write installs nothing, even
    with its error log off its refusal is logged, and the other one is installed."""
    for name in ("One.txt", "Two.txt"):
        write(os.path.join(s.server, name), "v2\r\n")
    write(os.path.join(s.server, "Update.ini"),
          "[Update]\r\nUpdateVersion=2\r\nAppPath=" + windows_path(s.app) +
          "\r\nWriteLogfile=true\r\nWriteErrorLogfile=false\r\nCopyFiles=2\r\n"
          "[CopyFiles]\r\n1=%apppath%\\One.txt\r\n2=%apppath%\\Two.txt\r\n")
    s.version_file()
    other_server = os.path.join(os.path.dirname(s.server), "other-server")
    other_app = os.path.join(os.path.dirname(s.server), "other-app")
    os.makedirs(other_app)
    write(os.path.join(other_server, "Tool.txt"), "tool v2\r\n")
    write(os.path.join(other_server, "Update.ini"),
          "[Update]\r\nUpdateVersion=5\r\nAppPath=" + windows_path(other_app) +
          "\r\nWriteLogfile=true\r\nCopyFiles=1\r\n[CopyFiles]\r\n1=%apppath%\\Tool.txt\r\n")
    other_version = os.path.join(s.prefix.windir, "ZarnVersionOther.ini")
    write(other_version, "[Update]\r\nServerpath=" + windows_path(other_server) +
          "\r\nClientversion=4\r\nLanguage=DE\r\n")
    for path in (s.server, s.app, other_server, other_app, other_version, s.version):
        give(path)
    os.chmod(s.version, 0o444)
    before = read(s.version)
    stamp = os.stat(s.version).st_mtime_ns - 30 * 86400 * 10**9
    os.utime(s.version, ns=(stamp, stamp))
    run()
    check(not os.listdir(s.app), "nothing of the refused update ran")
    check(read(s.version) == before, "the refused version file keeps its bytes")
    check(os.stat(s.version).st_mtime_ns == stamp, "the refused version file keeps its time stamp")
    check(not os.path.exists(os.path.join(s.server, "LogFile.txt")), "no action of it was logged")
    check(records(os.path.join(s.server, "ErrorLog.txt")) == [refusal("ZarnVersionTool.ini")],
          "one line in its error log says why, though its error log is off")
    check(read(os.path.join(other_app, "tool.txt")) == "tool v2\r\n", "the other update ran")
    check("Clientversion=5\r\n" in read(other_version), "the other version is written back")


CASES = {
    "UnreadableSourceFailsOnlyItsOwnCopy": unreadable_source,
    "ReadOnlyTargetFolderFailsOnlyItsOwnActions": read_only_target_folder,
    "ReadOnlyLogFolderKeepsTheLinesUntilItIsWritable": read_only_log_folder,
    "ReadOnlyVersionFileHoldsBackTheUpdateUntilItIsWritable": read_only_version_file,
    "ReadOnlyVersionFileStopsOnlyItsOwnClient": read_only_version_file_of_one_client,
}


def runnable_copy(exe, scratch):
    """The program copied where the user can read it: the build folder may lie in a checkout that
    only its owner may enter (a home folder is made 0700), and Wine as the user could then not
    open the exe at all. The Windows build is one static exe; nothing else goes along."""
    folder = os.path.join(scratch, "program")
    os.makedirs(folder)
    os.chmod(folder, 0o755)
    copy = os.path.join(folder, os.path.basename(exe))
    shutil.copyfile(exe, copy)
    os.chmod(copy, 0o755)
    return copy


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe")
    parser.add_argument("--case", choices=sorted(CASES))
    # The test session's fixture makes the prefix before the cases and ends its server after.
    parser.add_argument("--prepare", action="store_true", help="only make the prefix")
    parser.add_argument("--finish", action="store_true", help="only end the prefix's server")
    args = parser.parse_args()
    if os.geteuid() != 0:
        print("needs root to run the program as the user nobody")
        return 1
    # One prefix per prefix of the root runs, so engineers with their own prefixes keep apart.
    base = os.path.basename(os.environ.get("ZARN_WINEPREFIX", "wine32").rstrip("/"))
    prefix = Prefix("/var/tmp/zarnupdate-%s-nobody" % base)
    if args.finish:
        if os.path.exists(prefix.prefix):
            as_nobody(["wineserver", "-k"], prefix.env, stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL, timeout=60)
        return 0
    prefix.ensure()
    if args.prepare:
        return 0
    if not args.case or not args.exe:
        parser.error("--case and --exe are needed")
    scratch = tempfile.mkdtemp(prefix="zarn-nobody-", dir="/tmp")
    os.chmod(scratch, 0o755)
    output = os.path.join(scratch, "program-output.txt")
    exe = runnable_copy(args.exe, scratch)
    prefix.clean()
    try:
        CASES[args.case](Setup(prefix, scratch), lambda: prefix.run(exe, output))
    except Failure as failure:
        print("FAILED:", failure)
        if os.path.exists(output):
            print(read(output))
        return 1
    finally:
        prefix.clean()
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
