#!/usr/bin/env python3
"""Checks every #include of the project's sources, and every CMake link line, against the table of
allowed edges (layers.txt beside this file); and every run-time class looked up by a name written
at the call (FromName("C..."), IsKindOfClass(x, "C...")), which must be a class of the caller's
own unit or of one it uses.

  check_layering.py --source DIR [--links FILE] [--qt-include DIR]
  check_layering.py --self-test

A violation names the file and line (or the target and the library it links) and the rule; the
exit status is 1 when there is one. Tests, benchmarks and build folders are not checked: a test may
reach any layer it needs to set up its case, except that the test program of a window-free core
(a target named *_core_tests) links no window library, as the core itself does not.
"""

import argparse
import os
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SKIPPED_TOP = {"tests", "bench", "examples", "scripts", "data_files", ".git", ".ci"}
SOURCE_SUFFIXES = (".cpp", ".h", ".hpp", ".cc", ".inc")
QT_MODULES = ("QtCore", "QtGui", "QtWidgets", "QtNetwork", "QtPrintSupport", "QtTest")
QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ANGLED = re.compile(r"^\s*#\s*include\s*<([^>]+)>")
# A run-time class is defined where its IMPLEMENT_ macro stands.
IMPLEMENTED = re.compile(r"\bIMPLEMENT_(?:DYNAMIC|DYNCREATE|SERIAL)\s*\(\s*(\w+)\s*,")
# The class name of a lookup, after the call's other arguments (one level of parentheses).
LOOKUP = re.compile(r'\b(?:FromName|IsKindOfClass)\s*\((?:[^;"()]|\([^()]*\))*"(\w+)"')


class Table:
    def __init__(self, path):
        self.units = {}  # unit -> (target, [paths], [uses])
        self.order = []
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                line = line.split("#", 1)[0].strip()
                if not line:
                    continue
                fields = line.split()
                if len(fields) != 4:
                    raise SystemExit(f"{path}:{number}: four columns expected: {line}")
                unit, target, paths, uses = fields
                if unit in self.units:
                    raise SystemExit(f"{path}:{number}: unit {unit} listed twice")
                split = lambda text: [] if text == "-" else text.split(",")
                self.units[unit] = (target, split(paths), split(uses))
                self.order.append(unit)
        for unit, (_, _, uses) in self.units.items():
            for used in uses:
                if used not in self.units:
                    raise SystemExit(f"{path}: {unit} uses {used}, which has no row")
        self.reach = {unit: self._closure(unit) for unit in self.units}
        for unit in self.units:
            if any(unit in self.reach[used] for used in self.units[unit][2]):
                raise SystemExit(f"{path}: {unit} is in a cycle")
        self.by_target = {}
        for unit, (target, _, _) in self.units.items():
            if target != "-":
                self.by_target.setdefault(target, []).append(unit)

    def _closure(self, unit):
        seen, stack = set(), list(self.units[unit][2])
        while stack:
            used = stack.pop()
            if used not in seen:
                seen.add(used)
                stack.extend(self.units[used][2])
        return seen

    def unit_of(self, relpath):
        best, best_len = None, -1
        for unit in self.order:
            for prefix in self.units[unit][1]:
                whole = relpath == prefix
                under = prefix.endswith("/") and relpath.startswith(prefix)
                if (whole or under) and len(prefix) > best_len:
                    best, best_len = unit, len(prefix)
        return best

    def allowed(self, unit, used):
        return unit == used or used in self.reach[unit]


def qt_module_of(header, qt_include):
    """The Qt module of an angled include, or None for a header that is not Qt's."""
    if "/" in header:
        module = header.split("/", 1)[0]
        return module if module in QT_MODULES else None
    if not header.startswith("Q") or not qt_include:
        return None
    for module in QT_MODULES:
        if os.path.exists(os.path.join(qt_include, module, header)):
            return module
    return None


def source_files(root):
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        top = rel.split(os.sep, 1)[0]
        if top in SKIPPED_TOP or top.startswith("build"):
            dirs[:] = []
            continue
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(rel, name)).replace(os.sep, "/")


