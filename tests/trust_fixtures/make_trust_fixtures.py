#!/usr/bin/env python3
"""Writes the signing fixtures of the trust tests into a build folder, made fresh with the
openssl and sha256sum programs an administrator would use: key pairs (private keys stay in the
build folder and are never committed), their PublicKey values, keys of other kinds and forms,
signatures by openssl (one with a 31-byte r, one with a 31-byte s), and a CR LF manifest.
Usage: make_trust_fixtures.py OUTPUT_FOLDER"""
import base64
import hashlib
import os
import subprocess
import sys


def run(*args, stdin=None):
    return subprocess.run(list(args), input=stdin, check=True, capture_output=True).stdout


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def der_integers(sig):
    """The byte lengths of r and s in a DER ECDSA signature (SEQUENCE, INTEGER, INTEGER)."""
    assert sig[0] == 0x30 and sig[1] == len(sig) - 2, sig.hex()
    pos = 2
    lengths = []
    for _ in range(2):
        assert sig[pos] == 0x02
        n = sig[pos + 1]
        value = sig[pos + 2:pos + 2 + n]
        lengths.append(len(value.lstrip(b"\x00")))
        pos += 2 + n
    return lengths


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    j = lambda name: os.path.join(out, name)

    for name in ("key1", "key2"):
        run("openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256",
            "-out", j(name + ".pem"))
        spki = run("openssl", "pkey", "-in", j(name + ".pem"), "-pubout", "-outform", "DER")
        write(j(name + ".spki.der"), spki)
        write(j(name + ".pub.b64"), base64.b64encode(spki))
    # The same key in the older SEC 1 form ("EC PRIVATE KEY") of openssl ec.
    run("openssl", "ec", "-in", j("key1.pem"), "-out", j("key1.sec1.pem"))

    # Public keys that are not the accepted form.
    def other(name, *genargs):
        pem = run("openssl", "genpkey", *genargs)
        write(j(name + ".pem"), pem)
        spki = run("openssl", "pkey", "-pubout", "-outform", "DER", stdin=pem)
        write(j(name + ".pub.b64"), base64.b64encode(spki))

    other("p384", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-384")
    other("k256", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:secp256k1")
    other("ed25519", "-algorithm", "ED25519")
    for name, args in (("compressed", ["-conv_form", "compressed"]),
                       ("explicit", ["-param_enc", "explicit"])):
        spki = run("openssl", "ec", "-in", j("key1.pem"), "-pubout", "-outform", "DER", *args)
        write(j(name + ".pub.b64"), base64.b64encode(spki))

    data = b"ZarnUpdate signing fixture\n" + bytes(range(256))
    write(j("data.bin"), data)
    write(j("data.sha256hex"), hashlib.sha256(data).hexdigest().encode())
    for name in ("key1", "key2"):
        run("openssl", "dgst", "-sha256", "-sign", j(name + ".pem"), "-out",
            j("data.%s.sig" % name), j("data.bin"))

    # About one signature in 256 has r (or s) one byte short: sign until each case turns up.
    wanted = {0: "data.short-r.sig", 1: "data.short-s.sig"}
    for attempt in range(20000):
        if not wanted:
            break
        sig = run("openssl", "dgst", "-sha256", "-sign", j("key1.pem"), j("data.bin"))
        lengths = der_integers(sig)
        for which in list(wanted):
            if lengths[which] == 31 and lengths[1 - which] == 32:
                write(j(wanted.pop(which)), sig)
    if wanted:
        sys.exit("no signature with a 31-byte r or s turned up")

    # A manifest with CR LF line ends, as an editor on Windows saves it, signed by openssl.
    lines = [hashlib.sha256(b"[Update]\r\n").hexdigest() + "  Update.ini",
             hashlib.sha256(data).hexdigest().upper() + " *Data.bin"]
    manifest = ("\r\n".join(lines) + "\r\n").encode()
    write(j("crlf.sha256"), manifest)
    run("openssl", "dgst", "-sha256", "-sign", j("key2.pem"), "-out", j("crlf.sha256.sig"),
        j("crlf.sha256"))
    write(j("done.stamp"), b"")


if __name__ == "__main__":
    main()
