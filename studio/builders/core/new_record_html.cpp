/*
 * Writes the HTML page for entering a new record from a CFormInfo. WriteInsertForm clears the
 * shared output buffer and then appends to it in page order: header, form tag, table, one row per
 * entered column, buttons, footer. WriteFieldRow writes the label and picks the writer for the
 * column's input type. All of them append to the same buffer, so the order of calls is the order
 * of the markup.
 */
#include "studio/builders/core/new_record_html.h"

#include "studio/builders/core/column_model.h"
#include "studio/builders/core/new_record_form.h"
#include "studio/builders/core/page_format.h"
#include "studio/shell/core/text_conversion.h"

namespace {

constexpr char kLineEnd[] = "\r\n";

// EncodeXmlEntities changes its argument in place, so it is given a copy and the form's own text
// stays unencoded.
CString Encoded(const CString& text) {
    CString encoded = text;
    EncodeXmlEntities(encoded);
    return encoded;
}

}  // namespace

void TNewRecordHTMLGenerator::WriteInsertForm(const CFormInfo& form) {
    // Cleared before the test below, so a form without entered columns leaves an empty output and
    // not the previous page.
    m_output.AssignString("");
    const CObList& columns = form.GetColumns();
    // One column the user enters is enough. If the insert supplies every value there is nothing to
    // fill in, and not even the header is written.
    BOOL anyEntered = FALSE;
    for (POSITION pos = columns.GetHeadPosition(); pos != nullptr && !anyEntered;)
        anyEntered =
            static_cast<const CNRFormColumnInfo*>(columns.GetNext(pos))->GetUserEntersValue();
    if (!anyEntered)
        return;

    // The header and footer are HTML already and go out unencoded, unlike the captions. They stand
    // outside the form element.
    const CString header = form.GetHeaderHtml();
    if (!header.IsEmpty()) {
        Append(header);
        Append(kLineEnd);
    }
    // The @ tags are written out literally. The function is named in the query string, while the
    // field values travel in the posted body.
    Append(
        "<form method=\"post\" action=\"<@cgi><@appfile>?_function=insert&"
        "<@UserReferenceArgument>\">");
    Append(kLineEnd);
    CString table;
    corvane::builders::WriteTableTag(form.GetPageFormat(), table);
    Append(table);

    // The names cover every column, so the index advances for skipped ones too. With a fixed
    // column "a" followed by an entered "A", the input is named A_1; numbering only the entered
    // columns would give a different name.
    CStringArray names;
    corvane::builders::MakeFormFieldNames(form, names);
    INT_PTR index = 0;
    for (POSITION pos = columns.GetHeadPosition(); pos != nullptr; ++index) {
        const auto* column = static_cast<const CNRFormColumnInfo*>(columns.GetNext(pos));
        WriteFieldRow(*column, names[index]);
    }

    Append("</table>");
    Append(kLineEnd);
    const CFormButtonTitles& titles = form.GetButtonTitles();
    // The captions are plain text placed inside quoted attributes, hence the encoding.
    Append("<input type=\"submit\" value=\"");
    Append(Encoded(titles.GetSaveTitle()));
    Append("\"> <input type=\"reset\" value=\"");
    Append(Encoded(titles.GetResetTitle()));
    Append("\">");
    Append(kLineEnd);
    Append("</form>");
    Append(kLineEnd);
    const CString footer = form.GetFooterHtml();
    if (!footer.IsEmpty()) {
        Append(footer);
        Append(kLineEnd);
    }
}

