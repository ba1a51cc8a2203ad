#!/usr/bin/env python3
"""Checks that every command id of the studio has one name, in one header, and that the code
names its commands instead of spelling their numbers.

  check_command_ids.py --source DIR
  check_command_ids.py --self-test

The header is studio/shell/core/command_ids.h with the class library's standard ids it includes
(platform/core/afx_command_ids.h): `constexpr UINT ID_... = <number>;`, one name per number. The
studio's sources (studio/, not the header) are read with comments and string literals blanked,
and these are refused:

- a constant declared with an ID_ name (the prefix belongs to the header);
- a constant whose value is a command of the header under another name: any name when the number
  is 0x8000 or more (the class library's command range), a name with Cmd or Command in it below;
  resource-like names (IDS_, IDR_, IDC_, IDD_, IDB_, IDI_, IDP_, IDT_, IDW_, AFX_, WM_) and
  names ending in Id (a window or resource id that shares the number) are not commands;
- a number where the context says "command": the id arguments of ON_COMMAND, ON_COMMAND_EX,
  ON_UPDATE_COMMAND_UI and their _RANGE forms; the command field of a menu row
  `{level, MF_..., id, "text"}`; the command of an ACCEL row; an element of a UINT array whose
  name says Button or Command (toolbar strips and command lists); the key of a StringEntry row
  (a prompt) when it is a command number; the command of a WM_COMMAND sent or posted; a
  comparison of nID/m_nID or the first argument of OnCmdMsg;
- elsewhere, a number of 0x8000 or more that is a command of the header (a `case`, an argument).

The ids after ID_PALETTE_SELECT up to ID_PALETTE_LAST_KIND are kept for the palette's tools of
the action kinds (the pointer's id plus the type): another name in them is refused, and each of
them is a command (ID_PALETTE_SELECT + n) for the checks above.

A number below 0x8000 outside these contexts is left alone, since control, string and page ids
share the low numbers. Tests, benchmarks and the platform are not checked. The exit status is 1
when there is a problem; each names the file and line.
"""

import argparse
import os
import re
import sys
import tempfile

HEADER = "studio/shell/core/command_ids.h"
PLATFORM_HEADER = "platform/core/afx_command_ids.h"
SCANNED_TOP = "studio"
SOURCE_SUFFIXES = (".cpp", ".h", ".hpp", ".cc", ".inc")
COMMAND_RANGE = 0x8000
# (first, last): the ids after first up to last are commands derived from first.
KEPT_RANGES = [("ID_PALETTE_SELECT", "ID_PALETTE_LAST_KIND")]

NUMBER = r"(?:0[xX][0-9A-Fa-f]+|\d+)[uUlL]*"
HEADER_ROW = re.compile(r"^\s*constexpr\s+UINT\s+(ID_\w+)\s*=\s*(" + NUMBER + r")\s*;")
DECLARATION = re.compile(r"(?:^|[;{}\s])(?:(?:static|inline|constexpr|const)\s+)+[\w:]+\s+"
                         r"(\w+)\s*=\s*(" + NUMBER + r")\s*;")
DEFINE = re.compile(r"^\s*#\s*define\s+(\w+)\s+\(?(" + NUMBER + r")\)?\s*$")
NOT_A_COMMAND_NAME = re.compile(r"^(?:IDS|IDR|IDC|IDD|IDB|IDI|IDP|IDT|IDW|AFX|WM)_|Id$|ID$")
COMMAND_WORD = re.compile(r"Cmd|Command")
MESSAGE_MAP = re.compile(r"\bON_(COMMAND|COMMAND_EX|UPDATE_COMMAND_UI)(_RANGE)?\s*\(([^)]*)")
MENU_ROW = re.compile(r"\{\s*\d+\s*,\s*MF_[\w\s|]*,\s*(" + NUMBER + r")\s*,")
ARRAY = re.compile(r"\b(ACCEL|StringEntry|UINT)\s+(\w+)\s*\[[^\]]*\]\s*=\s*\{")
WM_COMMAND_SEND = re.compile(r"WM_COMMAND\s*,\s*(?:MAKEWPARAM\s*\(\s*)?(" + NUMBER + r")\b")
COMPARISON = re.compile(r"\b(?:nID|m_nID)\s*(?:==|!=|>=|<=|<|>)\s*(" + NUMBER + r")\b|"
                        r"\bOnCmdMsg\s*\(\s*(" + NUMBER + r")\b")
