#!/usr/bin/python3
"""Reads and writes the engine's variable dump files, written independently of the engine's code.

  variable_dump.py read DUMP [--passphrase P]          prints the dump's description
  variable_dump.py write DESCRIPTION DUMP [--passphrase P] [--time SECONDS]

With a passphrase the blocks are enciphered records. A description has one line per item, texts
and values in hexadecimal ("-" for none):
  user KEY TIMEOUT LAST_ACCESS VARIABLE_COUNT
  scalar NAME FLAGS VALUE
  array NAME ROWS COLUMNS FLAGS CELL...   (rows 0..ROWS, each of columns 0..COLUMNS)
  skipped
"""

import hashlib
import struct
import sys
import time

from cryptography.hazmat.primitives.ciphers import Cipher, modes
try:
    from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish
except ImportError:
    from cryptography.hazmat.primitives.ciphers.algorithms import Blowfish

HEADER = b"Zelta2000 Variable Dump 1.0"
BLOCK = 2000
VECTOR = 8
DIGEST = 16


class DumpError(Exception):
    pass


def cipher(passphrase, vector):
    key = hashlib.md5(passphrase.encode("latin-1")).digest()[:5]
    return Cipher(Blowfish(key), modes.CBC(vector))


def blocks_to_stream(data, passphrase):
    if passphrase is None:
        if len(data) % BLOCK:
            raise DumpError("a block is cut short")
        return data
    size = VECTOR + DIGEST + BLOCK
    if len(data) % size:
        raise DumpError("a record is cut short")
    stream = bytearray()
    for at in range(0, len(data), size):
        vector = data[at:at + VECTOR]
        digest = data[at + VECTOR:at + VECTOR + DIGEST]
        decryptor = cipher(passphrase, vector).decryptor()
        plain = decryptor.update(data[at + VECTOR + DIGEST:at + size]) + decryptor.finalize()
        if hashlib.md5(plain).digest() != digest:
            raise DumpError("record %d fails its digest" % (at // size))
        stream += plain
    return bytes(stream)


def stream_to_blocks(stream, passphrase, when):
    padded = stream + b" " * (-len(stream) % BLOCK)
    if not padded:
        padded = b" " * BLOCK
    if passphrase is None:
        return padded
    out = bytearray()
    for at in range(0, len(padded), BLOCK):
        plain = padded[at:at + BLOCK]
        digest = hashlib.md5(plain).digest()
        vector = bytes(b ^ t for b, t in zip(digest[:4], struct.pack("<I", when & 0xFFFFFFFF)))
        vector += digest[4:VECTOR]
        encryptor = cipher(passphrase, vector).encryptor()
        out += vector + digest + encryptor.update(plain) + encryptor.finalize()
    return bytes(out)


class Reader:
    def __init__(self, stream):
        self.stream = stream
        self.at = 0

    def field(self, longest):
        end = self.stream.find(b"\n", self.at)
        if end < 0 or end - self.at > longest:
            raise DumpError("field at %d has no line feed within %d bytes" % (self.at, longest))
        text = self.stream[self.at:end]
        self.at = end + 1
        return text

    def number(self, low, high):
        text = self.field(12)
        if not text or not text.lstrip(b"-").isdigit() or text.count(b"-") > (text[:1] == b"-"):
            raise DumpError("not a number: %r" % text)
        value = int(text)
        if not low <= value <= high:
            raise DumpError("number out of range: %d" % value)
        return value

    def bytes(self, count):
        if count > len(self.stream) - self.at:
            raise DumpError("value of %d bytes runs past the end" % count)
        value = self.stream[self.at:self.at + count]
        self.at += count
        return value


def hexa(value):
    return value.hex() if value else "-"


def unhex(text):
    return b"" if text == "-" else bytes.fromhex(text)


def read_dump(data, passphrase):
    reader = Reader(blocks_to_stream(data, passphrase))
    if reader.field(60) != HEADER:
        raise DumpError("not a variable dump")
    lines = []
    for _ in range(reader.number(0, 2**31 - 1)):
        key = reader.field(128)
        timeout = reader.number(-2**31, 2**31 - 1)
        last_access = reader.number(0, 2**32 - 1)
        count = reader.number(0, 2**31 - 1)
        lines.append("user %s %d %d %d" % (hexa(key), timeout, last_access, count))
        for _ in range(count):
            kind = reader.number(-2**31, 2**31 - 1)
            if kind == 3:
                lines.append("skipped")
                continue
            if kind not in (1, 2):
                raise DumpError("unknown record kind %d" % kind)
            name = reader.field(40)
            if kind == 1:
                flags = reader.number(0, 2**32 - 1)
                value = reader.bytes(reader.number(0, 2**31 - 1))
                lines.append("scalar %s %d %s" % (hexa(name), flags, hexa(value)))
                continue
            rows = reader.number(0, 2**31 - 1)
            columns = reader.number(0, 2**31 - 1)
            flags = reader.number(0, 2**32 - 1)
            cells = [hexa(reader.bytes(reader.number(0, 2**31 - 1)))
                     for _ in range((rows + 1) * (columns + 1))]
            lines.append(" ".join(["array", hexa(name), str(rows), str(columns), str(flags)]
                                  + cells))
    if reader.stream[reader.at:].strip(b" "):
        raise DumpError("bytes other than padding follow the last user")
    return lines


def write_dump(lines, passphrase, when):
    out = bytearray()

    def field(value):
        out.extend(value if isinstance(value, bytes) else str(value).encode("ascii"))
        out.extend(b"\n")

    users = [line for line in lines if line.split()[0] == "user"]
    field(HEADER)
    field(len(users))
    for line in lines:
        words = line.split()
        if words[0] == "user":
            field(unhex(words[1]))
            field(int(words[2]))
            field(int(words[3]))
            field(int(words[4]))
        elif words[0] == "skipped":
            field(3)
        elif words[0] == "scalar":
            value = unhex(words[3])
            field(1)
            field(unhex(words[1]))
            field(int(words[2]))
            field(len(value))
            out.extend(value)
        elif words[0] == "array":
            rows, columns = int(words[2]), int(words[3])
            cells = words[5:]
            if len(cells) != (rows + 1) * (columns + 1):
                raise DumpError("array %s needs %d cells" % (words[1], (rows + 1) * (columns + 1)))
            field(2)
            field(unhex(words[1]))
            field(rows)
            field(columns)
            field(int(words[4]))
            for cell in cells:
                value = unhex(cell)
                field(len(value))
                out.extend(value)
        else:
            raise DumpError("unknown description line: %s" % line)
    return stream_to_blocks(bytes(out), passphrase, when)


def option(args, name, default=None):
    if name in args:
        at = args.index(name)
        value = args[at + 1]
        del args[at:at + 2]
        return value
    return default


def main(args):
    passphrase = option(args, "--passphrase")
    when = int(option(args, "--time", str(int(time.time()))))
    try:
        if args[:1] == ["read"] and len(args) == 2:
            with open(args[1], "rb") as dump:
                for line in read_dump(dump.read(), passphrase):
                    print(line)
            return 0
        if args[:1] == ["write"] and len(args) == 3:
            with open(args[1], encoding="ascii") as description:
                lines = [line.strip() for line in description if line.strip()]
            data = write_dump(lines, passphrase, when)
            with open(args[2], "wb") as dump:
                dump.write(data)
            return 0
    except DumpError as error:
        print("variable_dump.py: %s" % error, file=sys.stderr)
        return 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
