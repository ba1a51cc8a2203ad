#!/usr/bin/env python3
"""The account's ODBC files before and after a test run: no test may write them.

  account_odbc_files.py record RECORD   writes each file's digest (or its absence) into RECORD
  account_odbc_files.py compare RECORD  fails, naming the file, when one differs from RECORD

The files are those the driver manager reads when nothing points it elsewhere: the user's
odbc.ini in the account's home (not $HOME's), and the system's odbc.ini and odbcinst.ini.
"""

import hashlib
import os
import pwd
import subprocess
import sys


def account_files():
    # unixODBC's own answer, with the variables that would point it elsewhere removed.
    env = {k: v for k, v in os.environ.items() if k not in ("ODBCINI", "ODBCSYSINI", "ODBCINSTINI")}
    env["HOME"] = pwd.getpwuid(os.getuid()).pw_dir
    files = {"USER DATA SOURCES": os.path.join(env["HOME"], ".odbc.ini"),
             "SYSTEM DATA SOURCES": "/etc/odbc.ini", "DRIVERS": "/etc/odbcinst.ini"}
    try:
        out = subprocess.run(["odbcinst", "-j"], env=env, capture_output=True, text=True).stdout
    except OSError:
        out = ""
    for line in out.splitlines():
        label, _, path = line.partition(":")
        if label.rstrip(".") in files and path.strip():
            files[label.rstrip(".")] = path.strip()
    return sorted(files.values())


def state(path):
    try:
        with open(path, "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()
    except FileNotFoundError:
        return "absent"
    except OSError as e:
        return "unreadable (%s)" % e.strerror


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("record", "compare"):
        print(__doc__, file=sys.stderr)
        return 2
    now = {path: state(path) for path in account_files()}
    if sys.argv[1] == "record":
        with open(sys.argv[2], "w") as f:
            f.writelines("%s\t%s\n" % (digest, path) for path, digest in now.items())
        return 0
    with open(sys.argv[2]) as f:
        before = {path: digest for digest, _, path in
                  (line.rstrip("\n").partition("\t") for line in f)}
    # The contents are not shown: a data source may hold a password.
    changed = [path for path, digest in now.items() if before.get(path, digest) != digest]
    for path in changed:
        print("%s changed during the run (%s, now %s)" % (path, before[path], now[path]))
    if not changed:
        print("unchanged: " + ", ".join(now))
    return 1 if changed else 0


if __name__ == "__main__":
    sys.exit(main())
