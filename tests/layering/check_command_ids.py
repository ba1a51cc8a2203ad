#!/usr/bin/env python3
"""Checks that every number of the studio's own vocabularies (command ids, resource ids, private
window messages, broadcast codes) has one name, in its one header, and that the code names them
instead of spelling their numbers.

  check_command_ids.py --source DIR
  check_command_ids.py --self-test

The headers, each `constexpr UINT NAME = <number>;` (the broadcast codes: `kBroadcastX = <hex>,`
of their enum), one name per number:

- commands: studio/shell/core/command_ids.h with the class library's standard ids it includes
  (platform/core/afx_command_ids.h), names ID_...;
- resources: studio/shell/core/resource_ids.h, the frames, document templates, menus and
  toolbars, names IDR_...;
- messages: studio/shell/core/window_messages.h; two messages of unrelated windows may share a
  number when the second is written as the first's name there;
- broadcast codes: studio/shell/core/broadcast_codes.h.

The studio's sources (studio/, not the headers) are read with comments and string literals
blanked, and these are refused:

- a constant declared with a header's prefix (ID_, IDR_, WM_, kBroadcast) or a header's name;
- a constant (or enumerator) whose value is a header's number under another name that says it is
  one of that vocabulary: for commands any name when the number is 0x8000 or more, else a name
  with Cmd or Command in it; a resource: Menu, ToolBar, Resource or Accel; a message: Message,
  Msg, Request, Query or Changed; a broadcast code: Broadcast, Changed or Notif. Resource-like
  names (IDS_, IDC_, IDD_, IDB_, IDI_, IDP_, IDT_, IDW_, AFX_) name something else, and so do
  names ending in Id, but for a command;
- a number where the context says "command": the id arguments of ON_COMMAND, ON_COMMAND_EX,
  ON_UPDATE_COMMAND_UI and their _RANGE forms; the command field of a menu row
  `{level, MF_..., id, "text"}`; the command of an ACCEL row; an element of a UINT array whose
  name says Button or Command (toolbar strips and command lists); the key of a StringEntry row
  (a prompt) when it is a command number; the command of a WM_COMMAND sent or posted; a
  comparison of nID/m_nID or the first argument of OnCmdMsg;
- a command number anywhere else, but as the value of a declaration or in a dialog template
  (whose numbers are places and sizes);
- a number in a `case` that is a command, and one of 0x8000 or more that the header does not
  name (an unnamed command);
- a command range in a message map whose ends are not the header's names, and a command of the
  header that lies inside a range some message map hands to one handler but is declared outside
  the range's block in its header (between the declarations of its first and last): the range's
  handler would take it unseen. A range that starts a kept range (below) spans all of it;
- a resource number where the context says "resource": the frame of a kinds' registry row
  `{kActionX, kKindX, frame, ...`, the key of a StringEntry row (a document string), an argument of
  the template, frame, menu, toolbar, accelerator and icon calls;
- a message number written in hex anywhere but a declaration, and in any form as an argument of
  ON_MESSAGE, SendMessage, PostMessage (and their ToAncestors forms) and SendToActionsWindow, in a
  `case`, or compared with message/nMsg/msg;
- a broadcast code written in hex anywhere but a declaration, and in any form as an argument of
  Broadcast, BroadcastItem, SendToOneWindow, SendToWindow and Register, in a `case`, or as an
  element of a UINT array whose name says Broadcast or Codes.

The ids after ID_PALETTE_SELECT up to ID_PALETTE_LAST_KIND are kept for the palette's tools of
the action kinds (the pointer's id plus the type), and the ids after ID_DOCUMENT_VARIABLE_FIRST
up to ID_DOCUMENT_VARIABLE_LAST for the Assign editor's variables: another name in them is
refused, and each of them is a command (ID_PALETTE_SELECT + n) for the checks above.

Tests, benchmarks and the platform are not checked. The exit status is 1 when there is a
problem; each names the file and line.
"""

import argparse
import os
import re
import sys
import tempfile