def check_includes(table, root, qt_include):
    problems = []
    for rel in source_files(root):
        unit = table.unit_of(rel)
        if unit is None:
            continue
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                quoted = QUOTED.match(line)
                if quoted:
                    used = table.unit_of(quoted.group(1))
                    if used is not None and not table.allowed(unit, used):
                        problems.append(f"{rel}:{number}: includes {quoted.group(1)}: "
                                        f"{unit} may not use {used}")
                    continue
                angled = ANGLED.match(line)
                if angled:
                    module = qt_module_of(angled.group(1), qt_include)
                    if module is not None and module in table.units and \
                            not table.allowed(unit, module):
                        problems.append(f"{rel}:{number}: includes <{angled.group(1)}>: "
                                        f"{unit} may not use {module}")
    return problems


def code_of(line):
    """The line without a // comment that starts before any string."""
    comment = line.find("//")
    if comment >= 0 and '"' not in line[:comment]:
        return line[:comment]
    return line


def check_lookups(table, root):
    classes = {}  # class name -> unit that implements it
    lines = {}
    for rel in source_files(root):
        unit = table.unit_of(rel)
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            lines[rel] = f.read().split("\n")
        for line in lines[rel]:
            for name in IMPLEMENTED.findall(code_of(line)):
                if unit is not None:
                    classes.setdefault(name, unit)
    problems = []
    for rel, text in lines.items():
        unit = table.unit_of(rel)
        if unit is None:
            continue
        for number, line in enumerate(text, 1):
            for name in LOOKUP.findall(code_of(line)):
                owner = classes.get(name)
                if owner is not None and not table.allowed(unit, owner):
                    problems.append(f"{rel}:{number}: looks up class {name} by name: "
                                    f"{unit} may not use {owner}")
    return problems


def strip_genex(item):
    # $<LINK_ONLY:x> and the like name x; other generator expressions name nothing we check.
    match = re.fullmatch(r"\$<(?:LINK_ONLY|BUILD_INTERFACE):(.+)>", item)
    return match.group(1) if match else item


# The unit every window library is or uses.
WINDOW_UNIT = "QtWidgets"
CORE_TESTS_SUFFIX = "_core_tests"


def is_window_library(table, library):
    units = table.by_target.get(library, [])
    return any(table.allowed(unit, WINDOW_UNIT) for unit in units)


def check_links(table, links_path):
    problems = []
    with open(links_path, encoding="utf-8") as f:
        for line in f:
            target, _, libraries = line.rstrip("\n").partition(": ")
            libraries = [strip_genex(library) for library in filter(None, libraries.split(";"))]
            if target.endswith(CORE_TESTS_SUFFIX):
                for library in libraries:
                    if is_window_library(table, library):
                        problems.append(f"{target} links {library}: the test program of a "
                                        f"window-free core may not use a window library")
            units = table.by_target.get(target)
            if not units:
                continue
            for library in libraries:
                used_units = table.by_target.get(library)
                if not used_units:
                    continue
                # A library of several units (platform_gui) may be linked by whoever may use
                # one of them.
                if not any(table.allowed(unit, used) for unit in units for used in used_units):
                    problems.append(f"{target} links {library}: {'/'.join(units)} may not "
                                    f"use {'/'.join(used_units)}")
    return problems