ANY_NUMBER = re.compile(r"(?<![\w.])(" + NUMBER + r")(?![\w.])")


def value_of(text):
    digits = text.rstrip("uUlL")
    if digits[:2] in ("0x", "0X"):
        return int(digits, 16)
    return int(digits, 8 if len(digits) > 1 and digits[0] == "0" else 10)


def blank(text):
    """The source with comments and the insides of string and character literals blanked,
    line breaks kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_header(root):
    """{number: name} of the header and the platform's standard ids, and the problems in them."""
    names, problems = {}, []
    for rel in (PLATFORM_HEADER, HEADER):
        path = os.path.join(root, rel)
        if not os.path.exists(path):
            problems.append(f"{rel}: missing")
            continue
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                row = HEADER_ROW.match(line)
                if not row:
                    continue
                name, value = row.group(1), value_of(row.group(2))
                if value == 0:
                    continue
                if value in names:
                    problems.append(f"{rel}:{number}: {name} names {value}, which is "
                                    f"{names[value]} already")
                elif name in names.values():
                    problems.append(f"{rel}:{number}: {name} declared twice")
                else:
                    names[value] = name
    return names, problems + keep_ranges(names)


def keep_ranges(names):
    """Names the unnamed ids of each kept range after its first (in names); the problems: a name
    of the header inside a kept range."""
    problems = []
    values = {name: value for value, name in names.items()}
    for first, last in KEPT_RANGES:
        if first not in values or last not in values:
            continue
        for value in range(values[first] + 1, values[last]):
            if value in names:
                problems.append(f"{HEADER}: {names[value]} names {value}, which is kept for "
                                f"{first} + {value - values[first]}")
            else:
                names[value] = f"{first} + {value - values[first]}"
    return problems


def source_files(root):
    top = os.path.join(root, SCANNED_TOP)
    for folder, dirs, files in os.walk(top):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                rel = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                if rel != HEADER:
                    yield rel


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def array_body(text, start):
    """The offset range of the brace initializer opened just before start."""
    depth, i = 1, start
    while i < len(text) and depth:
        depth += {"{": 1, "}": -1}.get(text[i], 0)
        i += 1
    return start, i - 1


