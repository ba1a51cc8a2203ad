#!/usr/bin/env python3
"""A loopback stand-in for a Java server, for testing the Java action's client.

No real Java server is part of this system: this peer speaks only the wire protocol (32-bit
little-endian integers, texts as a length and their bytes, magic number 258), with its own
encoder and decoder built on struct.

Listens on a free port of 127.0.0.1, prints that port on its own line and serves one connection.
It reads one request as the protocol lays it out (magic, request flag, and when the flag is 1:
magic, message kind, target kind, path, a one-byte argument count and the arguments), writes the
exact bytes it got to RECORD and the decoded request as JSON to RECORD.json, then answers:

  --table JSON     magic 258, ACK 100, row and column counts and the values of a list of rows
  --nack TEXT      magic 258, NACK 0, the text's length and the text
  --items JSON     a list of ["int", n] / ["byte", n] / ["text", s] / ["fill", n] items sent as
                   they are ("fill" is n bytes of "x"): counts and lengths no honest server sends
  --silent         answers nothing and waits until the client goes away

After answering it reads until the client closes, or with --then-close closes at once. Standard library only.
"""

import argparse
import json
import os
import socket
import struct
import sys


class Closed(Exception):
    pass


def receive(conn, count, got):
    data = b""
    while len(data) < count:
        chunk = conn.recv(count - len(data))
        if not chunk:
            raise Closed()
        data += chunk
    got.extend(data)
    return data


def read_int(conn, got):
    return struct.unpack("<i", receive(conn, 4, got))[0]


def read_byte(conn, got):
    return receive(conn, 1, got)[0]


def read_text(conn, got):
    length = read_int(conn, got)
    return receive(conn, length, got).decode("latin-1")


def read_request(conn, got):
    request = {"magic": read_int(conn, got), "flag": read_byte(conn, got)}
    if request["flag"] != 1:
        return request
    request["magic2"] = read_int(conn, got)
    request["kind"] = read_byte(conn, got)
    request["target"] = read_byte(conn, got)
    request["path"] = read_text(conn, got)
    count = read_byte(conn, got)
    request["arguments"] = [read_text(conn, got) for _ in range(count)]
    return request


def encode_items(items):
    out = b""
    for kind, value in items:
        if kind == "int":
            out += struct.pack("<i", value)
        elif kind == "byte":
            out += struct.pack("<B", value)
        elif kind == "text":
            data = value.encode("latin-1")
            out += struct.pack("<i", len(data)) + data
        elif kind == "fill":
            out += b"x" * value
        else:
            raise ValueError(kind)
    return out


def table_items(rows):
    columns = len(rows[0]) if rows else 0
    items = [["int", 258], ["byte", 100], ["int", len(rows)], ["int", columns]]
    for row in rows:
        items += [["text", value] for value in row]
    return items


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("record")
    answer = parser.add_mutually_exclusive_group(required=True)
    answer.add_argument("--table")
    answer.add_argument("--nack")
    answer.add_argument("--items")
    answer.add_argument("--silent", action="store_true")
    parser.add_argument("--then-close", action="store_true")
    args = parser.parse_args()

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print(listener.getsockname()[1], flush=True)
    conn, _ = listener.accept()

    got = bytearray()
    request = None
    try:
        request = read_request(conn, got)
    except Closed:
        pass
    # Written aside and renamed, so that a reader never sees half a record.
    with open(args.record + ".json", "w") as out:
        json.dump(request, out)
    with open(args.record + ".part", "wb") as out:
        out.write(bytes(got))
    os.rename(args.record + ".part", args.record)
    if request is None:
        return

    if args.table is not None:
        conn.sendall(encode_items(table_items(json.loads(args.table))))
    elif args.nack is not None:
        conn.sendall(encode_items([["int", 258], ["byte", 0], ["text", args.nack]]))
    elif args.items is not None:
        conn.sendall(encode_items(json.loads(args.items)))
    if args.then_close:
        conn.close()
        return
    try:
        while conn.recv(65536):
            pass
    except OSError:
        pass


if __name__ == "__main__":
    sys.exit(main())
