#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets: small, real-looking profile files and the edge
cases of the format. Run once after changing it; the seeds are kept in the repository, and
regression inputs found by fuzzing sit beside them under their own names (crash-*, regress-*)."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def crlf(text):
    return text.replace("\n", "\r\n")


VERSION = """[Update]
Serverpath=\\\\server\\updates\\Tool
Clientversion=41
Language=DE
"""

DESCRIPTOR = """[Update]
UpdateVersion=42
AppPath=C:\\Programme\\Tool
NewFolders=1
CopyFiles=2
COMRegister=1
Fonts=1
ExecuteFiles=1
ShowProgressBar=true
BreakTime=200
WriteLogfile=true
WriteErrorLogfile=true
EndUpdateMessage=Tool ist jetzt auf Version 42.
ShutDown=none

[NewFolder]
1=%apppath%\\Data
[CopyFiles]
1=%apppath%\\Tool.exe
2=%apppath%\\Data\\Vorlage.dot
[Reg]
1=%sysdir%\\ToolCtl.ocx
[Font]
1=fonts\\Corp.ttf
[StartExe]
1=%apppath%\\Liesmich.txt
"""

LANGUAGE = """[Values]
ProgressCaption=Automatisches Programm - Update
ProgressInfo=Bitte warten, das Programm wird aktualisiert.
ProgressBarInfoDefault=Das Update wird vorbereitet ...
ProgressNewFolder=Lege Ordner %x% an
ProgressFileCopy=Kopiere Datei %x%
ProgressCOMServerRegister=Registriere Komponente %x%
ProgressFontCopyRegister=Installiere Schriftart %x%
ProgressExecuteExe=\xd6ffne %x%
"""

EDGE_DESCRIPTOR = """; comment before any section
# not a comment on Windows
[update]
  updateversion =  "  43  "
APPPATH='C:\\Program Files\\Tool'
COPYFILES=3
copyfiles=9
ShowProgressBar=  On  
BreakTime=-5
WriteLogfile=1
WriteErrorLogfile=yes
ShutDown=REBOOT
EndUpdateMessage="Fertig; ""alles"" gut"
[ Update ]
UpdateVersion=99
[CopyFiles]
1=   %APPPATH%\\A.dll   
2=
3=%windir%\\%username%\\%user%\\%programfiles%\\x
[copyfiles]
1=duplicate section
keywithoutvalue
=valuewithoutkey
[Reg
1=unclosed section
[Font]]
1=\\\\server\\share\\fonts\\Zarn.ttf
"""


def ansi(text):
    return text.encode("cp1252")


def seeds():
    yield "version-crlf.ini", ansi(crlf(VERSION))
    yield "version-lf.ini", ansi(VERSION)
    yield "version-negative.ini", ansi(crlf("[Update]\nServerpath=C:\\upd\nClientversion=-2147483648\nLanguage=\n"))
    yield "descriptor-crlf.ini", ansi(crlf(DESCRIPTOR))
    yield "descriptor-lf.ini", ansi(DESCRIPTOR)
    yield "descriptor-edges.ini", ansi(crlf(EDGE_DESCRIPTOR))
    yield "descriptor-huge-counts.ini", ansi(crlf(
        "[Update]\nUpdateVersion=2147483647\nCopyFiles=2147483647\nFonts=-2147483648\n"
        "NewFolders=99999999999\nBreakTime=20000\nShutDown=shutdown\n[CopyFiles]\n1=a\n"))
    yield "language-de.ini", ansi(crlf(LANGUAGE))
    yield "quotes.ini", ansi(crlf(
        '[Q]\na="quoted"\nb=" blanks inside "\nc="unbalanced\nd=\'single\'\ne=""\nf="\n'
        'g=" a " b "\nh=\'"mixed\'"\n'))
    yield "comments.ini", ansi(crlf(
        "; leading\n[S]\n;k=commented\nk=value ; not a comment\n  ; indented comment\n"
        "k2=v2\n[T] trailing text\nx=1\n"))
    yield "blanks-only.ini", ansi(crlf("[S]\nblank=     \ntab=\t\ttab\t\nempty=\n"))
    yield "duplicate-sections.ini", ansi(crlf(
        "[Update]\nClientversion=1\n[Other]\nx=y\n[UPDATE]\nClientversion=2\nLanguage=EN\n"))
    yield "long-value.ini", ansi(crlf("[Update]\nEndUpdateMessage=" + "x" * 350 +
                                        "\nAppPath=" + "y" * 298 + "  z\nLong" + "k" * 400 + "=1\n"))
    yield "long-line.ini", ansi("[Update]\r\nAppPath=" + "C:\\" * 2500 + "\r\n")
    yield "utf16le-bom.ini", b"\xff\xfe" + crlf(VERSION).encode("utf-16-le")
    yield "utf8-bom.ini", b"\xef\xbb\xbf" + crlf(VERSION).encode("utf-8")
    yield "nul-bytes.ini", b"[Update]\r\nServer\x00path=x\r\nClientversion=4\x002\r\n\x00\x00[Values]\r\nA=b\r\n"
    yield "cr-only.ini", ansi(VERSION.replace("\n", "\r"))
    yield "no-final-newline.ini", ansi("[Update]\r\nClientversion=41")
    yield "empty.ini", b""
    yield "only-section.ini", b"[Update]"
    yield "high-bytes.ini", ansi(crlf("[\xc4nderungen]\n\xdcbersicht=\xe4\xf6\xfc\xdf\u20ac\n[Update]\nLanguage=D\xc9\n"))