def check_file(rel, text, commands):
    problems = []

    def report(offset, message):
        problems.append((line_of(text, offset), f"{rel}:{line_of(text, offset)}: {message}"))

    def bare(offset, literal, where):
        value = value_of(literal)
        if value == 0:
            return
        named = commands.get(value)
        hint = f" (use {named})" if named else " (give it a name in " + HEADER + ")"
        report(offset, f"bare command number {literal} in {where}{hint}")

    declared = set()
    for match in DECLARATION.finditer(text):
        name, literal = match.group(1), match.group(2)
        declared.add(match.start(2))
        value = value_of(literal)
        if name.startswith("ID_"):
            report(match.start(1), f"{name} declares a command id outside {HEADER}")
        elif value in commands and not NOT_A_COMMAND_NAME.search(name) and \
                (value >= COMMAND_RANGE or COMMAND_WORD.search(name)):
            report(match.start(1), f"{name} is a second name for {value} ({commands[value]})")
    for number, line in enumerate(text.split("\n"), 1):
        define = DEFINE.match(line)
        if define and define.group(1).startswith("ID_"):
            problems.append((number, f"{rel}:{number}: {define.group(1)} declares a command id "
                                     f"outside {HEADER}"))

    seen = set()

    def context(offset, literal, where):
        seen.add(offset)
        bare(offset, literal, where)

    for match in MESSAGE_MAP.finditer(text):
        arguments = match.group(3).split(",")
        ids = arguments[:2] if match.group(2) else arguments[:1]
        offset = match.start(3)
        for argument in ids:
            literal = re.fullmatch(r"\s*(" + NUMBER + r")\s*", argument)
            if literal:
                context(offset + argument.index(literal.group(1)), literal.group(1),
                        f"ON_{match.group(1)}{match.group(2) or ''}")
            offset += len(argument) + 1
    for match in MENU_ROW.finditer(text):
        context(match.start(1), match.group(1), "a menu row")
    for match in ARRAY.finditer(text):
        kind, name = match.group(1), match.group(2)
        start, end = array_body(text, match.end())
        body = text[start:end]
        if kind == "ACCEL":
            for row in re.finditer(r"\{[^{}]*,\s*(" + NUMBER + r")\s*\}", body):
                context(start + row.start(1), row.group(1), "an accelerator row")
        elif kind == "StringEntry":
            for row in re.finditer(r"\{\s*(" + NUMBER + r")\s*,", body):
                if value_of(row.group(1)) in commands:
                    context(start + row.start(1), row.group(1), "a prompt string row")
        elif re.search(r"Button|Command", name):
            for element in ANY_NUMBER.finditer(body):
                context(start + element.start(1), element.group(1), f"the array {name}")
    for match in WM_COMMAND_SEND.finditer(text):
        context(match.start(1), match.group(1), "a WM_COMMAND message")
    for match in COMPARISON.finditer(text):
        group = 1 if match.group(1) else 2
        context(match.start(group), match.group(group), "a command comparison")
    for match in ANY_NUMBER.finditer(text):
        if match.start(1) in seen or match.start(1) in declared:
            continue
        value = value_of(match.group(1))
        if value >= COMMAND_RANGE and value in commands:
            bare(match.start(1), match.group(1), "code")
    return [message for _, message in sorted(problems)]


def check(root):
    commands, problems = read_header(root)
    for rel in source_files(root):
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            problems += check_file(rel, blank(f.read()), commands)
    return problems


PLANTED_HEADER = """#pragma once
#include "platform/core/afx_command_ids.h"
constexpr UINT ID_VIEW_PROPERTIES = 32888;
constexpr UINT ID_EDIT_GOTO = 887;
"""
KEPT_RANGE = """constexpr UINT ID_PALETTE_SELECT = 32820;
constexpr UINT ID_PALETTE_LAST_KIND = 32862;
"""
PLANTED_PLATFORM = """#pragma once
constexpr UINT ID_SEPARATOR = 0;
constexpr UINT ID_FILE_SAVE = 0xE103;
"""
CLEAN = """#include "studio/shell/core/command_ids.h"
// ON_COMMAND(57603, ...) in a comment is no command; nor is "57603" in a string.
constexpr UINT IDS_SAVED = 33000;
constexpr UINT kStatusPaneId = 0xE103;
constexpr int kColumns = 887;
BEGIN_MESSAGE_MAP(CView, CWnd)
ON_COMMAND(ID_FILE_SAVE, &CView::OnSave)
ON_COMMAND_RANGE(ID_EDIT_GOTO, ID_VIEW_PROPERTIES, &CView::OnRange)
END_MESSAGE_MAP()
const MenuItemTemplate kMenu[] = {{0, MF_POPUP, 0, "&View"}, {1, MF_STRING, ID_EDIT_GOTO, "Go"}};
const UINT kButtons[] = {ID_FILE_SAVE, 0, ID_VIEW_PROPERTIES};
void F(int page) { switch (page) { case 887: break; } }
"""
# (file, text, the line reported); each is planted alone beside the clean file.
PLANTS = [
    ("studio/editors/planted_map.cpp", "BEGIN_MESSAGE_MAP(C, B)\nON_COMMAND(57603, &C::OnSave)\n", 2),
    ("studio/editors/planted_range.cpp",
     "ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_GOTO,\n  32888, &C::OnUpdate)\n", 2),
    ("studio/shell/planted_menu.cpp", 'const X k[] = {\n    {1, MF_STRING, 887, "&Goto"},\n};\n', 2),
    ("studio/shell/planted_toolbar.cpp", "const UINT kStripButtons[] = {ID_FILE_SAVE, 0,\n 32888};\n",
     2),
    ("studio/shell/planted_strings.cpp",
     'const StringEntry kRows[] = {\n    {107, "\\nDoc"},\n    {887, "Go\\nGoto"},\n};\n', 3),
    ("studio/shell/planted_accel.cpp", "constexpr ACCEL kKeys[] = {\n    {kCtrl, 'G', 887},\n};\n", 2),
    ("studio/workspace/planted_send.cpp", "void F(CWnd* w) {\n w->SendMessage(WM_COMMAND, 887);\n}\n",
     2),
    ("studio/workspace/planted_case.cpp", "switch (id) {\n    case 32888:\n        break;\n}\n", 2),
    ("studio/controls/planted_second_name.h", "#pragma once\nconstexpr UINT kProperties = 32888;\n", 2),
    ("studio/controls/planted_second_cmd.h", "#pragma once\nconstexpr UINT kCmdGoto = 887;\n", 2),
    ("studio/controls/planted_id.h", "#pragma once\nstatic constexpr UINT ID_NEW_THING = 40001;\n",
     2),
]


