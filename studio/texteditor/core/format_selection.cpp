/*
 * Builds the text that replaces a selection when a format command is applied. FormatCommandFromId
 * turns a menu id into a command; FormatSelection then runs the matching helper and returns the
 * new text, the range it is for and whether to replace or reselect. Most commands work on the
 * characters alone, while the two tag commands also read a second string that holds one colour
 * class per character and must stay aligned with the text. The helpers treat a single CR as the
 * line break.
 */
#include "studio/texteditor/core/format_selection.h"

#include <algorithm>
#include <vector>

#include "platform/core/codepage.h"
#include "studio/texteditor/core/syntax_colorizer.h"

namespace {

constexpr char kWhiteSpace[] = " \t\r\n\v\f";

std::string UpperCased(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = Cp1252ToUpper(c);
    return out;
}

std::string LowerCased(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = Cp1252ToLower(c);
    return out;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The character after the start's blanks, upper-cased.
void UpperAfterBlanks(std::string& text, size_t start) {
    while (start < text.size() && IsBlank(text[start]))
        ++start;
    if (start < text.size())
        text[start] = Cp1252ToUpper(text[start]);
}

// Lowers everything, then raises the first letter and the one after each tab, blank, period, comma
// or ">", skipping blanks in between: "one,tWO. three" becomes "One,Two. Three".
std::string Capitalized(std::string_view text) {
    std::string out = LowerCased(text);
    UpperAfterBlanks(out, 0);
    for (size_t i = 0; i < out.size(); ++i) {
        if (std::string_view("\t .,>").find(out[i]) != std::string_view::npos)
            UpperAfterBlanks(out, i + 1);
    }
    return out;
}

// Both kinds are swapped in one pass; two successive replacements would turn all quotes into the
// same kind.
std::string QuotesToggled(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '"')
            c = '\'';
        else if (c == '\'')
            c = '"';
    }
    return out;
}

// A selection of whole lines ends with a break, which would otherwise produce an empty last item
// or row. Only one break is dropped, so blank lines before it still count.
std::string_view WithoutTrailingBreak(std::string_view text) {
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    return text;
}

std::string EachBreakAs(std::string_view text, std::string_view replacement) {
    std::string out;
    for (const char c : text) {
        if (c == '\r')
            out += replacement;
        else
            out += c;
    }
    return out;
}

// The first item is opened and the last one closed here, and each break in between closes one item
// and opens the next, so two lines give two items and an empty text gives one empty item.
std::string AsList(std::string_view text, const char* tag) {
    const std::string name(tag);
    return "<" + name + ">\r\t<li>" + EachBreakAs(WithoutTrailingBreak(text), "</li>\r\t<li>") +
           "</li>\r</" + name + ">";
}

std::string AsTable(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    // A text that ends in CR leaves start at its size, so the loop ends without adding an empty
    // last line.
    while (start < text.size()) {
        const size_t cr = text.find('\r', start);
        if (cr == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, cr - start));
        start = cr + 1;
    }
    // Counts tabs, the separators, so a row has one cell more than this number.
    size_t columns = 0;
    for (const std::string_view line : lines)
        columns =
            std::max(columns, static_cast<size_t>(std::count(line.begin(), line.end(), '\t')));
    // Every row gets as many cells as the widest; lines that had a CR keep it.
    std::string padded;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        padded += line;
        // With the lines "a", tab, "b" and "c", columns is 1 and the second line gets one tab, so
        // both rows end up with two cells.
        padded.append(columns - static_cast<size_t>(std::count(line.begin(), line.end(), '\t')),
                      '\t');
        // Every line but the last was ended by a CR; the last one had a CR only if the text ends
        // with it. A line exists only when the text is not empty, so back() is valid here.
        const bool hadBreak = i + 1 < lines.size() || text.back() == '\r';
        if (hadBreak)
            padded += '\r';
    }
    std::string body;
    // Tabs and CRs, padding included, serve as cell and row marks up to this point. The final
    // break is dropped because it would open one more row.
    for (const char c : WithoutTrailingBreak(padded)) {
        if (c == '\t')
            body += "</td>\r\t\t<td>";
        else if (c == '\r')
            body += "</td>\r\t</tr>\r\t<tr>\r\t\t<td>";
        else
            body += c;
    }
    return "<table>\r\t<tr>\r\t\t<td>" + body + "</td>\r\t</tr>\r</table>";
}

