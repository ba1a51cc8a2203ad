#pragma once
// The studio's modeless Find dialog over the current window, the current file, the current method
// of a class file or every file of the project. It does not search flat texts in action files:
// it walks the actions and each action's text properties and shows each match where the user
// edits it (the action's editor, its HTML window, the actions tree, the method's window or the
// Properties window), closing the window of the previous match first. Files the project walk
// opens itself are closed again when the walk leaves them, unless they were modified.
//
// Each Find Next finds at most one match and keeps the walk's state for the next press. The
// Replace dialog derives from this class and reuses its state, history and walks through the
// protected members.
//
// GUI thread only. The dialog deletes itself when its window goes.

#include <memory>

#include "model/property_search.h"
#include "platform/afx/dialog.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "studio/services/search_dialog.h"
#include "studio/texteditor/core/search_engine.h"

class CActionItem;
class CActionWindow;
class CActionsWindow;
class CDocument;
class CView;
class CZeltaActionDocument;

class CFindDialog : public CDialog, public corvane::shell::CSearchDialog {
public:
    static constexpr UINT IDD = 429;
    static constexpr UINT IDC_FIND_NEXT = 1552;
    static constexpr UINT IDC_FIND_TEXT = 1553;
    static constexpr UINT IDC_MATCH_CASE = 1554;
    static constexpr UINT IDC_REGULAR_EXPRESSION = 1555;
    static constexpr UINT IDC_CURRENT_WINDOW = 1556;
    static constexpr UINT IDC_CURRENT_FILE = 1557;
    static constexpr UINT IDC_CURRENT_METHOD = 1558;
    static constexpr UINT IDC_ALL_FILES = 1559;
    static constexpr UINT IDC_START_AT_TOP = 1560;

    // Creates the window over the parent and shows it.
    explicit CFindDialog(CWnd* parent);
    ~CFindDialog() override;

    // --- The seam the main frame uses ---
    CWnd* GetWindow() override { return this; }
    void RefreshScope() override { RefreshTarget(); }
    void ForgetTarget(CWnd* pWnd) override;
    void ForgetActionItem(CActionItem* pItem) override;