def self_test():
    """The checker itself: the clean tree passes; each planted bare number or second name, a
    number named twice in the header, a bare number of a kept range and a name inside one are
    reported."""
    with tempfile.TemporaryDirectory() as root:
        def write(rel, text):
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)

        write(HEADER, PLANTED_HEADER)
        write(PLATFORM_HEADER, PLANTED_PLATFORM)
        write("studio/shell/clean.cpp", CLEAN)
        write("tests/studio/anything_test.cpp", "ON_COMMAND(57603, &T::F)\n")
        found = check(root)
        if found:
            print("self-test: the clean tree was refused:", found)
            return 1
        for rel, text, line in PLANTS:
            write(rel, text)
            found = check(root)
            os.remove(os.path.join(root, rel))
            if len(found) != 1 or not found[0].startswith(f"{rel}:{line}:"):
                print(f"self-test: {rel} reported", found, f"expected one problem at line {line}")
                return 1
        write(HEADER, PLANTED_HEADER + "constexpr UINT ID_ACTIONS_PROPERTIES = 32888;\n")
        found = check(root)
        if len(found) != 1 or not found[0].startswith(f"{HEADER}:5:"):
            print("self-test: a number named twice in the header reported", found)
            return 1
        kept = PLANTED_HEADER + KEPT_RANGE
        write(HEADER, kept)
        write("studio/shell/planted_kept.cpp", "switch (id) {\n    case 32830:\n        break;\n}\n")
        found = check(root)
        if len(found) != 1 or "ID_PALETTE_SELECT + 10" not in found[0] or \
                not found[0].startswith("studio/shell/planted_kept.cpp:2:"):
            print("self-test: a bare number of a kept range reported", found)
            return 1
        os.remove(os.path.join(root, "studio/shell/planted_kept.cpp"))
        write(HEADER, kept + "constexpr UINT ID_ACTIONS_SOMETHING = 32850;\n")
        found = check(root)
        if len(found) != 1 or "ID_ACTIONS_SOMETHING" not in found[0]:
            print("self-test: a name inside a kept range reported", found)
            return 1
    print("self-test: planted bare command numbers and second names are reported")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source")
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    if not args.source:
        parser.error("--source is needed")
    problems = check(args.source)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} problem(s); every command id is named once, in {HEADER}")
        return 1
    print("command ids: every command is named, once, in the header")
    return 0


if __name__ == "__main__":
    sys.exit(main())