// The inner text of a comment that starts the text; false when the text does not start with a
// complete comment (the shared helper assumes the opener is the first character).
bool CommentInner(std::string& text) {
    int32_t type = 0;
    if (FindCommentStart(text.data(), static_cast<int32_t>(text.size()), &type) != 0)
        return false;
    return StripCommentDelimiters(text);
}

// The classes may be shorter than the text. Positions past their end count as unset, which
// TagsRemoved keeps as plain text.
uint8_t ClassAt(std::string_view classes, size_t i) {
    return i < classes.size() ? static_cast<uint8_t>(classes[i]) : kClassUnset;
}

bool IsTagClass(uint8_t c) {
    return (c & (kClassHtmlTag | kClassMetaTag)) != 0;
}

std::string TagsRemoved(std::string_view text, std::string_view classes) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        // Works on runs of equal class: unset runs are copied, comment runs are reduced to their
        // inner text, and runs of other classes are left out.
        const uint8_t run = ClassAt(classes, i);
        size_t end = i + 1;
        while (end < text.size() && ClassAt(classes, end) == run)
            ++end;
        std::string piece(text.substr(i, end - i));
        if (run == kClassUnset) {
            out += piece;
        } else if (run == kClassComment) {
            // The colourer counts the blank before an opener into the comment: it stays text.
            int32_t type = 0;
            const int32_t opener =
                FindCommentStart(piece.data(), static_cast<int32_t>(piece.size()), &type);
            // CommentInner accepts only a text that starts with the opener, so whatever precedes
            // it is cut off here and put back in front of the inner text below.
            std::string comment = opener > 0 ? piece.substr(static_cast<size_t>(opener)) : piece;
            // A comment without its closer is kept whole when it ends the selection.
            if (CommentInner(comment))
                out += piece.substr(0, static_cast<size_t>(std::max(opener, 0))) + comment;
            else if (end == text.size())
                out += piece;
        }
        i = end;
    }
    return out;
}

// The inner text of the outermost tag pair or comment; false when the text is neither.
bool OutmostTagRemoved(std::string_view text, std::string_view classes, std::string* inner) {
    if (text.empty())
        return false;
    // Comments are handled before tags, because a comment opener can also begin with "<" and would
    // go on to the tag matching.
    bool allComment = true;
    for (size_t i = 0; i < text.size(); ++i)
        allComment = allComment && (ClassAt(classes, i) & kClassComment) != 0;
    if (allComment) {
        std::string piece(text);
        if (!CommentInner(piece))
            return false;
        *inner = piece;
        return true;
    }
    if (text[0] != '<')
        return false;
    // 0 can stand for "not found" because position 0 holds the opening "<". The depth count lets a
    // tag nested inside the opening tag close first, so match is the ">" that ends the outer one.
    size_t match = 0;
    int depth = 1;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '<') {
            ++depth;
        } else if (text[i] == '>' && --depth == 0) {
            match = i;
            break;
        }
    }
    if (match == 0)
        return false;
    // The name ends at the first blank or, without attributes, at the closing bracket. A missing
    // blank gives npos, which is larger than match, so the comparison covers that case too.
    const size_t space = text.find(' ', 1);
    const size_t nameEnd = space < match ? space : match;
    const std::string_view name = text.substr(1, nameEnd - 1);
    // The brackets and name must be coloured as a tag, so a "<" in ordinary text is not taken for
    // one.
    for (size_t i = 0; i < nameEnd; ++i) {
        if (!IsTagClass(ClassAt(classes, i)))
            return false;
    }
    // The closing tag is built from the opener's name and must be the very end of the text. Letter
    // case is ignored when comparing, so the two may differ in it.
    const std::string closing = "</" + std::string(name) + ">";
    // Makes sure the closing tag begins behind the opening one, which also keeps the subtractions
    // below from wrapping. An empty inner text is allowed.
    if (text.size() < match + 1 + closing.size())
        return false;
    const size_t closeStart = text.size() - closing.size();
    for (size_t i = closeStart; i < text.size(); ++i) {
        if (!IsTagClass(ClassAt(classes, i)))
            return false;
    }
    if (Cp1252CompareNoCase(text.substr(closeStart), closing) != 0)
        return false;
    *inner = std::string(text.substr(match + 1, closeStart - match - 1));
    return true;
}

}  // namespace

