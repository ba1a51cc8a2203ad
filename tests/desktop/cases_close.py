"""Closing a modified application file under the real X server: an action deleted in its tree,
then the studio left or the documents closed by the menus and the window manager, the save
question answered with the mouse. Yes writes what Ctrl+S writes after the same deletion, No
leaves the file as it was, Cancel keeps the studio and the change, which a Ctrl+S then writes."""

import os
import shutil

from studio_under_x import CaseFailed, example, expect_same_file, wait_for

YES, NO, CANCEL = 0, 1, 2


def copy_of_example(s, name):
    path = os.path.join(s.scratch, name)
    shutil.copy(example(s.args, "every_action.zaf"), path)
    with open(path, newline="") as f:
        return path, f.read()


def read(path):
    with open(path, newline="") as f:
        return f.read()


def delete_an_action(s, path):
    """Starts the program on the file and deletes its SetDefaults action: picked in the tree by
    typing its name, Delete, and the question to delete answered Yes."""
    s.start(path)
    root = wait_for("the file's actions", lambda: s.expanders())[0]
    s.click(root[0] + 40, root[1])
    s.x("xdotool", "type", "--delay", "40", "setdefaults")
    s.settle()
    before = set(s.windows())
    s.x("xdotool", "key", "Delete")
    s.answer(before, YES, "the question to delete")
    s.settle()
    s.screenshot("action-deleted")


def saved_by_ctrl_s(s):
    """What Ctrl+S writes after the deletion, from a run of its own on another copy."""
    path, original = copy_of_example(s, "reference.zaf")
    delete_an_action(s, path)
    s.save_and_exit("deleting an action")
    saved = read(path)
    if saved == original or 'Ref="SetDefaults"' in saved or "<Actions />" in saved:
        raise CaseFailed("Ctrl+S after deleting an action wrote an unexpected file")
    return saved


def answer_save_question(s, button, what):
    before = {s.window}
    s.answer(before, button, "the question to save the file after " + what)


def leave_and_answer(s, leave, what, button):
    """A run that deletes the action, leaves by `leave` and answers the save question."""
    expected = saved_by_ctrl_s(s)
    path, original = copy_of_example(s, "closed.zaf")
    delete_an_action(s, path)
    leave(s)
    answer_save_question(s, button, what)
    s.wait_exit(what)
    expect_same_file(expected if button == YES else original, read(path))


def exit_answered_yes(s):
    """File > Exit with the deletion unsaved, Yes: the file is what Ctrl+S writes."""
    leave_and_answer(s, lambda s: s.choose("File", -1), "File > Exit", YES)


def exit_answered_no(s):
    """File > Exit with the deletion unsaved, No: the file is as it was."""
    leave_and_answer(s, lambda s: s.choose("File", -1), "File > Exit", NO)


def title_bar_close_answered_yes(s):
    """The main window closed by the window manager's title-bar button, Yes: the file is what
    Ctrl+S writes."""
    leave_and_answer(s, lambda s: s.close_by_title_bar(), "closing the title bar", YES)


def close_all_cancelled_then_saved(s):
    """Window > Close All with the deletion unsaved, Cancel: the studio stays with the file
    unwritten; Ctrl+S then writes what it writes without the detour, and File > Exit asks
    nothing more."""
    expected = saved_by_ctrl_s(s)
    path, original = copy_of_example(s, "closed.zaf")
    delete_an_action(s, path)
    s.choose("Window", -1)
    answer_save_question(s, CANCEL, "Window > Close All")
    s.expect_running("Window > Close All, cancelled")
    s.screenshot("close-all-cancelled")
    expect_same_file(original, read(path))
    s.x("xdotool", "key", "ctrl+s")
    s.expect_running("Ctrl+S after the cancelled Close All")
    expect_same_file(expected, read(path))
    s.choose("File", -1)
    s.wait_exit("File > Exit after saving")


def tab_close_answered_yes(s):
    """The document tab's close button with the deletion unsaved, Yes: the file is what Ctrl+S
    writes, and the studio goes on."""
    expected = saved_by_ctrl_s(s)
    path, original = copy_of_example(s, "closed.zaf")
    delete_an_action(s, path)
    s.click(*s.tab_close_button())
    answer_save_question(s, YES, "closing the document's tab")
    s.expect_running("closing the document's tab")
    expect_same_file(expected, read(path))
    s.choose("File", -1)
    s.wait_exit("File > Exit after closing the tab")


CASES = {
    "close-exit-answered-yes": exit_answered_yes,
    "close-exit-answered-no": exit_answered_no,
    "close-title-bar-answered-yes": title_bar_close_answered_yes,
    "close-all-cancelled-then-saved": close_all_cancelled_then_saved,
    "close-tab-answered-yes": tab_close_answered_yes,
}
