"""How the studio's windows look under a real X server: an action's editor fills its tab, and the
Properties window opens filled beside the workspace's tree, clear of the menu bar."""

from studio_under_x import CaseFailed, hide_properties, start_at_action, wait_for

# The darkest grey counted as the ink of text or of a picture's outline.
INK = 150


def actions_tree_band(s):
    """A band of the actions tree's rows in the file's window: (left, top, right, bottom) around
    the last of its expand boxes (the tree's lowest plus box left of the main window's middle),
    where the tree shows rows of text."""
    left, top, width, height = s.geometry(s.window)
    boxes = [e for e in s.expanders() if e[0] < left + width // 2]
    if not boxes:
        raise CaseFailed("no expand box in the actions tree")
    x, y, _ = boxes[-1]
    return x - 12, y - 7, min(x + 300, left + width // 2), y + 8


def ink(image, band):
    left, top, right, bottom = band
    return sum(image.grey(x, y) < INK for y in range(top, bottom) for x in range(left, right))


def open_editor(s, keys, what, before_band):
    """Opens the picked action's editor with Return (a data-source question, when the action has
    none, is cancelled) and checks that the tree's rows no longer show in the band: the editor's
    window covers its whole tab, its empty lower part one plain colour."""
    before = set(s.windows())
    s.x("xdotool", "key", *keys)
    s.settle()
    if s.new_popup(before):
        s.screenshot(what + "-question")
        s.x("xdotool", "key", "Escape")
        s.settle()
    image = s.screenshot(what)
    left, top, right, bottom = before_band
    greys = {image.grey(x, y) for y in range(top, bottom) for x in range(left, right)}
    if ink(image, before_band) or len(greys) > 2:
        raise CaseFailed("the %s editor does not fill its tab: the file's window shows below it "
                         "(greys %s in %s)" % (what, sorted(greys), before_band))


def editors_fill_their_tabs(s):
    """The Presentation editor (which limits its height) and the Begin Transaction editor (which
    sizes its frame again once shown) each cover their whole tab: where the actions tree showed
    its rows, the editor's plain background."""
    start_at_action(s, "every_action.zaf", "looks.zaf", "showproducts")
    shown = s.screenshot("actions-tree")
    band = actions_tree_band(s)
    if not ink(shown, band):
        raise CaseFailed("the actions tree shows no rows in %s" % (band,))
    open_editor(s, ["Return"], "presentation", band)
    # Back in the file's tab, the next action down the tree from the one picked.
    s.x("xdotool", "key", "ctrl+Tab")
    s.settle()
    if not ink(s.screenshot("actions-tree-again"), band):
        raise CaseFailed("the file's tab does not show its actions tree again")
    s.x("xdotool", "type", "--delay", "40", "opentransaction")
    s.settle()
    open_editor(s, ["Return"], "begin-transaction", band)
    s.expect_running("opening the editors")
    s.choose("File", -1)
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


CASES = {
    "editors-fill-their-tabs": editors_fill_their_tabs,
    "properties-beside-the-tree": properties_beside_the_tree,
}
