#pragma once
// CCustomSQLActionSheet: the property sheet inside the Direct DBMS editor. It shows the three
// free-SQL pages the database actions share (SQL text, results, output, in that tab order),
// made by the library that provides them; the editor loads and saves the action through the
// pages. The sheet lays its tab row and active page out inside the editor once the editor is
// ready, enables the pages from the editor's editable flag (pages never shown yet take the flag
// for later), and opens the editor's context menu on a right click.
//
// GUI thread only.

#include <memory>

#include "platform/afx/property_sheet.h"
#include "studio/services/editor_sheets.h"

class CCustomSQLActionSheet : public CPropertySheet {
    DECLARE_DYNAMIC(CCustomSQLActionSheet)
public:
    CCustomSQLActionSheet(LPCSTR lpszCaption, CWnd* pParentWnd, UINT iSelectPage);
    ~CCustomSQLActionSheet() override;

    // Null when the program has no such page.
    corvane::shell::CSqlActionPageBase* GetSQLTextPage() const { return m_pages[0].get(); }
    corvane::shell::CSqlActionPageBase* GetResultsPage() const { return m_pages[1].get(); }
    corvane::shell::CSqlActionPageBase* GetOutputPage() const { return m_pages[2].get(); }

    // Every page takes the editor's editable flag; a page with a window applies it at once.
    void EnableControls();
    // The tab row across the top of the sheet and the active page below it; nothing until the
    // editor is ready.
    void LayoutPages();

    // Set by the editor when its initial update begins.
    BOOL m_bReady = FALSE;

protected:
    void OnSize(UINT nType, int cx, int cy);
    void OnRButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

    std::unique_ptr<corvane::shell::CSqlActionPageBase> m_pages[3];
};
