"""The builders under the real X server: their editors opened from the actions tree and driven
with the mouse, the saved file read back."""

import os
import xml.etree.ElementTree as ET

from studio_under_x import (CaseFailed, changed_region, example, expect_same_file, runs,
                            sample_query, sheet_tabs, wait_for)


def build_actions_button(image, region):
    """The Build Actions button of a builder's tool bar, as (x, y) of its middle: in the first
    line of dark ink in the editor's region that holds a single word wider than the tool bar's
    pictures (the document tab above holds the file's path in several words, the tab row below
    several captions), that word."""
    left, top, right, bottom = region
    flags = [any(image.grey(x, y) < 60 for x in range(left + 2, right - 2))
             for y in range(top, min(bottom, top + 200))]
    for a, b in runs(flags, 1):
        if b - a > 30:
            continue
        columns = [any(image.grey(x, y) < 60 for y in range(top + a, top + b))
                   for x in range(left, right)]
        words = [(left + c, left + d) for c, d in runs(columns, 6) if d - c > 30]
        if len(words) == 1 and 50 <= words[0][1] - words[0][0] <= 110:
            c, d = words[0]
            return (c + d) // 2, top + (a + b) // 2
    return None


def show_builder_pages(s, shown, region):
    """Clicks the Search Builder's Record List, Record Detail and Search tabs in turn, each
    page's picture kept: the pages lay their column options inside their frames. Each tab shows
    a page of its own below the tab row."""
    tabs = sheet_tabs(shown, region, 3)
    if not tabs:
        raise CaseFailed("no row of the builder's three tabs at %s" % (region,))
    below = (region[0], tabs[0][2] + 40, region[2], region[3])
    pages = []
    for number, name in ((1, "record-list-page"), (2, "record-detail-page"), (0, "search-page")):
        a, b, y = tabs[number]
        s.click((a + b) // 2, y)
        s.settle()
        image = s.screenshot(name)
        pages.append(tuple(tuple(row) for row in image.greys(*below)))
    if len(set(pages)) != 3:
        raise CaseFailed("the builder's three tabs showed %d different pages" % len(set(pages)))


def search_builder_on_samples(s):
    """Opens the example's Search Builder on the sample data source's products table, whose key
    is its first column, from the actions tree; shows its three pages, clicks Build Actions,
    saves and leaves. The copy
    began with the Record Detail's criterion changed by hand: built again, the detail finds a
    product by its id once, the list's link passes the id once, and the file is the example."""
    with open(example(s.args, "search_builder.zaf"), encoding="latin-1", newline="") as f:
        original = f.read()
    built_criterion = "<Value><![CDATA[<@ARG products_uid1>]]></Value>"
    changed = original.replace(built_criterion, "<Value><![CDATA[<@ARG stale>]]></Value>", 1)
    if changed == original:
        raise CaseFailed("the example's Record Detail has no criterion on the id")
    path = os.path.join(s.scratch, "products.zaf")
    with open(path, "w", encoding="latin-1", newline="") as f:
        f.write(changed)
    s.start(path)
    root = wait_for("the file's actions", lambda: s.expanders())[0]
    s.click(root[0] + 40, root[1])
    s.x("xdotool", "type", "--delay", "40", "browseproducts")
    s.settle()
    columns = sample_query(s.home, "PRAGMA table_info(products)").splitlines()
    if not columns or not columns[0].startswith("0|id|") or not columns[0].endswith("|1"):
        raise CaseFailed("the sample's products table does not begin with its key: %s" % columns)
    before = s.screenshot("before-builder")
    s.x("xdotool", "key", "Return")
    s.settle()
    after = s.screenshot("search-builder")
    region = changed_region(before, after, s.geometry(s.window))
    button = build_actions_button(after, region)
    if button is None:
        raise CaseFailed("no Build Actions button in the editor at %s" % (region,))
    show_builder_pages(s, after, (region[0], button[1] + 12, region[2], region[3]))
    s.click(*button)
    s.settle()
    s.screenshot("built")
    # A refused build answers with a message box, which counts as a stray window here.
    s.expect_running("Build Actions on the products table")
    s.save_and_exit("building the products' pages")
    with open(path, encoding="latin-1", newline="") as f:
        saved = f.read()
    root = ET.fromstring(saved.encode("latin-1"))
    detail = next((a for a in root.find("Actions") if a.get("ID") == "RecordDetail"), None)
    if detail is None:
        raise CaseFailed("the saved file has no Record Detail action")
    criteria = [(c.findtext("ColumnName"), c.findtext("Value"))
                for c in detail.iter("CriteriaItem")]
    if criteria != [("id", "<@ARG products_uid1>")]:
        raise CaseFailed("the Record Detail finds a product by %s" % criteria)
    listed = next((o.text for o in root.find("Outputs") if o.get("ID") == "RecordList.Results"),
                  "")
    if listed.count("_function=detail&products_uid1=") != 1 or listed.count("_uid") != 1:
        raise CaseFailed("the list's link passes other than the id once: %s" % listed)
    expect_same_file(original, saved)


CASES = {
    "search-builder-on-samples": search_builder_on_samples,
}