    int GetScope() const { return m_nScope; }
    BOOL WasFound() const { return m_bFound; }
    // The last match: its property, item and range.
    const CActionMatch& GetMatch() const { return m_match; }
    // The action of the last match shown in a file; null for a file's own texts.
    CActionItem* GetLastMatchedItem() const { return m_pLastMatchedItem; }
    // The path of the file being searched (a text file of the project walk, else the target
    // document's); empty when none.
    CString GetSearchedPath() const;

protected:
    // The Replace dialog's form: its own template.
    CFindDialog(UINT templateId, CWnd* parent);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCancel() override;
    void PostNcDestroy() override;
    void OnDestroy();
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);

    void OnFindNext();
    void OnCurrentWindow();
    void OnCurrentFile();
    void OnCurrentMethod();
    void OnAllFilesInProject();
    void OnStartAtTop();
    void OnFindTextChange();
    void OnFindTextSelect();
    DECLARE_MESSAGE_MAP()

    // --- Target, scope and history ---
    // Takes the target from the main frame's active view and chooses the scope.
    void RefreshTarget();
    void UpdateScopeControls();
    void ResetPosition();
    BOOL CanFindNext();
    void AddToHistory(UINT comboId, const CString& text);
    void LoadHistory(LPCSTR section, UINT comboId);
    void SaveHistory(LPCSTR section, UINT comboId);
    // The end of a search: the message (or the pattern's error), then everything starts over.
    void ReportFinished();

    // --- The scope searches; non-zero when a match was found and shown ---
    BOOL SearchCurrentWindow();
    BOOL SearchCurrentFile();
    BOOL SearchCurrentMethod();
    void SearchProject();
    // Runs the search of the chosen scope; FALSE when the scope is none of the four.
    BOOL SearchInScope();

    BOOL SearchEditor();
    BOOL SearchTextView();
    BOOL SearchActionsWindow();
    BOOL SearchTreeActions();
    BOOL SearchTreeItem();
    BOOL SearchActionList(BOOL withFileTexts);
    // The action at the index of the actions window's list, or null; the walk announces it as
    // the current item only when it stops there or passes it last (AnnouncePassedAction).
    CActionItem* SelectActionAt(int index);
    void ForgetListPlace();
    // Announces the action the walk moved to last, so the Properties window shows it.
    void AnnouncePassedAction();
    BOOL SearchFileProperties();
    BOOL SearchActionItem();
    // Shows a match of the item in the window that edits its property.
    void ShowInItemWindow(CActionsWindow* pWindow, CActionItem* pItem, int32_t id);
    BOOL SearchClassFile(BOOL currentWindowOnly);
    BOOL SearchMethodName(const CString& name);
    BOOL SearchMethodProperties();
    static BOOL IsSpecialMethod(const CString& name);
    void SelectMethod(int index);
    int GetMethodName(int index, CString& name);
    BOOL SearchTextWindow();
    void CloseShownWindow();
    void CloseOpenedView(CView* pView);

    // What kind of window the last match was shown in.
    enum ShownKind { kShownNone, kShownEditor, kShownHtmlFrame, kShownMethodWindow,
                     kShownActionsWindow, kShownProperties, kShownTextView };
    void SetShownWindow(CWnd* pWnd, ShownKind kind);
    // The shown window while it still exists; null otherwise.
    CWnd* ShownWindow() const;
    // Shows a match on a property the Properties window edits.
    void ShowInPropertyWindow();
    CActionsWindow* ActionsWindow() const;
    // The actions window of a document, or null.
    static CActionsWindow* ActionsWindowOf(CZeltaActionDocument* pDocument);
    BOOL HasTarget() const;
    // Whether the view still exists as the window it was.
    static BOOL IsLive(CWnd* pWnd, HWND hWnd);

    CZeltaActionDocument* m_pTargetDocument = nullptr;
    CActionWindow* m_pTargetEditor = nullptr;
    HWND m_hTargetEditor = nullptr;
    // A view, or an edit control that takes the place of one when no view has a text.
    CWnd* m_pTargetTextView = nullptr;
    HWND m_hTargetTextView = nullptr;
    CActionItem* m_pCurrentItem = nullptr;
    CActionItem* m_pLastMatchedItem = nullptr;
    // The action the walk moved to and has not announced yet.
    CActionItem* m_pPassedItem = nullptr;
    CActionsWindow* m_pActionsWindow = nullptr;
    HWND m_hActionsWindow = nullptr;
    CView* m_pTextWindow = nullptr;
    HWND m_hTextWindow = nullptr;
    CWnd* m_pShownWindow = nullptr;
    HWND m_hShownWindow = nullptr;
    ShownKind m_shownKind = kShownNone;
    CWnd* m_pSecondShownWindow = nullptr;
    int m_nScope = 0;
    int m_nActionIndex = -1;
    int m_nMethodIndex = -1;
    int m_nFileIndex = -1;
    BOOL m_bRestart = TRUE;
    CActionMatch m_match;
    CSearchEngine m_engine;
    BOOL m_bFound = FALSE;
    BOOL m_bReplaceAll = FALSE;
    BOOL m_bOpenedByWalk = FALSE;
    BOOL m_bMethodActionsPhase = FALSE;
    CString m_strMethodName;
    BOOL m_bMethodPropertiesPhase = FALSE;
    BOOL m_bReplacePending = FALSE;
    // The file's own texts are searched until they hold no further match.
    BOOL m_bFileTextsPending = FALSE;
    // Where the walk stands in the actions window's item list.
    CPtrList* m_pCachedList = nullptr;
    int m_nCachedIndex = -1;
    POSITION m_cachedPosition = nullptr;
    int m_nMatchCase = 0;
    int m_nStartAtTop = 1;
    int m_nRegularExpression = 0;
    CString m_strFindText;

private:
    void ResetState();
    void Open(UINT templateId, CWnd* parent);
};
