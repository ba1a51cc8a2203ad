"""X-server cases of the text editor's look: the patterned strip along its left edge."""

import os

from studio_under_x import CaseFailed

# The strip's two greys: the scroll-bar colour and the white of the editor's background.
STRIP_GREYS = (192, 255)
# The text file view's strip, in pixels.
STRIP_WIDTH = 9


def patterned(image, x, y, rows):
    """Whether the column alternates between the strip's two greys for that many rows."""
    greys = [image.grey(x, y + k) for k in range(rows + 1)]
    return (all(g in STRIP_GREYS for g in greys) and
            all(a != b for a, b in zip(greys, greys[1:])))


def left_strip_of_the_text_editor(s):
    """An HTML file in the studio's editor: a checkerboard of the scroll-bar grey and white runs
    down the editor's left edge, as wide as the text view's strip, and the text starts right of
    it, none of it under the strip."""
    path = os.path.join(s.scratch, "strip.html")
    with open(path, "wb") as f:
        f.write(b"<p>Mmmm</p>\r\nMiddle line\r\n" * 6)
    s.start(path)
    s.settle()
    left, top, width, height = s.geometry(s.window)
    image = s.screenshot("text-editor")
    middle = top + height // 2
    columns = [x for x in range(left, left + width - 1)
               if patterned(image, x, middle, 16)]
    if not columns:
        raise CaseFailed("no patterned strip in the editor")
    first = columns[0]
    last = first
    while last + 1 in columns:
        last += 1
    if last - first + 1 != STRIP_WIDTH:
        raise CaseFailed("the strip is %d pixels wide, not %d" % (last - first + 1, STRIP_WIDTH))
    # Neighbouring columns are out of step: a checkerboard, not stripes.
    if image.grey(first, middle) == image.grey(first + 1, middle):
        raise CaseFailed("the strip's columns are in step: stripes, not a checkerboard")
    # The rows the strip covers: the editor's height.
    rows = [y for y in range(top, top + height - 2) if patterned(image, first, y, 1)]
    if len(rows) < height // 3:
        raise CaseFailed("the strip covers %d rows only" % len(rows))
    # The text: dark pixels beside the strip, none under it.
    ink = [(x, y) for y in rows for x in range(first, last + 60) if image.grey(x, y) < 100]
    if not ink:
        raise CaseFailed("no text beside the strip")
    leftmost = min(x for x, _ in ink)
    if leftmost <= last:
        raise CaseFailed("text at x %d lies under the strip (%d to %d)" % (leftmost, first, last))
    s.choose("File", -1)
    s.wait_exit("File > Exit after looking at the editor")


CASES = {
    "left-strip-of-the-text-editor": left_strip_of_the_text_editor,
}
