#!/usr/bin/env python3
"""A raw TCP peer for testing HTTP clients.

Listens on a free port of 127.0.0.1, prints that port on its own line, then serves the given
number of connections one after the other. Of each connection it records the exact request bytes
to RECORD.N (N counts from 0) and then, by the mode chosen:

  --reply FILE     sends the bytes of FILE and closes
  --close          ends its side at once, sending nothing
  --silent         reads the request and never answers (waits until the client goes away)
  --body-bytes N   sends a short 200 header block and N bytes of body, then closes

A request ends after its blank line and, when it has a Content-length header, that many bytes.
Standard library only.
"""

import argparse
import socket
import sys

HEADER_END = b"\r\n\r\n"


def read_request(conn):
    data = b""
    while HEADER_END not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return data
        data += chunk
    head, _, body = data.partition(HEADER_END)
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip() or b"0")
    while len(body) < length:
        chunk = conn.recv(65536)
        if not chunk:
            break
        body += chunk
    return head + HEADER_END + body


def send_body(conn, count):
    conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n")
    block = b"x" * 65536
    while count > 0:
        piece = block[: min(count, len(block))]
        conn.sendall(piece)
        count -= len(piece)


def serve(conn, args, index):
    if args.close:
        # Only the sending side: a close with the request unread would reset the connection.
        conn.shutdown(socket.SHUT_WR)
    request = read_request(conn)
    with open(f"{args.record}.{index}", "wb") as record:
        record.write(request)
    if args.silent:
        while conn.recv(65536):
            pass
    elif args.body_bytes is not None:
        send_body(conn, args.body_bytes)
    elif args.reply is not None:
        with open(args.reply, "rb") as reply:
            conn.sendall(reply.read())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--record", required=True, help="stem of the request record files")
    parser.add_argument("--connections", type=int, default=1)
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--reply", help="file of the bytes to answer with")
    mode.add_argument("--close", action="store_true")
    mode.add_argument("--silent", action="store_true")
    mode.add_argument("--body-bytes", type=int)
    args = parser.parse_args()

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)
    for index in range(args.connections):
        conn, _ = listener.accept()
        try:
            serve(conn, args, index)
        except (BrokenPipeError, ConnectionResetError):
            # The client may give up early, above all once a response passes its read limit.
            pass
        finally:
            conn.close()
    listener.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
