"""X-server cases of the Edit menu over an HTML file: what its popup offers and what its keys do."""

import os

from studio_under_x import CaseFailed, wait_for

# Rows of the Edit popup (separators are no rows).
EDIT_UNDO = 0
EDIT_REDO = 1
EDIT_CUT = 2
EDIT_COPY = 3
EDIT_PASTE = 4
EDIT_DELETE = 5
EDIT_FIND = 10
EDIT_REPLACE = 11
EDIT_GOTO = 12


def row_inks(s, popup, name):
    """The darkest grey of each row of the popup: an enabled item's text is near black, a
    disabled one's a light grey."""
    window, (left, top, width, height) = popup
    seen = []

    def painted():
        seen.append(s.popup_rows(popup, name))
        return len(seen) > 1 and seen[-1] and seen[-1] == seen[-2]

    wait_for("the %s popup to paint" % name, painted)
    image = s.screenshot(name + "-inks", window)
    inks = []
    for a, b in seen[-1]:
        inks.append(min(image.grey(x, y - top) for y in range(a, b)
                        for x in range(3, width - 3)))
    return seen[-1], inks


def probe(s):
    path = os.path.join(s.scratch, "page.html")
    with open(path, "wb") as f:
        f.write(b"<p>first line</p>\r\n<p>second line</p>\r\n")
    s.start(path)
    left, top, width, height = s.geometry(s.window)
    s.click(left + width * 3 // 4, top + height // 2)
    s.x("xdotool", "key", "ctrl+End")
    s.x("xdotool", "type", "--delay", "40", "abc")
    s.x("xdotool", "key", "shift+Left", "shift+Left")
    s.settle()
    s.screenshot("typed")
    popup = s.open_menu("Edit")
    rows, inks = row_inks(s, popup, "edit")
    raise CaseFailed("rows %s inks %s" % (rows, inks))


CASES = {
    "edit-menu-probe": probe,
}