HEADER = "studio/shell/core/command_ids.h"
PLATFORM_HEADER = "platform/core/afx_command_ids.h"
RESOURCE_HEADER = "studio/shell/core/resource_ids.h"
MESSAGE_HEADER = "studio/shell/core/window_messages.h"
BROADCAST_HEADER = "studio/shell/core/broadcast_codes.h"
HEADERS = (HEADER, RESOURCE_HEADER, MESSAGE_HEADER, BROADCAST_HEADER)
SCANNED_TOP = "studio"
SOURCE_SUFFIXES = (".cpp", ".h", ".hpp", ".cc", ".inc")
COMMAND_RANGE = 0x8000
# (first, last): the ids after first up to last are commands derived from first.
KEPT_RANGES = [("ID_PALETTE_SELECT", "ID_PALETTE_LAST_KIND"),
               ("ID_DOCUMENT_VARIABLE_FIRST", "ID_DOCUMENT_VARIABLE_LAST")]

NUMBER = r"(?:0[xX][0-9A-Fa-f]+|\d+)[uUlL]*"
HEADER_ROW = re.compile(r"^\s*constexpr\s+UINT\s+(ID_\w+)\s*=\s*(" + NUMBER + r")\s*;")
RESOURCE_ROW = re.compile(r"\bconstexpr\s+UINT\s+(\w+)\s*=\s*(" + NUMBER + r")\s*;")
MESSAGE_ROW = re.compile(r"\bconstexpr\s+UINT\s+(\w+)\s*=\s*(" + NUMBER + r"|[A-Za-z_]\w*)\s*;")
BROADCAST_ROW = re.compile(r"\b(kBroadcast\w+)\s*=\s*(" + NUMBER + r")\s*,")
DECLARATION = re.compile(r"(?:^|[;{}\s])(?:(?:static|inline|constexpr|const)\s+)+[\w:]+\s+"
                         r"(\w+)\s*=\s*(" + NUMBER + r")\s*;")
# An enumerator (or a designated member) with its value: `name = 12,` or `name = 12 }`.
ENUMERATOR = re.compile(r"(?:^|[{,])\s*([A-Za-z_]\w*)\s*=\s*(" + NUMBER + r")\s*(?=[,}])",
                        re.MULTILINE)
DEFINE = re.compile(r"^\s*#\s*define\s+(\w+)\s+\(?(" + NUMBER + r")\)?\s*$")
NOT_A_COMMAND_NAME = re.compile(r"^(?:IDS|IDR|IDC|IDD|IDB|IDI|IDP|IDT|IDW|AFX|WM)_|Id$|ID$")
NOT_A_NAME_OF_IT = re.compile(r"^(?:IDS|IDC|IDD|IDB|IDI|IDP|IDT|IDW|AFX)_")
COMMAND_WORD = re.compile(r"Cmd|Command")
MESSAGE_MAP = re.compile(r"\bON_(COMMAND|COMMAND_EX|UPDATE_COMMAND_UI)(_RANGE)?\s*\(([^)]*)")
MENU_ROW = re.compile(r"\{\s*\d+\s*,\s*MF_[\w\s|]*,\s*(" + NUMBER + r")\s*,")
ARRAY = re.compile(r"\b(ACCEL|StringEntry|UINT)\s+(\w+)\s*\[[^\]]*\]\s*=\s*\{")
WM_COMMAND_SEND = re.compile(r"WM_COMMAND\s*,\s*(?:MAKEWPARAM\s*\(\s*)?(" + NUMBER + r")\b")
COMPARISON = re.compile(r"\b(?:nID|m_nID)\s*(?:==|!=|>=|<=|<|>)\s*(" + NUMBER + r")\b|"
                        r"\bOnCmdMsg\s*\(\s*(" + NUMBER + r")\b")
