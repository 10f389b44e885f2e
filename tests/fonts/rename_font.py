#!/usr/bin/env python3
"""Writes a copy of a TrueType font whose 'name' table gives it names of its own.

    rename_font.py SOURCE TARGET FAMILY

The copy keeps every other table as it is; its new 'name' table holds the family (name ID 1),
the subfamily "Regular" (2), a unique name (3), the full name (4, the family itself, as for a
regular face) and the PostScript name (6), each for Windows (platform 3, encoding 1, US English,
UTF-16BE) and Macintosh (platform 1, encoding 0, English, Roman). The table is put at the end of
the file and the table directory points there. A font of its own family lets a test find the
face by name without meeting the system's copy of the original font.
"""
import struct
import sys


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def name_table(family):
    names = {
        1: family,
        2: "Regular",
        3: family + " Regular",
        4: family,
        6: family.replace(" ", ""),
    }
    records = []
    storage = b""
    for platform, encoding, language, codec in ((1, 0, 0, "mac_roman"), (3, 1, 0x409, "utf-16-be")):
        for name_id, text in sorted(names.items()):
            raw = text.encode(codec)
            records.append((platform, encoding, language, name_id, len(raw), len(storage)))
            storage += raw
    header = struct.pack(">HHH", 0, len(records), 6 + 12 * len(records))
    body = b"".join(struct.pack(">6H", *r) for r in records)
    return header + body + storage


def main():
    source, target, family = sys.argv[1:4]
    font = bytearray(open(source, "rb").read())
    version, count = struct.unpack_from(">IH", font, 0)
    if version not in (0x00010000, 0x74727565):
        sys.exit("not a TrueType font: " + source)
    table = name_table(family)
    font += b"\0" * (-len(font) % 4)
    offset = len(font)
    font += table + b"\0" * (-len(table) % 4)
    for i in range(count):
        at = 12 + 16 * i
        if font[at:at + 4] == b"name":
            struct.pack_into(">III", font, at + 4, checksum(table), offset, len(table))
            break
    else:
        sys.exit("no name table in " + source)
    with open(target, "wb") as out:
        out.write(font)


if __name__ == "__main__":
    main()
