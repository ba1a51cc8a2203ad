/*
 * Turns a database column into the pieces the builders put on a page: a form input suited to its
 * data type, the operator and value of a search, and the tags that show its value. Both
 * constructors record the column's identity and then let InitFromType choose the input kind, sizes
 * and choices. The Write methods produce HTML, while the Get methods mostly produce meta tags or
 * their attributes. Types, operators and formats are four-letter codes held in a DWORD. Methods
 * that take the field name as a changeable reference pass it through MakeIdentifier, so the
 * caller's copy changes too.
 */
#include "studio/builders/core/column_model.h"

#include "studio/builders/core/builder_strings.h"
#include "studio/shell/core/builder_field_settings.h"
#include "studio/workspace/core/table_column_info.h"

using corvane::builders::EncodeQuotesAsTags;
using corvane::builders::IsTextType;
using corvane::builders::LoadBuilderString;
using corvane::builders::MakeCode;
using corvane::builders::MakeIdentifier;

namespace {

// The largest signed 32-bit number; it ends up as the maxlength of a text column whose size is not
// known.
constexpr LONG kUnlimitedLength = 2147483647;

// The pattern with its last "%s" replaced by the value and every other byte kept as it is, so
// that a '%' brought in by a record's value or a column name cannot act as a format directive.
CString ApplyPattern(const char* pattern, const CString& value) {
    CString text = pattern;
    const int length = text.GetLength();
    // Searching from the end finds the placeholder WriteValueField wrote, even if the current
    // value placed before it contains "%s" as well. Starting at length - 2 keeps at + 1 inside the
    // text, and a pattern shorter than two characters skips the loop.
    for (int at = length - 2; at >= 0; --at) {
        if (text.GetAt(at) == '%' && text.GetAt(at + 1) == 's')
            return text.Left(at) + value + text.Mid(at + 2);
    }
    return text;
}

}  // namespace

namespace corvane::builders {

bool IsTextType(DWORD type) {
    return type == MakeCode("text") || type == MakeCode("vcha") || type == MakeCode("lcha");
}

// Returns false and leaves the options untouched for a type with no text field default, such as
// "bool", which InitFromType then handles itself. Only "lcha" sets the rows and the multi-line
// flag; the other types leave both as they were.
bool SetDefaultTextField(DWORD type, LONG columnLength, CTextOptions& options) {
    auto textField = [&options](short width, LONG maxLength) {
        options.SetWidth(width);
        options.m_nMaxLength = maxLength;
    };
    if (type == MakeCode("long") || type == MakeCode("shor") || type == MakeCode("dobl") ||
        type == MakeCode("floa") || type == MakeCode("deci") || type == MakeCode("mone")) {
        textField(10, 30);
    } else if (type == MakeCode("date")) {
        textField(10, 20);
    } else if (type == MakeCode("time")) {
        textField(12, 15);
    } else if (type == MakeCode("tims")) {
        textField(23, 36);
    } else if (IsTextType(type)) {
        const LONG length = columnLength > 0 ? columnLength : 0;
        // A length of 25 gives width 25 and maximum 25; 200 gives width 40 and maximum 200; zero
        // or a negative length gives width 40 and no practical maximum. The cap of 40 also keeps
        // the width within a short.
        textField(static_cast<short>(length == 0 || length > 40 ? 40 : length),
                  length == 0 ? kUnlimitedLength : length);
        if (type == MakeCode("lcha")) {
            options.SetRows(3);
            options.m_bMultiLine = TRUE;
        }
    } else {
        return false;
    }
    return true;
}

// With a list of used names the result is unique and is added to the list, so the order of calls
// decides who gets the plain name. Without a list, duplicates are not looked for.
CString MakeFieldName(const TColumnInfo& column, BOOL multiTable, CStringList* used) {
    CString name = multiTable ? column.GetFieldName() : column.m_strColumnName;
    MakeIdentifier(name);
    if (used == nullptr)
        return name;
    CString candidate = name;
    // The number is always put after the original name, not after the last candidate: city, then
    // city_1, then city_2, never city_1_2.
    for (int counter = 1; used->Find(candidate) != nullptr; ++counter)
        candidate.Format("%s_%d", static_cast<LPCSTR>(name), counter);
    used->AddTail(candidate);
    return candidate;
}

}  // namespace corvane::builders