CASE = re.compile(r"\bcase\s+(" + NUMBER + r")\s*:")
ANY_NUMBER = re.compile(r"(?<![\w.])(" + NUMBER + r")(?![\w.])")
HEX_NUMBER = re.compile(r"(?<![\w.])(0[xX][0-9A-Fa-f]+)[uUlL]*(?![\w.])")
# A dialog template's initializer, and a row of one that starts with its window class.
DIALOG_TEMPLATE = re.compile(r"\bDialog(?:Item)?Template\s+\w+(?:\s*\[[^\]]*\])?\s*=\s*\{")
DIALOG_ROW = re.compile(r"\{\s*\"")
REGISTRY_ROW = re.compile(r"\{\s*kAction\w+\s*,\s*kKind\w+\s*,\s*(" + NUMBER + r")\s*,")
RESOURCE_CALL = re.compile(r"\b(?:MakeActionTemplate|MakePlainTemplate|ActionTemplateOf|"
                           r"PlainTemplateOf|CMultiDocTemplate|CActionDocTemplate|LoadFrame|"
                           r"LoadToolBar|LoadToolBarResource|LoadMenu|LoadAccelerators|"
                           r"RegisterMenu|RegisterToolBar|RegisterAccelerators|RegisterImage|"
                           r"OpenActionEditor|MAKEINTRESOURCE|LoadBuilderButtons)\s*\(")
MESSAGE_CALL = re.compile(r"\b(?:ON_MESSAGE|SendMessage|PostMessage|SendMessageToAncestors|"
                          r"PostMessageToAncestors|SendToActionsWindow)\s*\(")
MESSAGE_COMPARISON = re.compile(r"\b(?:message|nMsg|msg|uMsg)\s*(?:==|!=)\s*(" + NUMBER + r")\b")
BROADCAST_CALL = re.compile(r"\b(?:Broadcast|BroadcastItem|SendToOneWindow|SendToWindow|"
                            r"Register)\s*\(")


class Vocabulary:
    """A header's names by number, with what tells a second name or a bare number of it."""

    def __init__(self, header, what, prefix, word, hint):
        self.header, self.what, self.prefix, self.word, self.hint = header, what, prefix, word, hint
        self.names = {}  # number: name
        self.lines = {}  # name: (header, line)
        self.shared = set()  # names that share an earlier message's number on purpose

    def all_names(self):
        return set(self.lines)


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


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def read_rows(root, rel, pattern, vocabulary, problems):
    """Adds the header's rows to the vocabulary; a number named twice or a name declared twice
    is a problem (a message written as another's name shares its number)."""
    path = os.path.join(root, rel)
    if not os.path.exists(path):
        problems.append(f"{rel}: missing")
        return
    with open(path, encoding="utf-8") as f:
        text = blank(f.read())
    for row in pattern.finditer(text):
        name, literal = row.group(1), row.group(2)
        line = line_of(text, row.start(1))
        if name in vocabulary.lines:
            problems.append(f"{rel}:{line}: {name} declared twice")
            continue
        vocabulary.lines[name] = (rel, line)
        if not re.match(NUMBER + "$", literal):
            if literal in vocabulary.lines:
                vocabulary.shared.add(name)
            else:
                problems.append(f"{rel}:{line}: {name} is {literal}, which is no message here")
            continue
        value = value_of(literal)
        if value == 0:
            continue
        if value in vocabulary.names:
            problems.append(f"{rel}:{line}: {name} names {value}, which is "
                            f"{vocabulary.names[value]} already")
        else:
            vocabulary.names[value] = name


def read_headers(root):
    """The four vocabularies, and the problems in their headers."""
    problems = []
    commands = Vocabulary(HEADER, "command", "ID_", None, "")
    for rel in (PLATFORM_HEADER, HEADER):
        read_rows(root, rel, re.compile(HEADER_ROW.pattern, re.MULTILINE), commands, problems)
    resources = Vocabulary(RESOURCE_HEADER, "resource id", "IDR_",
                           re.compile(r"Menu|ToolBar|Toolbar|Resource|Accel"), "")
    read_rows(root, RESOURCE_HEADER, RESOURCE_ROW, resources, problems)
    messages = Vocabulary(MESSAGE_HEADER, "window message", "WM_",
                          re.compile(r"Message|Msg|Request|Query|Changed"), "")
    read_rows(root, MESSAGE_HEADER, MESSAGE_ROW, messages, problems)
    broadcasts = Vocabulary(BROADCAST_HEADER, "broadcast code", "kBroadcast",
                            re.compile(r"Broadcast|Changed|Notif"), "")
    read_rows(root, BROADCAST_HEADER, BROADCAST_ROW, broadcasts, problems)
    problems += keep_ranges(commands)
    return commands, resources, messages, broadcasts, problems


