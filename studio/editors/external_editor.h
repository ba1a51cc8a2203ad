#pragma once
// CExternalActionWindow: the editor of an External action: a call of a library function, a
// command line (or an Apple event, shown as one) or a Java class or bean. A box at the top picks
// the kind of call; below it one of three panes shows the rest. The panes live as long as the
// editor and only the chosen one is shown. The window keeps the values and the one list of
// parameters that all panes show, so a change of kind carries them over.
//
// Each write-back makes the action anew in the class of the kind chosen, keeping its name,
// comments, outputs and flags; an editor opened and closed unchanged leaves the action as it was
// (an Apple event keeps its kind and keywords until the user picks a kind).
//
// RegisterActionEditors makes it the External kind's editor in the kinds' registry.
//
// GUI thread only.

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/afx/combo_box.h"
#include "platform/afx/dialog.h"
#include "platform/core/afx_collections.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/controls/grids/external_param_grid.h"
#include "studio/editors/action_window.h"
#include "studio/editors/core/external_rules.h"
#include "studio/editors/core/property_tables.h"

class CActionMatch;

// The base of the three panes: the values the editor pushes in and pulls out, the editor's list
// of parameters, and the grid's find, replace and layout.
class CExternalActionView : public CDialog {
    DECLARE_DYNAMIC(CExternalActionView)
public:
    static constexpr UINT IDC_GRID = corvane::editors::controls::External::kGrid;

    CExternalActionView(UINT nIDTemplate, CWnd* pParent);

    virtual BOOL GetFindStart(CActionMatch& match, BOOL bFromTop);
    // A match in the control that the property table of the pane's kind names.
    void ShowMatch(const CActionMatch& match);
    void ReplaceMatch(const CActionMatch& match, int nUnused, LPCSTR lpszText);
    // The edits' texts into the values.
    virtual void ReadControls() {}
    // From the editable flag of the editor that holds the pane.
    virtual void EnableControls() = 0;
    virtual CExternalActionListCtrl* GetListCtrl() { return nullptr; }

    // A code with fewer than four characters is padded with blanks.
    void SetEventClass(uint32_t code);
    void SetEventCode(uint32_t code);
    // The controls and the grid from the values; not reported as a change.
    void LoadControls();
    // Ends the grid's cell edit, keeping its text.
    void CommitGridEdit();

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    CString m_strServer;
    CString m_strPort;
    BOOL m_bBean = FALSE;
    CString m_strTarget;
    uint32_t m_eventClass = 0x3F3F3F3F;
    uint32_t m_eventCode = 0x3F3F3F3F;
    // The editor's list, set by the editor.
    CPtrList* m_pParams = nullptr;
    // The control that last had the focus: an edit or the grid.
    CWnd* m_pFocused = nullptr;

protected:
    // The pane's own controls from the values.
    virtual void FillControls() {}
    // The action kind the pane edits, whose property table names its controls.
    virtual ActionKind Kind() const = 0;
    // The row of the match's property when the pane shows it; null otherwise.
    const corvane::editors::PropertyRow* MatchRow(const CActionMatch& match) const;
    // The grid's kind and heading ids.
    virtual int GridKind() const = 0;
    virtual void HeadingIds(UINT& first, UINT& second) const = 0;
    // The text limits, the edits' set-up.
    virtual void InitControls() {}
    // The edits' places; the grid follows them.
    virtual void LayoutEdits(const CRect&) {}
    BOOL IsEditorEditable() const;
    void EnableIds(std::initializer_list<UINT> ids, BOOL enable);
    void SetupColumns();
    void NotifyModified();
    // The value an edit shows: target, server or port; null for other ids.
    CString* ValueOfEdit(UINT id);
    void StretchToRight(UINT id, const CRect& client);
    int SelectionStart(CWnd* edit) const;
    int GridRow();

    void OnEditSetFocus(UINT nID);
    void OnEditKillFocus(UINT nID);
    void OnEditChange(UINT nID);
    void OnGridSetFocus();
    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    void OnRButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

    CExternalActionListCtrl m_grid;
    // Set while the pane fills its own controls.
    BOOL m_bFilling = FALSE;
};

// The call of a library function: the library and the values by position.
class CExternalWinView : public CExternalActionView {
    DECLARE_DYNAMIC(CExternalWinView)
public:
    static constexpr UINT kTemplate = 257;
    static constexpr UINT IDC_DLL_LABEL = 1687;
    static constexpr UINT IDC_DLL = corvane::editors::controls::External::kDll;
    static constexpr UINT IDC_PARAMS_LABEL = 1688;
    static constexpr int kTargetLimit = 128;

    explicit CExternalWinView(CWnd* pParent = nullptr);

