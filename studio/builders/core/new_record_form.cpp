/*
 * Fills, stores and restores the model of a record entry form. A column takes its identity from
 * the catalogue in CopyFromCatalogue and its title and input from InitDefaults, which reads what
 * the former set, so the two run in that order. CFormInfo turns its columns, list entries, page
 * format and captions into the action's fixed-size records and back; on reading, the HTML texts
 * have a method of their own. The form and its columns own the objects in their lists.
 * MakeFormFieldNames derives the input names from the column list as it stands, so adding or
 * reordering columns can change them.
 */
#include "studio/builders/core/new_record_form.h"

#include <memory>

#include "model/new_record_builder_action.h"
#include "model/search_records.h"
#include "studio/builders/core/builder_strings.h"
#include "studio/builders/core/column_model.h"
#include "studio/builders/core/page_format.h"
#include "studio/builders/core/page_models.h"
#include "studio/shell/core/builder_field_settings.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/table_column_info.h"

// Objects made by runtime class come from the default constructor, so these three classes must
// each keep one.
IMPLEMENT_DYNCREATE(CFormButtonTitles, CObject)
IMPLEMENT_DYNCREATE(CNRFormColumnInfo, CColumnBaseInfo)
IMPLEMENT_DYNCREATE(CFormInfo, CObject)

using corvane::builders::LoadBuilderString;
using corvane::builders::MakeCode;

namespace {

// For names, which the form keeps without enclosing quotes. The quotes are stripped from a copy,
// so the action's record stays as it was.
CString Unquoted(const char* field) {
    CString text(static_cast<LPCSTR>(FieldText(field).GetString()));
    corvane::shell::StripEnclosingQuotes(text);
    return text;
}

// For values and titles, where quotes belong to the text: a fixed value stored with quotes keeps
// them.
CString Plain(const char* field) {
    return CString(static_cast<LPCSTR>(FieldText(field).GetString()));
}

// Flags are read as signed numbers: only a positive one is set.
BOOL Flag(uint32_t stored) {
    // 1 gives TRUE, 0 gives FALSE, and 0xFFFFFFFF reads as -1 and so gives FALSE as well.
    return static_cast<int32_t>(stored) > 0 ? TRUE : FALSE;
}

// Stores the text, or records it as the one that does not fit.
class CFieldWriter {
public:
    // The pointer may be null when the caller does not want the text; otherwise it must outlive
    // the writer.
    explicit CFieldWriter(CString* tooLong) : m_pTooLong(tooLong) {}

    void Store(char* field, const CString& text) {
        // Once a text has failed, later calls do nothing. A caller can therefore store a run of
        // fields and ask Ok() once at the end, and the reported text stays the first that did not
        // fit.
        if (!m_bOk)
            return;
        if (!StoreFieldText(field, static_cast<LPCSTR>(text))) {
            m_bOk = FALSE;
            if (m_pTooLong != nullptr)
                *m_pTooLong = text;
        }
    }
    BOOL Ok() const { return m_bOk; }

private:
    CString* m_pTooLong;
    BOOL m_bOk = TRUE;
};

}  // namespace

// Gives a new form usable captions at once. CFormInfo::ReadFromAction later replaces both, even
// with empty ones.
CFormButtonTitles::CFormButtonTitles()
    : m_strSaveTitle(LoadBuilderString(corvane::builders::IDS_SAVE_TITLE)),
      m_strResetTitle(LoadBuilderString(corvane::builders::IDS_RESET_VALUES_TITLE)) {}

CNRFormColumnInfo::CNRFormColumnInfo() = default;

CNRFormColumnInfo::~CNRFormColumnInfo() {
    DeleteValues();
}

// CObList holds bare pointers and does not free what they point to, so each entry is taken out and
// deleted here. The list is empty afterwards and can be filled again.
void CNRFormColumnInfo::DeleteValues() {
    while (!m_lstValues.IsEmpty())
        delete m_lstValues.RemoveHead();
}

// The base copies what the two column classes share; the lines after it add what only the form
// column holds. The value list and input options are left alone, as InitDefaults sets those.
void CNRFormColumnInfo::CopyFromCatalogue(const CColumnInfo& column) {
    CopyFrom(&column);
    m_nLength = column.m_nLength;
    m_strFieldTitle = column.m_strNote;
    m_bNotNull = column.m_bNullable ? FALSE : TRUE;
    // Required merely starts out equal to the not-null flag. They are separate fields, so
    // SetRequired can change one without the other.
    m_bRequired = m_bNotNull;
}

