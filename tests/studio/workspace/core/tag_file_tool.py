#!/usr/bin/env python3
"""An independent reader and writer of the object cache's tagged record files, for tests.

  tag_file_tool.py read FILE         prints the items, one a line (format below)
  tag_file_tool.py write ITEMS FILE  writes the items of the JSON file ITEMS

Layout: a tag is a little-endian 32-bit value whose most significant byte is its type letter
(the tag named "*pls" is 0x2A706C73, stored as b"slp*"); "****" closes a nested record and
stops the top level. Values by type letter:
  *  nested record       b, i  4 bytes    d  8 bytes    w  2 bytes
  s  uint16 length, 8-bit bytes   u  uint16 count, UTF-16LE   v  uint16 length, bytes

Printed lines: two spaces of indent per nesting level, then
  NAME i VALUE | NAME b VALUE      signed 32-bit decimal
  NAME d HEX | NAME w HEX | NAME v HEX
  NAME s "TEXT" | NAME u "TEXT"    JSON string (s decoded as Windows-1252, unmapped bytes as
                                   latin-1)
  NAME * {  ... then }              nested record ("}" also when the file ended inside it)
  NAME ? unknown type               the tag's value length is unknown; reading goes on
  cut NAME                          the file ended inside that value
ITEMS: a JSON list of items, each one of
  ["NAME", value]                   value by type letter: int for b/i, float for d, int for w,
                                    str for s (cp1252) and u, hex str for v, list of items for *
                                    (the end marker is added)
  ["raw", "HEX"]                    those bytes as they are
"""

import json
import struct
import sys

END = b"****"


def tag_bytes(name):
    raw = name.encode("latin-1")
    if len(raw) != 4:
        raise ValueError("a tag has four characters: %r" % name)
    return raw[::-1]


def decode_8bit(raw):
    return "".join(raw[i:i + 1].decode("cp1252", errors="replace")
                   if raw[i] not in (0x81, 0x8D, 0x8F, 0x90, 0x9D) else chr(raw[i])
                   for i in range(len(raw)))


def encode_items(items):
    out = bytearray()
    for item in items:
        name, value = item
        if name == "raw":
            out += bytes.fromhex(value)
            continue
        out += tag_bytes(name)
        kind = name[0]
        if kind == "*":
            out += encode_items(value) + END
        elif kind in "bi":
            out += struct.pack("<i", value)
        elif kind == "d":
            out += struct.pack("<d", value)
        elif kind == "w":
            out += struct.pack("<H", value)
        elif kind == "s":
            raw = value.encode("cp1252")
            out += struct.pack("<H", len(raw)) + raw
        elif kind == "u":
            raw = value.encode("utf-16-le")
            out += struct.pack("<H", len(raw) // 2) + raw
        elif kind == "v":
            raw = bytes.fromhex(value)
            out += struct.pack("<H", len(raw)) + raw
        else:
            raise ValueError("no value form for type letter %r" % kind)
    return bytes(out)


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0
        self.lines = []

    def take(self, count):
        if self.pos + count > len(self.data):
            self.pos = len(self.data)
            return None
        chunk = self.data[self.pos:self.pos + count]
        self.pos += count
        return chunk

    def record(self, depth):
        """Reads items up to the end marker or the end of the file; True at the end marker."""
        indent = "  " * depth
        while True:
            raw = self.take(4)
            if raw is None:
                return False
            if raw == END:
                return True
            name = raw[::-1].decode("latin-1")
            kind = name[0]
            if kind == "*":
                self.lines.append("%s%s * {" % (indent, name))
                self.record(depth + 1)
                self.lines.append("%s}" % indent)
                continue
            if kind not in "bidwsuv":
                self.lines.append("%s%s ? unknown type" % (indent, name))
                continue
            text = self.value(kind)
            if text is None:
                self.lines.append("%scut %s" % (indent, name))
            else:
                self.lines.append("%s%s %s %s" % (indent, name, kind, text))

    def value(self, kind):
        fixed = {"b": 4, "i": 4, "d": 8, "w": 2}
        if kind in fixed:
            raw = self.take(fixed[kind])
            if raw is None:
                return None
            return str(struct.unpack("<i", raw)[0]) if kind in "bi" else raw.hex()
        if kind in "suv":
            head = self.take(2)
            if head is None:
                return None
            (count,) = struct.unpack("<H", head)
            raw = self.take(count * 2 if kind == "u" else count)
            if raw is None:
                return None
            if kind == "v":
                return raw.hex()
            text = raw.decode("utf-16-le", errors="surrogatepass") if kind == "u" \
                else decode_8bit(raw)
            return json.dumps(text)
        raise ValueError(kind)


def main(argv):
    if len(argv) == 3 and argv[1] == "read":
        with open(argv[2], "rb") as handle:
            reader = Reader(handle.read())
        reader.record(0)
        for line in reader.lines:
            print(line)
        return 0
    if len(argv) == 4 and argv[1] == "write":
        with open(argv[2], encoding="utf-8") as handle:
            items = json.load(handle)
        with open(argv[3], "wb") as handle:
            handle.write(encode_items(items))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
