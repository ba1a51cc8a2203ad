"""Saves keep what the user typed, nothing more, nothing less: an Assign value committed with
Return, and a title typed in the Properties window for the open application file of a project."""

import os
import shutil

from studio_under_x import FILE_CLOSE, CaseFailed, expect_same_file, hide_properties, \
    properties_window, start_at_action, wait_for


def assign_value_by_return(s):
    """In the Assign editor of a copy of the example, Insert adds an assignment: its name typed,
    Tab to its value, the value typed and Return to end the edit. After Ctrl+S the file holds
    the new assignment with the value as typed, without the Return."""
    path = start_at_action(s, "every_action.zaf", "assign.zaf", "setdefaults")
    with open(path, newline="") as f:
        original = f.read()
    s.x("xdotool", "key", "Return")
    s.settle()
    s.screenshot("assign-editor")
    s.x("xdotool", "key", "Insert")
    s.settle()
    s.x("xdotool", "type", "--delay", "40", "total")
    s.x("xdotool", "key", "Tab")
    s.settle()
    s.x("xdotool", "type", "--delay", "40", "30")
    s.x("xdotool", "key", "Return")
    s.settle()
    s.screenshot("value-committed")
    s.save_and_exit("typing an assignment's value and Return")
    with open(path, newline="") as f:
        saved = f.read()
    row = ("\t\t\t\t<Name>pageSize</Name>\r\n\t\t\t\t<Value>20</Value>\r\n"
           "\t\t\t\t<Scope>user</Scope>\r\n\t\t\t</AssignItem>\r\n")
    if row not in original:
        raise CaseFailed("the example's Assign action no longer holds the pageSize row")
    expected = original.replace(row, row + (
        "\t\t\t<AssignItem>\r\n\t\t\t\t<Name>total</Name>\r\n\t\t\t\t<Value>30</Value>\r\n"
        "\t\t\t\t<Scope />\r\n\t\t\t</AssignItem>\r\n"), 1)
    expect_same_file(expected, saved)


def title_in_properties(s):
    """With a copy of the sample project open, one of its files opened and its entry picked in
    its actions tree, a title typed in the Properties window (Alt+Enter) marks the file modified:
    Ctrl+S writes it, File > Close then asks nothing, and the file differs from the copy in the
    title alone."""
    project = os.path.join(s.scratch, "project")
    shutil.copytree(s.args.examples, project)
    path = os.path.join(project, "properties.zaf")
    with open(path, newline="") as f:
        original = f.read()
    s.start(os.path.join(project, "sample.zep"), path)
    # The Project tab's root shows a plus box; the file's own entry, open, a minus box.
    root = wait_for("the file's actions", lambda: [e for e in s.expanders() if not e[2]])[0]
    s.click(root[0] + 40, root[1])
    s.settle()
    window, _ = properties_window(s, "the Properties window of the file")
    s.screenshot("file-page", window)
    s.x("xdotool", "key", "alt+t", "End")
    s.x("xdotool", "type", "--delay", "40", " Two")
    s.settle()
    s.screenshot("title-typed", window)
    hide_properties(s, window)
    s.x("xdotool", "key", "ctrl+s")
    s.expect_running("typing a title in the Properties window and saving")
    s.choose("File", FILE_CLOSE)
    # A question about the saved file would be a window left open.
    s.expect_running("File > Close after saving")
    s.choose("File", -1)
    s.wait_exit("File > Exit after titling a file in the Properties window")
    with open(path, newline="") as f:
        saved = f.read()
    expected = original.replace('Title="Properties"', 'Title="Properties Two"', 1)
    expect_same_file(expected, saved)


CASES = {
    "assign-value-by-return": assign_value_by_return,
    "title-in-properties": title_in_properties,
}
