"""X-server cases of the Edit menu over an HTML file: what its popup offers, and Find and Replace
from their keys."""

import os

from studio_under_x import CaseFailed, wait_for

# Rows of the Edit popup (separators are no rows).
EDIT_ROWS = ["Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Insert", "Rename", "Select All",
             "Find", "Replace", "Goto", "Insert Meta Tag", "Snippet", "Define Sites",
             "Preferences"]
# Enabled text is drawn near black, disabled text in a light grey.
DARK_INK = 100


def popup_inks(s, popup, name):
    """Each row of the popup with the darkest grey of its text."""
    window, (left, top, width, height) = popup
    seen = []

    def painted():
        seen.append(s.popup_rows(popup, name))
        return len(seen) > 1 and seen[-1] and seen[-1] == seen[-2]

    wait_for("the %s popup to paint" % name, painted)
    image = s.screenshot(name + "-rows", window)
    return [min(image.grey(x, y - top) for y in range(a, b) for x in range(3, width - 3))
            for a, b in seen[-1]]


def close_popup(s, popup):
    s.x("xdotool", "key", "Escape")
    wait_for("the popup to close", lambda: popup[0] not in s.windows())


def dialog_shown(s, before, what):
    """The window shown since `before`, once it has painted its buttons."""
    window, geometry = wait_for(what, lambda: s.new_popup(before))
    s.settle()
    s.screenshot(what.replace(" ", "-"), window)
    return window, geometry


def type_into(s, window, *keys, text=None):
    s.x("xdotool", "windowactivate", "--sync", window)
    if text is not None:
        s.x("xdotool", "key", "ctrl+a")
        s.x("xdotool", "type", "--delay", "30", text)
    if keys:
        s.x("xdotool", "key", *keys)


def find_and_replace_in_html(s):
    """Opens an HTML file, selects and copies a line and opens the Edit menu: it offers the clipboard
    commands, Find, Replace and Goto. Ctrl+F finds a word, which typing then replaces; Ctrl+H
    replaces the other one; the file saved holds exactly those changes."""
    path = os.path.join(s.scratch, "page.html")
    original = b"<html>\r\n<p>Hello reader</p>\r\n<p>Goodbye reader</p>\r\n</html>\r\n"
    with open(path, "wb") as f:
        f.write(original)
    s.start(path)
    left, top, width, height = s.geometry(s.window)
    # The document fills the right of the main window; a click there puts the caret in it.
    s.click(left + width * 3 // 4, top + height // 2)
    s.x("xdotool", "key", "ctrl+Home", "Down", "End", "shift+Home")
    # Copied, so that Paste has text to offer.
    s.x("xdotool", "key", "ctrl+c")
    s.settle()

    popup = s.open_menu("Edit")
    inks = popup_inks(s, popup, "edit")
    close_popup(s, popup)
    if len(inks) != len(EDIT_ROWS):
        raise CaseFailed("the Edit menu shows %d rows, not %d" % (len(inks), len(EDIT_ROWS)))
    greyed = [name for name, ink in zip(EDIT_ROWS, inks)
              if ink > DARK_INK and name not in ("Undo", "Redo", "Rename")]
    if greyed:
        raise CaseFailed("with text selected in an HTML file the Edit menu greys %s" % greyed)
    if inks[EDIT_ROWS.index("Redo")] <= DARK_INK:
        raise CaseFailed("the Edit menu offers Redo with nothing to redo")

    # Ctrl+F: the Find window opens with the selected line to find; its first button finds.
    before = set(s.windows())
    s.x("xdotool", "key", "ctrl+Home")
    s.x("xdotool", "key", "ctrl+f")
    find, _ = dialog_shown(s, before, "the Find window")
    type_into(s, find, "Return", text="reader")
    s.settle()
    s.x("xdotool", "key", "Escape")
    wait_for("the Find window to close", lambda: find not in s.windows())
    # The word found is selected in the file: typing replaces it.
    s.x("xdotool", "type", "--delay", "40", "friend")

    # Ctrl+H: the Replace window; its Replace All button changes the word left.
    before = set(s.windows())
    s.x("xdotool", "key", "ctrl+h")
    replace, _ = dialog_shown(s, before, "the Replace window")
    type_into(s, replace, text="reader")
    s.x("xdotool", "key", "Tab")
    s.x("xdotool", "type", "--delay", "30", "visitor")
    before = set(s.windows())
    s.x("xdotool", "key", "alt+a")
    # "Are you sure you want to replace all occurrences ...?": Yes; then the box that tells how
    # many were replaced, whose one button closes it.
    question = wait_for("the question to replace all", lambda: s.new_popup(before))[0]
    s.answer(before, 0, "the question to replace all")
    wait_for("the question to close", lambda: question not in s.windows())
    s.settle()
    if s.new_popup(before) is not None:
        s.answer(before, 0, "the replacement count")
        wait_for("the count's box to close", lambda: s.new_popup(before) is None)
    s.settle()
    s.screenshot("replaced-all")
    s.x("xdotool", "key", "Escape")
    wait_for("the Replace window to close", lambda: replace not in s.windows())
    s.save_and_exit("finding and replacing in an HTML file", "replaced")
    with open(path, "rb") as f:
        saved = f.read()
    expected = original.replace(b"reader", b"friend", 1).replace(b"reader", b"visitor")
    if saved != expected:
        raise CaseFailed("the saved file holds %r, not %r" % (saved, expected))


CASES = {
    "find-and-replace-in-html": find_and_replace_in_html,
}