// Needs the table name, column name, data type and length in place, because the title lookup and
// the choice of input depend on them.
void CNRFormColumnInfo::InitDefaults() {
    // The lookup works on a copy, so the title from the catalogue survives when no record is
    // found.
    CString title = m_strFieldTitle;
    if (ReadPreferenceFieldRecord(m_strTableName, m_strColumnName, title))
        m_strFieldTitle = title;
    // Reached with an empty title either because there was neither a note nor a stored record, or
    // because the stored title itself is empty.
    if (m_strFieldTitle.IsEmpty())
        m_strFieldTitle = DefaultFieldLabel(m_strColumnName);

    const DWORD type = GetDataType();
    // This call both decides and acts: a true result means the type takes a text field and the
    // options have been filled for it. A type that neither branch accepts keeps the input type it
    // already had.
    if (corvane::builders::SetDefaultTextField(type, m_nLength, m_textOptions)) {
        m_nInputType = corvane::builders::kInputText;
    } else if (type == MakeCode("bool")) {
        using namespace corvane::builders;
        m_nInputType = corvane::builders::kInputRadioButtons;
        // Emptied first so that a second run would not leave two pairs of true and false buttons.
        DeleteValues();
        m_lstValues.AddTail(new CFieldValue(LoadBuilderString(IDS_NEW_RECORD_TRUE),
                                            LoadBuilderString(IDS_BOOL_TRUE_VALUE)));
        m_lstValues.AddTail(new CFieldValue(LoadBuilderString(IDS_NEW_RECORD_FALSE),
                                            LoadBuilderString(IDS_BOOL_FALSE_VALUE)));
    }
}

CFormInfo::CFormInfo() {
    using namespace corvane::builders;
    m_strResponseHtml = GetSnippetText(IDS_SNIPPET_NEW_RECORD_RESPONSE);
    m_strHeaderHtml = GetSnippetText(IDS_SNIPPET_NEW_RECORD_HEADER);
    m_strFooterHtml = GetSnippetText(IDS_SNIPPET_NEW_RECORD_FOOTER);
    // With the setting off, the page format keeps the values its own constructor gave it.
    if (IsSaveTableSettingsOn())
        LoadPageFormat(m_pageFormat, IDS_RECORD_BUILDER_FORMAT);
}

CFormInfo::~CFormInfo() {
    DeleteColumns();
}

void CFormInfo::DeleteColumns() {
    while (!m_lstColumns.IsEmpty())
        delete m_lstColumns.RemoveHead();
}

// Returns the first match in form order. The form still owns the result, which is valid only until
// the column is deleted.
CNRFormColumnInfo* CFormInfo::FindColumn(const CString& name) const {
    for (POSITION pos = m_lstColumns.GetHeadPosition(); pos != nullptr;) {
        auto* column = static_cast<CNRFormColumnInfo*>(m_lstColumns.GetNext(pos));
        if (column->GetColumnName() == name)
            return column;
    }
    return nullptr;
}