    BOOL GetFindStart(CActionMatch& match, BOOL bFromTop) override;
    void ReadControls() override;
    void EnableControls() override;
    CExternalActionListCtrl* GetListCtrl() override { return &m_grid; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void FillControls() override;
    ActionKind Kind() const override { return kKindExternalDLL; }
    int GridKind() const override { return corvane::controls::kExternalParamWindows; }
    void HeadingIds(UINT& first, UINT& second) const override;
    void InitControls() override;
    void LayoutEdits(const CRect& client) override;

    CSmartEdit m_target;
};

// A command line: the command and its environment variables by name.
class CExternalUnixView : public CExternalActionView {
    DECLARE_DYNAMIC(CExternalUnixView)
public:
    static constexpr UINT kTemplate = 258;
    static constexpr UINT IDC_COMMAND_LABEL = 1691;
    static constexpr UINT IDC_COMMAND = corvane::editors::controls::External::kCommand;
    static constexpr UINT IDC_VARIABLES_LABEL = 1692;
    static constexpr int kTargetLimit = 128;

    explicit CExternalUnixView(CWnd* pParent = nullptr);

    BOOL GetFindStart(CActionMatch& match, BOOL bFromTop) override;
    void ReadControls() override;
    void EnableControls() override;
    CExternalActionListCtrl* GetListCtrl() override { return &m_grid; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void FillControls() override;
    ActionKind Kind() const override { return kKindExternal; }
    int GridKind() const override { return corvane::controls::kExternalParamUnix; }
    void HeadingIds(UINT& first, UINT& second) const override;
    void InitControls() override;
    void LayoutEdits(const CRect& client) override;

    CSmartEdit m_target;
};

// A Java class or bean on a Java server, with its arguments by position.
class CExternalJavaView : public CExternalActionView {
    DECLARE_DYNAMIC(CExternalJavaView)
public:
    static constexpr UINT kTemplate = 10003;
    static constexpr UINT IDC_SERVER_LABEL = 1656;
    static constexpr UINT IDC_SERVER = corvane::editors::controls::External::kServer;
    static constexpr UINT IDC_PORT_LABEL = 1657;
    static constexpr UINT IDC_PORT = corvane::editors::controls::External::kPort;
    static constexpr UINT IDC_CLASS = 1406;
    static constexpr UINT IDC_BEAN = 1407;
    static constexpr UINT IDC_PATH_LABEL = 1494;
    static constexpr UINT IDC_PATH = corvane::editors::controls::External::kPath;
    static constexpr UINT IDC_ARGUMENTS_LABEL = 1686;
    static constexpr int kServerLimit = 128;
    static constexpr int kPortLimit = 16;
    static constexpr int kPathLimit = 128;

    explicit CExternalJavaView(CWnd* pParent = nullptr);

    BOOL GetFindStart(CActionMatch& match, BOOL bFromTop) override;
    void ReadControls() override;
    void EnableControls() override;
    CExternalActionListCtrl* GetListCtrl() override { return &m_grid; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void FillControls() override;
    ActionKind Kind() const override { return kKindJava; }
    int GridKind() const override { return corvane::controls::kExternalParamJava; }
    void HeadingIds(UINT& first, UINT& second) const override;
    void InitControls() override;
    void LayoutEdits(const CRect& client) override;
    void OnClassClicked();
    void OnBeanClicked();
    DECLARE_MESSAGE_MAP()

    CSmartEdit m_server;
    CSmartEdit m_port;
    CSmartEdit m_path;
};

class CExternalActionWindow : public CActionWindow {
    DECLARE_DYNCREATE(CExternalActionWindow)
public:
    static constexpr UINT kFormTemplate = 225;
    static constexpr UINT IDC_TYPE = 1365;
    static constexpr UINT IDC_SEPARATOR = 1638;

    CExternalActionWindow();
    ~CExternalActionWindow() override;

    void OnInitialUpdate() override;
    void SetAction(CActionItem* pItem, void* pItemList) override;
    // Nothing is written while the call is as it was loaded.
    void SaveAction() override;
    void EnableControls() override;
    BOOL CanRebind() const override { return TRUE; }

    // Find and replace: the current pane's.
    BOOL GetFindStart(CActionMatch& match, BOOL bFromTop);
    void ShowMatch(const CActionMatch& match);
    void ReplaceMatch(const CActionMatch& match, int nUnused, LPCSTR lpszText);

    CExternalActionView* GetCurrentPane() const { return m_pCurrentPane; }
    CExternalWinView& GetDllPane() { return m_dllPane; }
    CExternalUnixView& GetCommandPane() { return m_commandPane; }
    CExternalJavaView& GetJavaPane() { return m_javaPane; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnSize(UINT nType, int cx, int cy);
    void OnTypeChanged();
    DECLARE_MESSAGE_MAP()

    void FillTypeBox();
    void SelectPane();
    void LayoutPane();
    void PushToPane();
    void PullFromPane();
    BOOL IsItemsEditor() const;
    void DeleteParams();

    CExternalWinView m_dllPane;
    CExternalUnixView m_commandPane;
    CExternalJavaView m_javaPane;
    CExternalActionView* m_pCurrentPane = nullptr;
    corvane::editors::ExternalCall m_call;
    CPtrList m_params;
    CComboBox m_type;
    // The call as loaded: while it is unchanged, nothing is written.
    corvane::editors::ExternalCall m_loadedCall;
    std::vector<std::pair<CString, CString>> m_loadedParams;
    int m_nLoadedPane = -1;
};
