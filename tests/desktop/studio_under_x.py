#!/usr/bin/env python3
"""Runs the built studio under a real X server and window manager and drives it with the mouse.

    studio_under_x.py --program PATH --examples DIR --output DIR CASE

Each case starts Xvfb and openbox, starts the program in a fresh home, clicks through the menus
with xdotool as a user would, and checks how the program ended and what it left behind: its exit
code, the recent-file list in its registry, no core file and no stray file in its temporary folder.
Screenshots (xwd) of the steps stay in the output folder.

The menus are found on the screen, not typed: the menu bar's titles are the runs of ink in its
first line of text, a popup's items the runs of ink down its rows; the expected counts are
checked so that a layout this script does not understand fails instead of clicking elsewhere.
"""

import argparse
import ctypes
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

MENU_TITLES = ["File", "Edit", "View", "Attributes", "DataSource", "Object", "Project",
               "Window", "Help"]
# The SQL query window's menu bar: the main one with its SQL menu.
SQL_MENU_TITLES = MENU_TITLES[:4] + ["SQL"] + MENU_TITLES[4:]
# Items of a popup as rows on the screen (separators are no rows).
FILE_OPEN = 1
FILE_CLOSE = 2
PROJECT_CLOSE = 2
PROJECT_MODIFY_SIGNATURE = 5
ATTRIBUTES_SQL_QUERY = 5
# The exit codes the program's fatal-signal handler ends it with.
CRASH_CODES = {5: " (an access violation)", 21: " (an abort)", 29: " (an illegal instruction)"}
# The start-up splash's picture, and the user key the tip of the day's values live under.
SPLASH_SIZE = (336, 378)
GENERAL_OPTIONS_KEY = "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration\\GeneralOptions"
WAIT = 30.0  # seconds any one step may take before the case fails; no speed is measured


class CaseFailed(Exception):
    pass


