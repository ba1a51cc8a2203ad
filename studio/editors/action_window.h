#pragma once
// CActionWindow: the base of every action editor, a form view bound to one action item and the
// file's list of items. It loads the item's specification into its controls and writes every
// change back at once: each edit marks the tree entries and the owning file modified, puts the
// mark of an unsaved edit into the frame's title and reloads the item's other open editor, so
// both views of one action stay equal. It also sizes its frame, routes Save through itself so
// the edit in progress is kept, and offers the data-source, context-menu and layout services
// that all editors share.
//
// An editor lives either in its own editor frame with an editor document (CActionWindowDoc) or
// in the pane beside the markup pane's tree. The shell finds it by its run-time class name
// "CActionWindow".
//
// GUI thread only.

#include "platform/afx/form_view.h"
#include "studio/editors/core/column_resolution.h"
#include "studio/editors/core/property_tables.h"
#include "studio/services/action_windows.h"

class CActionItem;
class CActionMatch;
class CActionTreeCtrl;
class CActionWindowDoc;
class CColumnBaseInfo;
class CDocTemplate;
class CDocument;
class CMenu;
class CProjectItemList;
class TSearchSpecification;

class CActionWindow : public CFormView, public corvane::shell::CActionEditorView {
    DECLARE_DYNCREATE(CActionWindow)
public:
    // The empty form.
    static constexpr UINT kEmptyFormTemplate = 854;

    CActionWindow();
    explicit CActionWindow(UINT nIDTemplate);
    ~CActionWindow() override;

    // --- Binding and loading ---
    // Binds the editor to the item and the file's item list. Editors load their controls after
    // calling the base, then set m_bLoaded.
    void SetAction(CActionItem* pItem, void* pItemList) override;
    // Binds a view made inside an existing window: a new editor document from the template when
    // the view has none, given the item and list; then SetAction and the command flags.
    void AttachToItem(CDocTemplate* pTemplate, CActionItem* pItem, void* pItemList);
    // Writes the controls back into the bound item's specification; editors end by calling the
    // base, which tells the studio the action changed.
    void SaveAction() override;
    void UpdateCommandFlags(int actionType) override;
    // TRUE when the controls may be left.
    virtual BOOL ValidateInput() { return TRUE; }
    // Loads the controls again after the action was changed from outside.
    virtual void ReloadFromAction() {}
    // Enables the controls from m_bEditable.
    virtual void EnableControls() {}
    // Where a find starts in the editor (the focused control and its caret, or the first
    // property from the top; rows from 0, -1 for a whole control). An editor without texts of
    // its own leaves the match at the action's first property.
    virtual BOOL GetFindStart(CActionMatch& match, BOOL bFromTop);
    // Selects a found match in the control that shows it; the base, in the edit that the
    // property table of the action's kind names.
    virtual void ShowMatch(const CActionMatch& match);
    // Replaces the match shown there with the text; the base, in that edit. FALSE when no
    // control took it.
    BOOL ReplaceMatch(const CActionMatch& match, int nUnused, LPCSTR lpszText);
    // Forgets the bound item without writing to it: the item is going away.
    virtual void DetachAction();
    // Writes the controls back and lets the item go, as the window's end does, while the view
    // stays to be bound to another action.
    void ReleaseAction();
    // Whether a released view may be bound to another action in place of a new view of its
    // class. Only editors whose SetAction loads every control anew say so; the plain editor
    // shows nothing of the action.
    virtual BOOL CanRebind() const;
    void CloseParentFrame();
    // Appends an item for the bound action to the list (the properties window's selection).
    BOOL AddSelectedProjectItems(CProjectItemList& items);

    CActionItem* GetActionItem() const { return m_pActionItem; }
    void* GetActionItemList() const { return m_pItemList; }
    int GetActionType() const { return m_nActionType; }
    void SetTreeCtrl(CActionTreeCtrl* pTree) { m_pTreeCtrl = pTree; }
    CActionTreeCtrl* GetTreeCtrl() const { return m_pTreeCtrl; }
    // The document that owns the action, kept in the editor document when there is one.
    virtual void SetOwnerDocument(CDocument* pDocument);
    CDocument* GetOwnerDocument() const;
    CZeltaActionDocument* GetOwnerActionDocument() const;
    CActionWindowDoc* GetEditorDocument() const;
    BOOL IsClassFileAction() const;
    BOOL IsEditable() const { return m_bEditable; }
    BOOL IsLoaded() const { return m_bLoaded; }

