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
    env = {k: v for k, v in os.environ.items()
           if k not in ("ODBCINI", "ODBCSYSINI", "ODBCINSTINI")}
    env["HOME"] = pwd.getpwuid(os.getuid()).pw_dir
    labels = {"DRIVERS": None, "SYSTEM DATA SOURCES": None, "USER DATA SOURCES": None}
    try:
        out = subprocess.run(["odbcinst", "-j"], env=env, capture_output=True, text=True,
                             check=True).stdout
        for line in out.splitlines():
            label, _, path = line.partition(":")
            label = label.rstrip(".").strip()
            if label in labels and path.strip():
                labels[label] = path.strip()
    except (OSError, subprocess.CalledProcessError):
        pass
    return [
        labels["USER DATA SOURCES"] or os.path.join(env["HOME"], ".odbc.ini"),
        labels["SYSTEM DATA SOURCES"] or "/etc/odbc.ini",
        labels["DRIVERS"] or "/etc/odbcinst.ini",
    ]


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
    record = sys.argv[2]
    now = {path: state(path) for path in account_files()}
    if sys.argv[1] == "record":
        with open(record, "w") as f:
            for path, digest in now.items():
                f.write("%s\t%s\n" % (digest, path))
        return 0
    before = {}
    with open(record) as f:
        for line in f:
            digest, _, path = line.rstrip("\n").partition("\t")
            before[path] = digest
    changed = 0
    for path, digest in now.items():
        was = before.get(path)
        if was is not None and was != digest:
            changed += 1
            print("%s changed during the run (%s, now %s)" % (path, was, digest))
            if len(digest) == 64:
                with open(path, errors="replace") as f:
                    print(f.read())
    if changed == 0:
        print("unchanged: " + ", ".join(now))
    return 1 if changed else 0


if __name__ == "__main__":
    sys.exit(main())
