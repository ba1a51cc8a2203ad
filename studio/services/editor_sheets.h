#pragma once
// The property sheets that action editors host, made by the libraries above the editors: the
// file-properties sheet of the properties editor and the three pages of the Direct DBMS editor's
// sheet; and the properties window's method page, which the methods view replaces through. The editors ask for them here; a library that provides them fills the factories at
// start-up. An empty factory means the program has no such sheet or page yet.
//
// GUI thread only.

#include <functional>
#include <memory>

#include "platform/afx/property_sheet.h"

class CActionMatch;
class TMethodDef;

namespace corvane::shell {

// The studio's property sheet as the properties editor hosts it: it edits the file's (or a
// special method's) properties itself and only needs to be told when editing is allowed.
class CPropertyWindowSheetBase : public CPropertySheet {
public:
    using CPropertySheet::CPropertySheet;
    // Enables or disables the pages' controls from the hosting editor's editable flag.
    virtual void EnableControls() = 0;
};

// The pages a Direct DBMS sheet shows, in tab order.
enum class SqlActionPageKind { kSqlText, kResults, kOutput };

// One page of the free-SQL pages the database actions share. A page takes its editable flag
// before its window exists and applies it whenever it becomes active.
class CSqlActionPageBase : public CPropertyPage {
public:
    using CPropertyPage::CPropertyPage;
    // Enables or disables the page's controls from m_bEditable; called only while the page has
    // a window.
    virtual void EnableControls() = 0;

    BOOL m_bEditable = TRUE;
};

struct EditorSheetFactories {
    // The sheet of the properties editor: the caption, no parent, the first page selected.
    std::function<std::unique_ptr<CPropertyWindowSheetBase>(LPCSTR caption)> createPropertySheet;
    // A page of the Direct DBMS sheet.
    std::function<std::unique_ptr<CSqlActionPageBase>(SqlActionPageKind kind)> createSqlActionPage;
    // Replaces a match in a method's comments in the properties page showing that method, so the
    // page's edit and the method stay alike; FALSE when no page shows it.
    std::function<BOOL(const TMethodDef* method, const CActionMatch& match, LPCSTR replacement)>
        replaceInMethodPage;
};

// The one set of the process.
EditorSheetFactories& EditorSheets();

}  // namespace corvane::shell