// Works in two stages: everything is first collected in local arrays and records, and the action
// is changed only once all of it has fitted. A failure on the way can therefore simply return.
BOOL CFormInfo::WriteToAction(TInsertGroupSpecification& action, BOOL pages,
                              CString* tooLong) const {
    CFieldWriter writer(tooLong);
    TInsertColumnInfoArray columns;
    TFieldValueInfoArray values;
    // The loop also ends once a text has failed, since nothing collected after that would be used.
    for (POSITION pos = m_lstColumns.GetHeadPosition(); pos != nullptr && writer.Ok();) {
        const auto* column = static_cast<const CNRFormColumnInfo*>(m_lstColumns.GetNext(pos));
        TInsertColumnRec record = EmptyRecord<TInsertColumnRec>();
        const CTextOptions& options = column->GetTextOptions();
        writer.Store(record.columnName, column->GetColumnName());
        record.dataType = column->GetDataType();
        writer.Store(record.tableName, column->GetTableName());
        writer.Store(record.tableOwner, column->GetOwner());
        writer.Store(record.fixedValue, column->GetFixedValue());
        writer.Store(record.fieldTitle, column->GetFieldTitle());
        record.length = static_cast<uint32_t>(column->GetLength());
        record.userInput = column->GetUserEntersValue() ? 1 : 0;
        record.required = column->GetRequired() ? 1 : 0;
        record.fixedKind = static_cast<uint32_t>(column->GetFixedValueKind());
        record.inputType = static_cast<uint32_t>(column->GetInputType());
        record.scrolling = options.m_bMultiLine ? 1 : 0;
        record.width = static_cast<uint32_t>(options.m_nWidth);
        record.maxLength = static_cast<uint32_t>(options.m_nMaxLength);
        record.height = static_cast<uint32_t>(options.m_nRows);
        writer.Store(record.defaultValue, options.m_strDefault);
        writer.Store(record.checkBoxValue, column->GetCheckboxValues().m_strCheckedValue);
        record.checked = column->GetCheckboxValues().m_bChecked ? 1 : 0;
        record.password = options.m_bPassword ? 1 : 0;
        // A record with a text that did not fit is not appended. When Append itself fails, the
        // result is FALSE but tooLong is not set, so a caller cannot count on finding a text
        // there.
        if (writer.Ok() && columns.Append(record) < 0)
            return FALSE;

        // List entries of all columns go into one flat array. Each carries its column's name,
        // which is how ReadFromAction hands it back to its owner.
        const CObList& list = column->GetValueList();
        for (POSITION at = list.GetHeadPosition(); at != nullptr && writer.Ok();) {
            const auto* entry = static_cast<const CFieldValue*>(list.GetNext(at));
            TInsertFieldValueRec value = EmptyRecord<TInsertFieldValueRec>();
            writer.Store(value.columnName, column->GetColumnName());
            writer.Store(value.name, entry->m_strLabel);
            writer.Store(value.value, entry->m_strValue);
            value.selected = entry->m_bSelected ? 1 : 0;
            if (writer.Ok() && values.Append(value) < 0)
                return FALSE;
        }
    }
    // After a failed column these stores do nothing, and the check below them returns for both
    // cases.
    TPageFormatRec format = EmptyRecord<TPageFormatRec>();
    writer.Store(format.border, m_pageFormat.m_strBorderWidth);
    writer.Store(format.cellSpacing, m_pageFormat.m_strCellSpacing);
    writer.Store(format.cellPadding, m_pageFormat.m_strCellPadding);
    writer.Store(format.backgroundColor, m_pageFormat.m_strBackgroundColor);
    writer.Store(format.borderColor, m_pageFormat.m_strBorderColor);
    if (!writer.Ok())
        return FALSE;

    // From here on nothing returns early, so the action gets the whole form.
    action.SetInsertColumns(&columns);
    action.SetFieldValues(&values);
    action.SetPageFormat(format);
    action.SetSaveButtonTitle(CText(static_cast<LPCSTR>(m_buttonTitles.GetSaveTitle())));
    action.SetResetButtonTitle(CText(static_cast<LPCSTR>(m_buttonTitles.GetResetTitle())));
    // Without pages, the HTML texts already in the action stay as they are.
    if (pages) {
        action.SetHeaderOutput(CText(static_cast<LPCSTR>(m_strHeaderHtml)));
        action.SetFooterOutput(CText(static_cast<LPCSTR>(m_strFooterHtml)));
        action.SetInsertResponse(CText(static_cast<LPCSTR>(m_strResponseHtml)));
    }
    return TRUE;
}

