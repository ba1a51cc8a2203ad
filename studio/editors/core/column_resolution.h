#pragma once
// How the database editors decide what a column row of a query stands for: a catalogue column
// of a table, a constant expression, a variable (a meta tag) or a separator. A row that the
// action's own column catalogue (its data dictionary) knows takes its table and kind from
// there, else from the current data source's catalogue, else from its text.
//
// Rows are described as the editors' column records hold them: the row's text (a column name or
// an expression), its table (possibly owner-qualified) and its kind (0xFFFFFFFF for none).
//
// GUI thread only: the current data source's catalogue is process-wide.

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "platform/win32/win_types.h"

class CColumnInfoArray;

constexpr DWORD kColumnNoKind = 0xFFFFFFFF;
constexpr DWORD kColumnSeparatorKind = 0x21534550;  // '!SEP'
constexpr DWORD kColumnVariableKind = 0x21564152;   // '!VAR'
constexpr DWORD kColumnConstantKind = 0x21435354;   // '!CST'

// The row's own kind when it has one or names a table; otherwise '!SEP' for an empty text,
// '!VAR' for a text that begins with "<@" and ends with ">", and '!CST' for any other text.
DWORD ColumnKindOf(DWORD kind, const CString& table, const CString& text);

struct ColumnRow {
    CString text;
    CString table;  // "owner.table" or "table"; empty for a row that is no table column
    DWORD kind = kColumnNoKind;
};

// Settles the row's table and kind. The first dictionary entry whose column equals the row's
// text and, where both name one, whose table equals the row's table decides (one pair of
// enclosing quotes ignored everywhere, case ignored); then the current data source's catalogue;
// then ColumnKindOf. A constant or a variable never keeps a table.
void ResolveColumnRow(const CColumnInfoArray& dictionary, ColumnRow& row);

// Settles the table and kind of each column record of the list (Record: the workspace's column
// record class; other objects are skipped) through ResolveColumnRow: the record's owner and
// table become the row's table split at its first full stop.
template <typename Record>
void ResolveColumnRecords(const CColumnInfoArray& dictionary, CObList& records) {
    for (POSITION pos = records.GetHeadPosition(); pos != nullptr;) {
        auto* record = dynamic_cast<Record*>(records.GetNext(pos));
        if (record == nullptr)
            continue;
        ColumnRow row;
        row.text = record->GetColumnName();
        row.table = record->GetQualifiedTable();
        row.kind = record->GetKind();
        ResolveColumnRow(dictionary, row);
        record->m_strOwner.Empty();
        record->m_strTableName.Empty();
        record->SetQualifiedTable(row.table);
        record->SetKind(row.kind);
    }
}