// The label is copied from m_strColumnName, so that member has to be declared before m_strLabel in
// the class; members are initialised in the order of their declaration, not of this list. Null
// names become empty texts.
TColumnInfo::TColumnInfo(const char* table, const char* column, LONG size, DWORD type, BOOL key)
    : m_strColumnName(column != nullptr ? column : ""),
      m_nColumnSize(size),
      m_dwDataType(type),
      m_strLabel(m_strColumnName),
      m_strTableName(table != nullptr ? table : ""),
      m_bKey(key) {
    InitFromType();
}

// Takes the record's note as the first label. Unlike the other constructor it also sets the owner,
// which GetQualifiedTable puts before the table.
TColumnInfo::TColumnInfo(const CColumnInfo& record)
    : m_strColumnName(record.m_strColumnName),
      m_nColumnSize(record.m_nLength),
      m_dwDataType(record.m_dwType),
      m_strLabel(record.m_strNote),
      m_strTableName(record.m_strTableName),
      m_strTableOwner(record.m_strOwner),
      m_bKey(record.m_bKey) {
    InitFromType();
}

TColumnInfo::~TColumnInfo() {
    DeleteFieldValues();
}

// The column owns the CFieldValue objects behind the list's plain pointers. Each is taken out
// before it is deleted, so the list is empty and can be filled again afterwards.
void TColumnInfo::DeleteFieldValues() {
    while (!m_lstFieldValues.IsEmpty())
        delete m_lstFieldValues.RemoveHead();
}

void TColumnInfo::InitFromType() {
    // The preferences are consulted before the test for an empty label, so the default label is
    // used only if there is still none.
    ReadPreferenceFieldRecord(m_strTableName, m_strColumnName, m_strLabel);
    if (m_strLabel.IsEmpty())
        m_strLabel = DefaultFieldLabel(m_strColumnName);

    // A type that is neither a text field type nor "bool" keeps the input kind it was initialised
    // with and gets no choices.
    const DWORD type = m_dwDataType;
    if (corvane::builders::SetDefaultTextField(type, m_nColumnSize, m_textOptions)) {
        m_nInputKind = corvane::builders::kInputText;
        // Matches WriteOperatorMenu, where "swth" is labelled Begins With and is preselected for
        // text types. Other types keep their initial operator.
        if (IsTextType(type))
            m_dwOperator = MakeCode("swth");
    } else if (type == MakeCode("bool")) {
        m_nInputKind = corvane::builders::kInputRadioButtons;
        // Emptying the list first keeps the three choices from being added to existing ones.
        DeleteFieldValues();
        using namespace corvane::builders;
        m_lstFieldValues.AddTail(new CFieldValue(LoadBuilderString(IDS_BOOL_TRUE),
                                                 LoadBuilderString(IDS_BOOL_TRUE_VALUE)));
        m_lstFieldValues.AddTail(new CFieldValue(LoadBuilderString(IDS_BOOL_FALSE),
                                                 LoadBuilderString(IDS_BOOL_FALSE_VALUE)));
        // Ignore carries an empty value, so the form submits an empty text instead of 1 or 0.
        m_lstFieldValues.AddTail(new CFieldValue(LoadBuilderString(IDS_BOOL_IGNORE), ""));
    }
}

CString TColumnInfo::GetQualifiedTable() const {
    if (m_strTableOwner.IsEmpty())
        return m_strTableName;
    return m_strTableOwner + "." + m_strTableName;
}

// Leaves out the owner, so tables of the same name under two owners can give equal names;
// MakeFieldName tells them apart by number when it has a list.
CString TColumnInfo::GetFieldName() const {
    return m_strTableName + "_" + m_strColumnName;
}

// Every type not listed counts as quoted, which includes texts, dates, times and unknown codes.
int TColumnInfo::NeedsQuotes() const {
    for (DWORD code : {MakeCode("long"), MakeCode("dobl"), MakeCode("bool"), MakeCode("deci"),
                       MakeCode("floa"), MakeCode("mone"), MakeCode("rowi"), MakeCode("shor")}) {
        if (m_dwDataType == code)
            return 0;
    }
    return 1;
}