// Adds to the columns already present, so a caller that wants the action's form alone must call
// DeleteColumns first. Columns are read before list entries because the entries look up their
// column by name.
void CFormInfo::ReadFromAction(const TInsertGroupSpecification& action) {
    TInsertColumnInfoArray columns;
    action.GetInsertColumns(columns);
    for (uint32_t i = 0; i < columns.GetCount(); ++i) {
        const TInsertColumnRec& record = columns.At(i);
        auto column = std::make_unique<CNRFormColumnInfo>();
        column->SetColumnName(Unquoted(record.columnName));
        column->SetDataType(record.dataType);
        CString table = Plain(record.tableName);
        // Keeps what follows the first dot, as the owner has a field of its own: "sales.orders"
        // becomes "orders". The quotes come off after the cut, so they are removed from the table
        // part alone.
        const int stop = table.Find('.');
        if (stop >= 0)
            table = table.Mid(stop + 1);
        corvane::shell::StripEnclosingQuotes(table);
        column->SetTableName(table);
        column->SetOwner(Unquoted(record.tableOwner));
        column->SetFixedValue(Plain(record.fixedValue));
        column->SetFieldTitle(Plain(record.fieldTitle));
        column->SetLength(static_cast<LONG>(record.length));
        column->SetUserEntersValue(Flag(record.userInput));
        column->SetRequired(Flag(record.required));
        column->SetFixedValueKind(static_cast<short>(record.fixedKind));
        column->SetInputType(static_cast<short>(record.inputType));
        CTextOptions& options = column->GetTextOptions();
        options.m_bMultiLine = Flag(record.scrolling);
        options.m_nWidth = static_cast<short>(record.width);
        options.m_nMaxLength = static_cast<LONG>(record.maxLength);
        options.m_nRows = static_cast<short>(record.height);
        options.m_strDefault = Plain(record.defaultValue);
        options.m_bPassword = Flag(record.password);
        column->GetCheckboxValues().m_strCheckedValue = Plain(record.checkBoxValue);
        column->GetCheckboxValues().m_bChecked = Flag(record.checked);
        // The form takes ownership here; until then the unique_ptr deletes the column if something
        // throws.
        AddColumn(column.release());
    }

    TFieldValueInfoArray values;
    action.GetFieldValues(values);
    for (uint32_t i = 0; i < values.GetCount(); ++i) {
        const TInsertFieldValueRec& record = values.At(i);
        CNRFormColumnInfo* column = FindColumn(Plain(record.columnName));
        if (column == nullptr)
            continue;
        column->GetValueList().AddTail(
            new CFieldValue(Plain(record.name), Plain(record.value), Flag(record.selected)));
    }

    // PageFormat() is reached through a const_cast, but the record is copied at once and only the
    // copy is read.
    TPageFormatRec format = *const_cast<TInsertGroupSpecification&>(action).PageFormat();
    m_pageFormat.m_strBorderWidth = Plain(format.border);
    m_pageFormat.m_strCellSpacing = Plain(format.cellSpacing);
    m_pageFormat.m_strCellPadding = Plain(format.cellPadding);
    m_pageFormat.m_strBackgroundColor = Plain(format.backgroundColor);
    m_pageFormat.m_strBorderColor = Plain(format.borderColor);

    CText title;
    action.GetSaveButtonTitle(title);
    m_buttonTitles.SetSaveTitle(title.IsEmpty() ? CString() : CString(title.GetString()));
    action.GetResetButtonTitle(title);
    m_buttonTitles.SetResetTitle(title.IsEmpty() ? CString() : CString(title.GetString()));
}

// Replaces all three texts, so an empty one in the action also clears the text the form had from
// its snippets.
void CFormInfo::ReadPagesFromAction(const TInsertGroupSpecification& action) {
    auto read = [](const CText& text) {
        return text.IsEmpty() ? CString() : CString(text.GetString());
    };
    CText text;
    action.GetHeaderOutput(text);
    m_strHeaderHtml = read(text);
    action.GetFooterOutput(text);
    m_strFooterHtml = read(text);
    action.GetInsertResponse(text);
    m_strResponseHtml = read(text);
}

namespace corvane::builders {

// Each name is compared with the names already given, so the result has one entry per column, at
// the column's index, including columns the user does not enter.
void MakeFormFieldNames(const CFormInfo& form, CStringArray& names) {
    names.RemoveAll();
    const CObList& columns = form.GetColumns();
    for (POSITION pos = columns.GetHeadPosition(); pos != nullptr;) {
        const auto* column = static_cast<const CNRFormColumnInfo*>(columns.GetNext(pos));
        CString base = column->GetColumnName();
        MakeIdentifier(base);
        if (base.IsEmpty())
            base = "field";
        // Ignores case, so "id" and "ID" count as the same name.
        auto taken = [&names](const CString& name) {
            for (INT_PTR i = 0; i < names.GetSize(); ++i) {
                if (names[i].CompareNoCase(name) == 0)
                    return true;
            }
            return false;
        };
        CString name = base;
        // Tries the plain name first, then the suffixes in turn, checking each against earlier
        // names too. For columns id_1, id and ID the results are id_1, id and ID_2, because ID_1
        // is already taken by the first.
        for (int n = 1; taken(name); ++n)
            name.Format("%s_%d", static_cast<LPCSTR>(base), n);
        names.Add(name);
    }
}

}  // namespace corvane::builders