def keep_ranges(commands):
    """Names the unnamed ids of each kept range after its first; the problems: a name of the
    header inside a kept range."""
    problems = []
    names = commands.names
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
                if rel not in HEADERS:
                    yield rel


def closing(text, start, opening="{", closer="}"):
    """The offset of the bracket that closes the one opened just before start."""
    depth, i = 1, start
    while i < len(text) and depth:
        depth += {opening: 1, closer: -1}.get(text[i], 0)
        i += 1
    return i - 1


def array_body(text, start):
    """The offset range of the brace initializer opened just before start."""
    return start, closing(text, start)


def arguments(text, start):
    """(offset, text) of each top-level argument of the call whose parenthesis opens just before
    start."""
    end = closing(text, start, "(", ")")
    out, depth, begin = [], 0, start
    for i in range(start, end):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            out.append((begin, text[begin:i]))
            begin = i + 1
    out.append((begin, text[begin:end]))
    return out


def bare_argument(offset, argument):
    """(offset, literal) of an argument that is a bare number, or None."""
    literal = re.fullmatch(r"\s*(" + NUMBER + r")\s*", argument)
    if not literal:
        return None
    return offset + argument.index(literal.group(1)), literal.group(1)


def declarations(text):
    """(name, offset of the value, literal) of every constant and enumerator with a number."""
    found = [(m.group(1), m.start(2), m.group(2)) for m in DECLARATION.finditer(text)]
    found += [(m.group(1), m.start(2), m.group(2)) for m in ENUMERATOR.finditer(text)]
    return found


def dialog_spans(text):
    """The offset ranges of dialog templates and of their rows."""
    spans = []
    for match in DIALOG_TEMPLATE.finditer(text):
        spans.append(array_body(text, match.end()))
    for match in DIALOG_ROW.finditer(text):
        spans.append((match.start(), closing(text, match.start() + 1)))
    return spans


