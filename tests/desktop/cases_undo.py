"""X-server cases of Undo and Redo in an application file's actions tree: a cut of several
actions taken back and done again, each step saved with Ctrl+S and read from the disk."""

import xml.etree.ElementTree as ET

from studio_under_x import CaseFailed, expect_same_file, start_at_action

# Rows of the Edit popup over the actions tree (separators are no rows).
EDIT_UNDO = 0
EDIT_CUT = 2


def program_names(path):
    """The names of the file's program in order, the nesting in brackets."""
    def walk(e):
        return " ".join(c.get("Ref") + ("(" + walk(c) + ")" if len(c) else "") for c in e)
    return walk(ET.parse(path).getroot().find("Program"))


def save_and_read(s, path, what):
    s.settle()
    s.x("xdotool", "key", "ctrl+s")
    s.expect_running(what + " and saving")
    with open(path, newline="") as f:
        return f.read()


def cut_undone_and_redone(s):
    """Three neighbouring actions (two of them holding one each) picked with Shift+Down and cut
    with Edit > Cut; Ctrl+S writes the file without them. Edit > Undo puts them back in their
    order: Ctrl+S writes the original bytes. Ctrl+Y cuts them again: Ctrl+S writes the cut file."""
    path = start_at_action(s, "every_action.zaf", "cut.zaf", "findproducts")
    with open(path, newline="") as f:
        original = f.read()
    before = program_names(path)
    if "FindProducts AnyFound(ShowProducts) FewFound(AddProduct) NoneFound" not in before:
        raise CaseFailed("the example's program is no longer as this case expects: " + before)
    s.x("xdotool", "key", "shift+Down", "shift+Down")
    s.settle()
    s.screenshot("three-picked")
    s.choose("Edit", EDIT_CUT)
    cut = save_and_read(s, path, "Edit > Cut of three actions")
    expected = before.replace("FindProducts AnyFound(ShowProducts) FewFound(AddProduct) ", "")
    if program_names(path) != expected:
        raise CaseFailed("after the cut the program is %s, not %s" % (program_names(path), expected))

    s.choose("Edit", EDIT_UNDO)
    s.screenshot("undone")
    expect_same_file(original, save_and_read(s, path, "Edit > Undo of the cut"))

    s.x("xdotool", "key", "ctrl+y")
    s.save_and_exit("Ctrl+Y after the Undo of the cut", "redone")
    with open(path, newline="") as f:
        expect_same_file(cut, f.read())


CASES = {
    "cut-undone-and-redone": cut_undone_and_redone,
}