def self_test():
    """The checker itself: a planted forbidden include, Qt header and link are each reported."""
    table = Table(os.path.join(HERE, "layers.txt"))
    with tempfile.TemporaryDirectory() as root:
        def write(rel, text):
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)
        write("studio/workspace/core/planted.cpp",
              '#include "platform/core/afx_string.h"\n#include "platform/afx/wnd.h"\n')
        write("platform/win32/planted.cpp", '#include "platform/afx/menu.h"\n')
        write("model/planted.cpp", '#include "studio/shell/admin_app.h"\n')
        write("studio/workspace/planted.cpp",
              '#include "studio/shell/main_frame.h"\n#include "studio/controls/x.h"\n')
        write("tests/anything_test.cpp", '#include "studio/shell/main_frame.h"\n')
        qt = os.path.join(root, "qt")
        write("qt/QtWidgets/QWidget", "")
        write("qt/QtCore/QString", "")
        write("studio/shell/core/planted_qt.cpp", "#include <QString>\n#include <QWidget>\n")
        found = check_includes(table, root, qt)
        expected = [
            "model/planted.cpp:1:",
            "platform/win32/planted.cpp:1:",
            "studio/shell/core/planted_qt.cpp:2:",
            "studio/workspace/core/planted.cpp:2:",
            "studio/workspace/planted.cpp:1:",
        ]
        got = sorted(p.split(" ", 1)[0] for p in found)
        if got != expected:
            print("self-test: includes reported", found, "expected", expected)
            return 1
        write("studio/editors/planted_view.cpp", "IMPLEMENT_DYNCREATE(CPlantedView, CView)\n"
              'BOOL Same(CObject* p) { return IsKindOfClass(p, "CPlantedView"); }\n')
        write("studio/services/planted_lookup.cpp",
              'CRuntimeClass* c = CRuntimeClass::FromName("CPlantedView");\n'
              'BOOL b = IsKindOfClass(w->GetParent(), "CPlantedView");\n'
              '// Not FromName("CPlantedView"): a comment names it.\n'
              'CRuntimeClass* d = CRuntimeClass::FromName("CUnknownView");\n')
        write("studio/shell/planted_lookup.cpp",
              'CRuntimeClass* c = CRuntimeClass::FromName("CPlantedView");\n')
        found = check_lookups(table, root)
        expected = ["studio/services/planted_lookup.cpp:1:",
                    "studio/services/planted_lookup.cpp:2:"]
        got = sorted(p.split(" ", 1)[0] for p in found)
        if got != expected:
            print("self-test: lookups reported", found, "expected", expected)
            return 1
        write("links.txt", "studio_workspace_core: studio_shell_core;platform_gui\n"
                           "studio_controls: studio_services;$<LINK_ONLY:studio_workspace>\n"
                           "studio_workspace: studio_controls;Qt6::Widgets;CURL::libcurl\n"
                           "studio_builders_core_tests: studio_builders_core;studio_services;"
                           "test_support\n"
                           "studio_shell_core_tests: studio_shell_core;Qt6::Widgets;Qt6::Core\n"
                           "studio_dialogs_core_tests: studio_dialogs_core;test_support\n"
                           "studio_dialogs_tests: studio_dialogs;studio_shell;Qt6::Test\n")
        found = check_links(table, os.path.join(root, "links.txt"))
        expected = ["studio_builders_core_tests links studio_services:",
                    "studio_controls links studio_workspace:",
                    "studio_shell_core_tests links Qt6::Widgets:",
                    "studio_workspace_core links platform_gui:"]
        got = sorted(" ".join(p.split(" ", 3)[:3]) for p in found)
        if got != expected:
            print("self-test: links reported", found, "expected", expected)
            return 1
    print("self-test: planted includes, lookups and links are reported")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source")
    parser.add_argument("--links")
    parser.add_argument("--qt-include")
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    if not args.source:
        parser.error("--source is needed")
    table = Table(os.path.join(HERE, "layers.txt"))
    # CMake hands Qt's include folders as a list; the one holding the module folders serves.
    qt_include = None
    for folder in (args.qt_include or "").split(";"):
        for candidate in (folder, os.path.dirname(folder)):
            if candidate and os.path.isdir(os.path.join(candidate, "QtCore")):
                qt_include = qt_include or candidate
    if args.qt_include and qt_include is None:
        parser.error(f"no Qt module folders in {args.qt_include}")
    problems = check_includes(table, args.source, qt_include)
    problems += check_lookups(table, args.source)
    if args.links:
        problems += check_links(table, args.links)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} forbidden edge(s); the allowed ones are in {HERE}/layers.txt")
        return 1
    print("layering: every include, lookup by class name and link follows the table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
