"""How the studio's windows look under a real X server: an action's editor fills its tab, the
Properties window opens filled beside the workspace's tree, clear of the menu bar, a tab names its
file and tips its path, the text editors write in a monospaced face, the Branch editor lists the
file its action names, and the SQL window asks for a data source it lacks."""

import os
import shutil

from studio_under_x import (CaseFailed, changed_lines, changed_region, example,
                            expect_same_file, hide_properties, runs, start_at_action, wait_for)

# The darkest grey counted as the ink of text or of a picture's outline.
INK = 150


# The editors that size their frames once shown, and how to reach each action from the top of
# the actions tree: typed, then keys (an action in a branch is the branch's first).
EDITORS = [
    ("begin-transaction", "opentransaction", []),
    ("search", "findproducts", []),
    ("presentation", "anyfound", ["Right", "Down"]),
    ("insert", "fewfound", ["Right", "Down"]),
    ("update", "nonefound", ["Right", "Down"]),
]


def ink(image, x, y):
    return image.grey(x, y) < INK


def tab_contents(s):
    """The part of the screen the file's tab shows its actions tree in: (left, top, right,
    bottom) from the tree's first expand box to the left of the workspace's tree, docked at the
    main window's right, and down to above the tab's own tabs and the status bar."""
    left, top, width, height = s.geometry(s.window)
    boxes = s.expanders()
    tree = [e for e in boxes if e[0] < left + width // 2]
    workspace = [e for e in boxes if e[0] > left + width // 2]
    if not tree or not workspace:
        raise CaseFailed("no expand boxes in the actions tree and the workspace's tree")
    root = tree[0]
    return root[0] - 12, root[1] - 8, min(e[0] for e in workspace) - 20, top + height - 60


def open_editor(s, root, tree, contents, name, action, keys):
    """From the top of the actions tree, opens the action's editor with Return (a data-source
    question, when the action has none, is cancelled) and checks that the editor hides the whole
    tree: of the ink of the tree's rows, hardly any shows unchanged."""
    s.click(root[0] + 40, root[1])
    s.x("xdotool", "type", "--delay", "40", action)
    if keys:
        s.x("xdotool", "key", *keys)
    s.settle()
    before = set(s.windows())
    s.x("xdotool", "key", "Return")
    s.settle()
    if s.new_popup(before):
        s.screenshot(name + "-question")
        s.x("xdotool", "key", "Escape")
        s.settle()
    image = s.screenshot(name)
    left, top, right, bottom = contents
    inked = [(x, y) for y in range(top, bottom) for x in range(left, right) if ink(tree, x, y)]
    kept = sum(image.grey(x, y) == tree.grey(x, y) for x, y in inked)
    if kept * 5 > len(inked):
        raise CaseFailed("the %s editor does not fill its tab: %d of the %d dots of the actions "
                         "tree's ink still show" % (name, kept, len(inked)))
    s.expect_running("opening the %s editor" % name)
    # Closed by its tab's close mark: the file's tab shows its tree again.
    s.click(*s.tab_close_button())
    s.settle()


def editors_fill_their_tabs(s):
    """The editors that size their frames once shown (Begin Transaction, Search, Presentation,
    Insert, Update) each cover their whole tab: the actions tree of the file's tab, which showed
    beside and below a small editor window, is hidden."""
    start_at_action(s, "every_action.zaf", "looks.zaf", "welcome")
    contents = tab_contents(s)
    root = s.expanders()[0]
    tree = s.screenshot("actions-tree")
    for name, action, keys in EDITORS:
        open_editor(s, root, tree, contents, name, action, keys)
    s.choose("File", -1)
    # The branches opened to reach the actions are a change the program asks to save: No.
    before = {s.window}
    if wait_for("the question to save or the end", lambda: s.studio.poll() is not None
                or s.new_popup(before)) is not True:
        s.answer(before, 1, "the question to save the file")
    s.wait_exit("File > Exit after opening the editors")


def properties_beside_the_tree(s):
    """Alt+Enter on a picked action shows the Properties window at once with the action's page
    drawn (no click needed), below the menu bar and tool bars, beside the workspace's tree and
    inside the screen."""
    start_at_action(s, "every_action.zaf", "properties.zaf", "findproducts")
    menu_bottom = max(t[2] for t in s.menu_titles(s.screenshot("menu-bar"))) + 10
    before = set(s.windows())
    s.x("xdotool", "key", "alt+Return")
    window, (left, top, width, height) = wait_for("the Properties window",
                                                  lambda: s.new_popup(before))
    s.settle()
    image = s.screenshot("properties", window)
    # The page's labels and the action's name: many rows of ink below the tab row.
    rows = [y for y in range(height // 3, height)
            if any(image.grey(x, y) < INK for x in range(4, width - 4))]
    if len(rows) < 20:
        raise CaseFailed("the Properties window shows an empty page (%d rows of ink)" % len(rows))
    screen_width, screen_height = [int(v) for v in s.x("xdotool", "getdisplaygeometry").split()]
    if left < 0 or top < 0 or left + width > screen_width or top + height > screen_height:
        raise CaseFailed("the Properties window at %s is not inside the screen" %
                         ((left, top, width, height),))
    if top < menu_bottom:
        raise CaseFailed("the Properties window at %s covers the menu bar (down to %d)" %
                         ((left, top, width, height), menu_bottom))
    main_left, main_top, main_width, _ = s.geometry(s.window)
    # The workspace is docked at the main window's right: the window ends where it begins.
    tree = [e for e in s.expanders() if e[0] > main_left + main_width // 2]
    if not tree:
        raise CaseFailed("no expand box in the workspace's tree")
    if left + width > min(e[0] for e in tree) - 6:
        raise CaseFailed("the Properties window at %s covers the workspace's tree at x %d" %
                         ((left, top, width, height), min(e[0] for e in tree)))
    if left + width < main_left + main_width - 400:
        raise CaseFailed("the Properties window at %s is not beside the workspace's tree" %
                         ((left, top, width, height),))
    # Escape in the page hides it; a click on its empty lower part gives it the keyboard.
    s.click(left + width - 12, top + height - 12)
    s.settle()
    hide_properties(s, window)
    s.expect_running("showing the Properties window")
    s.choose("File", -1)
    s.wait_exit("File > Exit after showing the Properties window")


def tab_text(s, image):
    """The active tab's caption: (left, right, middle y) of the ink left of its close mark."""
    x, y = s.tab_close_button()
    left = s.geometry(s.window)[0]
    columns = [any(image.grey(i, j) < INK for j in range(y - 6, y + 7))
               for i in range(left, x - 10)]
    words = runs(columns, 10)
    if not words:
        raise CaseFailed("no caption left of the tab's close mark at %d, %d" % (x, y))
    a, b = words[-1]
    return left + a, left + b, y


def tabs_name_their_files(s):
    """The tab of a file opened from a long path shows its name alone; resting the pointer on
    the tab shows a tool tip with the whole path, wider than the caption by the folders."""
    folder = os.path.join(s.scratch, "a-folder-with-a-long-name", "and-another-below-it")
    os.makedirs(folder)
    path = os.path.join(folder, "shop.zaf")
    shutil.copy(example(s.args, "catalogue.zaf"), path)
    s.start(path)
    wait_for("the file's actions", lambda: s.expanders())
    image = s.screenshot("tab")
    left, right, y = tab_text(s, image)
    # "shop.zaf" is about eight characters wide; the whole path is past eighty.
    if right - left > 100:
        raise CaseFailed("the tab's caption is %d pixels wide: more than the file's name"
                         % (right - left))
    before = set(s.windows())
    s.x("xdotool", "mousemove", "--sync", str((left + right) // 2), str(y))

    def tip():
        for w in s.windows():
            g = s.geometry(w)
            if w not in before and g and g[2] > 10 and g[3] > 8:
                return w, g
        return None

    window, (_, _, width, _) = wait_for("the tab's tool tip", tip)
    s.screenshot("tool-tip")
    if width < (right - left) + 300:
        raise CaseFailed("the tab's tool tip is %d pixels wide, the caption %d: it does not "
                         "show the whole path" % (width, right - left))
    s.x("xdotool", "mousemove", "--sync", "1", "1")
    s.expect_running("resting the pointer on a tab")
    s.choose("File", -1)
    s.wait_exit("File > Exit after reading a tab")


def text_is_monospaced(s):
    """Two lines typed into an HTML file, one of narrow letters and one of wide ones, as many
    each, end at the same place: the editor writes in a monospaced face."""
    path = os.path.join(s.scratch, "page.html")
    original = b"<html>\r\n</html>\r\n"
    with open(path, "wb") as f:
        f.write(original)
    s.start(path)
    left, top, width, height = s.geometry(s.window)
    s.click(left + width * 3 // 4, top + height // 2)
    s.x("xdotool", "key", "ctrl+End")
    s.settle()
    before = s.screenshot("before-typing")
    narrow, wide = "il.il.il.il.il.il.il", "WMWMWMWMWMWMWMWMWMWM"
    s.x("xdotool", "type", "--delay", "30", narrow)
    s.x("xdotool", "key", "Return")
    s.x("xdotool", "type", "--delay", "30", wide)
    s.x("xdotool", "key", "Return")
    s.settle()
    after = s.screenshot("typed")
    # The text: below the document's tab, left of the workspace, above the status bar.
    tab = s.tab_close_button()[1]
    region = changed_region_of(before, after, (left + 30, tab + 15, width * 3 // 4 - 30,
                                               height - (tab + 15 - top) - 40))
    ends = []
    for a, b in changed_rows(before, after, region):
        columns = [any(after.grey(x, y) < INK for y in range(a, b))
                   for x in range(region[0], region[2])]
        ink = runs(columns, 1)
        # The caret, blinking on the empty line after the last Return, is no line of text.
        if ink and ink[-1][1] - ink[0][0] > 3:
            ends.append((region[0] + ink[0][0], region[0] + ink[-1][1]))
    if len(ends) != 2:
        raise CaseFailed("found %d lines typed, not 2: %s" % (len(ends), ends))
    (a0, a1), (b0, b1) = ends
    if abs(a0 - b0) > 6 or abs(a1 - b1) > 6:
        raise CaseFailed("%r spans %s and %r %s: the face is proportional"
                         % (narrow, ends[0], wide, ends[1]))
    s.save_and_exit("typing lines of narrow and wide letters")
    with open(path, "rb") as f:
        saved = f.read()
    expected = original + (narrow + "\r\n" + wide + "\r\n").encode()
    if saved != expected:
        raise CaseFailed("the saved file holds %r, not %r" % (saved, expected))


def changed_region_of(before, after, window):
    left, top, width, height = window
    xs, ys = [], []
    for y in range(top, top + height):
        for x in range(left, left + width, 2):
            if before.grey(x, y) != after.grey(x, y):
                xs.append(x)
                ys.append(y)
    if not xs:
        raise CaseFailed("nothing changed on the screen")
    return min(xs) - 2, min(ys), max(xs) + 3, max(ys) + 1


def changed_rows(before, after, region):
    left, top, right, bottom = region
    flags = [any(after.grey(x, y) < INK and after.grey(x, y) != before.grey(x, y)
                 for x in range(left, right)) for y in range(top, bottom)]
    return [(top + a, top + b) for a, b in runs(flags, 2)]


def branch_lists_the_named_file(s):
    """The Branch action that names the catalogue by its server reference alone opens on the
    catalogue's actions: its first action, picked from the keyboard, is saved as the branch's
    destination and the reference is kept."""
    shutil.copy(example(s.args, "catalogue.zaf"), os.path.join(s.scratch, "catalogue.zaf"))
    with open(example(s.args, "every_action.zaf"), encoding="utf-8") as f:
        original = f.read()
    path = start_at_action(s, "every_action.zaf", "branch.zaf", "goback")
    s.x("xdotool", "key", "Return")
    s.settle()
    s.screenshot("branch-editor")
    # The destinations' tree shows the file's entry at its top, open: the first action is the
    # first row of text below it.
    left, _, width, _ = s.geometry(s.window)
    root = wait_for("the destinations' tree", lambda: [
        e for e in s.expanders() if e[0] < left + width // 2 and not e[2]])[0]
    image = s.screenshot("destinations")
    flags = [any(ink(image, x, y) for x in range(root[0] + 30, root[0] + 200))
             for y in range(root[1] + 8, root[1] + 60)]
    rows = runs(flags, 2)
    if not rows:
        raise CaseFailed("no action below the file's entry in the destinations' tree")
    s.click(root[0] + 60, root[1] + 8 + (rows[0][0] + rows[0][1]) // 2)
    s.settle()
    s.screenshot("first-action-picked")
    s.save_and_exit("picking the catalogue's first action in the Branch editor")
    with open(path, encoding="utf-8") as f:
        saved = f.read()
    branch = ('<BranchAction ID="GoBack" Sig="bran">\n\t\t\t<ActionName />\n'
              '\t\t\t<DocumentName>catalogue.zaf</DocumentName>')
    if branch not in original.replace("\r\n", "\n"):
        raise CaseFailed("the example's GoBack action is not as this case expects")
    expected = original.replace(
        "<ActionName />\r\n\t\t\t<DocumentName>catalogue.zaf",
        "<ActionName>ListProducts</ActionName>\r\n\t\t\t<DocumentName>catalogue.zaf", 1)
    expected = expected.replace(
        "<ActionName />\n\t\t\t<DocumentName>catalogue.zaf",
        "<ActionName>ListProducts</ActionName>\n\t\t\t<DocumentName>catalogue.zaf", 1)
    expect_same_file(expected, saved)


def sql_without_a_data_source(s):
    """Ctrl+E in a new SQL window, which has no data source, asks for one: No leaves the query
    unrun; Yes opens the data-source chooser, where the sample data source picked runs it: the
    results show below the query, and the program ends cleanly."""
    s.start()
    s.x("xdotool", "key", "ctrl+q")
    s.settle()
    s.x("xdotool", "type", "--delay", "30", "select name from categories")
    s.settle()
    typed = s.screenshot("query-typed")
    for answer, what in ((1, "No"), (0, "Yes")):
        before = set(s.windows())
        s.x("xdotool", "key", "ctrl+e")
        question = wait_for("the question for a data source", lambda: s.new_popup(before))[0]
        s.answer(before, answer, "the question for a data source")
        wait_for("the question to close", lambda: question not in s.windows())
        s.settle()
        if what == "No" and s.new_popup(before) is not None:
            raise CaseFailed("No to the question left a window open")
    chooser, (left, top, _, _) = wait_for("the data-source chooser", lambda: s.new_popup(before))
    s.settle()
    s.screenshot("chooser", chooser)
    # Its one data source, the sample one, is the first row of its list.
    s.click(left + 90, top + 55)
    s.x("xdotool", "key", "Return")
    wait_for("the chooser to close", lambda: chooser not in s.windows())
    s.settle()
    ran = s.screenshot("query-run")
    lines = changed_lines(typed, ran, changed_region(typed, ran, s.geometry(s.window)))
    # The sample's two categories, one row under the other, below the query.
    if not any(b - a >= 2 * 12 for a, b in lines):
        raise CaseFailed("the query chosen a data source showed no rows; lines of text changed: "
                         "%s" % lines)
    s.expect_running("Ctrl+E without a data source")
    s.choose("File", -1)
    # A question about the work not committed, if the program asks it: Yes.
    before = {s.window}
    if wait_for("the question or the end", lambda: s.studio.poll() is not None
                or s.new_popup(before)) is not True:
        s.answer(before, 0, "the question about uncommitted work")
    s.wait_exit("File > Exit after Ctrl+E without a data source")


CASES = {
    "editors-fill-their-tabs": editors_fill_their_tabs,
    "properties-beside-the-tree": properties_beside_the_tree,
    "tabs-name-their-files": tabs_name_their_files,
    "text-is-monospaced": text_is_monospaced,
    "branch-lists-the-named-file": branch_lists_the_named_file,
    "sql-without-a-data-source": sql_without_a_data_source,
}