    // --- Changes ---
    // Every change the user makes: the tree entries and the file are marked, the title gets
    // its mark, and once loaded the controls are written back and the other editor reloaded.
    void SetModified();
    // Asks the owners whether the action may be changed (bQuiet: without asking the user) and
    // enables the controls from the answer.
    void RefreshEditable(BOOL bQuiet);
    // The frame's title: the file, the class file's method and the action.
    virtual void UpdateFrameTitle();

    // --- Data source ---
    virtual void SetDataSource(LPCSTR lpszName);
    virtual CString GetDataSourceName();
    void RefreshDataSource();

    // --- Layout ---
    // Sizes the editor frame for the form: tracking sizes (-1 keeps a component), and the size
    // the frame opens with unless it opened at the action's remembered place. Scaled for large
    // dialog fonts.
    void SizeParentFrame(CPoint minimum, CPoint maximum, CPoint size);
    // Moves the child control to the point (client coordinates); a width or height of 0 keeps
    // the control's own. FALSE, moving nothing, for a missing control or an empty result.
    BOOL PlaceControl(UINT nID, CRect& rect, CPoint topLeft, int width, int height);
    // Tracks the popup, or the editor's Action popup, at the screen point.
    void TrackContextMenu(int x, int y, CMenu* pPopup);

    // --- Column services of the database editors ---
    static DWORD GetColumnKind(const CColumnBaseInfo* pRecord);
    static CString GetFirstQualifiedName(const CObList& records);
    // FALSE when the current catalogue holds the table with its columns loaded.
    static BOOL IsTableMissing(const CString& table);
    // Settles each record's table and kind (column_resolution.h).
    static void ResolveColumns(TSearchSpecification* pSpecification, CObList& records);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    // The row of the match's property in the property table of the bound action's kind, when
    // the editor is where it is shown; null otherwise.
    const corvane::editors::PropertyRow* MatchRow(const CActionMatch& match) const;
    // Save, Save As and Save As Run-Only: the grid edit in progress is kept, the editor written
    // back, and the command given to the owning file.
    BOOL RouteSaveCommand(UINT nID);

    LRESULT OnActionModified(WPARAM wParam, LPARAM lParam);
    LRESULT OnEditQuery(WPARAM wParam, LPARAM lParam);
    LRESULT OnValidateQuery(WPARAM wParam, LPARAM lParam);
    void OnClose();
    void OnDestroy();
    void OnRButtonUp(UINT nFlags, CPoint point);
    void OnSetDataSource();
    void OnUpdateSetDataSource(CCmdUI* pCmdUI);
    // Insert Meta Tag, Insert Custom Column and Insert Criteria Separator belong to the focused
    // grid, list or smart edit, which the command routing never reaches by itself.
    void OnInsertMetaTag();
    void OnUpdateInsertMetaTag(CCmdUI* pCmdUI);
    void OnInsertCustomColumn();
    void OnUpdateInsertCustomColumn(CCmdUI* pCmdUI);
    void OnInsertCriteriaSeparator();
    void OnUpdateInsertCriteriaSeparator(CCmdUI* pCmdUI);
    void OnSqlQuery();
    void OnUpdateSqlQuery(CCmdUI* pCmdUI);
    void OnViewProperties();
    // Find and Replace search the action's file from this editor; a smart edit with the focus
    // gives its selection as the text to find.
    void OnEditFind();
    void OnEditReplace();
    void OnUpdateEditFind(CCmdUI* pCmdUI);
    // Tells the properties window and the workspace that this editor's action is the current
    // one: the editor, then the action as a project item.
    void AnnounceAction();
    // The Assign editor announces its selected assignment after the action; others nothing.
    virtual void AnnounceEditorSelection() {}
    // The last write-back, then the item and the find dialogs forget this editor.
    void LeaveItem();
    DECLARE_MESSAGE_MAP()

    int m_nActionType = 0;
    CActionItem* m_pActionItem = nullptr;
    void* m_pItemList = nullptr;
    CActionTreeCtrl* m_pTreeCtrl = nullptr;
    CDocument* m_pOwnerDocument = nullptr;
    CPoint m_contextPoint;
    BOOL m_bEditable = TRUE;
    BOOL m_bLoaded = FALSE;
    BOOL m_bModificationGuard = TRUE;
    BOOL m_bClosing = FALSE;
};
