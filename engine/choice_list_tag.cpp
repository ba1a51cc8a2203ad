// @CHOICELIST: a SELECT control or a table of radio buttons made from arrays of options, values
// and selections. Texts that come from the arrays are page data and are HTML-escaped where they
// are written; the author's attributes (extras, prefixes, handler code) are markup and are
// written as given.

#include <cstring>
#include <memory>
#include <vector>

#include "engine/builtin_tags.h"
#include "engine/encoders.h"
#include "engine/query_thread.h"
#include "engine/scopes.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"

namespace {

// Walks the elements of an array rows first; the caller advances it.
class ArrayIterator {
public:
    // A null array gets 0 rows and 0 columns, so HasMore is false from the start and the array is
    // not touched. Current reads through the pointer without a check, so call it only after
    // HasMore has answered true.
    explicit ArrayIterator(const Array* array)
        : array_(array),
          rows_(array != nullptr ? array->GetRows() : 0),
          columns_(array != nullptr ? array->GetColumns() : 0) {}
    virtual ~ArrayIterator() = default;

    // Rows and columns count from 1, hence <= here. The column test is needed for an array with
    // rows but no columns, which would otherwise yield elements that do not exist.
    virtual bool HasMore() const { return row_ <= rows_ && columns_ > 0; }
    virtual CText Current() const {
        CText text;
        // Null data becomes an empty text and is not skipped, so the n-th text taken from one
        // array still belongs to the n-th text of another array of the same shape.
        const char* data = array_->GetElementData(row_, column_);
        if (data != nullptr) {
            text.AssignBytes(data, array_->GetElementLength(row_, column_));
        }
        return text;
    }
    // Moves along the row and wraps to column 1 of the next one. A 2 by 3 array is visited as
    // (1,1), (1,2), (1,3), (2,1), (2,2), (2,3); after that row_ is 3 and HasMore ends the walk.
    void Advance() {
        if (++column_ > columns_) {
            column_ = 1;
            ++row_;
        }
    }

private:
    const Array* array_;
    uint32_t rows_;
    uint32_t columns_;
    uint32_t row_ = 1;
    uint32_t column_ = 1;
};

// One position of the radio grid. An empty option marks a position with no button, which happens
// when the grid has more cells than there are options.
struct ChoiceCell {
    CText option;
    CText value;
    bool checked = false;
};

// The array a reference text names, or null (no reference, or not an array).
std::unique_ptr<Array> ResolveArray(TQueryThread* request, const CText& text) {
    // The variable handed back in found belongs to this function. It is deleted when the text
    // turns out not to name an array, and otherwise passes to the caller through the unique_ptr.
    // The cast relies on IsArrayReference having answered true.
    Variable* found = nullptr;
    if (text.IsEmpty() || !IsArrayReference(request, text, &found)) {
        delete found;
        return nullptr;
    }
    return std::unique_ptr<Array>(static_cast<Array*>(found));
}

std::vector<CText> Elements(const Array* array) {
    std::vector<CText> out;
    for (ArrayIterator it(array); it.HasMore(); it.Advance()) {
        out.push_back(it.Current());
    }
    return out;
}

// Encode changes the text it is attached to, so a copy is encoded and the caller's text stays as
// it was for later comparisons.
void AppendEscaped(CText* out, const CText& text) {
    CText escaped(text);
    TEncodeDecode(&escaped).Encode(kEncodeHtml);
    out->AppendText(escaped);
}

bool EqualsIgnoringCase(const CText& a, const CText& b) {
    return a.GetCharCount() == b.GetCharCount() &&
           AsciiCompareNoCaseN(TextOrEmpty(a), TextOrEmpty(b), a.GetCharCount()) == 0;
}

// A grid dimension: a positive decimal number, else 0 (not given); never more than the count.
uint64_t ReadGridSize(const CText& text, uint64_t count) {
    // With a count of 10, "4" gives 4, "25" gives 10, and "0" or "-3" gives 0. A count of 0 also
    // gives 0, which keeps WriteRadioTable from dividing by zero when there are no options.
    const int64_t value = ReadTextInteger(text);
    if (value <= 0) {
        return 0;
    }
    return static_cast<uint64_t>(value) > count ? count : static_cast<uint64_t>(value);
}

struct ChoiceAttributes {
    CText name, type, options, values, selected, encoding, size, multiple, cssClass, style,
        selectExtras, tableExtras, trExtras, tdExtras, labelPrefix, labelSuffix, columns, rows,
        order;
};

// Writes one OPTION per entry of options. A null values pointer leaves out the VALUE attributes;
// otherwise values must be as long as options, because both are indexed with the same k. A null
// selections pointer means that SELECTED did not name an array, and its text is then compared as a
// single entry.
void WriteSelect(CText* out, const ChoiceAttributes& a, const CText& events,
                 const std::vector<CText>& options, const std::vector<CText>* values,
                 const std::vector<CText>* selections) {
    out->AppendString("<SELECT NAME=");
    out->AppendText(a.name);
    out->AppendString(" ");
    out->AppendText(events);
    out->AppendString(" SIZE=");
    out->AppendString(a.size.IsEmpty() ? "1" : a.size.GetString());
    if (!a.cssClass.IsEmpty()) {
        out->AppendString(" CLASS=\"");
        out->AppendText(a.cssClass);
        out->AppendString("\"");
    }
    if (!a.style.IsEmpty()) {
        out->AppendString(" STYLE=\"");
        out->AppendText(a.style);
        out->AppendString("\"");
    }
    const bool multiple = EqualsIgnoringCase(a.multiple, CText("yes"));
    if (multiple) {
        out->AppendString(" MULTIPLE");
    }
    // Extras that consist of exactly MULTIPLE are dropped when the MULTIPLE attribute has already
    // written that word, so it does not appear twice in the tag.
    if (!a.selectExtras.IsEmpty() &&
        !(multiple && std::strcmp(a.selectExtras.GetString(), "MULTIPLE") == 0)) {
        out->AppendString(" ");
        out->AppendText(a.selectExtras);
    }
    out->AppendString(">\n");
    const CText empty;
    for (size_t k = 0; k < options.size(); ++k) {
        const CText& option = options[k];
        const CText& value = values != nullptr ? (*values)[k] : empty;
        bool selected = false;
        if (selections != nullptr) {
            // An option is selected as soon as one entry matches either its value or its text.
            // Several options can match, and each of them is then marked.
            for (const CText& entry : *selections) {
                if (EqualsIgnoringCase(entry, value) || EqualsIgnoringCase(entry, option)) {
                    selected = true;
                    break;
                }
            }
        } else if (!a.selected.IsEmpty()) {
            // An empty SELECTED selects nothing: it would equal every empty value.
            selected =
                EqualsIgnoringCase(a.selected, value) || EqualsIgnoringCase(a.selected, a.values) ||
                EqualsIgnoringCase(a.selected, option) || EqualsIgnoringCase(a.selected, a.options);
        }
        out->AppendString("<OPTION");
        if (values != nullptr) {
            out->AppendString(" VALUE=\"");
            AppendEscaped(out, value);
            out->AppendString("\"");
        }
        if (selected) {
            out->AppendString(" SELECTED");
        }
        out->AppendString(">");
        AppendEscaped(out, option);
        out->AppendString("</OPTION>\n");
    }
    out->AppendString("</SELECT>\n");
}

// Works in three steps: choose the grid size, place the options and mark the checked ones, then
// write the table. Here the option text is what a button submits and the value text is its visible
// label; in WriteSelect the value is submitted and the option is shown. The handler passes the
// options as values when there are none, so values is as long as options.
void WriteRadioTable(CText* out, const ChoiceAttributes& a, const CText& events,
                     const std::vector<CText>& options, const std::vector<CText>& values,
                     const std::vector<CText>* selections) {
    const uint64_t n = options.size();
    uint64_t columns = ReadGridSize(a.columns, n);
    uint64_t rows = 0;
    if (columns != 0) {
        // Rounded up so that the last, partly filled row is counted: 7 options in 3 columns give
        // (7 + 2) / 3 = 3 rows. COLUMNS takes precedence, and ROWS is read only when COLUMNS gives
        // 0. With neither, the options stand in a single column.
        rows = (n + columns - 1) / columns;
    } else if ((rows = ReadGridSize(a.rows, n)) != 0) {
        columns = (n + rows - 1) / rows;
    } else {
        columns = 1;
        rows = n;
    }
    std::vector<ChoiceCell> cells(rows * columns);
    const bool byRows = EqualsIgnoringCase(a.order, CText("ROWS"));
    for (uint64_t k = 0; k < n; ++k) {
        // The cells are stored row by row in either order. By columns, with 5 options in 3 rows
        // and 2 columns, option 1 goes to cell 1 * 2 + 0 = 2, below option 0, and option 3 goes to
        // cell 0 * 2 + 1 = 1, at the top of the second column. Cell 5 stays empty.
        const uint64_t cell = byRows ? k : (k % rows) * columns + k / rows;
        cells[cell].option.AssignText(options[k]);
        cells[cell].value.AssignText(values[k]);
    }
    // Each entry checks the first cell that offers it; every filled cell is searched, so an
    // option placed past the n-th cell by the column order can still be checked.
    auto check = [&cells](const CText& entry) {
        for (ChoiceCell& cell : cells) {
            if (!cell.option.IsEmpty() && cell.option == entry) {
                cell.checked = true;
                return;
            }
        }
    };
    if (selections != nullptr) {
        for (const CText& entry : *selections) {
            check(entry);
        }
    } else if (!a.selected.IsEmpty()) {
        check(a.selected);
    }
    out->AppendString("<TABLE ");
    out->AppendText(a.tableExtras);
    out->AppendString(">\n");
    for (uint64_t r = 0; r < rows; ++r) {
        out->AppendString("<TR ");
        out->AppendText(a.trExtras);
        out->AppendString(">\n");
        for (uint64_t c = 0; c < columns; ++c) {
            const ChoiceCell& cell = cells[r * columns + c];
            out->AppendString("<TD ");
            out->AppendText(a.tdExtras);
            out->AppendString(">\n");
            // A position without an option still gets its TD, so every row has the same number of
            // cells.
            if (!cell.option.IsEmpty()) {
                out->AppendString("<INPUT type=\"RADIO\" name=");
                out->AppendText(a.name);
                out->AppendString(" ");
                out->AppendText(events);
                out->AppendString(" value=\"");
                AppendEscaped(out, cell.option);
                out->AppendString(cell.checked ? "\" CHECKED>" : "\">");
                out->AppendText(a.labelPrefix);
                AppendEscaped(out, cell.value);
                out->AppendText(a.labelSuffix);
                out->AppendString("\n");
            }
            out->AppendString("</TD>\n");
        }
        out->AppendString("</TR>\n");
    }
    out->AppendString("</TABLE>");
}

}  // namespace