// Without currentValue the input shows the column's own defaults. With it, each choice gets a test
// for the server to resolve: the value X and the choice 1 in a radio group give <@IFEQUAL X
// "1">CHECKED</@IF>. The current value goes into the tag exactly as passed, without added quotes.
void TColumnInfo::WriteValueField(CString& out, CString& name, const char* currentValue) const {
    // The writers below replace what their output holds, so they work on this separate text;
    // passing out itself would lose what the caller has already collected.
    CString field;
    CString pattern;
    if (currentValue != nullptr) {
        const char* mark = m_nInputKind == corvane::builders::kInputCheckbox ||
                                   m_nInputKind == corvane::builders::kInputRadioButtons
                               ? "CHECKED"
                               : "SELECTED";
        pattern = "<@IFEQUAL ";
        pattern += currentValue;
        pattern += " \"%s\">";
        pattern += mark;
        pattern += "</@IF>";
    }
    // Points into the buffer of pattern, which therefore must not change before the writer
    // returns. Null tells the writers to use the defaults.
    const char* patternText = currentValue != nullptr ? static_cast<LPCSTR>(pattern) : nullptr;
    switch (m_nInputKind) {
        case corvane::builders::kInputPopupMenu:
            WritePopupMenu(field, name, patternText);
            break;
        case corvane::builders::kInputListBox:
            WriteListBox(field, name, patternText);
            break;
        case corvane::builders::kInputCheckbox:
            WriteCheckbox(field, name, patternText);
            break;
        case corvane::builders::kInputRadioButtons:
            WriteRadioButtons(field, name, patternText);
            break;
        // A text field has no choices to compare, so it takes the current value itself and not the
        // pattern.
        default:
            WriteTextField(field, name, currentValue);
            break;
    }
    out += field;
}

// Expects out to hold the opened select, which it closes. When a pattern is given, the choices'
// own selected flags are ignored and the comparison on the server decides.
void TColumnInfo::WriteChoices(CString& out, const char* pattern, const char* mark) const {
    for (POSITION pos = m_lstFieldValues.GetHeadPosition(); pos != nullptr;) {
        const auto* choice = static_cast<const CFieldValue*>(m_lstFieldValues.GetNext(pos));
        if (choice == nullptr)
            continue;
        const CString marking = pattern != nullptr    ? ApplyPattern(pattern, choice->m_strValue)
                                : choice->m_bSelected ? CString(mark)
                                                      : CString();
        out.AppendFormat("\r\n<option value=\"%s\" %s>%s", static_cast<LPCSTR>(choice->m_strValue),
                         static_cast<LPCSTR>(marking), static_cast<LPCSTR>(choice->m_strLabel));
    }
    out += "</select>";
}

void TColumnInfo::WritePopupMenu(CString& out, const CString& name, const char* pattern) const {
    out.Format("<select name=\"%s\" SIZE=1>", static_cast<LPCSTR>(name));
    WriteChoices(out, pattern, "SELECTED");
}

void TColumnInfo::WriteListBox(CString& out, const CString& name, const char* pattern) const {
    // The box shows one line per choice up to six: four choices give size=4 and ten give size=6.
    const INT_PTR count = m_lstFieldValues.GetCount();
    out.Format("<select name=\"%s\" size=%d>", static_cast<LPCSTR>(name),
               static_cast<int>(count > 6 ? 6 : count));
    WriteChoices(out, pattern, "SELECTED");
}