def check_file(rel, text, vocabularies, ranges):
    commands, resources, messages, broadcasts = vocabularies
    problems = []

    def report(offset, message):
        problems.append((line_of(text, offset), f"{rel}:{line_of(text, offset)}: {message}"))

    def bare(offset, literal, where, vocabulary=commands):
        value = value_of(literal)
        if value == 0:
            return
        named = vocabulary.names.get(value)
        hint = f" (use {named})" if named else " (give it a name in " + vocabulary.header + ")"
        report(offset, f"bare {vocabulary.what} number {literal} in {where}{hint}")

    declared = set()
    for name, offset, literal in declarations(text):
        declared.add(offset)
        value = value_of(literal)
        for vocabulary in vocabularies:
            if name.startswith(vocabulary.prefix) or name in vocabulary.lines:
                report(offset, f"{name} declares a {vocabulary.what} outside {vocabulary.header}")
                break
        else:
            if value in commands.names and not NOT_A_COMMAND_NAME.search(name) and \
                    (value >= COMMAND_RANGE or COMMAND_WORD.search(name)):
                report(offset, f"{name} is a second name for {value} ({commands.names[value]})")
                continue
            for vocabulary in vocabularies[1:]:
                if value in vocabulary.names and vocabulary.word.search(name) and \
                        not NOT_A_NAME_OF_IT.search(name):
                    report(offset, f"{name} is a second name for {vocabulary.what} {literal} "
                                   f"({vocabulary.names[value]})")
                    break
    for number, line in enumerate(text.split("\n"), 1):
        define = DEFINE.match(line)
        if define:
            for vocabulary in vocabularies:
                if define.group(1).startswith(vocabulary.prefix):
                    problems.append((number, f"{rel}:{number}: {define.group(1)} declares a "
                                             f"{vocabulary.what} outside {vocabulary.header}"))

    seen = set()

    def context(offset, literal, where, vocabulary=commands, only_known=False):
        if offset in declared or (only_known and value_of(literal) not in vocabulary.names):
            return
        seen.add(offset)
        bare(offset, literal, where, vocabulary)

    for match in MESSAGE_MAP.finditer(text):
        arguments_ = match.group(3).split(",")
        ids = arguments_[:2] if match.group(2) else arguments_[:1]
        offset = match.start(3)
        for argument in ids:
            literal = re.fullmatch(r"\s*(" + NUMBER + r")\s*", argument)
            if literal:
                context(offset + argument.index(literal.group(1)), literal.group(1),
                        f"ON_{match.group(1)}{match.group(2) or ''}")
            offset += len(argument) + 1
        if match.group(2) and len(ids) == 2:
            ranges.append((rel, line_of(text, match.start()), f"ON_{match.group(1)}_RANGE",
                           ids[0].strip(), ids[1].strip()))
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
                value = value_of(row.group(1))
                if value in commands.names:
                    context(start + row.start(1), row.group(1), "a prompt string row")
                elif value in resources.names:
                    context(start + row.start(1), row.group(1), "a document string row",
                            resources)
        elif re.search(r"Button|Command", name):
            for element in ANY_NUMBER.finditer(body):
                context(start + element.start(1), element.group(1), f"the array {name}")
        elif re.search(r"Broadcast|Codes", name):
            for element in ANY_NUMBER.finditer(body):
                context(start + element.start(1), element.group(1), f"the array {name}",
                        broadcasts, only_known=True)
    for match in WM_COMMAND_SEND.finditer(text):
        context(match.start(1), match.group(1), "a WM_COMMAND message")
    for match in COMPARISON.finditer(text):
        group = 1 if match.group(1) else 2
        context(match.start(group), match.group(group), "a command comparison")
    for match in REGISTRY_ROW.finditer(text):
        context(match.start(1), match.group(1), "a kinds' registry row", resources)
    for pattern, vocabulary, where in ((RESOURCE_CALL, resources, "a resource call"),
                                       (MESSAGE_CALL, messages, "a message call"),
                                       (BROADCAST_CALL, broadcasts, "a broadcast call")):
        for match in pattern.finditer(text):
            for offset, argument in arguments(text, match.end()):
                literal = bare_argument(offset, argument)
                if literal:
                    context(literal[0], literal[1], where, vocabulary, only_known=True)
    for match in MESSAGE_COMPARISON.finditer(text):
        context(match.start(1), match.group(1), "a message comparison", messages, only_known=True)
    for match in CASE.finditer(text):
        value = value_of(match.group(1))
        for vocabulary in (commands, messages, broadcasts):
            if value in vocabulary.names:
                context(match.start(1), match.group(1), "a case", vocabulary)
                break
        else:
            if value >= COMMAND_RANGE:
                context(match.start(1), match.group(1), "a case")
    for match in HEX_NUMBER.finditer(text):
        if match.start(1) in seen or match.start(1) in declared:
            continue
        value = value_of(match.group(1))
        for vocabulary in (messages, broadcasts):
            if value in vocabulary.names:
                seen.add(match.start(1))
                bare(match.start(1), match.group(1), "code", vocabulary)
                break
    dialogs = dialog_spans(text)
    for match in ANY_NUMBER.finditer(text):
        offset = match.start(1)
        if offset in seen or offset in declared:
            continue
        value = value_of(match.group(1))
        if value in commands.names and (value >= COMMAND_RANGE or
                                        not any(start <= offset < end for start, end in dialogs)):
            bare(offset, match.group(1), "code")
    return [message for _, message in sorted(problems)]