// Reads the attributes, resolves the array references, gathers the event handlers and hands plain
// lists to one of the two writers. The early pass is declined before the output or the tag is
// touched. The two error exits come after the output has been cleared, so they leave it empty.
bool ChoiceListTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode, int32_t*,
                          bool*, TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    tags->RemoveLineBreakAfterTag();
    ChoiceAttributes a;
    const struct {
        const char* name;
        int32_t position;
        CText* out;
    } attributes[] = {
        {"NAME", 1, &a.name},
        {"TYPE", 0, &a.type},
        {"OPTIONS", 0, &a.options},
        {"VALUES", 0, &a.values},
        {"SELECTED", 0, &a.selected},
        {"ENCODING", 0, &a.encoding},
        {"SIZE", 0, &a.size},
        {"MULTIPLE", 0, &a.multiple},
        {"CLASS", 0, &a.cssClass},
        {"STYLE", 0, &a.style},
        {"SELECTEXTRAS", 0, &a.selectExtras},
        {"TABLEEXTRAS", 0, &a.tableExtras},
        {"TREXTRAS", 0, &a.trExtras},
        {"TDEXTRAS", 0, &a.tdExtras},
        {"LABELPREFIX", 0, &a.labelPrefix},
        {"LABELSUFFIX", 0, &a.labelSuffix},
        {"COLUMNS", 0, &a.columns},
        {"ROWS", 0, &a.rows},
        {"ORDER", 0, &a.order},
    };
    for (const auto& attribute : attributes) {
        ReadExpandedAttribute(tags, request, attribute.name, attribute.position, attribute.out,
                              false);
    }
    if (a.name.IsEmpty()) {
        a.name.AssignString("ChoiceList");
    }
    if (a.options.IsEmpty()) {
        request->ReportError(-1020, "Option values are not defined");
        return false;
    }
    const std::unique_ptr<Array> options = ResolveArray(request, a.options);
    const std::unique_ptr<Array> values = ResolveArray(request, a.values);
    const std::unique_ptr<Array> selections = ResolveArray(request, a.selected);
    // Equal rows and columns guarantee text lists of equal length, which both writers need for
    // their shared index. Value arrays without an option array fail here too. A VALUES text that
    // names no array passes, and the list of values is then treated as absent.
    if (values != nullptr && (options == nullptr || options->GetRows() != values->GetRows() ||
                              options->GetColumns() != values->GetColumns())) {
        request->ReportError(-611, "Option and Value Arrays do not have equal size ");
        return false;
    }
    CText events;
    const struct {
        const char* name;
        const char* prefix;
    } handlers[] = {{"ONBLUR", " onBlur="},
                    {"ONCHANGE", " onChange="},
                    {"ONFOCUS", " onFocus="},
                    {"ONCLICK", " onClick="}};
    // The handlers are joined into one string that goes into the SELECT tag or into every radio
    // button. ONCHANGE with the code go() adds onChange="go(); return true;" with a blank before
    // it, so several handlers can follow one another.
    for (const auto& handler : handlers) {
        CText code;
        if (ReadExpandedAttribute(tags, request, handler.name, 0, &code, false) &&
            !code.IsEmpty()) {
            events.AppendString(handler.prefix);
            events.AppendString("\"");
            events.AppendText(code);
            events.AppendString("; return true;\"");
        }
    }
    const std::vector<CText> optionTexts = Elements(options.get());
    const std::vector<CText> valueTexts = Elements(values.get());
    const std::vector<CText> selectionTexts = Elements(selections.get());
    // Any other non-empty TYPE gives the radio table; no type is refused.
    const bool select = a.type.IsEmpty() || EqualsIgnoringCase(a.type, CText("select")) ||
                        EqualsIgnoringCase(a.type, CText("s"));
    if (select) {
        WriteSelect(output, a, events, optionTexts, values != nullptr ? &valueTexts : nullptr,
                    selections != nullptr ? &selectionTexts : nullptr);
    } else {
        WriteRadioTable(output, a, events, optionTexts,
                        values != nullptr ? valueTexts : optionTexts,
                        selections != nullptr ? &selectionTexts : nullptr);
    }
    // The output is markup whose array texts are already escaped, so encoding the result again
    // would show the tags as text. When ENCODING is given, the caller's flag is left as it stands.
    if (a.encoding.IsEmpty() && htmlEncode != nullptr) {
        *htmlEncode = false;
    }
    return true;
}
