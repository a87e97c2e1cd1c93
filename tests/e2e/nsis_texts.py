#!/usr/bin/env python3
"""Prints the texts an NSIS installer or uninstaller carries, one a line.

The pages, buttons and messages of an NSIS program are in its header, which
is compressed (LZMA, as packaging/windows/yoklama.nsi asks, solid or not): a
search of the file's bytes finds none of them. This reads the header as the
program's own loader does, unpacks it and prints every UTF-16 text of it (a
Unicode installer keeps its strings so), so that a test can look for a word
the user would read.

    nsis_texts.py INSTALLER.exe                 the installer's (or an uninstaller's)
    nsis_texts.py --uninstaller INSTALLER.exe   those of the uninstaller it writes
"""

import lzma
import re
import struct
import sys

SIGNATURE = struct.pack("<I", 0xDEADBEEF) + b"NullsoftInst"


def first_header(data):
    """The offset of the first header: at a 512-byte boundary after the stub."""
    for offset in range(0, len(data) - 28, 512):
        if data[offset + 4 : offset + 20] == SIGNATURE:
            return offset
    raise SystemExit("nsis_texts: no NSIS header in the file")


def unpack_lzma(block, limit):
    """LZMA as NSIS writes it: its five properties bytes, then the stream."""
    if len(block) < 5:
        raise ValueError("too short")
    # The .lzma form wants the unpacked size after the properties: unknown.
    alone = block[:5] + b"\xff" * 8 + block[5:]
    return lzma.LZMADecompressor(format=lzma.FORMAT_ALONE).decompress(alone, max_length=limit)


FLAG_UNINSTALL = 1


def header(data, offset):
    """The unpacked header of the program whose first header is at offset."""
    _flags, _sig, header_size, _all = struct.unpack_from("<II12xII", data, offset)
    rest = data[offset + 28 :]
    # Solid: one stream of [size][header][data blocks...].
    try:
        out = unpack_lzma(rest, header_size + 4)
        (size,) = struct.unpack_from("<I", out)
        if size == header_size and len(out) >= 4 + size:
            return out[4 : 4 + size]
    except (lzma.LZMAError, ValueError, struct.error, EOFError):
        pass
    # Not solid: [size | compressed bit][the header's own stream].
    (size,) = struct.unpack_from("<I", rest)
    if size & 0x80000000:
        out = unpack_lzma(rest[4 : 4 + (size & 0x7FFFFFFF)], header_size)
    else:
        out = rest[4 : 4 + size]
    if len(out) != header_size:
        raise SystemExit("nsis_texts: the header did not unpack (%d of %d bytes)" % (len(out), header_size))
    return out


def uninstaller(data, offset):
    """The uninstaller an installer writes is kept whole in its data, first
    header and all: found in the unpacked stream (solid), else in the file."""
    _flags, _sig, _header_size, all_data = struct.unpack_from("<II12xII", data, offset)
    places = []
    try:
        places.append(unpack_lzma(data[offset + 28 :], all_data * 64 + (1 << 20)))
    except (lzma.LZMAError, ValueError):
        pass
    places.append(data[offset + 28 :])
    for place in places:
        at = place.find(SIGNATURE)
        while at >= 4:
            (flags,) = struct.unpack_from("<I", place, at - 4)
            if flags & FLAG_UNINSTALL:
                return place, at - 4
            at = place.find(SIGNATURE, at + 1)
    raise SystemExit("nsis_texts: no uninstaller in the installer")


def main():
    args = sys.argv[1:]
    want_uninstaller = args[:1] == ["--uninstaller"]
    if want_uninstaller:
        args = args[1:]
    if len(args) != 1:
        raise SystemExit(__doc__)
    with open(args[0], "rb") as f:
        data = f.read()
    offset = first_header(data)
    if want_uninstaller:
        data, offset = uninstaller(data, offset)
    text = header(data, offset)
    # The strings are NUL-ended UTF-16 (LE); the codes of variables and
    # language strings in them are private-use characters, which end a piece
    # too. Both alignments are read: a string need not start at an even offset.
    seen = set()
    for start in (0, 1):
        units = text[start : start + (len(text) - start) // 2 * 2].decode("utf-16-le", "replace")
        for piece in re.split(r"[^\t\r\n\x20-\x7e\xa0-\u024f\u2000-\u206f]+", units):
            piece = piece.strip()
            if len(piece) >= 3 and piece not in seen and re.search(r"[A-Za-zçğıİöşüÇĞÖŞÜ]{2}", piece):
                seen.add(piece)
                print(piece)

if __name__ == "__main__":
    main()
