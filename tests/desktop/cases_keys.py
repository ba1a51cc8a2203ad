"""X-server cases of where the keys go: into the modal dialog in front, and back to the window
that had them once a menu closes."""

import os
import shutil

from studio_under_x import CaseFailed, example, expect_same_file, wait_for


def keys_in_a_modal_dialog(s):
    """Edit > Preferences over an open HTML page: Ctrl+A and Delete in its Maximum Tables box,
    then Cancel. The page behind the dialog keeps every byte when it is saved."""
    path = os.path.join(s.scratch, "page.html")
    original = b"<html>\r\n<body>\r\n<p class=\"note\">Hello</p>\r\n</body>\r\n</html>\r\n"
    with open(path, "wb") as f:
        f.write(original)
    s.start(path)
    # The document fills the right of the main window; a click there gives it the keys.
    left, top, width, height = s.geometry(s.window)
    s.click(left + width * 3 // 4, top + height // 2)
    before = set(s.windows())
    s.choose("Edit", -1)  # Preferences...
    dialog = wait_for("the Preferences dialog", lambda: s.new_popup(before))
    s.x("xdotool", "windowactivate", "--sync", dialog[0])
    s.x("xdotool", "windowfocus", "--sync", dialog[0])
    s.settle()
    # The box's label has M underlined: Alt+M puts the caret in the box.
    s.x("xdotool", "key", "alt+m")
    s.x("xdotool", "key", "ctrl+a")
    s.x("xdotool", "key", "Delete")
    s.screenshot("box-emptied", dialog[0])
    s.x("xdotool", "key", "Escape")
    wait_for("the Preferences dialog to close", lambda: dialog[0] not in s.windows())
    s.save_and_exit("Ctrl+A and Delete in the Preferences dialog", "page-after-dialog")
    with open(path, "rb") as f:
        saved = f.read()
    if saved != original:
        raise CaseFailed("the page behind the dialog was saved as %r, not %r" % (saved, original))


def undo_after_a_menu(s):
    """An action deleted with Ctrl+Delete in the actions tree; the Edit menu opened with a click
    and closed with Escape; Ctrl+Z then undoes the deletion: the saved file is the original."""
    path = os.path.join(s.scratch, "undone.zaf")
    shutil.copy(example(s.args, "every_action.zaf"), path)
    with open(path, encoding="utf-8") as f:
        original = f.read()
    s.start(path)
    root = wait_for("the file's actions", lambda: s.expanders())[0]
    s.click(root[0] + 40, root[1])
    s.x("xdotool", "type", "--delay", "40", "closetransaction")
    s.settle()
    s.x("xdotool", "key", "ctrl+Delete")
    s.settle()
    s.screenshot("deleted")
    popup = s.open_menu("Edit")
    s.x("xdotool", "key", "Escape")
    wait_for("the Edit menu to close", lambda: popup[0] not in s.windows())
    s.settle()
    s.x("xdotool", "key", "ctrl+z")
    s.save_and_exit("Ctrl+Z after the Edit menu was closed with Escape", "undone")
    with open(path, encoding="utf-8") as f:
        saved = f.read()
    expect_same_file(original, saved)


CASES = {
    "keys-in-a-modal-dialog": keys_in_a_modal_dialog,
    "undo-after-a-menu": undo_after_a_menu,
}
