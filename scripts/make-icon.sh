#!/usr/bin/env bash
# Draws the notice window's icon: four 24-bit images (48, 32, 24 and 16 pixels) in one .ico.
set -euo pipefail
cd "$(dirname "$0")/.."
out=platform/win32/ZarnUpdate.ico
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
for size in 48 32 24 16; do
  s=$((size - 1))
  stroke=$(( size >= 32 ? 3 : 2 ))
  convert -size ${size}x${size} xc:'#FFFFC0' \
    -fill none -stroke '#808080' -strokewidth 1 -draw "rectangle 0,0 $s,$s" \
    -stroke '#000040' -strokewidth $stroke \
    -draw "line $((size*2/8)),$((size*2/8)) $((size*6/8)),$((size*2/8))" \
    -draw "line $((size*6/8)),$((size*2/8)) $((size*2/8)),$((size*6/8))" \
    -draw "line $((size*2/8)),$((size*6/8)) $((size*6/8)),$((size*6/8))" \
    -alpha off -type TrueColor "BMP3:$tmp/$size.bmp"
done
# ImageMagick writes 32-bit icon images; pack the 24-bit bitmaps into the .ico ourselves.
python3 - "$tmp" "$out" <<'PY'
import struct, sys
tmp, out = sys.argv[1], sys.argv[2]
images = []
for size in (48, 32, 24, 16):
    bmp = open(f"{tmp}/{size}.bmp", "rb").read()
    dib = bytearray(bmp[14:])
    header_size = struct.unpack_from("<I", dib, 0)[0]
    assert struct.unpack_from("<H", dib, 14)[0] == 24, "expected a 24-bit bitmap"
    struct.pack_into("<i", dib, 8, size * 2)      # XOR and AND mask stacked
    struct.pack_into("<I", dib, 20, 0)            # image size: may be 0 for BI_RGB
    pixels = dib[header_size:]
    row = ((size * 24 + 31) // 32) * 4
    pixels = pixels[: row * size]
    mask_row = ((size + 31) // 32) * 4
    images.append((size, bytes(dib[:header_size]) + bytes(pixels) + bytes(mask_row * size)))
data = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
for size, img in images:
    data += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 24, len(img), offset)
    offset += len(img)
for _, img in images:
    data += img
open(out, "wb").write(data)
PY
identify "$out"
