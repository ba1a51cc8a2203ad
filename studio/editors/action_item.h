#pragma once
// CActionItem: the studio's node of one action of an application file or a class-file method.
// The item owns a copy of the action's specification (never the model's own object) and the
// container markers that hold the action's children in the file; it only points at the windows
// open on the action (its editor frame, the editor beside the markup pane's tree, the
// result-HTML frame and view) and at the one or two trees that show it. Every window reads and
// changes the action through the item, so all of them can be refreshed from one place.
//
// The windows clear their own pointers when they go; when the item goes first, its destructor
// unbinds every window still bound to it and clears every reference the studio keeps to it
// (the document's selected action, the find and replace target), so no window writes through
// a freed item afterwards.
//
// CActionItemSet: the cloned items of the action clipboard and of the palette's drag.
//
// GUI thread only.

#include <vector>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_geometry.h"
#include "platform/core/afx_object.h"
#include "platform/core/afx_string.h"
#include "studio/controls/lists/search_list_boxes.h"
#include "studio/controls/trees/destination_tree_ctrl.h"

class CActionTreeCtrl;
class CActionWindow;
class CDSPref;
class CDocument;
class CFrameWnd;
class CWnd;
class CZeltaActionDocument;
class TContainerSpecification;
class TQuerySpecification;
struct _TREEITEM;
using HTREEITEM = _TREEITEM*;

namespace corvane::shell {
class CHtmlPageView;
class CMainFrameServices;
}

// Output flags of an item.
enum ActionOutputFlag : WORD {
    kOutputResults = 0x1,
    kOutputNoResults = 0x2,
    kOutputError = 0x4,
    kOutputPush = 0x8,
};

