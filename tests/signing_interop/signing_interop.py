#!/usr/bin/env python3
"""The signing tool against the tools an administrator already has, both ways: a key from
zarncheck --new-key is read by openssl pkey and gives the PublicKey line zarncheck printed; a
folder signed by zarncheck --sign verifies with openssl dgst -verify and sha256sum -c and lists
exactly Update.ini and the files the lists copy; a folder signed by openssl and sha256sum passes
zarncheck's plain check with the key; the plain check names a changed file, a file not in the
manifest, another key's signature; --sign refuses a descriptor without Client=.
Usage: signing_interop.py --exe ZARNCHECK [--wine WINE_RUN_SCRIPT]"""
import argparse
import base64
import os
import subprocess
import sys
import tempfile

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what, file=sys.stderr)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--wine")
    args = parser.parse_args()

    def program_path(path):
        # The Windows build under Wine sees the host's files on drive Z:.
        return "Z:" + path.replace("/", "\\") if args.wine else path

    def zarncheck(*arguments):
        command = ([args.wine] if args.wine else []) + [args.exe] + list(arguments)
        done = subprocess.run(command, capture_output=True, timeout=120)
        return done.returncode, done.stdout.decode("latin-1"), done.stderr.decode("latin-1")

    def run(*command, cwd=None, stdin=None):
        return subprocess.run(list(command), capture_output=True, cwd=cwd, input=stdin)

    with tempfile.TemporaryDirectory() as tmp:
        # --new-key: openssl reads the key, and its public half is the line printed.
        key = os.path.join(tmp, "admin.pem")
        code, out, err = zarncheck("--new-key", program_path(key))
        check(code == 0, "--new-key succeeds (%d: %s)" % (code, err))
        line = out.strip()
        check(line.startswith("PublicKey="), "--new-key prints the PublicKey line: " + out)
        public = line[len("PublicKey="):]
        der = run("openssl", "pkey", "-in", key, "-pubout", "-outform", "DER")
        check(der.returncode == 0, "openssl pkey reads the new key: " + der.stderr.decode())
        check(base64.b64encode(der.stdout).decode() == public,
              "the PublicKey line is openssl's public key in base64")
        pem_before = open(key, "rb").read()
        code, _, _ = zarncheck("--new-key", program_path(key))
        check(code == 2 and open(key, "rb").read() == pem_before,
              "--new-key never overwrites an existing key")
        pubpem = os.path.join(tmp, "admin.pub.pem")
        run("openssl", "pkey", "-in", key, "-pubout", "-out", pubpem)

        # --sign: a folder with a source listed twice (in two spellings) and one in [Reg].
        folder = os.path.join(tmp, "update")
        os.makedirs(folder)
        files = {"Kunden.csv": b"a;b;c\r\n", "Tool.dll": b"MZ" + bytes(range(256)) * 40,
                 "Liesmich.txt": b"not named by any list\n"}
        for name, data in files.items():
            open(os.path.join(folder, name), "wb").write(data)
        descriptor = ("[Update]\r\nUpdateVersion=3\r\nClient=Tool\r\nAppPath=C:\\Tool\r\n"
                      "CopyFiles=2\r\nCOMRegister=1\r\n"
                      "[CopyFiles]\r\n1=%apppath%\\Kunden.csv\r\n2=%apppath%\\KUNDEN.CSV\r\n"
                      "[Reg]\r\n1=%sysdir%\\Tool.dll\r\n")
        open(os.path.join(folder, "Update.ini"), "wb").write(descriptor.encode())
        code, out, err = zarncheck("--sign", program_path(key), program_path(folder))
        check(code == 0, "--sign succeeds (%d: %s)" % (code, err))
        manifest = os.path.join(folder, "Update.sha256")
        signature = os.path.join(folder, "Update.sha256.sig")
        verify = run("openssl", "dgst", "-sha256", "-verify", pubpem, "-signature", signature,
                     manifest)
        check(verify.returncode == 0 and b"Verified OK" in verify.stdout,
              "openssl dgst -verify accepts the signature: %r" % verify.stdout)
        sums = run("sha256sum", "-c", "--strict", "Update.sha256", cwd=folder)
        check(sums.returncode == 0, "sha256sum -c accepts the manifest: %r" % sums.stdout)
        names = [l.split("  ", 1)[1] for l in open(manifest).read().splitlines()]
        check(names == ["Update.ini", "Kunden.csv", "Tool.dll"],
              "the manifest lists Update.ini and the named files once each: %r" % names)

        # The plain check as a workstation would judge the folder.
        code, out, err = zarncheck("--public-key", line, program_path(folder))
        check("the signature verifies with the key" in out, "the plain check verifies: " + out)
        for kind in ("hash-mismatch", "not-in-manifest", "signature-refused", "manifest-refused",
                     "client-missing"):
            check("(%s)" % kind not in out, "a signed folder has no %s finding: %s" % (kind, out))
        other = run("openssl", "genpkey", "-algorithm", "EC", "-pkeyopt",
                    "ec_paramgen_curve:P-256").stdout
        other_public = base64.b64encode(run("openssl", "pkey", "-pubout", "-outform", "DER",
                                            stdin=other).stdout).decode()
        code, out, err = zarncheck("--public-key", other_public, program_path(folder))
        check(code == 2 and "(signature-refused)" in out and "does not match the key" in out,
              "another key's check refuses the signature: " + out)
        code, out, err = zarncheck("--public-key", other_public + "," + public,
                                   program_path(folder))
        check("the signature verifies with the key" in out, "the second of two keys verifies: " + out)

        open(os.path.join(folder, "Kunden.csv"), "ab").write(b"half")
        code, out, err = zarncheck(program_path(folder))
        check(code == 2 and "(hash-mismatch)" in out and "Kunden.csv does not match" in out,
              "a changed file is named: " + out)
        open(os.path.join(folder, "Kunden.csv"), "wb").write(files["Kunden.csv"])
        open(os.path.join(folder, "Update.ini"), "wb").write(
            (descriptor.replace("COMRegister=1", "COMRegister=2") + "2=%sysdir%\\Liesmich.txt\r\n").encode())
        code, out, err = zarncheck(program_path(folder))
        check(code == 2 and "Liesmich.txt is not in Update.sha256" in out and
              "Update.ini does not match" in out, "a new source and the edit are named: " + out)

        # --sign refuses a descriptor without Client= and writes nothing.
        bare = os.path.join(tmp, "bare")
        os.makedirs(bare)
        open(os.path.join(bare, "Update.ini"), "wb").write(b"[Update]\r\nUpdateVersion=1\r\n")
        code, out, err = zarncheck("--sign", program_path(key), program_path(bare))
        check(code == 2 and "Client=" in err, "--sign refuses without Client=: " + err)
        check(sorted(os.listdir(bare)) == ["Update.ini"], "a refused --sign writes nothing")

        # A folder signed with openssl and sha256sum alone passes zarncheck's check.
        plain = os.path.join(tmp, "plain")
        os.makedirs(plain)
        open(os.path.join(plain, "Update.ini"), "wb").write(
            b"[Update]\r\nUpdateVersion=1\r\nClient=Tool\r\nCopyFiles=1\r\n"
            b"[CopyFiles]\r\n1=%apppath%\\Kunden.csv\r\n")
        open(os.path.join(plain, "Kunden.csv"), "wb").write(b"x;y\r\n")
        sums = run("sha256sum", "Update.ini", "Kunden.csv", cwd=plain)
        open(os.path.join(plain, "Update.sha256"), "wb").write(sums.stdout)
        openssl_key = os.path.join(tmp, "openssl.pem")
        open(openssl_key, "wb").write(other)
        run("openssl", "dgst", "-sha256", "-sign", openssl_key, "-out",
            os.path.join(plain, "Update.sha256.sig"), os.path.join(plain, "Update.sha256"))
        code, out, err = zarncheck("--public-key", other_public, program_path(plain))
        check("the signature verifies with the key" in out and "(hash-mismatch)" not in out,
              "a folder signed by openssl passes: " + out)
        # And zarncheck signs with the key openssl made.
        code, out, err = zarncheck("--sign", program_path(openssl_key), program_path(plain))
        check(code == 0, "--sign takes openssl's key: " + err)
        verify = run("openssl", "dgst", "-sha256", "-verify", "/dev/stdin", "-signature",
                     os.path.join(plain, "Update.sha256.sig"), os.path.join(plain, "Update.sha256"),
                     stdin=run("openssl", "pkey", "-pubout", stdin=other).stdout)
        check(verify.returncode == 0, "its signature verifies with openssl")

    if failures:
        print("%d check(s) failed" % len(failures), file=sys.stderr)
        return 1
    print("all signing interoperability checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