// Writes nothing for a column whose value the insert supplies; otherwise one table row with the
// label on the left and the input on the right.
void TNewRecordHTMLGenerator::WriteFieldRow(const CNRFormColumnInfo& column, const CString& name) {
    using namespace corvane::builders;
    if (!column.GetUserEntersValue())
        return;
    const BOOL required = column.GetRequired();
    const short input = column.GetInputType();
    const CString title = Encoded(column.GetFieldTitle());

    Append("<tr align=\"left\" valign=\"top\">\r\n\t<td>\r\n\t\t");
    if (required)
        Append("<b>");
    // A check box has its title to the right of the box, so its left cell stays without text. An
    // empty title also drops the colon.
    if (input != kInputCheckbox) {
        Append(title);
        if (!title.IsEmpty())
            Append(": ");
    }
    if (required)
        Append("</b>");
    Append("\r\n\t</td>\r\n\r\n\t<td>\r\n\t\t");
    switch (input) {
        case kInputText:
            WriteTextField(name, column.GetTextOptions(),
                           Encoded(column.GetTextOptions().m_strDefault));
            break;
        case kInputPopupMenu:
            WriteSelect(name, column.GetValueList(), TRUE);
            break;
        case kInputListBox:
            WriteSelect(name, column.GetValueList(), FALSE);
            break;
        case kInputCheckbox:
            WriteCheckbox(name, column.GetCheckboxValues());
            Append(title);
            break;
        case kInputRadioButtons:
            WriteRadioCluster(name, column.GetValueList());
            break;
        // An unknown input type still gets its label and an empty right cell, which keeps the row
        // and the table complete.
        default:
            break;
    }
    Append("\r\n\t</td>\r\n</tr>\r\n");
}

// Expects the default already encoded and writes it as it is; encoding it here again would show
// the entities to the user. A multi-line field carries the default as element content and uses
// neither the password flag nor the maximum length.
void TNewRecordHTMLGenerator::WriteTextField(const CString& name, const CTextOptions& options,
                                             const CString& encodedDefault) {
    if (options.m_bMultiLine) {
        Append("<textarea name=\"");
        Append(name);
        Append("\" ROWS=");
        AppendNumber(options.m_nRows);
        Append(" COLS=");
        AppendNumber(options.m_nWidth);
        Append(" wrap=\"soft\">");
        if (!encodedDefault.IsEmpty())
            Append(encodedDefault);
        Append("</textarea>");
        return;
    }
    Append("<input name=\"");
    Append(name);
    Append(options.m_bPassword ? "\" type=\"password\" size=" : "\" type=\"text\" size=");
    AppendNumber(options.m_nWidth);
    Append(" maxlength=");
    AppendNumber(options.m_nMaxLength);
    if (!encodedDefault.IsEmpty()) {
        Append(" value=\"");
        Append(encodedDefault);
        Append("\"");
    }
    Append(">");
}

void TNewRecordHTMLGenerator::WriteSelect(const CString& name, const CObList& values,
                                          BOOL singleLine) {
    Append("<select name=\"");
    Append(name);
    Append("\" size=");
    const INT_PTR count = values.GetCount();
    // A pop-up menu shows one line. A list box shows all its entries up to six: 3 entries give
    // size 3, and 9 give size 6 with scrolling.
    AppendNumber(singleLine ? 1 : static_cast<long>(count < 6 ? count : 6));
    Append(">");
    for (POSITION pos = values.GetHeadPosition(); pos != nullptr;) {
        const auto* entry = static_cast<const CFieldValue*>(values.GetNext(pos));
        Append("<option value=\"");
        Append(entry->m_strValue);
        Append("\"");
        if (entry->m_bSelected)
            Append(" selected");
        Append(">");
        Append(entry->m_strLabel);
    }
    Append("</select>");
}

// A browser sends the value only when the box is ticked; unticked, the argument is absent from the
// request altogether.
void TNewRecordHTMLGenerator::WriteCheckbox(const CString& name, const CCheckboxValues& values) {
    Append("<input name=\"");
    Append(name);
    Append("\" type=\"checkbox\" value=\"");
    Append(values.m_strCheckedValue);
    Append("\"");
    if (values.m_bChecked)
        Append(" checked");
    Append(">");
}

// All buttons share one name, which is what makes the browser treat them as a group with a single
// choice. An empty list writes nothing.
void TNewRecordHTMLGenerator::WriteRadioCluster(const CString& name, const CObList& values) {
    for (POSITION pos = values.GetHeadPosition(); pos != nullptr;) {
        const auto* entry = static_cast<const CFieldValue*>(values.GetNext(pos));
        Append("<input name=\"");
        Append(name);
        Append("\" type=\"radio\" value=\"");
        Append(entry->m_strValue);
        Append("\"");
        if (entry->m_bSelected)
            Append(" checked");
        Append(">");
        Append(entry->m_strLabel);
        Append(" ");
    }
}