def check_ranges(root, commands, ranges):
    """The problems of the message maps' command ranges: an end that is not a header's name, and
    a command of the headers inside a range but outside the range's block in its header."""
    problems = []
    values = {name: value for value, name in commands.names.items()}
    kept = {first: last for first, last in KEPT_RANGES}
    spans = {}
    for rel, line, macro, first, last in ranges:
        if (first in kept and kept[first] in values) or \
                any(re.fullmatch(NUMBER, end) for end in (first, last)):
            continue  # a kept range's span; a bare end is refused as a bare number
        if first not in commands.lines or last not in commands.lines:
            problems.append(f"{rel}:{line}: {macro}({first}, {last}) names an end outside "
                            f"{HEADER} (a range is the span of two of its commands)")
            continue
        spans.setdefault((first, last), (rel, line, macro))
    for (first, last), (rel, line, macro) in sorted(spans.items()):
        low, high = values[first], values[last]
        header, first_line = commands.lines[first]
        last_header, last_line = commands.lines[last]
        for value in range(low + 1, high):
            name = commands.names.get(value)
            if name is None or name not in commands.lines:
                continue
            where, at = commands.lines[name]
            if where != header or where != last_header or not first_line < at < last_line:
                problems.append(f"{where}:{at}: {name} lies inside {first}..{last}, which "
                                f"{macro} in {rel}:{line} hands to one handler; number it "
                                f"outside the range or declare it in the range's block")
    return problems


def check(root):
    commands, resources, messages, broadcasts, problems = read_headers(root)
    vocabularies = (commands, resources, messages, broadcasts)
    ranges = []
    for rel in source_files(root):
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            problems += check_file(rel, blank(f.read()), vocabularies, ranges)
    return problems + check_ranges(root, commands, ranges)


