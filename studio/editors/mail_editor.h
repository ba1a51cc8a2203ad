#pragma once
// CEmailSplitter: the editor of a Mail action, split in two panes: above, CEmailTabDlg with the
// tab sheet of the General, Options and Attachments pages (mail_pages.h); below, CEmailBody with
// the message body. The editor hands loading, writing back, validation and find and replace to
// the pane that owns each mail property, and Tab and Shift+Tab cross between the panes.
//
// Every change of a page or the body marks the action and is written back at once. While the
// wrap width is out of range (and counts, for US ASCII) nothing is written and the editor stays
// open on its message, showing the field.
//
// RegisterActionEditors makes it the Mail kind's editor in the kinds' registry; the shell knows
// the body by "CEmailBody": the HTML tools type into the body's edit.
//
// GUI thread only.

#include <memory>

#include "platform/afx/form_view.h"
#include "studio/controls/edits/min_size_splitter.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/editors/action_window.h"
#include "studio/editors/core/property_tables.h"
#include "studio/editors/mail_pages.h"
#include "studio/services/text_views.h"

class CActionMatch;
class CEmailBody;
class CEmailTabDlg;
class TEmailSpecification;

class CEmailSplitter : public CActionWindow {
    DECLARE_DYNCREATE(CEmailSplitter)
public:
    static constexpr UINT kFormTemplate = 743;

    CEmailSplitter();
    ~CEmailSplitter() override;

    void OnInitialUpdate() override;
    BOOL ValidateInput() override;
    void SetAction(CActionItem* pItem, void* pItemList) override;
    void SaveAction() override;
    void EnableControls() override {}
    BOOL CanRebind() const override { return TRUE; }

    BOOL GetFindStart(CActionMatch& match, BOOL bFromTop);
    void ShowMatch(const CActionMatch& match);
    void ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText, LPCSTR lpszReplacement);

    CEmailTabDlg* GetTabDlg() const { return m_pTabDlg; }
    CEmailBody* GetBody() const { return m_pBody; }
    CWackyAssSplitter& GetSplitter() { return m_splitter; }

protected:
    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, CCreateContext* pContext) override;
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    void FitSplitter(int cx, int cy);
    DECLARE_MESSAGE_MAP()

    CWackyAssSplitter m_splitter;
    CEmailTabDlg* m_pTabDlg = nullptr;
    CEmailBody* m_pBody = nullptr;
    std::unique_ptr<CCreateContext> m_pContext;
    BOOL m_bSplitterBuilt = FALSE;
};

// The upper pane: the tab sheet filling it.
class CEmailTabDlg : public CFormView {
    DECLARE_DYNCREATE(CEmailTabDlg)
public:
    static constexpr UINT kFormTemplate = 748;

    CEmailTabDlg();

    void OnInitialUpdate() override;
    void SetAction(CActionItem* pItem, void* pItemList);
    BOOL SaveAction();
    BOOL ValidateInput();
    BOOL IsInputAcceptable();
    // Brings page 0, 1 or 2 to the front; other indexes do nothing.
    void SelectPage(int index);
    BOOL GetFindStart(CActionMatch& match, BOOL bFromTop);
    void ShowMatch(const CActionMatch& match);
    void ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText, LPCSTR lpszReplacement);
    void FocusActivePage();
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    CEmailTabSheet& GetSheet() { return m_sheet; }
    CEmailSplitter* GetEditor() const;

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    void OnRButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

    CEmailTabSheet m_sheet;
    BOOL m_bInitialized = FALSE;
};

// The body's edit; the HTML tools insert their text at its caret.
class CEmailBodyEdit : public CSmartEdit, public corvane::shell::CTextInsertTarget {
    DECLARE_DYNAMIC(CEmailBodyEdit)
public:
    void InsertText(LPCSTR lpszText) override;
};

// The lower pane: the message body.
class CEmailBody : public CFormView {
    DECLARE_DYNCREATE(CEmailBody)
public:
    static constexpr UINT kFormTemplate = 746;
    static constexpr UINT IDC_BODY = corvane::editors::controls::Mail::kBody;

    CEmailBody();

    void OnInitialUpdate() override;
    void SetAction(CActionItem* pItem, void* pItemList);
    BOOL SaveAction();
    BOOL GetFindStart(CActionMatch& match, BOOL bFromTop);
    void ShowMatch(const CActionMatch& match);
    void ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText, LPCSTR lpszReplacement);
    // The focus to the body with nothing selected.
    void FocusBody();
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    CEmailBodyEdit& GetEdit() { return m_edit; }
    CEmailSplitter* GetEditor() const;

protected:
    void OnSize(UINT nType, int cx, int cy);
    void OnSetFocus(CWnd* pOldWnd);
    void OnBodyChange();
    void OnBodyFocus();
    void OnInsertMetaTag();
    void OnRButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

    CEmailBodyEdit m_edit;
    TEmailSpecification* m_pSpecification = nullptr;
    CString m_strLoaded;
    BOOL m_bFilling = FALSE;
    BOOL m_bInitialized = FALSE;
};
