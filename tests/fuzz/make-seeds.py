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


def main():
    folder = os.path.join(HERE, "corpus", "spool_fuzzer")
    os.makedirs(folder, exist_ok=True)
    for name, data in spool_seeds():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    for target in ("profile_fuzzer", "descriptor_fuzzer"):
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds():
            if target == "descriptor_fuzzer" and name.startswith(("version", "language")):
                continue
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
