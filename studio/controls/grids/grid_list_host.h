#pragma once
// What the editable grids need of libraries above the controls: making a data source current in
// the workspace's data-source view, the custom-column dialog, and telling the Search editor's
// selection page that a custom column was renamed. The shell installs its host once at start-up;
// without one a built-in host does nothing and opens no dialog.
//
// Also the lookups of the current data source's catalogue (shell core's catalogue service) in
// the form of the workspace's table and column records.
//
// GUI thread only.

#include <memory>

#include "platform/core/afx_string.h"
#include "platform/win32/win_defs.h"

class CColumnInfo;
class CDSPref;
class CTableInfo;
class CWnd;

namespace corvane::controls {

// The "Custom Column Entry" dialog as the grids run it.
class ICustomColumnTextDialog {
public:
    virtual ~ICustomColumnTextDialog() = default;
    // The text the dialog opens with.
    virtual void SetText(const CString& text) = 0;
    // IDOK or another result.
    virtual INT_PTR DoModal() = 0;
    // After IDOK: the text entered.
    virtual CString GetText() = 0;
};

class GridListHost {
public:
    virtual ~GridListHost() = default;
    // Makes a copy of the definition the data-source view's current data source.
    virtual void SetCurrentDataSource(const CDSPref& definition) = 0;
    // A new custom-column dialog; null when there is none to show.
    virtual std::unique_ptr<ICustomColumnTextDialog> CreateCustomColumnDialog() = 0;
    // When parent is the Search editor's selection page, renames the custom column text in all
    // its lists and grids; nothing for any other window.
    virtual void RenameCustomColumn(CWnd* parent, const CString& oldText,
                                    const CString& newText) = 0;
};

// Installs the host (null: the built-in one). The caller keeps it alive while installed.
void SetGridListHost(GridListHost* host);
GridListHost& GetGridListHost();
// Makes a copy of the definition (an empty one for null) current through the installed host.
void MakeDataSourceCurrent(const CDSPref* definition);

// The current data source's column of that (possibly owner-qualified) table, name compared
// without regard to case; null when there is none or no data source is current.
std::unique_ptr<CColumnInfo> FindCurrentDataSourceColumn(const CString& table,
                                                         const CString& column);
// The current data source's table of that (possibly owner-qualified) name, without columns.
std::unique_ptr<CTableInfo> FindCurrentDataSourceTable(const CString& name);

}  // namespace corvane::controls
