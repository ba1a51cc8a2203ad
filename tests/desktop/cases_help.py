"""The Help menu's local pages under the real X server: each item shows the help information box
first, then hands its page, shipped beside the program, to the desktop's opener (a recorder)."""

import os

from studio_under_x import CaseFailed, wait_for

# The Help menu's rows with the page each opens below the program's help folder.
HELP_PAGES = [(0, "index.htm"), (1, "ProgGuide/index.htm"), (2, "StudioGuide/index.htm"),
              (3, "javascript/index.htm")]


def help_pages(s):
    record = os.path.join(s.scratch, "opened")
    opener = os.path.join(s.scratch, "opener")
    with open(opener, "w") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$1\" >> '%s'\n" % record)
    os.chmod(opener, 0o755)
    s.env["CORVANE_SHELL_OPEN"] = opener
    s.start()

    def opened():
        try:
            with open(record) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    for count, (row, page) in enumerate(HELP_PAGES, start=1):
        before = set(s.windows())
        s.choose("Help", row)
        box = wait_for("the help information box for " + page, lambda: s.new_popup(before))
        s.screenshot("help-info", box[0])
        if len(opened()) != count - 1:
            raise CaseFailed("the page %s was opened before its box was answered" % page)
        # OK is the box's default button.
        s.x("xdotool", "windowactivate", "--sync", str(box[0]))
        s.x("xdotool", "key", "Return")
        lines = wait_for("the opener to get " + page, lambda: len(opened()) >= count and opened())
        shown = lines[count - 1]
        if not shown.endswith("/help/" + page) or not os.path.isfile(shown):
            raise CaseFailed("Help row %d opened %r, not the shipped %s" % (row, shown, page))
        s.expect_running("opening " + page)
    s.choose("File", -1)
    s.wait_exit("File > Exit after the help pages")


CASES = {
    "help-pages": help_pages,
}