// All buttons share one name, which is what makes a browser treat them as a single group.
void TColumnInfo::WriteRadioButtons(CString& out, CString& name, const char* pattern) const {
    MakeIdentifier(name);
    // Each button is appended below, so the output is cleared here to replace its content as the
    // other writers do through Format.
    out.Empty();
    for (POSITION pos = m_lstFieldValues.GetHeadPosition(); pos != nullptr;) {
        const auto* choice = static_cast<const CFieldValue*>(m_lstFieldValues.GetNext(pos));
        if (choice == nullptr)
            continue;
        const CString marking = pattern != nullptr    ? ApplyPattern(pattern, choice->m_strValue)
                                : choice->m_bSelected ? CString("checked")
                                                      : CString();
        out.AppendFormat("\r\n<input name=\"%s\" type=radio value=\"%s\" %s>%s",
                         static_cast<LPCSTR>(name), static_cast<LPCSTR>(choice->m_strValue),
                         static_cast<LPCSTR>(marking), static_cast<LPCSTR>(choice->m_strLabel));
    }
}

// A browser submits the checked value only while the box is ticked, so that is the value the
// pattern is compared with.
void TColumnInfo::WriteCheckbox(CString& out, const CString& name, const char* pattern) const {
    const CString& value = m_checkboxValues.m_strCheckedValue;
    const CString marking = pattern != nullptr            ? ApplyPattern(pattern, value)
                            : m_checkboxValues.m_bChecked ? CString("checked")
                                                          : CString();
    out.Format("<input name=\"%s\" type=checkbox value=\"%s\" %s>", static_cast<LPCSTR>(name),
               static_cast<LPCSTR>(value), static_cast<LPCSTR>(marking));
}

void TColumnInfo::WriteTextField(CString& out, CString& name, const char* value) const {
    MakeIdentifier(name);
    // Null selects the default text, whereas an empty value is kept and gives an empty field.
    const CString text = value != nullptr ? CString(value) : m_textOptions.m_strDefault;
    // A text area has its text between the tags and is written without a length limit, so the
    // password flag and the maximum length have no effect here.
    if (m_textOptions.m_bMultiLine) {
        out.Format("<textarea name=\"%s\" rows=\"%d\" cols=\"%d\" wrap=\"soft\">",
                   static_cast<LPCSTR>(name), static_cast<int>(m_textOptions.GetRows()),
                   static_cast<int>(m_textOptions.GetWidth()));
        out += text;
        out += "</textarea>";
        return;
    }
    // The tag stays open until the value attribute is appended after it. Both formats take the
    // same three arguments in the same order, so they have to be changed together.
    out.Format(m_textOptions.m_bPassword
                   ? "<input name=\"%s\" type=\"password\" size=\"%d\" maxlength=\"%d\""
                   : "<input name=\"%s\" type=\"text\" size=\"%d\" maxlength=\"%d\"",
               static_cast<LPCSTR>(name), static_cast<int>(m_textOptions.GetWidth()),
               static_cast<int>(m_textOptions.m_nMaxLength));
    out.AppendFormat(" value=\"%s\">", static_cast<LPCSTR>(text));
}

// The menu is named after the field with "_op" added, which is the argument GetOperatorText reads
// back; the suffix must be the same in both.
void TColumnInfo::WriteOperatorMenu(CString& out, CString& name) const {
    MakeIdentifier(name);
    out.AppendFormat("<select name=\"%s_op\" size=1>", static_cast<LPCSTR>(name));
    const bool text = IsTextType(m_dwDataType);
    // Exactly one entry is preselected: the equals sign for other types, Begins With for text
    // types.
    out += text ? "<option value = \"iseq\">=" : "<option value = \"iseq\" selected>=";
    out +=
        "\r\n<option value = \"isnt\">!="
        "\r\n<option value = \"gthn\">&gt;"
        "\r\n<option value = \"lthn\">&lt;"
        "\r\n<option value = \"gteq\">&gt;="
        "\r\n<option value = \"lteq\">&lt;=";
    if (text) {
        out +=
            "\r\n<option value = \"swth\" selected>Begins With"
            "\r\n<option value = \"ewth\">Ends With"
            "\r\n<option value = \"cont\">Contains";
    }
    out += "</select>";
}