bool FormatCommandFromId(unsigned id, FormatCommand* command) {
    static constexpr struct {
        unsigned id;
        FormatCommand command;
    } kCommands[] = {
        {ID_FORMAT_UPPER_CASE, FormatCommand::kUpperCase},
        {ID_FORMAT_LOWER_CASE, FormatCommand::kLowerCase},
        {ID_FORMAT_CAPITALIZE, FormatCommand::kCapitalize},
        {ID_FORMAT_TOGGLE_QUOTES, FormatCommand::kToggleQuotes},
        {ID_FORMAT_ORDERED_LIST, FormatCommand::kOrderedList},
        {ID_FORMAT_UNORDERED_LIST, FormatCommand::kUnorderedList},
        {ID_FORMAT_TABLE, FormatCommand::kTable},
        {ID_FORMAT_LINE_BREAKS, FormatCommand::kLineBreaks},
        {ID_FORMAT_REMOVE_TAGS, FormatCommand::kRemoveTags},
        {ID_FORMAT_REMOVE_OUTMOST_TAG, FormatCommand::kRemoveOutmostTag},
        {ID_FORMAT_COMMENT_OUT, FormatCommand::kCommentOut},
    };
    // An unknown id returns false and leaves *command as it was.
    for (const auto& entry : kCommands) {
        if (entry.id == id) {
            *command = entry.command;
            return true;
        }
    }
    return false;
}

FormatSelectionResult FormatSelection(FormatCommand command, std::string_view selected,
                                      std::string_view classes) {
    FormatSelectionResult result;
    // The whole selection is the default range and replacing is the default action. Only the two
    // tag commands narrow the range, and only kRemoveOutmostTag can turn replace off.
    result.to = static_cast<int32_t>(selected.size());
    result.replace = true;
    switch (command) {
        case FormatCommand::kUpperCase:
            result.text = UpperCased(selected);
            // Set just for the case and quote commands, which change characters one for one, so
            // the new text covers the same positions as the old.
            result.reselect = true;
            break;
        case FormatCommand::kLowerCase:
            result.text = LowerCased(selected);
            result.reselect = true;
            break;
        case FormatCommand::kCapitalize:
            result.text = Capitalized(selected);
            result.reselect = true;
            break;
        case FormatCommand::kToggleQuotes:
            result.text = QuotesToggled(selected);
            result.reselect = true;
            break;
        case FormatCommand::kOrderedList:
            result.text = AsList(selected, "ol");
            break;
        case FormatCommand::kUnorderedList:
            result.text = AsList(selected, "ul");
            break;
        case FormatCommand::kTable:
            result.text = AsTable(selected);
            break;
        case FormatCommand::kLineBreaks:
            // The last break tag is added by hand, since the final CR was taken off; converting
            // that CR as well would give the last line two.
            result.text = EachBreakAs(WithoutTrailingBreak(selected), "<br>\r") + "<br>";
            break;
        case FormatCommand::kCommentOut:
            result.text =
                "<@COMMENT>" + std::string(WithoutTrailingBreak(selected)) + "</@COMMENT>";
            break;
        case FormatCommand::kRemoveTags:
        case FormatCommand::kRemoveOutmostTag: {
            // White space around the selection is left out of the range and so survives, and the
            // outermost tag is found even with blanks before it. "  ab " gives from 2 and to 4; a
            // selection of white space alone gives an empty range at its end.
            const size_t first = selected.find_first_not_of(kWhiteSpace);
            const size_t from = first == std::string_view::npos ? selected.size() : first;
            const size_t to =
                first == std::string_view::npos ? from : selected.find_last_not_of(kWhiteSpace) + 1;
            result.from = static_cast<int32_t>(from);
            result.to = static_cast<int32_t>(to);
            const std::string_view part = selected.substr(from, to - from);
            // The classes are cut at the same offsets to stay aligned with part. The test is
            // needed because substr throws when its start lies beyond the end.
            const std::string_view partClasses =
                from < classes.size() ? classes.substr(from, to - from) : std::string_view();
            // Removing all tags gives a usable text in every case, while the outermost tag may not
            // exist; the selection is then not to be replaced.
            if (command == FormatCommand::kRemoveTags)
                result.text = TagsRemoved(part, partClasses);
            else
                result.replace = OutmostTagRemoved(part, partClasses, &result.text);
            break;
        }
    }
    return result;
}
