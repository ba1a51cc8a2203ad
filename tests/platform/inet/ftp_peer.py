#!/usr/bin/env python3
"""A pyftpdlib server on 127.0.0.1 for the FTP tests, started by scripts/test-ftp.sh.

    ftp_peer.py --root DIR --user NAME --password-file FILE --port-file FILE --log FILE
                [--scripted] [--no-overwrite]

One user with full rights on DIR; any other log-in is refused with 530. The port is chosen by
the system and written to the port file once the server listens. Every command goes to the log
(pyftpdlib writes PASS as asterisks), so a test can count the log-ins.

With --scripted the server misbehaves on purpose where a test asks for it by name:
  - RETR of a file named drop-*: half of the file, then the data connection is closed and the
    transfer is answered 426;
  - RETR of a file named short-*: half of the file, then a clean 226, as a server that lies;
  - LIST inside a folder named hostile-unix or hostile-dos: a fixed listing in that form whose
    names try to leave the folder ("../x", "a/b", "/etc/passwd"), beside ordinary entries;
  - MKD close-after: answered 257, then the server closes the control connection, as a server
    that drops an idle session.

With --no-overwrite the server renames onto no existing file, as a server with Windows rename
rules or with overwriting switched off: such an RNTO is answered 550.
"""

import argparse
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

HOSTILE_UNIX = [
    "total 9",
    "drwxr-xr-x   2 owner    group        4096 Jan 01 12:00 .",
    "drwxr-xr-x   3 owner    group        4096 Jan 01 12:00 ..",
    "-rw-r--r--   1 owner    group          12 Jan 01 12:00 ../x",
    "-rw-r--r--   1 owner    group          12 Jan 01 12:00 a/b",
    "-rw-r--r--   1 owner    group          12 Jan 01 12:00 /etc/passwd",
    "-rw-r--r--   1 owner    group          42 Mar 15  2021 name with  blanks.txt",
    "lrwxrwxrwx   1 owner    group           7 Jan 01 12:00 link -> ../../x",
    "drwxr-xr-x   2 owner    group        4096 Feb 29 23:59 sub folder",
]

HOSTILE_DOS = [
    "01-01-24  12:00PM       <DIR>          .",
    "01-01-24  12:00PM       <DIR>          ..",
    "01-01-24  12:00PM                   12 ..\\x",
    "01-01-24  12:00PM                   12 a/b",
    "01-01-24  12:00PM                   12 /etc/passwd",
    "03-15-2021  09:30AM                 42 name with  blanks.txt",
    "01-01-24  12:00PM       <DIR>          sub folder",
]


class CutFile:
    """A file that gives half of its bytes, then fails (drop) or ends (short)."""

    def __init__(self, file, size, fail):
        self._file = file
        self._left = size // 2
        self._fail = fail

    def read(self, count=-1):
        if self._left <= 0:
            if self._fail:
                raise OSError(5, "data connection dropped on purpose")
            return b""
        if count < 0 or count > self._left:
            count = self._left
        data = self._file.read(count)
        self._left -= len(data)
        return data

    def __getattr__(self, name):
        return getattr(self._file, name)


class PeerFS(AbstractedFS):
    scripted = False

    def open(self, filename, mode):
        file = super().open(filename, mode)
        base = os.path.basename(filename)
        if self.scripted and "r" in mode and (base.startswith("drop-") or
                                              base.startswith("short-")):
            return CutFile(file, os.path.getsize(filename), base.startswith("drop-"))
        return file

    def format_list(self, basedir, listing, ignore_err=True):
        canned = {"hostile-unix": HOSTILE_UNIX, "hostile-dos": HOSTILE_DOS}
        lines = canned.get(os.path.basename(basedir.rstrip("/"))) if self.scripted else None
        if lines is None:
            yield from super().format_list(basedir, listing, ignore_err)
            return
        for line in lines:
            yield (line + "\r\n").encode("utf8")


class PeerHandler(FTPHandler):
    no_overwrite = False

    def ftp_RNTO(self, path):
        if self.no_overwrite and self._rnfr and self.fs.lexists(path):
            self._rnfr = None
            self.respond("550 Can't rename: file already exists.")
            return None
        return super().ftp_RNTO(path)

    def ftp_MKD(self, path):
        if PeerFS.scripted and os.path.basename(path) == "close-after":
            self.respond('257 "close-after" directory created.')
            self.close_when_done()
            return None
        return super().ftp_MKD(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password-file", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--scripted", action="store_true")
    parser.add_argument("--no-overwrite", action="store_true")
    args = parser.parse_args()

    with open(args.password_file, encoding="utf8") as file:
        password = file.read().strip()

    logging.basicConfig(filename=args.log, level=logging.DEBUG,
                        format="[%(levelname)1.1s %(asctime)s] %(message)s")

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, password, args.root, perm="elradfmwMT")
    PeerFS.scripted = args.scripted
    handler = PeerHandler
    handler.no_overwrite = args.no_overwrite
    handler.authorizer = authorizer
    handler.abstracted_fs = PeerFS
    handler.banner = "corvane test peer ready"
    handler.auth_failed_timeout = 0.1  # no wait after a refused log-in: the tests try many
    handler.permit_foreign_addresses = False
    # sendfile() would send the whole file past the cut the scripted files make.
    handler.use_sendfile = not args.scripted

    server = FTPServer(("127.0.0.1", 0), handler)
    port = server.socket.getsockname()[1]
    temporary = args.port_file + ".new"
    with open(temporary, "w", encoding="utf8") as file:
        file.write("%d\n" % port)
    os.rename(temporary, args.port_file)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    sys.exit(main())
