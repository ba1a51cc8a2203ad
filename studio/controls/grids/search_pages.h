#pragma once
// What the criteria and summary-column grids ask of the Search editor's windows, which live in
// libraries above the controls and implement these interfaces. The selection page is found as
// the grid's parent window; the property sheet is a window whose pointer the owning page hands
// to the grid. Both are reached by dynamic_cast, so any other window simply is not asked.
//
// GUI thread only.

#include "platform/core/afx_string.h"
#include "platform/win32/win_types.h"

class CSearchColumnInfo;
class TDSInfoClipboard;

namespace corvane::controls {

// The Search editor's selection page, parent of the summary-column and group criteria grids.
class ISelectionPageGrids {
public:
    virtual ~ISelectionPageGrids() = default;
    // The aggregate function the page holds for the column of that table; may be empty.
    virtual CString GetColumnFunction(const CString& tableName, const CString& text) = 0;
    // The summary column no longer has a function.
    virtual void ColumnFunctionRemoved(CSearchColumnInfo* record) = 0;
    // The summary column's function changed to the record's aggregate.
    virtual void ColumnFunctionChanged(CSearchColumnInfo* record) = 0;
    // Shows the data source's name on the editor's pages.
    virtual void SetDataSourceName(const CString& name) = 0;
};

// The Search editor's property sheet.
class ISearchSheetGrids {
public:
    virtual ~ISearchSheetGrids() = default;
    // TRUE when the joins page takes the clipboard's tables (it may ask the user how to join a
    // new table); the pages then show the clipboard's data-source name.
    virtual BOOL AcceptDroppedData(TDSInfoClipboard* clipboard) = 0;
    // Brings the joins page up to date, when it has been created.
    virtual void RefreshJoinsPage() = 0;
};

}  // namespace corvane::controls
