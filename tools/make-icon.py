#!/usr/bin/env python3
"""Writes app/resources/app.ico: the tool's 16 x 16, 16-colour icon.

The picture is a page with two arrows, red to the right and blue to the left:
one code page switched for the other. Edit the map below and run this script
again; the .ico is committed, so the build does not need Python.
"""
import pathlib
import struct

# The 16 colours of the standard Windows palette, index = position.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
# Map characters to palette indexes; "." is transparent.
INK = {"B": 4, "s": 7, "g": 8, "r": 9, "w": 15}

PICTURE = [
    "gggggggg........",
    "gwwwwwwgg.......",
    "gwwwwwwgsg.r....",
    "gwwwwwwggggrr...",
    "gwwrrrrrrrrrrrr.",
    "gwwrrrrrrrrrrrr.",
    "gwwwwwwwwwgrr...",
    "gwwwwwwwwwgr....",
    "gwwwwwwwwwg.....",
    "gwwwBwwwwwg.....",
    "gwwBBwwwwwg.....",
    "gBBBBBBBBBBBB...",
    "gBBBBBBBBBBBB...",
    "gwwBBwwwwwg.....",
    "gwwwBwwwwwg.....",
    "ggggggggggg.....",
]

SIZE = 16


def icon_bytes():
    assert len(PICTURE) == SIZE and all(len(row) == SIZE for row in PICTURE)
    # Bitmap rows are stored bottom-up, each padded to a multiple of 4 bytes.
    colours = b""
    mask = b""
    for row in reversed(PICTURE):
        indexes = [INK.get(c, 0) for c in row]
        colours += bytes((indexes[i] << 4) | indexes[i + 1] for i in range(0, SIZE, 2))
        bits = 0
        for c in row:  # 1 = transparent
            bits = (bits << 1) | (c == ".")
        mask += bits.to_bytes(SIZE // 8, "big") + b"\0" * (4 - SIZE // 8)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    # BITMAPINFOHEADER: the height counts the colour rows and the mask rows.
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0,
                         len(colours) + len(mask), 0, 0, 16, 0)
    image = header + palette + colours + mask
    # ICONDIR with one ICONDIRENTRY.
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    out = pathlib.Path(__file__).resolve().parent.parent / "app" / "resources" / "app.ico"
    out.write_bytes(icon_bytes())
    print(f"wrote {out} ({out.stat().st_size} bytes)")