class CActionItem : public CObject,
                    public IActionItemView,
                    public corvane::controls::ISearchActionItem {
    DECLARE_DYNAMIC(CActionItem)
public:
    // The root entry of a tree (the file, or a class file's method).
    static constexpr int kRootType = -1;

    CActionItem();
    CActionItem(int actionType, LPCSTR lpszName);
    CActionItem(const CActionItem&) = delete;
    CActionItem& operator=(const CActionItem&) = delete;
    ~CActionItem() override;

    // A copy without windows, trees, entries, previous name, baseline links or column layouts.
    CActionItem* Clone() const;
    // Deletes the items; a document whose selected action is one of them learns it once for
    // all, not once per item.
    static void DeleteAll(const std::vector<CActionItem*>& items);

    // --- Specification and names ---
    int GetType() const { return m_nType; }
    void SetType(int actionType) { m_nType = actionType; }
    const CString& GetName() const { return m_strName; }
    // The name before the last rename.
    const CString& GetNameBeforeRename() const { return m_strPreviousName; }
    TQuerySpecification* GetSpecification() const override { return m_pSpecification; }
    // Takes ownership and adds the output flags the specification calls for.
    void SetSpecification(TQuerySpecification* pSpecification);
    // Only adds bits: a flag cleared by hand stays cleared until the specification's text
    // changes the verdict.
    void UpdateOutputFlags();
    WORD GetOutputFlags() const { return m_wOutputFlags; }
    void SetOutputFlags(WORD flags) { m_wOutputFlags = flags; }
    // The old name becomes the previous name even when both are equal.
    void SetName(LPCSTR lpszName);
    void GetTypeName(CString& rName) const;
    void SetParentName(LPCSTR lpszName);
    void GetNameForChildren(CString& rName) const;
    void PropagateNameToContainers();
    const CString& GetParentLink() const { return m_strParentLink; }
    const CString& GetPrecedingLink() const { return m_strPrecedingLink; }
    const CString& GetPreviousParentLink() const { return m_strPreviousParentLink; }
    const CString& GetPreviousPrecedingLink() const { return m_strPreviousPrecedingLink; }
    void SetParentLink(LPCSTR lpszLink);
    void SetPrecedingLink(LPCSTR lpszLink);
    const CString& GetBaselineParentLink() const { return m_strBaselineParentLink; }
    const CString& GetBaselinePrecedingLink() const { return m_strBaselinePrecedingLink; }
    void SetBaselineLinks(LPCSTR lpszParent, LPCSTR lpszPreceding);
    const CString& GetMethodName() const { return m_strMethodName; }
    void SetMethodName(LPCSTR lpszName) { m_strMethodName = lpszName; }
    // A Branch action's target file completed against the path of the file that holds it
    // (empty: the same file). Kept beside the specification, which keeps the text as stored.
    const CString& GetBranchTarget() const { return m_strBranchTarget; }
    void SetBranchTarget(LPCSTR lpszPath) { m_strBranchTarget = lpszPath; }
    int GetExpandedState() const { return m_nExpanded; }
    void SetExpandedState(int expanded);
    void GetComments(CString& rText) const;
    // The specification's summary on one line ("\r\n" and "\t" become blanks).
    void GetSummaryLine(CString& rText) const;

    // --- Containers ---
    int GetContainerCount() const { return static_cast<int>(m_containers.GetCount()); }
    // Null outside 0 .. count-1.
    TContainerSpecification* GetContainerAt(int index) const;
    void AddContainer(TContainerSpecification* pContainer);
    void RemoveLastContainer();
    // Names the containers ContainerSpecif__<n>, raising the tree's counter before each.
    void NumberContainers(CActionTreeCtrl* pTree);
    void NumberContainers(int& counter);

    // --- Editors and windows ---
    CActionWindow* GetFrameEditor() const { return m_pFrameEditor; }
    void SetFrameEditor(CActionWindow* pEditor) { m_pFrameEditor = pEditor; }
    CActionWindow* GetPaneEditor() const { return m_pPaneEditor; }
    void SetPaneEditor(CActionWindow* pEditor) { m_pPaneEditor = pEditor; }
    CFrameWnd* GetHtmlFrame() const { return m_pHtmlFrame; }
    void SetHtmlFrame(CFrameWnd* pFrame) { m_pHtmlFrame = pFrame; }
    corvane::shell::CHtmlPageView* GetHtmlView() const { return m_pHtmlView; }
    void SetHtmlView(corvane::shell::CHtmlPageView* pView) { m_pHtmlView = pView; }
    const CRect& GetFrameRect() const { return m_frameRect; }
    void SetFrameRect(const CRect& rect) { m_frameRect = rect; }
    const CRect& GetHtmlFrameRect() const { return m_htmlFrameRect; }
    void SetHtmlFrameRect(const CRect& rect) { m_htmlFrameRect = rect; }
    void SaveEditors();
    void ReloadEditors();
    void UpdateEditorTitles();
    void CloseEditors(BOOL bRefocus);
    // CloseEditors for each item, the main frame looked up once: a paste taken back closes
    // thousands of items that have no editor.
    static void CloseEditorsOfAll(const std::vector<CActionItem*>& items, BOOL bRefocus);
    // The HTML frame, brought forward with the page of the kind in front; null when none.
    CFrameWnd* ShowEditorFrame(int pageKind);
    // The document of the actions window that shows the item; null in no tree.
    CZeltaActionDocument* GetActionDocument() const;

    // --- Trees ---
    HTREEITEM GetTreeEntry(int tree) const { return tree == 2 ? m_hEntry2 : m_hEntry1; }
    void SetTreeEntry(int tree, HTREEITEM hEntry) { (tree == 2 ? m_hEntry2 : m_hEntry1) = hEntry; }
    CActionTreeCtrl* GetTree(int tree) const { return tree == 2 ? m_pTree2 : m_pTree1; }
    void SetTree(int tree, CActionTreeCtrl* pTree) { (tree == 2 ? m_pTree2 : m_pTree1) = pTree; }
    BOOL IsInserted() const { return m_bInserted; }
    void SetInserted(BOOL bInserted) { m_bInserted = bInserted; }
    BOOL IsChanged() const { return m_bChanged; }
    void SetChanged(BOOL bChanged) { m_bChanged = bChanged; }
    BOOL IsNewItem() const { return m_bNewItem; }
    void SetNewItem(BOOL bNew) { m_bNewItem = bNew; }

    // --- Data source (database actions) ---
    BOOL IsDatabaseAction() const;
    DWORD GetDataSourceKind() const;
    void GetDataSourceName(CString& rName) const;
    BOOL IsDataSourceUnset() override;
    BOOL SetDataSource(const CDSPref* pDefinition);
    BOOL SetDataSource(const CDSPref& definition) override { return SetDataSource(&definition); }
    void ApplyDataSource(const CDSPref* pDefinition);
    void ApplyDataSource(const CDSPref& definition) override { ApplyDataSource(&definition); }
    BOOL PromptForDataSource(BOOL bOnlyIfUnset);
    void QualifyTableNames(BOOL bQualify);
    void RequalifySearchColumns();
    // The same, giving the rewritten expressions that did not fit their column (left as they
    // were) so that the caller can name them.
    void RequalifySearchColumns(CStringArray& refused);

    // --- Column layouts of the database editors, index 0 to 2 ---
    BOOL IsColumnLayoutEmpty(int index) const;
    void SetColumnLayout(int index, const CUIntArray& layout);
    void GetColumnLayout(int index, CUIntArray& layout) const;

    // --- IActionItemView ---
    int GetActionType() const override { return m_nType; }
    CString GetItemName() const override { return m_strName; }
    CString GetParentName() const override { return m_strParentLink; }
    CString GetPreviousName() const override { return m_strPrecedingLink; }

private:
    void CloseEditors(BOOL bRefocus, corvane::shell::CMainFrameServices* pMain);

    // Asks every tree that shows the item whether the action may change.
    BOOL RequestEdit() const;
    // Tells the trees that show the item that its name, links or markers changed.
    void NoteChanged();

    int m_nType = 8;
    CString m_strName;
    CString m_strPreviousName;
    CActionWindow* m_pFrameEditor = nullptr;
    CActionWindow* m_pPaneEditor = nullptr;
    CFrameWnd* m_pHtmlFrame = nullptr;
    corvane::shell::CHtmlPageView* m_pHtmlView = nullptr;
    WORD m_wOutputFlags = 0;
    TQuerySpecification* m_pSpecification = nullptr;
    CPtrList m_containers{10};
    CRect m_frameRect;
    CRect m_htmlFrameRect;
    HTREEITEM m_hEntry1 = nullptr;
    HTREEITEM m_hEntry2 = nullptr;
    CString m_strBaselineParentLink;
    CString m_strBaselinePrecedingLink;
    CString m_strPreviousParentLink;
    CString m_strPreviousPrecedingLink;
    CString m_strParentLink;
    CString m_strPrecedingLink;
    CString m_strMethodName;
    CString m_strBranchTarget;
    BOOL m_bInserted = FALSE;
    // Set by DeleteAll: the documents were told already.
    bool m_bDocumentsTold = false;
    CActionTreeCtrl* m_pTree1 = nullptr;
    CActionTreeCtrl* m_pTree2 = nullptr;
    BOOL m_bChanged = FALSE;
    BOOL m_bNewItem = FALSE;
    int m_nExpanded = 0;
    CUIntArray m_columnLayouts[3];
};

// The cloned items of a drag or of the action clipboard; the set owns them.
class CActionItemSet {
public:
    CActionItemSet() = default;
    CActionItemSet(const CActionItemSet&) = delete;
    CActionItemSet& operator=(const CActionItemSet&) = delete;
    ~CActionItemSet() { Clear(); }

    // Appends a clone of the item.
    void Add(const CActionItem* pItem);
    // Zeroes the three words and deletes every clone.
    void Clear();

    DWORD m_dwDropPoint = 0;
    DWORD m_dwOpenEditor = 0;
    DWORD m_dwReserved = 0;
    CObList m_items;
};

namespace corvane::editors {

// The action clipboard of the trees and the palette's drag payload.
CActionItemSet& ActionClipboard();
CActionItemSet& PaletteDragSet();

}  // namespace corvane::editors
