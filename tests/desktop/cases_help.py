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


def help_without_browser(s):
    """The desktop's opener finds no browser, as xdg-open on a desktop without one: the studio
    says so in a box that carries its own name."""
    opener = os.path.join(s.scratch, "opener")
    with open(opener, "w") as f:
        f.write("#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\n"
                "exit 3\n")
    os.chmod(opener, 0o755)
    s.env["CORVANE_SHELL_OPEN"] = opener
    s.start()
    before = set(s.windows())
    s.choose("Help", 0)
    box = wait_for("the help information box", lambda: s.new_popup(before))
    s.x("xdotool", "windowactivate", "--sync", str(box[0]))
    s.x("xdotool", "key", "Return")
    # The box may follow at once: any window but the information box counts.
    told = wait_for("the box that no browser can show the page",
                    lambda: s.new_popup(before | {box[0]}))
    s.screenshot("no-browser", told[0])
    title = s.x("xdotool", "getwindowname", str(told[0])).strip()
    if title != "Corvane Studio":
        raise CaseFailed("the box is titled %r, not with the application's name" % title)
    s.x("xdotool", "windowactivate", "--sync", str(told[0]))
    s.x("xdotool", "key", "Return")
    s.expect_running("the box that no browser can show the page")
    s.choose("File", -1)
    s.wait_exit("File > Exit after the box")


CASES = {
    "help-pages": help_pages,
    "help-without-browser": help_without_browser,
}