// A value the visitor does not enter is written as it stands, and no name is taken from the list
// of used ones.
void TColumnInfo::WriteSearchField(CString& out, CStringList& used, BOOL multiTable) const {
    if (!m_bUserEntersValue) {
        out += m_strValue;
        return;
    }
    // The name is made once and shared by the menu and the input. A second call would find it
    // already in the list and return a numbered one, so the operator would no longer belong to its
    // value.
    CString name = corvane::builders::MakeFieldName(*this, multiTable, &used);
    if (m_dwOperator == MakeCode("usop")) {
        WriteOperatorMenu(out, name);
        out += " ";
    }
    WriteValueField(out, name, nullptr);
}

// A fixed operator gives its four letters. For "usop" the result is a tag that reads the visitor's
// choice, such as <@ARG city_op> for the field city. Any other code leaves out empty.
void TColumnInfo::GetOperatorText(CString& out, CString& name) const {
    out.Empty();
    for (DWORD code : {MakeCode("iseq"), MakeCode("isnt"), MakeCode("gthn"), MakeCode("lthn"),
                       MakeCode("gteq"), MakeCode("lteq"), MakeCode("cont"), MakeCode("swth"),
                       MakeCode("ewth"), MakeCode("inul"), MakeCode("nnul")}) {
        if (m_dwOperator == code) {
            // Writes the highest byte first, so a code packed with its first letter on top comes
            // out in reading order.
            for (int shift = 24; shift >= 0; shift -= 8)
                out += static_cast<char>((code >> shift) & 0xFF);
            return;
        }
    }
    if (m_dwOperator == MakeCode("usop")) {
        MakeIdentifier(name);
        out.Format("<@ARG %s_op>", static_cast<LPCSTR>(name));
    }
}

// A value entered by the visitor comes first, then an action's result, then the fixed text.
// Without queryAction the action is named after the field, so id gives <@ACTIONRESULT id_SQL 1>.
// The fixed text is appended while the other two replace, so out should be empty on entry.
void TColumnInfo::GetValueText(CString& out, CString& name, const CString* queryAction) const {
    MakeIdentifier(name);
    if (m_bUserEntersValue)
        out.Format("<@ARG %s>", static_cast<LPCSTR>(name));
    else if (m_nValueSource == corvane::builders::kValueFromActionResult)
        out = "<@ACTIONRESULT " + (queryAction != nullptr ? *queryAction : name + "_SQL") + " 1>";
    else
        out += m_strValue;
}

// Gives owner.table.column, leaving out the parts that are missing. Quotes are encoded because the
// tags built here put the reference between double quotes, which a bare quote in a name would end
// early.
CString TColumnInfo::GetColumnReference() const {
    const CString table = GetQualifiedTable();
    CString reference = table.IsEmpty() ? m_strColumnName : table + "." + m_strColumnName;
    EncodeQuotesAsTags(reference);
    return reference;
}

void TColumnInfo::GetColumnTag(CString& out) const {
    out.Format("<@COLUMN \"%s\">", static_cast<LPCSTR>(GetColumnReference()));
}

void TColumnInfo::GetUrlColumnTag(CString& out) const {
    out.Format("<@COLUMN \"%s\" ENCODING=URL>", static_cast<LPCSTR>(GetColumnReference()));
}

void TColumnInfo::GetFormatAttribute(CString& out) const {
    const char* format = nullptr;
    // Case labels must be constants, so MakeCode has to remain a constexpr function. An unlisted
    // format returns without touching out, which is why WriteDisplayValue passes a new, empty
    // text.
    switch (m_dwFormat) {
        case MakeCode("nnco"):
            format = "FORMAT=\"num:,,%s,'@@decimalChar',,,'-',\"";
            break;
        case MakeCode("ncom"):
            format = "FORMAT=\"num:3-*,'@@thousandsChar',%s,'@@decimalChar',,,'-',\"";
            break;
        case MakeCode("ccom"):
            format =
                "FORMAT=\"num:3-*,'@@thousandsChar',%s,'@@decimalChar','@@currencyChar',,"
                "'@@currencyChar(',)\"";
            break;
        case MakeCode("cnco"):
            format = "FORMAT=\"num:,,%s,'@@decimalChar','@@currencyChar',,'@@currencyChar(',)\"";
            break;
        case MakeCode("date"):
            out = "FORMAT=\"datetime:@@dateFormat\"";
            return;
        case MakeCode("time"):
            out = "FORMAT=\"datetime:@@timeFormat\"";
            return;
        case MakeCode("stmp"):
            out = "FORMAT=\"datetime:@@timeStampFormat\"";
            return;
        default:
            return;
    }
    // Only the number formats arrive here, each with one %s for the decimal places: "nnco" with 2
    // starts FORMAT="num:,,2,. The date and time formats have no placeholder and have already
    // returned.
    out.Format(format, static_cast<LPCSTR>(m_strDecimalPlaces));
}