SPOOL_HEADER = '"DateTime";"Result";"Description"\r\n'


def spool_record(n):
    return '"02.01.2006 03:04:05";"OK";"line %d"\r\n' % n


def spool(path, lines=(), header=SPOOL_HEADER, dropped=0):
    return ("ZarnUpdate log spool;%s;%s\r\n" % (dropped, path) + header + "".join(lines))


def spool_seeds():
    """Spool files as the run leaves them and as a user could plant them. The fuzz target's
    known log is server\\LogFile.txt, below its working folder."""
    known = "server\\LogFile.txt"
    records = [spool_record(n) for n in range(3)]
    yield "genuine.spool", ansi(spool(known, records))
    yield "genuine-dropped.spool", ansi(spool(known, [spool_record(0)], dropped=12))
    yield "genuine-other-case.spool", ansi(spool("SERVER\\logfile.TXT", records))
    yield "genuine-cut-record.spool", ansi(spool(known, records) + '"02.01.2006 03:0')
    yield "genuine-nul-tail.spool", ansi(spool(known, records)) + b"\x00" * 64
    yield "first-line-only.spool", ansi("ZarnUpdate log spool;0;" + known + "\r\n")
    yield "first-line-cut.spool", ansi("ZarnUpdate log sp")
    yield "header-only.spool", ansi(spool(known))
    yield "startup.spool", ansi(spool(
        "C:\\Users\\anna\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"
        "\\StartUp\\evil.bat", ["start calc.exe\r\n", "del /q *\r\n"], header="@echo off\r\n"))
    yield "unc.spool", ansi(spool("\\\\203.0.113.7\\share\\LogFile.txt", records))
    yield "huge-count.spool", ansi(spool(known, records, dropped="9" * 25))
    yield "lf-only.spool", ansi(spool(known, records).replace("\r\n", "\n"))
    yield "empty.spool", b""


LOG_HEADER = ('"DateTime";"ServerVersion";"ClientVersion";"Computer";"NetUser";"Action";'
              '"Parameters";"Result";"Description"\r\n')
ERROR_HEADER = LOG_HEADER.replace('"Description"', '"ErrorDescription"')


def log_line(fields, end="\r\n"):
    return ";".join('"' + f + '"' for f in fields) + end


def copy(when, computer="PC-ANNA"):
    return log_line([when, "42", "41", computer, "anna", "FileCopy", "c:\\tool\\tool.exe",
                     "OK", "Success: filecopy tool.exe"])


# The fixtures of the report's tests (tests/unit/report): the logs as the workstations leave them.
def log_seeds():
    yield "locales.txt", ansi(LOG_HEADER + copy("24.12.2005 17:05:09") +
                              copy("12/24/2005 5:05:09 PM") + copy("12/24/05 17:05:09") +
                              copy("2005-12-24 17:05:09") + copy("24/12/2005 17:05:09") +
                              copy("24.12.2005") + copy("12/24/2005 12:05:09 AM"))
    yield "second-header.txt", ansi(LOG_HEADER + copy("24.12.2005 17:05:09") + LOG_HEADER +
                                    copy("24.12.2005 17:05:10") + ERROR_HEADER)
    yield "separator-in-fields.txt", ansi(LOG_HEADER + log_line(
        ["24.12.2005 17:05:09", "42", "41", "PC-ANNA", "anna", "FileCopy", 'c:\\x";"y.txt',
         "Failed", 'Error: filecopy x";"y.txt']) + log_line(
        ["24.12.2005 17:05:09", "42", "41", "PC-ANNA", "anna", "FileCopy", 'c:\\a"b;c.txt',
         "Failed", 'Error: filecopy a"b;c.txt']))
    yield "cut-last-line.txt", ansi(LOG_HEADER + copy("24.12.2005 17:05:09") +
                                    '"24.12.2005 17:06:00";"42";"41";"PC-A')
    yield "cut-line-glued.txt", ansi(LOG_HEADER + '"24.12.2005 17:05:09";"4' +
                                     copy("24.12.2005 17:07:00") + copy("24.12.2005 17:08:00"))
    yield "zero-bytes-tail.txt", ansi(LOG_HEADER + copy("24.12.2005 17:05:09")) + b"\0" * 40
    yield "zero-bytes-glued.txt", (ansi(LOG_HEADER + copy("24.12.2005 17:05:09")) + b"\0" * 40 +
                                   ansi(copy("24.12.2005 17:06:00")))
    yield "lf-and-empty-line.txt", ansi('"DateTime";"x"\n' + copy("24.12.2005 17:05:09")[:-2] +
                                        "\n\n")
    yield "unreadable-fields.txt", ansi(LOG_HEADER + log_line(["24.12.2005 17:05:09", "42", "41",
                                                               "PC-ANNA"]) +
                                        copy("gestern") + copy("31.02.2005 10:00:00") +
                                        log_line(["24.12.2005 17:05:09", "4x", "41", "PC", "u",
                                                  "FileCopy", "p", "OK", "d"]))
    yield "edge-versions.txt", ansi(LOG_HEADER + log_line(
        ["24.12.2005 17:05:09", "-1", "-2147483648", "", "J\xfcrgen", "New Folder", "",
         "Failed", ""]) + log_line(["24.12.2005 17:05:09", "2147483647", "2147483648", "PC",
                                    "u", "FileCopy", "p", "OK", "d"]))
    yield "control-characters.txt", (ansi(LOG_HEADER) + log_line(
        ["24.12.2005 17:05:09", "42", "41", "PC\x1b]0;owned\x07", "anna\x1b[2K", "FileCopy",
         "c:\\a\x9d.txt", "Failed", "Error: \x7f\x81\x90"]).encode("latin-1"))


