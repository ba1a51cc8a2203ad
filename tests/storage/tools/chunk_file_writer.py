#!/usr/bin/env python3
"""Writes an application file in the older binary chunk form, independently of the studio's
writer, from a JSON description:

  {"version": 16777218, "kind": "docu" | "rdoc", "notice": "<HTML>...",
   "records": [{"kind": "cntr", "name": "Root", "parent": "Root", "results": "",
                "none": "", "error": "", "comments": "", "push": 0, "expd": 0,
                "version": 16777218 (optional)}],
   "fields": [["htyp", 0], ["dsrc", "text"], ["user", "plain"], ["dbug", null]],
   "map_count": 5 (optional: the count the file header claims)}

Texts are Windows-1252 bytes given as code points 0-255. Records are written in the order
given; every integer is 32-bit big-endian.

Usage: chunk_file_writer.py DESCRIPTION.json OUTPUT
"""

import json
import struct
import sys

VERSION = 0x01000002
HEAD_SIZE = 48


def rotate(data):
    """The byte scrambling of run-only files and stored logins: each byte rotated left by 3."""
    return bytes(((b << 3) | (b >> 5)) & 0xFF for b in data)


def text(value):
    return value.encode("latin-1")


class Out:
    def __init__(self):
        self.data = bytearray()
        self.scrambled = False

    def put(self, data):
        offset = len(self.data)
        self.data += rotate(data) if self.scrambled else data
        return offset


def head_block(version, kind, map_offset, count, name=b""):
    assert len(name) < 32
    return struct.pack(">I4sII", version, kind, map_offset, count) + name.ljust(32, b"\0")


def section_map(entries):
    return struct.pack(">I", len(entries)) + b"".join(
        struct.pack(">4sII", tag, offset, length) for tag, offset, length in entries)


def write_record(out, record):
    entries = []

    def chunk(tag, data):
        entries.append((tag, out.put(data), len(data)))

    for tag, key in ((b"pare", "parent"), (b"none", "none"), (b"rslt", "results"),
                     (b"err ", "error")):
        if record.get(key):
            chunk(tag, text(record[key]) + b"\0")
    if record.get("comments"):
        chunk(b"cmnt", text(record["comments"]) + b"\0")
    chunk(b"push", struct.pack(">I", record.get("push", 0)))
    chunk(b"expd", struct.pack(">I", record.get("expd", 0)))
    map_offset = out.put(section_map(entries))
    return out.put(head_block(record.get("version", VERSION), text(record["kind"]), map_offset,
                              len(entries), text(record["name"])))


def main():
    with open(sys.argv[1], encoding="utf-8") as description_file:
        description = json.load(description_file)
    out = Out()
    out.put(b"\0" * HEAD_SIZE)
    notice = description.get("notice", "")
    if notice:
        out.put(text(notice) + b"\0")
    run_only = description.get("kind", "docu") == "rdoc"
    out.scrambled = run_only
    entries = []
    for record in description.get("records", []):
        entries.append((b"head", write_record(out, record), HEAD_SIZE))
    for tag, value in description.get("fields", []):
        if value is None:
            data = b""
        elif isinstance(value, int):
            data = struct.pack(">I", value)
        elif tag in ("user", "pass"):
            data = rotate(text(value)) + b"\0"
        else:
            data = text(value) + b"\0"
        entries.append((text(tag), out.put(data) if data else len(out.data), len(data)))
    map_offset = out.put(section_map(entries))
    out.scrambled = False
    header = head_block(description.get("version", VERSION), text(description.get("kind", "docu")),
                        map_offset, description.get("map_count", len(entries)))
    out.data[0:HEAD_SIZE] = header
    with open(sys.argv[2], "wb") as output:
        output.write(out.data)


if __name__ == "__main__":
    main()