// Single-line "ntxt" gets no attribute and so keeps the server's default encoding. Kinds other
// than "ntxt" and "html" get none either, even when multi-line.
void TColumnInfo::GetEncodingAttribute(CString& out) const {
    out.Empty();
    if (m_bMultiLine) {
        if (m_dwDisplayKind == MakeCode("ntxt"))
            out = "ENCODING=MULTILINE";
        else if (m_dwDisplayKind == MakeCode("html"))
            out = "ENCODING=MULTILINEHTML";
    } else if (m_dwDisplayKind == MakeCode("html")) {
        out = "ENCODING=NONE";
    }
}

void TColumnInfo::WriteDisplayValue(CString& out) const {
    CString fmt;
    CString enc;
    GetFormatAttribute(fmt);
    GetEncodingAttribute(enc);
    const CString ref = GetColumnReference();
    // Adds the separating blank only when there is an attribute, so an empty one leaves no gap in
    // the tag.
    auto optional = [](const CString& attribute) {
        return attribute.IsEmpty() ? CString() : " " + attribute;
    };
    const auto ref_ = static_cast<LPCSTR>(ref);
    // Taken after GetFormatAttribute has filled fmt, since a later change to the text could move
    // its buffer.
    const auto fmt_ = static_cast<LPCSTR>(fmt);
    switch (m_dwDisplayKind) {
        case MakeCode("ntxt"):
        case MakeCode("html"):
            out += "<@COLUMN \"" + ref + "\"" + optional(enc) + optional(fmt) + ">";
            break;
        case MakeCode("imgu"):
            out += "<img src=\"<@COLUMN \"" + ref + "\"" + optional(fmt) + ">\">";
            break;
        case MakeCode("imgf"): {
            CString prefix = m_strImagePath;
            // The path img becomes img/, and img/ stays as it is. An empty path gets no slash,
            // which would turn a relative file name into one from the site's root.
            if (!prefix.IsEmpty() && prefix.Right(1) != "/")
                prefix += "/";
            if (fmt.IsEmpty())
                out.AppendFormat("<img src=\"%s<@COLUMN \"%s\" encoding=url>\">",
                                 static_cast<LPCSTR>(prefix), ref_);
            else
                out.AppendFormat("<img src=\"%s<@COLUMN \"%s\" %s encoding=url>\">",
                                 static_cast<LPCSTR>(prefix), ref_, fmt_);
            break;
        }
        // Ends a link without starting one, so the caller must have written the opening tag to the
        // detail page beforehand.
        case MakeCode("ldtl"):
            out += "<@COLUMN \"" + ref + "\"" + optional(fmt) + "></a>";
            break;
        // The column's value serves both as the address and as the visible text, with the same
        // format applied to each.
        case MakeCode("lurl"):
            if (fmt.IsEmpty())
                out.AppendFormat("<a href=\"<@COLUMN \"%s\">\"><@COLUMN \"%s\"></a>", ref_, ref_);
            else
                out.AppendFormat("<a href=\"<@COLUMN \"%s\" %s>\"><@COLUMN \"%s\" %s></a>", ref_,
                                 fmt_, ref_, fmt_);
            break;
        case MakeCode("leml"):
            if (fmt.IsEmpty())
                out.AppendFormat("<a href=\"mailto:<@COLUMN \"%s\">\"><@COLUMN \"%s\"></A>", ref_,
                                 ref_);
            else
                out.AppendFormat("<a href=\"mailto:<@COLUMN \"%s\" %s>\"><@COLUMN \"%s\" %s></A>",
                                 ref_, fmt_, ref_, fmt_);
            break;
        default:
            break;
    }
}
