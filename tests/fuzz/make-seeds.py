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


def main():
    for target in ("profile_fuzzer", "descriptor_fuzzer"):
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds():
            if target == "descriptor_fuzzer" and name.startswith(("version", "language")):
                continue
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
    folder = os.path.join(HERE, "corpus", "trust_fuzzer")
    os.makedirs(folder, exist_ok=True)
    for name, data in trust_seeds():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