PLANTED_HEADER = """#pragma once
#include "platform/core/afx_command_ids.h"
constexpr UINT ID_VIEW_PROPERTIES = 32888;
constexpr UINT ID_EDIT_GOTO = 887;
constexpr UINT ID_SCC_FIRST = 33137;
constexpr UINT ID_SCC_CHECK_IN = 33139;
constexpr UINT ID_SCC_LAST = 33141;
"""
KEPT_RANGE = """constexpr UINT ID_PALETTE_SELECT = 32820;
constexpr UINT ID_PALETTE_LAST_KIND = 32862;
"""
PLANTED_PLATFORM = """#pragma once
constexpr UINT ID_SEPARATOR = 0;
constexpr UINT ID_FILE_SAVE = 0xE103;
"""
PLANTED_RESOURCES = """#pragma once
constexpr UINT IDR_MAINFRAME = 100;
constexpr UINT IDR_BRANCH_ACTION = 107;
constexpr UINT IDR_SQL_QUERY_TOOLBAR = 387;
"""
PLANTED_MESSAGES = """#pragma once
constexpr UINT WM_ACTIONSCHANGED = 0x17EC;
constexpr UINT kEditorLeaveRequest =
    0x18B4;
constexpr UINT WM_TREEDLX_TEXTCHANGED = 0x0BCB;
constexpr UINT WM_ATTRIBLIST_DIVIDERMOVED = WM_TREEDLX_TEXTCHANGED;
"""
PLANTED_BROADCASTS = """#pragma once
enum BroadcastCode : UINT {
    kBroadcastProjectItemOpened = 0x1001,
    kBroadcastDocumentSaved = 0x7003,
};
"""
CLEAN = """#include "studio/shell/core/command_ids.h"
// ON_COMMAND(57603, ...) in a comment is no command; nor is "57603" in a string.
constexpr UINT IDS_SAVED = 33000;
constexpr UINT kStatusPaneId = 0xE103;
constexpr int kColumns = 887;
constexpr UINT IDD_PAGE = 887;
enum PageKind { kPageSnippet = 0x400, kPageAssignCookie = 0x1001 };
constexpr UINT kFormTemplate = 387;
constexpr UINT kBarId = 107;
BEGIN_MESSAGE_MAP(CView, CWnd)
ON_COMMAND(ID_FILE_SAVE, &CView::OnSave)
ON_COMMAND_RANGE(ID_SCC_FIRST, ID_SCC_LAST, &CView::OnScc)
ON_COMMAND_RANGE(ID_PALETTE_SELECT, kLastTool, &CView::OnTool)
ON_MESSAGE(WM_ACTIONSCHANGED, &CView::OnChanged)
END_MESSAGE_MAP()
const MenuItemTemplate kMenu[] = {{0, MF_POPUP, 0, "&View"}, {1, MF_STRING, ID_EDIT_GOTO, "Go"}};
const UINT kButtons[] = {ID_FILE_SAVE, 0, ID_VIEW_PROPERTIES};
const UINT kBroadcastCodes[] = {kBroadcastDocumentSaved, 0};
const DialogItemTemplate kItems[] = {{"BUTTON", IDC_OK, "OK", 887, 30, 50, 14, 0, 0}};
const StringEntry kStrings[] = {{IDR_BRANCH_ACTION, "Branch"}, {4128, "Name"}};
void F(int page) { switch (page) { case 12: break; } }
void G(CWnd* w) { w->SendMessage(kEditorLeaveRequest); w->LoadToolBar(IDR_SQL_QUERY_TOOLBAR); }
void H() { Broadcast(kBroadcastProjectItemOpened, kCount + 1); }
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
     'const StringEntry kRows[] = {\n    {4127, "\\nDoc"},\n    {887, "Go\\nGoto"},\n};\n', 3),
    ("studio/shell/planted_accel.cpp", "constexpr ACCEL kKeys[] = {\n    {kCtrl, 'G', 887},\n};\n", 2),
    ("studio/workspace/planted_send.cpp", "void F(CWnd* w) {\n w->SendMessage(WM_COMMAND, 887);\n}\n",
     2),
    ("studio/workspace/planted_case.cpp", "switch (id) {\n    case 32888:\n        break;\n}\n", 2),
    ("studio/controls/planted_second_name.h", "#pragma once\nconstexpr UINT kProperties = 32888;\n", 2),
    ("studio/controls/planted_second_cmd.h", "#pragma once\nconstexpr UINT kCmdGoto = 887;\n", 2),
    ("studio/controls/planted_id.h", "#pragma once\nstatic constexpr UINT ID_NEW_THING = 40001;\n",
     2),
    # A command below 0x8000 outside the listed contexts, and an unnamed command in a case.
    ("studio/shell/planted_low.cpp", "void F(CWnd* w) {\n    w->PostMessage(WM_X, 887, 0);\n}\n", 2),
    ("studio/shell/planted_unknown_case.cpp", "switch (id) {\n    case 1:\n    case 0x9999:\n}\n", 3),
    # A range whose end is no name of the header.
    ("studio/shell/planted_range_end.cpp", "ON_COMMAND_RANGE(ID_SCC_FIRST,\n kLastScc, &C::F)\n", 1),
    # Resources: a second name, a bare frame in a registry row, a document string, a call.
    ("studio/shell/planted_main_menu.cpp", "namespace {\nconstexpr UINT kMainMenu = 100;\n}\n", 2),
    ("studio/shell/planted_idr.h", "#pragma once\n    static constexpr UINT IDR_TOOLBAR = 118;\n", 2),
    ("studio/editors/core/planted_row.cpp",
     "Row g_rows[] = {\n    {kActionBranch, kKindBranch, 107, kActionWindow, \"B\"},\n};\n", 2),
    ("studio/shell/planted_doc_string.cpp",
     'const StringEntry kRows[] = {\n    {IDR_MAINFRAME, "Studio"},\n    {107, "\\nBranch"},\n};\n',
     3),
    ("studio/dbeditors/planted_bar.cpp", "bool F(CToolBar& b) {\n    return b.LoadToolBar(387);\n}\n",
     2),
    # Messages: a second name, a redeclared name, a bare hex, a bare decimal in a send.
    ("studio/editors/planted_message_name.cpp", "namespace {\nconstexpr UINT kActionsChanged = "
     "0x17EC;\n}\n", 2),
    ("studio/shell/planted_message_again.h", "#pragma once\nconstexpr UINT kEditorLeaveRequest = "
     "0x18B4;\n", 2),
    ("studio/services/planted_message_hex.cpp", "void F(D* d) {\n    d->Send(0x17EC, 1, 0);\n}\n",
     2),
    ("studio/shell/planted_message_decimal.cpp",
     "void F(CWnd* focus) {\n    focus->SendMessage(6124);\n}\n", 2),
    # Broadcast codes: a second name, a bare hex in an array, a bare decimal in a call.
    ("studio/shell/planted_broadcast_name.h", "#pragma once\nconstexpr UINT kSavedBroadcast = 28675;\n",
     2),
    ("studio/dialogs/planted_broadcast_array.cpp",
     "const UINT kPageNotices[] = {kBroadcastProjectItemOpened,\n    0x7003, 0};\n", 2),
    ("studio/shell/planted_broadcast_call.cpp", "void F(App* a) {\n    a->Broadcast(4097, 0, 0);\n}\n",
     2),
]


def self_test():
    """The checker itself: the clean tree passes; each planted bare number or second name, a
    number named twice in a header, a bare number of a kept range, a name inside one and a new
    command inside a message map's range are reported."""
    with tempfile.TemporaryDirectory() as root:
        def write(rel, text):
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)

        def expect_one(found, start, what, contains=""):
            if len(found) != 1 or not found[0].startswith(start) or contains not in found[0]:
                print(f"self-test: {what} reported", found, f"expected one problem at {start}")
                return False
            return True

        kept = PLANTED_HEADER + KEPT_RANGE
        write(HEADER, kept)
        write(PLATFORM_HEADER, PLANTED_PLATFORM)
        write(RESOURCE_HEADER, PLANTED_RESOURCES)
        write(MESSAGE_HEADER, PLANTED_MESSAGES)
        write(BROADCAST_HEADER, PLANTED_BROADCASTS)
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
            if not expect_one(found, f"{rel}:{line}:", rel):
                return 1
        for rel, text, planted, line in (
                (HEADER, kept, kept + "constexpr UINT ID_ACTIONS_PROPERTIES = 32888;\n", 10),
                (RESOURCE_HEADER, PLANTED_RESOURCES,
                 PLANTED_RESOURCES + "constexpr UINT IDR_OTHER = 107;\n", 5),
                (MESSAGE_HEADER, PLANTED_MESSAGES,
                 PLANTED_MESSAGES + "constexpr UINT WM_OTHER = 0x17EC;\n", 7),
                (BROADCAST_HEADER, PLANTED_BROADCASTS,
                 PLANTED_BROADCASTS.replace("};", "    kBroadcastX = 0x1001,\n};"), 5)):
            write(rel, planted)
            found = check(root)
            write(rel, text)
            if not expect_one(found, f"{rel}:{line}:", f"a number named twice in {rel}"):
                return 1
        write("studio/shell/planted_kept.cpp", "switch (id) {\n    case 32830:\n        break;\n}\n")
        found = check(root)
        os.remove(os.path.join(root, "studio/shell/planted_kept.cpp"))
        if not expect_one(found, "studio/shell/planted_kept.cpp:2:", "a bare number of a kept range",
                          "ID_PALETTE_SELECT + 10"):
            return 1
        write(HEADER, kept + "constexpr UINT ID_ACTIONS_SOMETHING = 32850;\n")
        found = check(root)
        if not expect_one(found, f"{HEADER}:", "a name inside a kept range", "ID_ACTIONS_SOMETHING"):
            return 1
        # A new command numbered inside a message map's range, declared away from its block.
        write(HEADER, kept + "constexpr UINT ID_SCC_NEW = 33140;\n")
        found = check(root)
        if not expect_one(found, f"{HEADER}:10:", "a new command inside a range", "ID_SCC_FIRST"):
            return 1
        write(HEADER, kept.replace("constexpr UINT ID_SCC_LAST",
                                   "constexpr UINT ID_SCC_NEW = 33140;\nconstexpr UINT ID_SCC_LAST"))
        found = check(root)
        if found:
            print("self-test: a command declared in its range's block was refused:", found)
            return 1
    print("self-test: planted bare numbers, second names and commands inside ranges are reported")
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
        print(f"{len(problems)} problem(s); every command, resource id, window message and "
              f"broadcast code is named once, in its header")
        return 1
    print("command ids, resource ids, window messages, broadcast codes: each named once")
    return 0


if __name__ == "__main__":
    sys.exit(main())
