#!/usr/bin/env python3
"""Drops the MS-DOS stub program from a PE32+ image, in place.

The linker puts a small MS-DOS program between the 64-byte MS-DOS header and the PE headers;
firmware never runs it. Without it the PE headers start right after the MS-DOS header, and the
headers of an image of four sections fit in one 512-byte file block instead of two. Every section's
file data moves down by the block saved; nothing that is loaded changes (no RVA, no section, no
relocation), so the image loads exactly as before. The rewrite is deterministic, so two builds of
the same sources still give the same bytes.

    trim-dos-stub.py IMAGE
"""

import struct
import sys

DOS_HEADER_SIZE = 64
SECTION_HEADER_SIZE = 40


def fail(message):
    sys.exit(f"trim-dos-stub: {message}")


def trim(image):
    data = bytearray(image)
    if data[:2] != b"MZ" or len(data) < DOS_HEADER_SIZE:
        fail("not an MZ image")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        fail("no PE signature")
    sections = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x20B:
        fail("not PE32+")
    file_alignment = struct.unpack_from("<I", data, optional + 36)[0]
    headers_size = struct.unpack_from("<I", data, optional + 60)[0]
    headers_end = optional + optional_size + SECTION_HEADER_SIZE * sections
    if pe == DOS_HEADER_SIZE:
        return bytes(data)  # no stub: nothing to do
    # The PE headers, right after the MS-DOS header, padded to a whole file block.
    needed = DOS_HEADER_SIZE + headers_end - pe
    new_headers_size = -(-needed // file_alignment) * file_alignment
    saved = headers_size - new_headers_size
    if saved <= 0:
        return bytes(data)
    out = bytearray(data[:DOS_HEADER_SIZE])
    struct.pack_into("<I", out, 0x3C, DOS_HEADER_SIZE)
    out += data[pe:headers_end]
    out += bytes(new_headers_size - len(out))
    new_optional = DOS_HEADER_SIZE + 24
    struct.pack_into("<I", out, new_optional + 60, new_headers_size)
    for index in range(sections):
        at = new_optional + optional_size + SECTION_HEADER_SIZE * index
        raw_pointer = struct.unpack_from("<I", out, at + 20)[0]
        if raw_pointer != 0:
            if raw_pointer < headers_size:
                fail(f"section {index} has file data inside the headers")
            struct.pack_into("<I", out, at + 20, raw_pointer - saved)
    # Everything past the old headers is section data; the file offsets of the data directories
    # that use them (the certificate table) are none in an unsigned image.
    if struct.unpack_from("<I", out, new_optional + 112 + 4 * 8 + 4)[0] != 0:
        fail("a certificate table: trim before signing")
    out += data[headers_size:]
    return bytes(out)


def main():
    if len(sys.argv) != 2:
        fail("usage: trim-dos-stub.py IMAGE")
    path = sys.argv[1]
    with open(path, "rb") as image:
        trimmed = trim(image.read())
    with open(path, "wb") as image:
        image.write(trimmed)


if __name__ == "__main__":
    main()
