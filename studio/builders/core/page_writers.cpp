// The HTML of the three generated pages. Field names come from MakeFieldName on both sides, so
// that every field a form sends is an argument the generated actions read.

#include "studio/builders/core/builder_strings.h"
#include "studio/builders/core/page_format.h"
#include "studio/builders/core/page_models.h"

using corvane::builders::GetSnippetText;
using corvane::builders::LoadBuilderString;
using corvane::builders::MakeFieldName;
using corvane::builders::MakeIdentifier;
using corvane::builders::WriteTableTag;

namespace {

// The label made unique among the used ones ("Name", "Name 1", ...) and recorded, with ": "
// after it when it is not empty.
CString UniqueLabel(const CString& label, CStringList& used) {
    // The numbering starts from the original label each time: with "Name" and "Name 1" already
    // used, a third "Name" passes both and becomes "Name 2".
    CString candidate = label;
    for (int counter = 1; used.Find(candidate) != nullptr; ++counter)
        candidate.Format("%s %d", static_cast<LPCSTR>(label), counter);
    // Recorded before the ": " is added, so that later labels are compared with the bare text.
    used.AddTail(candidate);
    if (!candidate.IsEmpty())
        candidate += ": ";
    return candidate;
}

// Reduced to an identifier because the table name becomes part of an argument name. The key links
// and the hidden key fields both take it from here, so one key has the same name in either.
CString ReducedTable(const TColumnInfo& column) {
    CString table = column.GetQualifiedTable();
    MakeIdentifier(table);
    return table;
}

}  // namespace

// The mask holds the button kinds to leave out, not those to write; 0 leaves out none.
void TInfoBase::WriteButtons(CString& out, DWORD mask) const {
    for (POSITION pos = m_buttons.GetHeadPosition(); pos != nullptr;) {
        const THtmlButton* button = m_buttons.GetNext(pos);
        if (button == nullptr || (button->m_dwKind & mask) != 0)
            continue;
        const char* type = "unknown";
        if (button->m_dwKind == THtmlButton::kReset)
            type = "reset";
        else if (button->m_dwKind == THtmlButton::kFind ||
                 button->m_dwKind == THtmlButton::kUpdate ||
                 button->m_dwKind == THtmlButton::kDelete)
            type = "submit";
        out.AppendFormat("<input type=\"%s\" value=\"%s\"> ", type,
                         static_cast<LPCSTR>(button->m_strLabel));
    }
}

// Appends nothing when there are no keys, not even the function. The keys are numbered from 1
// across the whole list, whatever their table: two keys of a table reduced to T give T_uid1 and
// T_uid2. Reordering the list therefore renames the arguments.
void TInfoBase::WriteKeyLink(const TColumnList& keys, CString& out, const CString& function) const {
    if (keys.IsEmpty())
        return;
    CString link;
    link.Format("<@CGI><@APPFILE>?_function=%s", static_cast<LPCSTR>(function));
    int n = 0;
    for (POSITION pos = keys.GetHeadPosition(); pos != nullptr;) {
        const TColumnInfo* column = keys.GetNext(pos);
        ++n;
        CString tag;
        // The URL form of the tag, because the value stands inside a query string; the hidden
        // fields below take the plain tag.
        column->GetUrlColumnTag(tag);
        link.AppendFormat("&%s_uid%d=%s", static_cast<LPCSTR>(ReducedTable(*column)), n,
                          static_cast<LPCSTR>(tag));
    }
    out += link;
}

// The same key arguments as in the link, but sent as fields. The form around them uses GET, and a
// GET submission replaces the query string of its action, so the function and the user reference
// have to be fields too.
void TInfoBase::WriteKeyHiddenFields(const TColumnList& keys, CString& out) const {
    if (keys.IsEmpty())
        return;
    CString fields = "<input type=hidden name=\"_function\" value=\"delete\">";
    int n = 0;
    for (POSITION pos = keys.GetHeadPosition(); pos != nullptr;) {
        const TColumnInfo* column = keys.GetNext(pos);
        ++n;
        CString tag;
        column->GetColumnTag(tag);
        fields.AppendFormat("\r\n<input type=hidden name=\"%s_uid%d\" value=\"%s\">",
                            static_cast<LPCSTR>(ReducedTable(*column)), n,
                            static_cast<LPCSTR>(tag));
    }
    fields += "\r\n<input type=hidden name=\"_userReference\" value=\"<@UserReference>\">";
    out += fields;
}

void TInfoBase::WriteSearchForm(CString& out, BOOL start, BOOL list) const {
    const std::vector<TColumnInfo*> columns = OrderedColumns();
    bool anyEntered = false;
    for (const TColumnInfo* column : columns)
        anyEntered = anyEntered || column->m_bUserEntersValue;
    // The untouched output is a signal: BuildActions takes an empty text to mean that no form
    // branch is needed.
    if (!anyEntered)
        return;

    out += m_strHeader + "\r\n";
    out += list ? "<form method=\"post\" action=\"<@cgi><@appfile>?_function=list&"
                  "<@UserReferenceArgument>"
                : "<form method=\"post\" action=\"<@cgi><@appfile>?_function=detail&"
                  "<@UserReferenceArgument>";
    // The first request for a paged list has to name its start row, since the list search reads
    // its start row from _start.
    out += start ? "&_start=1\">" : "\">";
    out += "\r\n";
    WriteTableTag(m_format, out);

    const BOOL multiTable = IsMultiTable();
    CStringList usedLabels;
    CStringList usedNames;
    for (const TColumnInfo* column : columns) {
        if (!column->m_bUserEntersValue)
            continue;
        const bool checkbox = column->m_nInputKind == corvane::builders::kInputCheckbox;
        out += "<tr valign=\"top\" align=\"left\">\r\n";
        // A checkbox has its label behind the box, so its row gets no label cell and its label is
        // not entered among the used ones.
        if (checkbox)
            out += "\t";
        else
            out +=
                "\t<td>\r\n\t\t" + UniqueLabel(column->m_strLabel, usedLabels) + "\r\n\t</td>\r\n";
        out += "\r\n\t<td>\r\n\t\t";
        // One list of used names runs through the whole form, so the order of the columns can
        // affect the field names.
        column->WriteSearchField(out, usedNames, multiTable);
        if (checkbox)
            out += column->m_strLabel;
        out += "\r\n\t</td>\r\n</tr>\r\n";
    }
    out += "</table>\r\n";
    WriteButtons(out, 0);
    out += "\r\n</form>\r\n" + m_strFooter + "\r\n";
}

