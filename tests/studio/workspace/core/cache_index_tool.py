#!/usr/bin/env python3
"""Independent reader of the object cache index (Index.dat), for tests.

Prints one line for the header and one per slot in use, fields separated by tabs, texts as
their bytes:
    header <capacity> <version in hex> <header size> <record size>
    slot <index> <key> <data file> <caption> <parent key> <time stamp> <flags> <large> <small>
where <large> and <small> are the side of the icon image that follows the record (empty when
its flag is clear). Exit status 2 when the file is not an index; a slot whose block or icon
images are cut short is reported as "cut <index>".
"""
import struct
import sys
import zlib

HEADER = struct.Struct("<6sIIII12s")   # magic, header size, record size, capacity, version
RECORD = struct.Struct("<388s32s128s128sqII")
BLOCK = 4788
IMAGE_HEADER = struct.Struct("<4sHHiiIII")  # magic, version, count, cx, cy, flags, bk, length
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def text(field):
    return field.split(b"\0", 1)[0]


def image_side(data, at, end):
    """Side of the image list at data[at:end] and where it ends; None when it is not whole."""
    if at + IMAGE_HEADER.size > end:
        return None
    magic, version, count, cx, cy, _flags, _bk, length = IMAGE_HEADER.unpack_from(data, at)
    start = at + IMAGE_HEADER.size
    if magic != b"CVIL" or version != 1 or start + length > end:
        return None
    png = data[start:start + length]
    if count:
        if not png.startswith(PNG_SIGNATURE):
            return None
        # IHDR holds the strip's width and height; the chunk's CRC must hold.
        ihdr_length, kind = struct.unpack_from(">I4s", png, 8)
        body = png[16:16 + ihdr_length]
        (crc,) = struct.unpack_from(">I", png, 16 + ihdr_length)
        if kind != b"IHDR" or zlib.crc32(b"IHDR" + body) != crc:
            return None
        width, height = struct.unpack_from(">II", body, 0)
        if width != cx * count or height != cy:
            return None
    return cx, start + length


def main(path):
    with open(path, "rb") as handle:
        data = handle.read()
    if len(data) < HEADER.size:
        return 2
    magic, header_size, record_size, capacity, version, _zero = HEADER.unpack_from(data, 0)
    if magic != b"CSIDX\0" or header_size != 34 or record_size != RECORD.size:
        return 2
    bitmap_size = (capacity + 7) // 8
    bitmap = data[34:34 + bitmap_size]
    if len(bitmap) != bitmap_size:
        return 2
    out = sys.stdout.buffer
    out.write(b"header\t%d\t%08x\t%d\t%d\n" % (capacity, version, header_size, record_size))
    for index in range(capacity):
        if not bitmap[index // 8] & (1 << (index % 8)):
            continue
        start = 34 + bitmap_size + BLOCK * index
        end = min(start + BLOCK, len(data))
        if end - start < RECORD.size + 4:
            out.write(b"cut\t%d\n" % index)
            continue
        key, name, caption, parent, stamp, _large, _small = RECORD.unpack_from(data, start)
        (flags,) = struct.unpack_from("<I", data, start + RECORD.size)
        at = start + RECORD.size + 4
        sides = []
        whole = True
        for bit in (1, 2):
            if flags & bit:
                found = image_side(data, at, end)
                if found is None:
                    whole = False
                    break
                sides.append(b"%d" % found[0])
                at = found[1]
            else:
                sides.append(b"")
        if not whole:
            out.write(b"cut\t%d\n" % index)
            continue
        out.write(b"\t".join([b"slot", b"%d" % index, text(key), text(name), text(caption),
                              text(parent), b"%d" % stamp, b"%d" % flags] + sides) + b"\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