def die_with_parent():
    """Makes a child end when this script ends, also when the test runner kills it."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def run(args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kwargs).stdout


def wait_for(what, probe, timeout=WAIT, step=0.1):
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise CaseFailed("gave up waiting for " + what)
        time.sleep(step)


class Image:
    """A screenshot in xwd's format: enough of it to read pixels of a true-colour screen."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        fields = struct.unpack(">25I", data[:100])
        header_size, _, _, _, self.width, self.height = fields[:6]
        byte_order, bits_per_pixel, self.stride = fields[7], fields[11], fields[12]
        self.masks = fields[14:17]
        colors = fields[19]
        if bits_per_pixel not in (24, 32):
            raise CaseFailed("screenshot with %d bits per pixel" % bits_per_pixel)
        self.size = bits_per_pixel // 8
        self.little = byte_order == 0
        self.pixels = memoryview(data)[header_size + colors * 12:]

    def grey(self, x, y):
        at = y * self.stride + x * self.size
        raw = self.pixels[at:at + self.size].tobytes()
        value = int.from_bytes(raw, "little" if self.little else "big")
        channels = []
        for mask in self.masks:
            shift = (mask & -mask).bit_length() - 1
            channels.append((value & mask) >> shift)
        red, green, blue = channels
        return (red * 30 + green * 59 + blue * 11) // 100

    def greys(self, left, top, right, bottom):
        return [[self.grey(x, y) for x in range(left, right)] for y in range(top, bottom)]

    def background(self, left, top, right, bottom):
        counts = {}
        for y in range(top, bottom, max(1, (bottom - top) // 8)):
            for x in range(left, right, 3):
                g = self.grey(x, y)
                counts[g] = counts.get(g, 0) + 1
        return max(counts, key=counts.get)


def runs(flags, min_gap):
    """The [start, end) runs of true flags, joining runs closer than min_gap."""
    found = []
    for i, on in enumerate(flags):
        if not on:
            continue
        if found and i - found[-1][1] < min_gap:
            found[-1][1] = i + 1
        else:
            found.append([i, i + 1])
    return [tuple(r) for r in found]


class Session:
    def __init__(self, args, case):
        self.args = args
        self.output = os.path.join(args.output, case)
        shutil.rmtree(self.output, ignore_errors=True)
        os.makedirs(self.output)
        self.scratch = tempfile.mkdtemp(prefix="studio-under-x-")
        self.home = os.path.join(self.scratch, "home")
        self.tmp = os.path.join(self.scratch, "tmp")
        self.cwd = os.path.join(self.scratch, "cwd")
        self.runtime = os.path.join(self.scratch, "runtime")
        for d in (self.home, self.tmp, self.cwd, self.runtime):
            os.makedirs(d, mode=0o700)
        # No object handlers: the program would otherwise stop at its "no plug-ins" box.
        open(os.path.join(self.home, "handlers.ini"), "w").close()
        # The driver manager's files are the case's own (the user's file is otherwise the
        # account's ~/.odbc.ini, whatever HOME says): the installed drivers, no system entries.
        self.odbc_system = os.path.join(self.home, "odbc-system")
        os.makedirs(self.odbc_system)
        drivers = os.path.join(os.environ.get("ODBCSYSINI") or "/etc", "odbcinst.ini")
        if os.path.exists(drivers):
            shutil.copyfile(drivers, os.path.join(self.odbc_system, "odbcinst.ini"))
        open(os.path.join(self.odbc_system, "odbc.ini"), "w").close()
        # No tip of the day at start-up: its modal box would hold every case's first click.
        os.makedirs(os.path.join(self.home, "registry"), mode=0o700)
        with open(self.user_hive(), "w") as f:
            f.write("; Corvane Studio registry hive HKEY_CURRENT_USER\n")
            key = ""
            for part in GENERAL_OPTIONS_KEY.split("\\"):
                key = key + "\\" + part if key else part
                f.write("[%s]\n" % key)
            f.write('"ShowTipOfDay"=dword:00000000\n')
        self.shots = 0
        self.children = []
        self.studio = None

    def user_hive(self):
        return os.path.join(self.home, "registry", "HKEY_CURRENT_USER.txt")

    def show_tips_at_start(self):
        os.remove(self.user_hive())

    # The X server and the window manager.

    def start_x(self):
        read, write = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1200x24", "-nolisten",
             "tcp", "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.output, "xvfb.log"), "w"), preexec_fn=die_with_parent)
        os.close(write)
        self.children.append(xvfb)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise CaseFailed("Xvfb did not start")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display)
        for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "SESSION_MANAGER"):
            self.env.pop(name, None)
        self.children.append(subprocess.Popen(
            ["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.output, "openbox.log"), "w"),
            preexec_fn=die_with_parent))

        def wm_running():
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                 capture_output=True, text=True).stdout
            return "window id" in out

        wait_for("the window manager", wm_running)

    def x(self, *args):
        return run(list(args), env=self.env)

    def close(self):
        if self.studio is not None and self.studio.poll() is None:
            self.studio.kill()
            self.studio.wait()
        for child in reversed(self.children):
            child.terminate()
            try:
                child.wait(10)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()
        shutil.rmtree(self.scratch, ignore_errors=True)

    # The program.

    def start(self, *files, on_splash=None):
        env = dict(self.env, CORVANE_HOME=self.home, HOME=self.home, TMPDIR=self.tmp,
                   ODBCINI=os.path.join(self.home, "odbc.ini"), ODBCSYSINI=self.odbc_system,
                   XDG_RUNTIME_DIR=self.runtime, QT_QPA_PLATFORM="xcb")
        self.log = open(os.path.join(self.output, "studio-%d.log" % len(self.children)), "w")
        self.studio = subprocess.Popen([self.args.program] + list(files), env=env,
                                       cwd=self.cwd, stdout=self.log, stderr=subprocess.STDOUT,
                                       preexec_fn=die_with_parent)
        self.children.append(self.studio)
        self.window = wait_for("the main window", self.main_window)
        if on_splash is not None:
            on_splash(wait_for("the splash window", self.splash))
        elif self.splash() is not None:
            # A key closes the splash at once, as it would for a user; a key that arrives after
            # it went (or with no window of the program focused) does nothing, and the splash
            # then goes by itself.
            self.x("xdotool", "key", "shift")
        # The splash stays three seconds over the main window, then goes by itself.
        wait_for("the splash to close", lambda: self.splash() is None)
        # The window shows before its first paint; wait until the menu bar has text.
        def menu_bar():
            try:
                return len(self.menu_titles(self.screenshot("start"))) > 0
            except subprocess.CalledProcessError as e:
                # Under a heavy load a grab of the screen has failed while the program mapped
                # its first windows; the wait grabs again.
                self.expect_alive()
                print("a screen grab failed: %s" % e.stderr.strip(), file=sys.stderr)
                return False

        wait_for("the menu bar", menu_bar)
        self.settle()

    def splash(self):
        """The start-up splash: the one window of the picture's size."""
        for w in self.windows():
            g = self.geometry(w)
            if g and (g[2], g[3]) == SPLASH_SIZE:
                return w
        return None

    def settle(self):
        """Waits until the main window looks the same three times in a row (files opened,
        painted); a blinking caret's few pixels do not count."""
        seen = []

        def still():
            self.expect_alive()
            path = os.path.join(self.scratch, "settle.xwd")
            if subprocess.run(["xwd", "-silent", "-out", path, "-id", self.window],
                              env=self.env, stderr=subprocess.DEVNULL).returncode != 0:
                self.expect_alive()
                # On a busy display the window first found may have been a passing one (the
                # frame shown before its placement); the main window is whichever is largest now.
                # xwd also fails when one of the window's children goes while it walks the tree
                # (BadWindow, seen after a dialog closed); the same window is then grabbed again.
                window = self.main_window()
                if not window:
                    raise CaseFailed("the main window is gone")
                self.window = window
                seen.clear()
                return False
            with open(path, "rb") as f:
                seen.append(f.read())
            return len(seen) > 2 and same(seen[-1], seen[-2]) and same(seen[-2], seen[-3])

        def same(a, b):
            if len(a) != len(b):
                return False
            # Compared a block at a time: only the few blocks a caret touches are counted byte by
            # byte (a byte loop over the whole window costs more than the grab).
            differing = 0
            for at in range(0, len(a), 4096):
                x, y = a[at:at + 4096], b[at:at + 4096]
                if x != y:
                    differing += sum(p != q for p, q in zip(x, y))
                    if differing >= 200:
                        return False
            return True

        wait_for("the main window to settle", still, step=0.3)

    def windows(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                              str(self.studio.pid)], env=self.env, capture_output=True,
                             text=True).stdout
        return [w for w in out.split()]

    def geometry(self, window):
        out = subprocess.run(["xwininfo", "-id", window], env=self.env, capture_output=True,
                             text=True).stdout
        values = {}
        for line in out.splitlines():
            name, _, value = line.strip().partition(":")
            values[name] = value.strip()
        try:
            return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                    int(values["Width"]), int(values["Height"]))
        except (KeyError, ValueError):
            return None

    def main_window(self):
        if self.studio.poll() is not None:
            raise CaseFailed("the program ended at start with %s" % self.studio.returncode)
        best = None
        for w in self.windows():
            g = self.geometry(w)
            if g and g[2] > 300 and g[3] > 200 and (best is None or g[2] * g[3] > best[1]):
                best = (w, g[2] * g[3])
        return best and best[0]

    def screenshot(self, name, window=None):
        """The screen, or one window (a popup: the screen's copy may not show it)."""
        self.shots += 1
        path = os.path.join(self.output, "%02d-%s.xwd" % (self.shots, name))
        command = ["xwd", "-silent", "-out", path] + (["-id", window] if window else ["-root"])
        # xwd walks the grabbed window's tree and fails with BadWindow when a window in it goes
        # meanwhile (a closing dialog's); the grab is taken again.
        for _ in range(4):
            if subprocess.run(command, env=self.env, capture_output=True).returncode == 0:
                break
            time.sleep(0.1)
        else:
            self.x(*command)
        return Image(path)

    def save_and_exit(self, what, shot=None):
        """Ctrl+S once the window settled (a screenshot first, if named), then File > Exit."""
        self.settle()
        if shot:
            self.screenshot(shot)
        self.x("xdotool", "key", "ctrl+s")
        self.expect_running(what + " and saving")
        self.choose("File", -1)
        self.wait_exit("File > Exit after " + what)

    def click(self, x, y):
        self.x("xdotool", "mousemove", "--sync", str(x), str(y))
        self.x("xdotool", "click", "1")

    # Finding things on the screen.

    def menu_titles(self, image):
        """The menu bar's titles: (left, right, middle y) in screen coordinates.

        The bar is the first row of ink in the window's top rows that splits into several words
        (a title drawn raised adds a frame line above and below its own word)."""
        left, top, width, height = self.geometry(self.window)
        right = min(left + width, image.width)
        bg = image.background(left, top, right, top + 4)
        rows = range(top, min(top + 60, image.height))
        flags = [any(abs(image.grey(x, y) - bg) > 60 for x in range(left + 2, right - 2))
                 for y in rows]
        for a, b in runs(flags, 1):
            columns = [any(abs(image.grey(x, y) - bg) > 60 for y in range(top + a, top + b))
                       for x in range(left, right)]
            middle = top + (a + b) // 2
            # A frame's side is a line, not a word.
            words = [(left + c, left + d, middle) for c, d in runs(columns, 8) if d - c > 3]
            if len(words) > 2:
                return words
        return []

    def new_popup(self, before):
        """A window shown since `before`: its id and geometry."""
        for w in self.windows():
            if w in before:
                continue
            g = self.geometry(w)
            if g and g[2] > 20 and g[3] > 20:
                return w, g
        return None

    def open_menu(self, title):
        # A title under the pointer is drawn raised: read the bar with the pointer elsewhere.
        self.x("xdotool", "mousemove", "--sync", "1", "1")
        self.settle()
        titles = self.menu_titles(self.screenshot("menu-bar"))
        names = next((n for n in (MENU_TITLES, SQL_MENU_TITLES) if len(n) == len(titles)), None)
        if names is None:
            raise CaseFailed("found %d menu titles, not %d" % (len(titles), len(MENU_TITLES)))
        a, b, y = titles[names.index(title)]
        before = set(self.windows())
        self.click((a + b) // 2, y)
        return wait_for("the %s menu" % title, lambda: self.new_popup(before))

    def popup_rows(self, popup, name):
        """The popup's items as [top, bottom) rows of the screen."""
        window, (left, top, width, height) = popup
        image = self.screenshot(name, window)
        inner = (3, 3, width - 3, height - 3)
        bg = image.background(*inner)
        flags = [any(abs(image.grey(x, y) - bg) > 30 for x in range(inner[0], inner[2]))
                 for y in range(inner[1], inner[3])]
        # A separator is a line, one or two rows high; an item's text is taller.
        return [(top + inner[1] + a, top + inner[1] + b) for a, b in runs(flags, 3) if b - a > 3]

    def choose(self, title, item):
        """Clicks the item-th row (negative: from the end) of a menu bar popup."""
        popup = self.open_menu(title)
        # The popup maps before it paints: read it until two looks agree.
        seen = []

        def painted():
            seen.append(self.popup_rows(popup, title.lower()))
            return len(seen) > 1 and seen[-1] and seen[-1] == seen[-2]

        wait_for("the %s menu to paint" % title, painted)
        rows = seen[-1]
        if not rows or abs(item) >= len(rows) + (item < 0):
            raise CaseFailed("the %s menu shows %d items" % (title, len(rows)))
        top, bottom = rows[item]
        left, _, width, _ = popup[1]
        self.click(left + min(60, width // 3), (top + bottom) // 2)

    def expanders(self):
        """The tree items' expand boxes in the main window: (x, y, True for a plus box)."""
        left, top, width, height = self.geometry(self.window)
        image = self.screenshot("tree")
        g = image.greys(left, top, left + width, top + height)
        found = []
        for size in (9, 11):
            h = size // 2
            for y in range(1, height - size - 1):
                row = g[y]
                for x in range(1, width - size - 1):
                    if row[x] >= 200 or row[x + size - 1] >= 200:
                        continue
                    if g[y - 1][x - 1] < 245 or g[y + size][x + size] < 245:
                        continue  # a box on the tree's white, not a picture's edge
                    edges = row[x:x + size] + g[y + size - 1][x:x + size] + \
                        [g[y + i][x] for i in range(size)] + \
                        [g[y + i][x + size - 1] for i in range(size)]
                    if max(edges) >= 200 or g[y + h][x + h] >= 150:
                        continue
                    inside = [g[y + j][x + i] for j in (1, size - 2) for i in (1, size - 2)]
                    if min(inside) < 230:
                        continue
                    found.append((left + x + h, top + y + h, g[y + 2][x + h] < 150))
        return sorted(found, key=lambda e: e[1])

    def tree_rows(self, x, y):
        """Rows of text in the tree below and right of an expand box at (x, y)."""
        left, top, width, height = self.geometry(self.window)
        image = self.screenshot("tree-rows")
        bottom = top + height - 30
        flags = [any(image.grey(i, j) < 170 for i in range(x + 8, min(x + 160, left + width)))
                 for j in range(y - 8, bottom)]
        return len([r for r in runs(flags, 2) if r[1] - r[0] >= 5])

    def method_rows(self):
        """The rows of a class file's method list: the centres of their purple method pictures,
        top to bottom."""
        left, top, width, height = self.geometry(self.window)
        image = self.screenshot("methods")
        found = []
        for y in range(top, top + height):
            for x in range(left, left + width // 2):
                at = y * image.stride + x * image.size
                v = int.from_bytes(image.pixels[at:at + image.size].tobytes(),
                                   "little" if image.little else "big")
                r, g, b = [(v & m) >> ((m & -m).bit_length() - 1) for m in image.masks]
                if abs(r - 150) < 12 and abs(g - 90) < 12 and abs(b - 200) < 12:
                    found.append((x, y))
        rows = []
        for x, y in sorted(found, key=lambda p: (p[1], p[0])):
            row = next((r for r in rows if abs(r[0] - x) < 12 and y - r[3] <= 1), None)
            if row:
                row[1] = min(row[1], x)
                row[2] = max(row[2], x)
                row[3] = y
            else:
                rows.append([x, x, x, y, y])
        # A method's picture is a filled box about 10 pixels high.
        return [((a + b) // 2, (y0 + y1) // 2) for _, a, b, y1, y0 in rows if 6 <= y1 - y0 <= 16]

    def choose_in_popup(self, popup, item, what):
        """Clicks the item-th row of a popup menu once it is painted."""
        seen = []

        def painted():
            seen.append(self.popup_rows(popup, what))
            return len(seen) > 1 and seen[-1] and seen[-1] == seen[-2]

        wait_for(what + " to paint", painted)
        rows = seen[-1]
        if item >= len(rows):
            raise CaseFailed("%s shows %d items" % (what, len(rows)))
        top, bottom = rows[item]
        left, _, width, _ = popup[1]
        self.click(left + min(60, width // 3), (top + bottom) // 2)

    def tab_close_button(self):
        """The close button of the active document's tab: the red round mark on it."""
        left, top, width, height = self.geometry(self.window)
        image = self.screenshot("tabs")
        red = set()
        for y in range(top, top + height, 1):
            for x in range(left, left + width):
                at = y * image.stride + x * image.size
                v = int.from_bytes(image.pixels[at:at + image.size].tobytes(),
                                   "little" if image.little else "big")
                r, g, b = [(v & m) >> ((m & -m).bit_length() - 1) for m in image.masks]
                if r > 180 and g < 110 and b < 110:
                    red.add((x, y))
        # A round mark with a white cross: a ring about as wide as high, 8 to 20 pixels across
        # (the palette's red pictures are filled squares).
        marks = []
        while red:
            todo = [red.pop()]
            cluster = []
            while todo:
                x, y = todo.pop()
                cluster.append((x, y))
                for n in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                    if n in red:
                        red.remove(n)
                        todo.append(n)
            xs = [c[0] for c in cluster]
            ys = [c[1] for c in cluster]
            w, h = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
            middle = ((min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2)
            # The cross is white: a red middle is a red cross, as the tool bar's Delete picture.
            if 8 <= w <= 20 and 8 <= h <= 20 and abs(w - h) <= 3 and \
                    w * h * 0.15 < len(cluster) < w * h * 0.75 and middle not in cluster:
                marks.append(middle)
        # The tab strip lies above every document's content, whose pictures may be red rounded
        # marks too (the action tree's output marks): only the topmost row counts.
        if marks:
            top_row = min(m[1] for m in marks)
            marks = [m for m in marks if m[1] - top_row <= 4]
        if len(marks) != 1:
            raise CaseFailed("found %d close marks on document tabs, not 1" % len(marks))
        return marks[0]

    def close_by_title_bar(self):
        out = self.x("xprop", "-id", self.window, "_NET_FRAME_EXTENTS")
        extents = [int(v) for v in out.split("=")[1].split(",")]
        left, top, width, height = self.geometry(self.window)
        frame_right = left + width + extents[1]
        frame_top = top - extents[2]
        # The theme's close button is the last one of the title bar, a square at its right end.
        self.click(frame_right - extents[2] // 2 - 2, frame_top + extents[2] // 2)

    def answer(self, before, button, what):
        """Clicks the button-th button (from the left) of the box shown since `before`."""
        window, (left, top, width, height) = wait_for(what, lambda: self.new_popup(before))

        def drawn():
            # On a loaded machine the box can be mapped a while before it is first painted.
            image = self.screenshot(what.replace(" ", "-"), window)
            bg = image.background(0, 0, width, height)
            flags = [any(abs(image.grey(x, y) - bg) > 30 for x in range(width))
                     for y in range(height)]
            bands = [r for r in runs(flags, 3) if r[1] - r[0] > 3]
            return (image, bg, bands) if bands else None

        try:
            image, bg, bands = wait_for(what + " drawn", drawn, step=0.5)
        except CaseFailed:
            raise CaseFailed(what + ": an empty box")
        y0, y1 = bands[-1]  # the buttons are the box's last row
        columns = [any(abs(image.grey(x, y) - bg) > 30 for y in range(y0, y1))
                   for x in range(width)]
        buttons = runs(columns, 4)
        if button >= len(buttons):
            raise CaseFailed("%s: %d buttons" % (what, len(buttons)))
        a, b = buttons[button]
        self.click(left + (a + b) // 2, top + (y0 + y1) // 2)

    def expect_alive(self):
        if self.studio.poll() is not None:
            self.log.close()
            with open(self.log.name, errors="replace") as f:
                text = f.read()
            code = self.studio.returncode
            raise CaseFailed("the program ended with %s%s; its output:\n%s"
                             % (code, CRASH_CODES.get(code, ""), text))

    def expect_running(self, what):
        try:
            self.settle()
        except CaseFailed as failure:
            raise CaseFailed("after %s: %s" % (what, failure))
        extra = self.stray_window(set(), self.geometry(self.window))
        if extra:
            self.screenshot("stray")
            raise CaseFailed("%s left another window open at %s" % (what, extra))

    def stray_window(self, before, *expected):
        """A window shown since `before` other than the expected ones (a message box)."""
        for w in self.windows():
            g = self.geometry(w)
            if w not in before and g not in expected and g and g[2] > 100 and g[3] > 60:
                return g
        return None

    # How the program ended.

    def wait_exit(self, what):
        try:
            code = self.studio.wait(WAIT)
        except subprocess.TimeoutExpired:
            self.screenshot("still-running")
            self.studio.kill()
            self.studio.wait()
            raise CaseFailed(what + " did not end the program")
        self.log.close()
        with open(self.log.name, errors="replace") as f:
            text = f.read()
        if code != 0:
            raise CaseFailed("%s ended the program with %s%s; its output:\n%s"
                             % (what, code, CRASH_CODES.get(code, ""), text))
        for word in ("AddressSanitizer", "runtime error:", "LeakSanitizer"):
            if word in text:
                raise CaseFailed("%s: the sanitizer reported:\n%s" % (what, text))
        cores = [n for n in os.listdir(self.cwd) if n.startswith("core")]
        for folder, _, names in os.walk(self.home):
            cores += [os.path.join(folder, n) for n in names if n.startswith("crash-")]
        if cores:
            raise CaseFailed("%s left a core file or crash record: %s" % (what, cores))
        stray = os.listdir(self.tmp)
        if stray:
            raise CaseFailed("%s left files in the temporary folder: %s" % (what, stray))

    def recent_files(self):
        """The recent-file list as the program saved it in its registry."""
        found = []
        for folder, _, names in os.walk(self.home):
            for name in names:
                path = os.path.join(folder, name)
                try:
                    with open(path, errors="replace") as f:
                        text = f.read()
                except OSError:
                    continue
                if "Recent File List" in text:
                    found.append(text)
        return "\n".join(found)

    def expect_recent(self, path, what):
        saved = self.recent_files()
        if os.path.basename(path) not in saved:
            raise CaseFailed("after %s the recent-file list lacks %s:\n%s" % (what, path, saved))


def example(args, name):
    return os.path.join(args.examples, name)


def exit_by_mouse(s):
    # The fault came in some runs only: exit several times over, from the main frame's own menu
    # (no document open) and from a document's.
    for run_number in range(6):
        files = [] if run_number % 2 else [example(s.args, "catalogue.zaf")]
        s.start(*files)
        s.choose("File", -1)
        s.wait_exit("File > Exit (run %d)" % (run_number + 1))
        s.expect_recent("catalogue.zaf", "File > Exit")


def title_bar_close(s):
    s.start(example(s.args, "every_action.zaf"))
    s.close_by_title_bar()
    s.wait_exit("closing the title bar")
    s.expect_recent("every_action.zaf", "closing the title bar")


def project_close_then_exit(s):
    s.start(example(s.args, "sample.zep"), example(s.args, "catalogue.zaf"))
    before = set(s.windows())
    s.choose("Project", PROJECT_CLOSE)
    # "Close all open documents associated with this project?": Yes.
    s.answer(before, 0, "the project's question")
    s.expect_running("Project > Close")
    s.choose("File", -1)
    s.wait_exit("Project > Close, then File > Exit")
    s.expect_recent("catalogue.zaf", "File > Exit")


def closing_paths(s):
    notes = os.path.join(s.scratch, "notes.txt")
    with open(notes, "w") as f:
        f.write("notes\n")
    files = [example(s.args, "catalogue.zaf"), example(s.args, "every_action.zaf"), notes,
             example(s.args, "sample.zep")]
    s.start(*files)
    s.choose("File", FILE_CLOSE)
    s.expect_running("File > Close")
    s.click(*s.tab_close_button())
    s.expect_running("closing a document's tab")
    s.choose("Window", -1)
    s.expect_running("Window > Close All")
    s.close_by_title_bar()
    s.wait_exit("closing the title bar after closing the documents")
    for f in files[:3]:
        s.expect_recent(f, "closing every document")


def open_class_file(s):
    s.start()
    before = set(s.windows())
    s.choose("File", FILE_OPEN)
    dialog = wait_for("the Open dialog", lambda: s.new_popup(before))
    s.screenshot("open-dialog", dialog[0])
    path = example(s.args, "two_classes.zcf")
    # On a loaded machine the dialog can be mapped before it holds the keyboard; keys typed
    # before then are lost, so the name is typed again (over what arrived) until it closes.
    for attempt in range(3):
        s.x("xdotool", "windowactivate", "--sync", str(dialog[0]))
        s.x("xdotool", "windowfocus", "--sync", str(dialog[0]))
        s.x("xdotool", "key", "ctrl+a")
        s.x("xdotool", "type", "--delay", "20", path)
        s.x("xdotool", "key", "Return")
        try:
            wait_for("the Open dialog to close", lambda: dialog[0] not in s.windows(),
                     timeout=WAIT if attempt == 2 else WAIT / 3)
            break
        except CaseFailed:
            if attempt == 2:
                raise
    s.expect_running("opening a class file")
    s.choose("File", -1)
    s.wait_exit("File > Exit after opening a class file")
    s.expect_recent(path, "opening a class file")


def sample_data_source(s):
    s.start()
    pluses = wait_for("a data-source kind to expand",
                      lambda: [e for e in s.expanders() if e[2]])
    kind = pluses[0]
    s.click(kind[0], kind[1])

    def source_shows():
        return [e for e in s.expanders() if e[2] and e[1] > kind[1] and e[0] > kind[0]]

    source = wait_for("the sample data source under its kind", source_shows)[0]
    s.settle()
    rows = s.tree_rows(source[0], source[1])
    s.click(source[0], source[1])
    tables = count_sample_tables(s.home)
    wait_for("the sample data source's %d tables" % tables,
             lambda: s.tree_rows(source[0], source[1]) - rows == tables)
    s.expect_running("expanding the sample data source")
    s.choose("File", -1)
    s.wait_exit("File > Exit after browsing the sample data source")


def expect_same_file(expected, saved):
    if saved != expected:
        import difflib
        diff = "".join(difflib.unified_diff(expected.splitlines(True), saved.splitlines(True),
                                            "expected", "saved"))
        raise CaseFailed("the saved file holds other changes than those made:\n" + diff)


def edit_an_action(s):
    """Opens two actions' editors from the keyboard, changes one by a mnemonic and types into
    the other, saves, and finds exactly those changes in the file."""
    path = os.path.join(s.scratch, "edited.zaf")
    shutil.copy(example(s.args, "every_action.zaf"), path)
    with open(path, encoding="utf-8") as f:
        original = f.read()
    s.start(path)
    # The first expand box is the file's own entry, above its actions.
    root = wait_for("the file's actions", lambda: s.expanders())[0]
    s.click(root[0] + 40, root[1])
    # Lower case: a capital is typed with Shift held, which would widen the selection.
    s.x("xdotool", "type", "--delay", "40", "closetransaction")
    s.x("xdotool", "key", "Return")
    s.settle()
    s.screenshot("end-transaction-editor")
    # A mnemonic clicks its button a moment after the key (the click is animated): wait for it.
    s.x("xdotool", "key", "alt+r")
    s.settle()
    # The Script editor takes the keyboard in its script: the words typed go in front of it.
    s.x("xdotool", "key", "ctrl+Tab")
    s.settle()
    s.click(root[0] + 40, root[1])
    s.x("xdotool", "type", "--delay", "40", "eachpage")
    s.x("xdotool", "key", "Right", "Down", "Return")
    s.settle()
    s.screenshot("script-editor")
    s.x("xdotool", "type", "--delay", "20", "var n = 1; ")
    s.save_and_exit("choosing Rollback and typing into a script")
    with open(path, encoding="utf-8") as f:
        saved = f.read()
    expected = original.replace("<EndType>Commit</EndType>", "<EndType>Rollback</EndType>", 1)
    expected = expected.replace("<![CDATA[document.write(", "<![CDATA[var n = 1; document.write(", 1)
    # The loop was opened to reach the script: the file keeps it open.
    expected = expected.replace('ID="EachPage" Sig="forl"', 'ID="EachPage" Sig="forl" Expanded="True"', 1)
    expect_same_file(expected, saved)


def start_at_action(s, name, copy, action):
    """Starts the program on a copy of the example, the action picked in its tree by typing its
    name; the copy's path."""
    path = os.path.join(s.scratch, copy)
    shutil.copy(example(s.args, name), path)
    s.start(path)
    root = wait_for("the file's actions", lambda: s.expanders())[0]
    s.click(root[0] + 40, root[1])
    s.x("xdotool", "type", "--delay", "40", action)
    s.settle()
    return path


def sheet_tabs(image, region, count=5):
    """The first line of dark text inside the region (left, top, right, bottom) that holds
    `count` words side by side, apart from what else the line holds: a sheet's tab row, as
    (left, right, middle y) of each tab's caption. Only text counts as ink (the tabs' frames and
    the toolbar's small pictures do not)."""
    left, top, right, bottom = region
    flags = [any(image.grey(x, y) < 90 for x in range(left + 2, right - 2))
             for y in range(top, bottom)]
    for a, b in runs(flags, 1):
        if b - a > 20:
            continue  # a picture or a list, not a line of text
        columns = [any(image.grey(x, y) < 90 for y in range(top + a, top + b))
                   for x in range(left, right)]
        words = [(left + c, left + d, top + (a + b) // 2) for c, d in runs(columns, 8)
                 if 20 < d - c < 120]
        groups = []
        for word in words:
            if groups and word[0] - groups[-1][-1][1] < 60:
                groups[-1].append(word)
            else:
                groups.append([word])
        for group in groups:
            if len(group) == count:
                return group
    return []


def changed_region(before, after, window):
    """The bounding box of the pixels that differ between two screenshots inside the window."""
    left, top, width, height = window
    xs, ys = [], []
    for y in range(top, top + height, 2):
        for x in range(left, left + width, 2):
            if before.grey(x, y) != after.grey(x, y):
                xs.append(x)
                ys.append(y)
    if not xs:
        raise CaseFailed("nothing changed on the screen")
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def changed_lines(before, after, region):
    """The [top, bottom) runs of screen rows inside the region (left, top, right, bottom) where
    dark text appeared or changed: one per line of text written."""
    left, top, right, bottom = region
    flags = [any(after.grey(x, y) < 90 and after.grey(x, y) != before.grey(x, y)
                 for x in range(left, right)) for y in range(top, bottom)]
    return [(top + a, top + b) for a, b in runs(flags, 2)]


def search_editor(s):
    """Opens the Search action in its editor from the actions tree, clicks through its tabs,
    closes it by its tab and leaves by File > Exit; nothing was edited, so the file is kept as
    it was."""
    with open(example(s.args, "every_action.zaf"), "rb") as f:
        original = f.read()
    path = start_at_action(s, "every_action.zaf", "search.zaf", "findproducts")
    # Only the editor changes the screen from here.
    before = s.screenshot("before-editor")
    s.x("xdotool", "key", "Return")
    s.settle()
    after = s.screenshot("search-editor")
    region = changed_region(before, after, s.geometry(s.window))
    # The editor opens at the region's left, the Search editor's initial width wide (the rest
    # of the region is the file's window redrawn beside it).
    region = (region[0], region[1], min(region[2], region[0] + 460), region[3])
    tabs = sheet_tabs(after, region)
    if not tabs:
        raise CaseFailed("no row of five tabs in the editor at %s" % (region,))
    # Each tab clicked shows another page below the tab row.
    below = (region[0], tabs[0][2] + 12, region[2], region[3])
    shown = []
    for number in (1, 2, 3, 4, 0):
        a, b, y = tabs[number]
        s.click((a + b) // 2, y)
        s.settle()
        image = s.screenshot("tab-%d" % (number + 1))
        shown.append(bytes(image.grey(x, y) for y in range(below[1], below[3], 3)
                           for x in range(below[0], below[2], 3)))
    if len(set(shown)) != 5:
        raise CaseFailed("the five tabs showed %d different pages" % len(set(shown)))
    s.expect_running("clicking through the Search editor's tabs")
    s.click(*s.tab_close_button())
    s.expect_running("closing the Search editor")
    s.choose("File", -1)
    s.wait_exit("File > Exit after looking through the Search editor")
    with open(path, "rb") as f:
        saved = f.read()
    if saved != original:
        expect_same_file(original.decode("utf-8"), saved.decode("utf-8", "replace"))


def direct_dbms_editor(s):
    """Opens the Direct DBMS action, which names no data source, from the actions tree: the
    data-source question is cancelled and the editor comes up all the same; SQL typed into it
    reaches the file on Save, and the action still names no data source."""
    path = start_at_action(s, "every_action.zaf", "direct.zaf", "countrows")
    before = s.screenshot("before-editor")
    s.x("xdotool", "key", "Return")
    s.settle()
    s.screenshot("data-source-question")
    s.x("xdotool", "key", "Escape")
    s.settle()
    after = s.screenshot("direct-dbms-editor")
    s.expect_running("cancelling the data-source question")
    left, top, right, bottom = changed_region(before, after, s.geometry(s.window))
    # The SQL text is the first line of dark text below the editor's tab row (the region's top
    # holds the tool bar and the tab row): a click on it, and the typing goes to its end.
    flags = [any(after.grey(x, y) < 90 for x in range(left + 10, left + 250))
             for y in range(top + 115, min(bottom, top + 300))]
    lines = runs(flags, 1)
    if not lines:
        raise CaseFailed("no SQL text in the editor below %d, %d" % (left, top))
    y = top + 115 + (lines[0][0] + lines[0][1]) // 2
    s.click(left + 150, y)
    s.settle()
    s.screenshot("clicked")
    s.x("xdotool", "key", "ctrl+End")
    s.x("xdotool", "type", "--delay", "40", " where price = 1")
    s.save_and_exit("editing the Direct DBMS action's SQL", "typed")
    with open(path, encoding="utf-8", errors="replace") as f:
        saved = f.read()
    if "SELECT COUNT(*) AS total FROM products where price = 1" not in saved:
        raise CaseFailed("the typed SQL is not in the file (clicked at %d, %d)" % (left + 150, y))
    if 'DSID="" DeploymentDSID="" ID="CountRows"' not in saved:
        raise CaseFailed("the action was given a data source")


def edit_a_mail(s):
    """Opens the Mail action's editor from the keyboard, types into its body, saves, and finds
    exactly that change in the file."""
    path = os.path.join(s.scratch, "mailed.zaf")
    shutil.copy(example(s.args, "every_action.zaf"), path)
    with open(path, encoding="utf-8") as f:
        original = f.read()
    s.start(path)
    root = wait_for("the file's actions", lambda: s.expanders())[0]
    s.click(root[0] + 40, root[1])
    s.x("xdotool", "type", "--delay", "40", "notify")
    s.x("xdotool", "key", "Right", "Down", "Return")
    s.settle()
    s.screenshot("mail-editor")
    # The subject by its mnemonic; Tab from the page's last field goes on into the body.
    s.x("xdotool", "key", "alt+s", "End")
    s.x("xdotool", "type", "--delay", "40", " today")
    s.x("xdotool", "key", "Tab", "ctrl+End")
    s.x("xdotool", "type", "--delay", "40", " Twice.")
    s.save_and_exit("typing into the Mail editor", "mail-typed")
    with open(path, encoding="utf-8") as f:
        saved = f.read()
    expected = original.replace("<Subject>Visit report</Subject>",
                                "<Subject>Visit report today</Subject>", 1)
    expected = expected.replace("<Body>A visitor looked at the catalogue.</Body>",
                                "<Body>A visitor looked at the catalogue. Twice.</Body>", 1)
    # The group was opened to reach the mail: the file keeps it open.
    expected = expected.replace('ID="Notify" Sig="grop"', 'ID="Notify" Sig="grop" Expanded="True"', 1)
    expect_same_file(expected, saved)


def new_class_method(s):
    """Opens a copy of a class file, makes a new method from the method list's menu, names it by
    typing, saves from the keyboard and closes the file; the saved file holds the method and the
    program runs on until File > Exit."""
    path = os.path.join(s.scratch, "classes.zcf")
    shutil.copy(example(s.args, "two_classes.zcf"), path)
    s.start(path)
    # On_Create, On_Destroy and the first class's two methods.
    def methods_shown(count):
        rows = s.method_rows()
        return rows if len(rows) == count else None

    rows = wait_for("the class's methods", lambda: methods_shown(4))
    x, y = rows[-1]
    before = set(s.windows())
    # The list's empty space below its last row.
    s.x("xdotool", "mousemove", "--sync", str(x + 40), str(y + 2 * (rows[-1][1] - rows[-2][1])))
    s.x("xdotool", "click", "3")
    popup = wait_for("the method list's menu", lambda: s.new_popup(before))
    s.choose_in_popup(popup, 0, "method-menu")
    wait_for("the new method's row", lambda: methods_shown(5))
    s.settle()
    s.screenshot("new-method")
    # The new row's name is being edited: the typed name replaces it.
    s.x("xdotool", "type", "--delay", "40", "Checkout")
    s.x("xdotool", "key", "Return")
    s.settle()
    s.screenshot("renamed")
    s.x("xdotool", "key", "ctrl+s")
    s.expect_running("naming a new method and saving")
    s.choose("File", FILE_CLOSE)
    s.expect_running("File > Close after saving the class file")
    s.choose("File", -1)
    s.wait_exit("File > Exit after adding a method")
    import xml.etree.ElementTree as ET
    try:
        classes = ET.parse(path).getroot().find("Classes")
    except ET.ParseError as error:
        raise CaseFailed("the saved class file does not parse: %s" % error)
    methods = {c.findtext("Name"): [m.findtext("Name") for m in c.iter("MethodDef")]
               for c in classes} if classes is not None else {}
    if methods.get("Cart") != ["Add", "Total", "Checkout"]:
        raise CaseFailed("the saved file's methods are %s" % methods)


def sql_query_window(s):
    """Ctrl+Q opens the SQL window. Back in the database example's window, a Search action
    picked in the actions tree goes to it by Attributes > SQL Query, which sets the action's
    sample data source and appends the action's SQL; Ctrl+E runs it. A typed INSERT, selected
    from the keyboard, runs with Ctrl+E too; File > Exit asks about the work not committed, Yes
    commits it, and the program ends cleanly with the row in the sample database as the sqlite3
    program reads it."""
    start_at_action(s, "database_actions.zaf", "database_actions.zaf", "productdepartments")
    before = s.screenshot("before-sql-window")
    s.x("xdotool", "key", "ctrl+q")
    s.settle()
    opened = s.screenshot("sql-window")
    changed_region(before, opened, s.geometry(s.window))
    s.x("xdotool", "key", "ctrl+Tab")
    s.settle()
    s.choose("Attributes", ATTRIBUTES_SQL_QUERY)
    s.settle()
    after = s.screenshot("action-sql")
    changed_region(opened, after, s.geometry(s.window))
    s.x("xdotool", "key", "ctrl+e")
    s.settle()
    ran = s.screenshot("search-run")
    # The grid below the SQL text shows the four products dearer than 50, one row under the
    # other (its lines join them into one block of changed text).
    lines = changed_lines(after, ran, changed_region(after, ran, s.geometry(s.window)))
    if not any(b - a >= 4 * 12 for a, b in lines):
        raise CaseFailed("running the action's SQL showed no rows on the screen; lines of text "
                         "changed: %s" % lines)
    s.expect_running("running the action's SQL")
    s.x("xdotool", "key", "ctrl+End", "Return")
    s.x("xdotool", "type", "--delay", "30", "insert into categories values ('Garden', 'Outdoor')")
    s.x("xdotool", "key", "shift+Home", "ctrl+e")
    s.settle()
    s.screenshot("insert-run")
    before = set(s.windows())
    s.choose("File", -1)
    # "... not committed ...": Yes commits.
    s.answer(before, 0, "the question about uncommitted work")
    s.wait_exit("File > Exit after running SQL in the SQL window")
    rows = sample_query(s.home, "SELECT department FROM categories WHERE name = 'Garden'")
    if rows != "Outdoor\n":
        raise CaseFailed("the committed insert left %r in the sample database" % rows)


def properties_window(s, what):
    """Alt+Enter shows the Properties window for the selection: its id and geometry, once it is
    painted; a click on its empty lower part gives it the keyboard."""
    before = set(s.windows())
    s.x("xdotool", "key", "alt+Return")
    window = wait_for(what, lambda: s.new_popup(before))
    s.settle()
    left, top, width, height = window[1]
    s.click(left + width - 12, top + height - 12)
    s.settle()
    return window


def hide_properties(s, window):
    """Escape in a page hides the Properties window."""
    s.x("xdotool", "key", "Escape")
    wait_for("the Properties window to hide", lambda: window not in s.windows())


def site_address_in_properties(s):
    """In a copy of the sample project with a deployment site, the site picked in the Project
    tab is shown in the Properties window (Alt+Enter); the address typed there is saved at once,
    and after File > Exit the project file differs from the copy in that line only."""
    project = os.path.join(s.scratch, "project")
    shutil.copytree(s.args.examples, project)
    path = os.path.join(project, "sample.zep")
    with open(path, newline="") as f:
        original = f.read()
    sites = '#Begin Folder "Sites"\r\nEXPANDED=TRUE\r\n'
    original = original.replace('#Begin Folder "Sites"\r\nEXPANDED=FALSE\r\n', sites + (
        "#Begin Site Definition\r\nSITEDEFAULT=TRUE\r\nSITENAME=Live\r\n"
        "SITEADDRESS=ftp.example.com\r\nSITEUSERNAME=ann\r\nSITEDIRECTORY=/www\r\n"
        "#End Site Definition\r\n"), 1)
    if "SITENAME=Live" not in original:
        raise CaseFailed("the sample project has no open Sites folder to hold a site")
    with open(path, "w", newline="") as f:
        f.write(original)
    s.start(path)
    # The Sites folder is the project's last open folder; its site is the row below it.
    folders = wait_for("the project's open Sites folder",
                       lambda: [e for e in s.expanders() if not e[2]])
    sites = folders[-1]
    s.click(sites[0] + 40, sites[1])
    s.x("xdotool", "key", "Down")
    s.settle()
    s.screenshot("site-selected")
    window, _ = properties_window(s, "the Properties window of the site")
    s.x("xdotool", "key", "alt+a", "End", "shift+Home")
    s.x("xdotool", "type", "--delay", "40", "ftp.example.org")
    s.settle()
    s.screenshot("address-typed", window)
    hide_properties(s, window)
    s.expect_running("typing a site's address in the Properties window")
    s.choose("File", -1)
    s.wait_exit("File > Exit after changing a site's address")
    with open(path, newline="") as f:
        saved = f.read()
    expected = original.replace("SITEADDRESS=ftp.example.com", "SITEADDRESS=ftp.example.org", 1)
    expect_same_file(expected, saved)


def modify_ast_signature(s):
    """Project > Modify Project AST Signature... on a copy of the sample project: the signature
    typed in lower case is confirmed with Return, and after File > Exit the project file keeps it
    in capitals."""
    project = os.path.join(s.scratch, "project")
    shutil.copytree(s.args.examples, project)
    path = os.path.join(project, "sample.zep")
    s.start(path)
    before = set(s.windows())
    s.choose("Project", PROJECT_MODIFY_SIGNATURE)
    s.settle()
    window, _ = wait_for("the signature dialog", lambda: s.new_popup(before))
    s.settle()
    s.screenshot("signature-dialog", window)
    s.x("xdotool", "type", "--delay", "40", "ab7")
    s.x("xdotool", "key", "Return")
    wait_for("the signature dialog to close", lambda: window not in s.windows())
    s.expect_running("Project > Modify Project AST Signature")
    s.choose("File", -1)
    s.wait_exit("File > Exit after changing the project's signature")
    with open(path, newline="") as f:
        saved = f.read()
    if "#AST Signature=AB7\r\n" not in saved:
        raise CaseFailed("the project file does not keep the signature AB7")


def select_sample_column(s):
    """Opens the sample data source's first table in the Data Sources tab and selects its first
    column from the keyboard."""
    pluses = wait_for("a data-source kind to expand",
                      lambda: [e for e in s.expanders() if e[2]])
    kind = pluses[0]
    s.click(kind[0], kind[1])

    def below(box):
        return [e for e in s.expanders() if e[2] and e[1] > box[1] and e[0] > box[0]]

    source = wait_for("the sample data source under its kind", lambda: below(kind))[0]
    s.settle()
    s.click(source[0], source[1])
    table = wait_for("the sample data source's tables", lambda: below(source))[0]
    s.settle()
    s.click(table[0] + 40, table[1])
    s.x("xdotool", "key", "Right")
    s.settle()
    s.x("xdotool", "key", "Down")
    s.settle()
    return table


def column_title_in_properties(s):
    """A title typed for a column of the sample data source in its Properties page is kept:
    after File > Exit and a new start the page shows it again for that column, and the
    preferences file holds it."""
    title = "Shown Department"
    s.start()
    table = select_sample_column(s)
    window, _ = properties_window(s, "the Properties window of the column")
    untitled = s.screenshot("column-page", window)
    s.x("xdotool", "key", "alt+t")
    s.x("xdotool", "type", "--delay", "40", title)
    s.settle()
    s.screenshot("title-typed", window)
    # The column selected again loads the page from what was stored.
    s.click(table[0] + 40, table[1])
    s.x("xdotool", "key", "Down")
    s.settle()
    typed = s.screenshot("column-again", window)
    # Back in the page for its Escape.
    left, top, width, height = s.geometry(window)
    s.click(left + width - 12, top + height - 12)
    hide_properties(s, window)
    s.expect_running("typing a column's title in the Properties window")
    s.choose("File", -1)
    s.wait_exit("File > Exit after titling a column")
    kept = [p for p in home_files(s.home)
            if p.endswith(".prf") and title.encode() in open(p, "rb").read()]
    if not kept:
        raise CaseFailed("the preferences file does not hold the title %r" % title)

    s.start()
    select_sample_column(s)
    window, _ = properties_window(s, "the Properties window of the column after a new start")
    shown = s.screenshot("column-page-again", window)
    if not same_text(shown, typed):
        raise CaseFailed("after a new start the column's page looks otherwise than with the "
                         "title typed (files holding it: %s)" % kept)
    if same_text(shown, untitled):
        raise CaseFailed("the column's page shows no title")
    hide_properties(s, window)
    s.choose("File", -1)
    s.wait_exit("File > Exit after reading a column's title back")


def home_files(home):
    for folder, _, names in os.walk(home):
        for name in names:
            yield os.path.join(folder, name)


def same_text(a, b):
    """Whether two screenshots of a window show the same dark text, but for a few pixels (a
    caret); the colour of a focused edit's frame does not count."""
    if (a.width, a.height) != (b.width, b.height):
        return False
    differing = sum((a.grey(x, y) < 80) != (b.grey(x, y) < 80)
                    for y in range(a.height) for x in range(a.width))
    return differing < 40


def sample_query(home, sql):
    """What the sqlite3 program prints for the query on the sample database the program made."""
    for folder, _, names in os.walk(home):
        if "samples.db" in names:
            return run(["sqlite3", "-bail", os.path.join(folder, "samples.db"), sql])
    raise CaseFailed("the program made no sample database")


def count_sample_tables(home):
    return int(sample_query(home, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"))


def splash_then_tip(s):
    s.show_tips_at_start()
    seen = {}

    def splash_shown(window):
        def painted():
            image = s.screenshot("splash", window)
            greys = {image.grey(x, y) for y in range(0, image.height, 4)
                     for x in range(0, image.width, 4)}
            return (image, greys) if len(greys) > 10 else None
        seen["image"], seen["greys"] = wait_for("the splash painted", painted, step=0.2)
        seen["geometry"] = s.geometry(window)

    s.start(on_splash=splash_shown)
    left, top, width, height = seen["geometry"]
    main_left, main_top, main_width, main_height = s.geometry(s.window)
    # Centred on the main window (its frame's title bar aside).
    if (abs(left + width // 2 - (main_left + main_width // 2)) > 40
            or abs(top + height // 2 - (main_top + main_height // 2)) > 40):
        raise CaseFailed("the splash at %s is not centred on the main window at %s"
                         % (seen["geometry"], s.geometry(s.window)))
    # The tip of the day follows the splash (it is up by now); its first button is OK.
    before = {s.window}
    s.answer(before, 0, "the tip of the day")
    wait_for("the tip of the day to close", lambda: s.new_popup(before) is None)
    s.expect_running("the tip of the day")
    s.choose("File", -1)
    s.wait_exit("File > Exit after the tip of the day")
    with open(s.user_hive()) as f:
        hive = f.read()
    # The first tip was shown, so the next start begins at the second.
    if '"NextTip"=dword:00000002' not in hive or '"ShowTipOfDay"=dword:00000001' not in hive:
        raise CaseFailed("the tip's values were not stored:\n" + hive)


def new_snippet_folder(s):
    """Brings the Snippets tab forward with Ctrl+`, picks My Snippets in its tree, makes a folder
    from the tree's context menu and names it by typing: the user's library file holds it."""
    s.start()
    s.settle()

    def snippet_tree():
        s.x("xdotool", "key", "ctrl+grave")
        s.settle()
        boxes = [e for e in s.expanders() if e[2]]
        # The libraries with contents, Builder Snippets and My Snippets, two rows apart.
        if len(boxes) == 2 and boxes[0][0] == boxes[1][0] and boxes[1][1] > boxes[0][1]:
            return boxes
        return None

    boxes = wait_for("the Snippets tab", snippet_tree)
    mine = boxes[1]
    s.click(mine[0] + 40, mine[1])
    s.settle()
    before = set(s.windows())
    s.x("xdotool", "click", "3")
    popup = wait_for("the snippet tree's context menu", lambda: s.new_popup(before))
    s.choose_in_popup(popup, 0, "snippet-menu")
    s.settle()
    s.x("xdotool", "type", "--delay", "40", "Forms")
    s.x("xdotool", "key", "Return")
    s.settle()
    s.screenshot("snippet-folder")
    s.expect_running("making a snippet folder")
    s.choose("File", -1)
    s.wait_exit("File > Exit after making a snippet folder")
    path = os.path.join(s.home, "Corvane", "MySnippets.xml")
    with open(path, encoding="latin-1") as f:
        saved = f.read()
    if "<SnippetFolderName>Forms</SnippetFolderName>" not in saved:
        raise CaseFailed("MySnippets.xml does not hold the new folder:\n" + saved)



def edit_a_text_file(s):
    """Opens a markup file with CR LF line ends, types a tag, a line break and a meta tag at its
    end, saves from the keyboard and finds exactly those bytes added, the line ends kept."""
    path = os.path.join(s.scratch, "page.html")
    original = b"<html>\r\n<body>\r\n<p class=\"note\">Hello</p>\r\n</body>\r\n</html>\r\n"
    with open(path, "wb") as f:
        f.write(original)
    s.start(path)
    # The document fills the right of the main window; a click there puts the caret in it.
    left, top, width, height = s.geometry(s.window)
    s.click(left + width * 3 // 4, top + height // 2)
    s.x("xdotool", "key", "ctrl+End")
    s.x("xdotool", "type", "--delay", "40", "<b>bold</b>")
    s.x("xdotool", "key", "Return")
    s.x("xdotool", "type", "--delay", "40", "<@VAR name>")
    s.save_and_exit("typing into a text file", "text-typed")
    with open(path, "rb") as f:
        saved = f.read()
    expected = original + b"<b>bold</b>\r\n<@VAR name>"
    if saved != expected:
        raise CaseFailed("the saved text file holds %r, not %r" % (saved, expected))

CASES = {
    "exit-by-mouse": exit_by_mouse,
    "title-bar-close": title_bar_close,
    "project-close-then-exit": project_close_then_exit,
    "closing-paths": closing_paths,
    "open-class-file": open_class_file,
    "sample-data-source": sample_data_source,
    "edit-an-action": edit_an_action,
    "edit-a-mail": edit_a_mail,
    "new-class-method": new_class_method,
    "search-editor": search_editor,
    "sql-query-window": sql_query_window,
    "site-address-in-properties": site_address_in_properties,
    "modify-ast-signature": modify_ast_signature,
    "column-title-in-properties": column_title_in_properties,
    "direct-dbms-editor": direct_dbms_editor,
    "splash-then-tip": splash_then_tip,
    "new-snippet-folder": new_snippet_folder,
    "edit-a-text-file": edit_a_text_file,
}


def all_cases():
    """The cases above and those of the cases_*.py modules beside this file (each a CASES table
    of its own); the modules import this script under its own name and share its objects."""
    sys.modules.setdefault("studio_under_x", sys.modules[__name__])
    folder = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, folder)
    cases = dict(CASES)
    for name in sorted(os.listdir(folder)):
        if name.startswith("cases_") and name.endswith(".py"):
            module = __import__(name[:-3])
            cases.update(module.CASES)
    return cases


def main():
    cases = all_cases()
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("case", choices=sorted(cases))
    args = parser.parse_args()
    session = Session(args, args.case)
    try:
        session.start_x()
        cases[args.case](session)
    except CaseFailed as failure:
        print("FAILED: %s (screenshots in %s)" % (failure, session.output))
        return 1
    finally:
        session.close()
    print("passed: %s (screenshots in %s)" % (args.case, session.output))
    return 0


if __name__ == "__main__":
    sys.exit(main())