TIMESTAMPS = ["24.12.2005 17:05:09", "24.12.2005", "1.2.2005 7:05:09", "12/24/2005 5:05:09 PM",
              "12/24/2005 5:05:09 p.m.", "12/24/2005 PM 5:05:09", "12/24/05 17:05:09",
              "2005-12-24 17:05:09", "2005.12.24 17:05", "2005. 12. 24. 17:05:09",
              "24. 12. 2005 17:05:09", "24-12-2005 17:05:09", "24/12/2005 17:05:09",
              "24.12.2005 17.05.09", "29.02.2004", "01.01.29", " 24.12.2005 17:05:09 ",
              "29.02.2005", "12/24/2005 13:05:09 PM", "24.12.2005 17:05:09 Uhr", "1600-12-24",
              "2005-12-24T08:00", "9999-12-31 23:59:59"]


def timestamp_seeds():
    for i, text in enumerate(TIMESTAMPS):
        yield "date-%02d.txt" % i, text.encode("ascii")


def write_seeds(target, made):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in made:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


# Public halves and signatures only: no private key is ever kept in the repository.
TRUST_KEY1 = ("MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEvu3WMUq1qTpa/f/ki5RkQAhILAXxoL6UQImYbxn9BToB"
              "rPvePjFKhu09a4MZHZOvKaKUOhaRBDw/GheFNWN+Aw==")
TRUST_HEX = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"


def trust_seeds():
    yield "manifest-lf.sha256", (TRUST_HEX + "  Update.ini\n" + TRUST_HEX.upper() +
                                 "  Kunden.csv\n").encode()
    yield "manifest-crlf-binary.sha256", (TRUST_HEX + " *Update.ini\r\n" + TRUST_HEX +
                                          " *Prog.exe\r\n").encode()
    yield "manifest-refused.sha256", (TRUST_HEX + "  ..\\x.dll\n" + TRUST_HEX + "  con.txt\n" +
                                      TRUST_HEX + "  update.ini\n").encode("latin-1")
    yield "manifest-accented.sha256", (TRUST_HEX + "  K\xfcndigung.doc\n" + TRUST_HEX +
                                       "  K\xdcNDIGUNG.DOC\n").encode("latin-1")
    yield "publickey-one.txt", TRUST_KEY1.encode()
    yield "publickey-two.txt", (TRUST_KEY1 + " , " + TRUST_KEY1).encode()
    # r with 32 bytes and a leading zero, s with 31 bytes.
    yield "signature.der", (b"\x30\x43\x02\x21\x00" + b"\x81" * 32 + b"\x02\x1e" + b"\x22" * 30)
    yield "signature-short.der", b"\x30\x06\x02\x01\x01\x02\x01\x7f"


# The targets with seeds of their own kind; the profile and descriptor targets share seeds().
SEED_MAKERS = (("spool_fuzzer", spool_seeds), ("log_records_fuzzer", log_seeds),
               ("timestamp_fuzzer", timestamp_seeds), ("trust_fuzzer", trust_seeds))


def main():
    for target, make in SEED_MAKERS:
        write_seeds(target, make())
    for target in ("profile_fuzzer", "descriptor_fuzzer"):
        write_seeds(target, ((name, data) for name, data in seeds()
                             if not (target == "descriptor_fuzzer" and
                                     name.startswith(("version", "language")))))


if __name__ == "__main__":
    main()
