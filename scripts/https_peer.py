#!/usr/bin/env python3
"""An https peer on a free port of 127.0.0.1, for the tests of the https calls.

    https_peer.py --cert PEM --key PEM --root FOLDER [--silent]

Prints the port on a line of its own once it listens, then serves until killed:
  GET  /echo   answers with the request as it arrived (request line, headers, blank line);
  POST (any)   answers with the request as it arrived, body included;
  GET  /name   answers with the file of that name in FOLDER (404 when there is none).
Answers are HTTP/1.0: the connection closes after each one.

With --silent it completes the TLS handshake, reads the request and never answers, so that a
client's receive time-out can be seen.
"""

import argparse
import http.server
import os
import ssl
import sys


class Peer(http.server.BaseHTTPRequestHandler):
    root = "."

    def log_message(self, *args):
        pass

    def _request_text(self, body=b""):
        head = self.requestline + "\r\n" + str(self.headers).replace("\n", "\r\n")
        return head.encode("latin-1") + body

    def _answer(self, status, data):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        if self.path == "/echo":
            self._answer(200, self._request_text())
            return
        name = os.path.join(self.root, os.path.basename(self.path))
        if not os.path.isfile(name):
            self._answer(404, b"not found")
            return
        with open(name, "rb") as f:
            self._answer(200, f.read())

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self._answer(200, self._request_text(self.rfile.read(length)))


class Silent(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def handle(self):
        self.raw_requestline = self.rfile.readline()
        self.parse_request()
        # Held until the client gives up and closes.
        while self.connection.recv(4096):
            pass


class QuietServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    # Clients that refuse the certificate break off the handshake: that is what they are for.
    def handle_error(self, request, client_address):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--root", default=".")
    parser.add_argument("--silent", action="store_true")
    args = parser.parse_args()

    Peer.root = args.root
    handler = Silent if args.silent else Peer
    server = QuietServer(("127.0.0.1", 0), handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    # The handshake runs in the connection's own thread, so a stalled client holds up no other.
    server.socket = context.wrap_socket(
        server.socket, server_side=True, do_handshake_on_connect=False
    )
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