void TRecordsInfo::WriteRecordListPage(CString& out) const {
    out += m_strHeader + "\r\n";
    CString link;
    {
        // The link is built once and reused in each row. It holds tags rather than values, and
        // these are resolved inside the ROWS block.
        TColumnList keys;
        CollectKeyColumns(keys);
        WriteKeyLink(keys, link, LoadBuilderString(corvane::builders::IDS_FUNCTION_DETAIL));
    }
    WriteTableTag(m_format, out);

    const std::vector<TColumnInfo*> columns = OrderedColumns();
    out += "<tr valign=\"top\" align=\"left\">\r\n";
    for (const TColumnInfo* column : columns)
        out += "\t<td>\r\n\t\t<b>" + column->m_strLabel + "</b>\r\n\t</td>\r\n";
    out += "</tr>\r\n";

    // The heading row stays outside this block, which the server repeats for each record found.
    out += "<@ROWS>\r\n<tr valign=\"top\">\r\n";
    for (const TColumnInfo* column : columns) {
        out += "\t<td>\r\n\t\t";
        if (column->m_dwDisplayKind == corvane::builders::MakeCode("ldtl"))
            out.AppendFormat("<a href=\"%s&<@UserReferenceArgument>\">", static_cast<LPCSTR>(link));
        column->WriteDisplayValue(out);
        out += "\r\n\t</td>\r\n";
    }
    out += "</tr>\r\n</@ROWS>\r\n</table>\r\n\r\n";
    if (m_bPaging)
        out += GetSnippetText(corvane::builders::IDS_SNIPPET_NEXT_PREVIOUS);
    out += m_strFooter + "\r\n";
}

// The page can hold two forms, one to update and one to delete. They stand one after the other
// because HTML forms cannot be nested.
void TDetailsInfo::WriteDetailPage(CString& out) const {
    out += m_strHeader + "\r\n<@ROWS>\r\n";
    const BOOL updateForm = HasEditableColumns();
    // The record's keys travel in the action URL and the edited values in the posted body, so a
    // key column need not be editable to be sent.
    if (updateForm) {
        CString link;
        TColumnList keys;
        CollectKeyColumns(keys);
        WriteKeyLink(keys, link, LoadBuilderString(corvane::builders::IDS_FUNCTION_UPDATE));
        out.AppendFormat("<form method=\"post\" action=\"%s&<@UserReferenceArgument>\">\r\n",
                         static_cast<LPCSTR>(link));
    }
    WriteTableTag(m_format, out);

    const BOOL multiTable = IsMultiTable();
    CStringList usedLabels;
    CStringList usedNames;
    for (const TColumnInfo* column : OrderedColumns()) {
        const bool checkbox = column->m_nInputKind == corvane::builders::kInputCheckbox;
        out += "<tr valign=\"top\" align=\"left\">\r\n\t<td>\r\n\t\t";
        // An editable checkbox leaves this cell empty and shows its label behind the box. A
        // read-only one has its label here like other columns.
        if (!(column->m_bEditable && checkbox))
            out += UniqueLabel(column->m_strLabel, usedLabels);
        out += "\r\n\t</td>\r\n\t<td>\r\n\t\t";
        if (column->m_bEditable) {
            CString current;
            column->WriteDisplayValue(current);
            // ForEachEditableField repeats this naming: the same column order, a fresh list, and a
            // name drawn for editable columns alone. A change on one side would make the actions
            // read arguments that the form does not send.
            CString name = MakeFieldName(*column, multiTable, &usedNames);
            column->WriteValueField(out, name, current);
            if (checkbox)
                out += column->m_strLabel;
        } else {
            column->WriteDisplayValue(out);
        }
        out += "\r\n\t</td>\r\n</tr>\r\n";
    }
    out += "</table>\r\n";
    if (updateForm) {
        // The delete button belongs to the second form; here it would submit an update.
        WriteButtons(out, THtmlButton::kDelete);
        out += "\r\n</form>\r\n";
    }
    if (m_bDelete && !m_strDeleteTable.IsEmpty()) {
        CString hidden;
        TColumnList keys;
        // The keys of the delete table alone, which can be fewer than those in the update link.
        CollectTableKeyColumns(m_strDeleteTable, keys);
        WriteKeyHiddenFields(keys, hidden);
        out.AppendFormat("<form method=get action=\"<@cgi><@appfile>\">\r\n%s\r\n",
                         static_cast<LPCSTR>(hidden));
        WriteButtons(out, THtmlButton::kReset | THtmlButton::kFind | THtmlButton::kUpdate);
        out += "\r\n</form>\r\n";
    }
    // The block closes after both forms, so that the key tags in them still refer to the record.
    out += "</@ROWS>\r\n" + m_strFooter + "\r\n";
}
