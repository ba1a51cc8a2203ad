#pragma once
// The rules of the snippet attribute view that need no window: the kind of an attribute row and
// the choices its values string offers, the title shown for a tag, the divider's move when a list
// is resized, and the breaking of the tag's description into lines.
//
// A values string holds the row's choices, each followed by "|"; how it ends tells the row's
// kind (see AttrRowKindOf).
//
// Pure functions; any thread.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::texteditor {

// Row kinds of the attribute lists.
constexpr int kAttrRowList = 0;        // choose from a drop-down list
constexpr int kAttrRowText = 1;        // free text in an edit box
constexpr int kAttrRowListOrText = 5;  // choose from a drop-down list or type
constexpr int kAttrRowHeader = 6;      // the header: "Attributes" | "Values"
constexpr int kAttrRowEmpty = 8;       // a filler row: no editor, never highlighted

// The placeholder byte of snippet and tag texts: where the selection or the caret goes.
constexpr char kPlaceholderChar = '\xB4';

// The row's kind from its values string, which loses the marker "|" of an editable list: a
// string that is empty or does not end with "|" is free text; one ending with "||" or beginning
// with "|" is an editable list; any other is a fixed list.
int AttrRowKindOf(std::string& values);

// The choices of a list row: every piece of values followed by "|", in order; text after the
// last "|" is no choice.
std::vector<std::string> AttrRowChoices(std::string_view values);

// The choice the drop-down selects for a row's value: the first one equal to it ignoring case,
// for a fixed list only; -1 when the value goes into the box's text instead.
int AttrChoiceToSelect(const std::vector<std::string>& choices, std::string_view value, int kind);

// The title shown for a tag's name: empty for an empty name, else the name without its first
// placeholder byte and with one blank appended.
std::string AttrTitleText(std::string_view name);

// The divider after a list's width changed from previousWidth to newWidth: scaled in proportion
// (towards zero); unchanged when no previous width is known (0).
int ScaleAttrDivider(int divider, int newWidth, int previousWidth);

// How many blanks put before the description make its first line start right of a title tw
// pixels wide in a view W pixels wide, with blanks blankWidth pixels wide: tw (W when tw is at
// least W) divided by blankWidth, rounded up.
int DescriptionIndent(int titleWidth, int viewWidth, int blankWidth);

// Breaks a description into lines no wider than maxWidth where it can (measure gives a text's
// width). Greedy at blanks: a line grows by whole words while it stays within maxWidth; the
// blank where it ends belongs to neither line; leading blanks stay with the first word. A word
// wider than maxWidth by itself gets a line of its own. Each line as [begin, end) of text; none
// for an empty text.
std::vector<std::pair<size_t, size_t>> BreakDescription(
    std::string_view text, int maxWidth, const std::function<int(std::string_view)>& measure);

}  // namespace corvane::texteditor
