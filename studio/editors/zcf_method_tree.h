#pragma once
// CZCFMethodTreeCtrl: the list of a class's methods in the methods view of the class-file editor.
// Its rows are always "On_Create", "On_Destroy", then the class's ordinary methods in the order
// of the class's method list; a row carries only its text, the method's name, by which it is
// matched to its definition. The list edits the class's method list directly (adds, renames,
// deletes) and tells its parent view (CZCFMethodsView) whatever other panes must follow.
//
// Renaming is in place: a slow second click on the selected row, F2 or Ctrl+Enter opens the
// editor; Enter, Tab, a click elsewhere, scrolling or the loss of focus commit it; Esc discards
// the typed name. A name the class has already is refused with a beep: a commit from the
// keyboard leaves the editor open to correct it, any other commit closes it and the method keeps
// its name. The two first rows are never renamed or deleted.
//
// Methods are copied, cut and pasted as whole definitions through the program's two method
// holders (core/method_clipboard.h), never the system clipboard. A drag inside the list moves
// the dragged methods right after the row they are dropped on; with Ctrl, or onto another class
// file's list, copies are pasted at the end there. A drag holding a special row never starts.
//
// GUI thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/afx/image_list.h"
#include "studio/controls/grids/hits_editor.h"
#include "studio/controls/trees/drag_tree_ctrl.h"
#include "studio/editors/core/method_list_rules.h"
#include "studio/editors/core/zcf_rules.h"
#include "studio/shell/core/window_messages.h"

class CZCFMethodsView;
class TMethodDef;

class CZCFMethodTreeCtrl : public CDragTreeCtrl {
    DECLARE_DYNAMIC(CZCFMethodTreeCtrl)
public:
    static constexpr UINT kMethodImages = 757;
    static constexpr UINT_PTR kRenameTimer = 100;
    // What drags of this list announce.
    static constexpr DWORD kDragKind = 4;

    CZCFMethodTreeCtrl();
    ~CZCFMethodTreeCtrl() override;

    // The class-file view four levels above the list's owner.
    HWND GetClassFileView() override;

    // Sets up the column, the pictures and dragging, then fills the list.
    void InitMethodList(TMethodList* pMethods);
    // Binds the list (null: none) and shows its rows, "On_Create" selected and current.
    void FillMethods(TMethodList* pMethods);
    TMethodList* GetMethodList() const { return m_pMethods; }
    // Appends a row (an empty name: "New Method"); unless final the name is made unique first and
    // the caller's string gets it. The row is selected alone and current; with bNotify the parent
    // is told.
    HTREEITEM AddMethodItem(CString& name, BOOL bNotify, BOOL bFinal);
    void MakeUniqueMethodName(CString& name);
    // The class has a method of that name (letter case ignored), the special ones included.
    BOOL IsMethodNameTaken(LPCSTR lpszName);
    // Renames the definition (not the row) unless the new name is the old one or taken.
    void RenameMethod(const CString& oldName, const CString& newName);

    void BeginRename();
    // While the editor is open: applies the typed name; a refused name keeps the editor open
    // unless forced.
    void CommitRename(BOOL bForced);
    // While the editor is open: closes it, renaming nothing.
    void CancelRename();
    BOOL IsRenameEditorShown() const;
    CHitsEditor& GetRenameEditor() { return m_editor; }

    // Deletes the selected methods, after asking unless told not to; the special rows stay.
    void DeleteSelectedMethods(BOOL bWithoutQuestion);
    void DeleteMethod(HTREEITEM hRow);
    // The open editor clears its selected text; otherwise the selected methods go.
    void ClearOrDeleteSelection(BOOL bWithoutQuestion);
    void DeselectAll();
    // The current row; without one the caret row becomes current.
    HTREEITEM GetCurrentItem();
    // The first selected row, else the caret row, else the first row becomes current.
    void UpdateCurrentItem();
    void NotifySelectionToProperties();
    void NotifyMethodSelected();

    // ---- Copying and moving methods ----
    // The selected methods (else the caret row's) replace what the holder had; the special rows
    // have no definition and add nothing.
    void CopySelectedMethods(BOOL bToDragBuffer);
    // Appends copies of the held methods under free names; the holder keeps them.
    void PasteMethods(BOOL bFromDragBuffer);
    // While the rename editor is open these are its clipboard commands.
    void CopySelection(BOOL bToDragBuffer);
    void CutSelection();
    void PasteSelection(BOOL bFromDragBuffer);
    BOOL CanPaste();
    // Moves the method right after the target's (the destructor's: to the front).
    void MoveMethod(const CString& sourceName, const CString& targetName);
    // Whether a drag of the selected rows may start; it fills the drag buffer.
    LRESULT OnBeginDrag(WPARAM wParam, LPARAM lParam);
    LRESULT OnDragEnter(WPARAM wParam, LPARAM lParam);
    LRESULT OnDragLeave(WPARAM wParam, LPARAM lParam);
    LRESULT OnDragOver(WPARAM wParam, LPARAM lParam);
    // A drop here: the drag buffer is pasted, then emptied.
    LRESULT OnDropMethods(WPARAM wParam, LPARAM lParam);
    BOOL IsDragOver() const { return m_bDragOver; }

    // The rows' texts, top to bottom.
    std::vector<CString> RowNames() const;
    HTREEITEM RowAt(int index) const;
    std::vector<HTREEITEM> SelectedRows() const;
    corvane::editors::MethodSelection Selection() const;
    // The time source of the rename clicks, in milliseconds.
    void SetClock(std::function<uint64_t()> clock) { m_clock = std::move(clock); }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    CZCFMethodsView* ParentView() const;
    void EndRename(BOOL bShow, const CRect* pRect);
    // Checks the typed name; an accepted one becomes the row's text.
    BOOL ValidateNewName(const CString& text);
    void ArmRenameTimer(uint32_t delay);
    void DisarmRenameTimer();
    BOOL PreTranslateKey(MSG* pMsg);
    void OnRightPress(CPoint point);

    void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void OnDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    void OnTimer(UINT_PTR nIDEvent);
    void OnMouseMove(UINT nFlags, CPoint point);
    LRESULT OnInplaceKillFocus(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    TMethodList* m_pMethods = nullptr;
    HTREEITEM m_hCurrent = nullptr;
    HTREEITEM m_hRenaming = nullptr;
    CString m_strOldName;
    CHitsEditor m_editor;
    UINT_PTR m_nRenameTimer = 0;
    corvane::editors::RenameClicks m_clicks;
    std::function<uint64_t()> m_clock;
    BOOL m_bDragOver = FALSE;
    CImageList m_images;
};
