/*
 * Implements the node through which trees, editors and HTML pages share one action. Setters store
 * a change in the item, its specification or its container markers, and those that affect names,
 * links or markers then tell the trees, whose next sync would otherwise skip its work. The item
 * owns its specification and containers but only borrows windows, trees and documents, so its
 * destructor cuts those ties before it frees its data. Item sets hold clones and free them in
 * bulk, which asks each document only once.
 */
#include "studio/editors/action_item.h"

#include <algorithm>
#include <cstring>

#include "model/block_actions.h"
#include "model/query_specification.h"
#include "platform/afx/frame_wnd.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/action_window.h"
#include "studio/editors/core/action_tree_model.h"
#include "studio/services/application_services.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/html_pages.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/core/text_conversion.h"

using corvane::editors::ActionTypeName;
using corvane::editors::ContainerMarkerName;
using corvane::editors::IsDatabaseActionType;
using corvane::editors::OutputFlagsOf;
using corvane::editors::SetLink;
using corvane::editors::SummaryLine;

IMPLEMENT_DYNAMIC(CActionItem, CObject)

namespace {

// The tree's window when the tree and its window still exist.
CWnd* LiveTreeWindow(CActionTreeCtrl* pTree) {
    // The two tests differ: GetSafeHwnd says whether the object holds a handle, IsWindow whether
    // the system still knows that handle.
    return pTree != nullptr && pTree->GetSafeHwnd() != nullptr && ::IsWindow(pTree->m_hWnd)
               ? pTree
               : nullptr;
}

}  // namespace

CActionItem::CActionItem() = default;

CActionItem::CActionItem(int actionType, LPCSTR lpszName)
    : m_nType(actionType), m_strName(lpszName != nullptr ? lpszName : "") {}

CActionItem::~CActionItem() {
    // Every window and record that still points here learns it first, while the item's data is
    // intact, so none of them writes through it later.
    // Looked up only for an item with an editor: a paste taken back destroys thousands without.
    const auto forgetWindow = [](CWnd* pWnd) {
        // Without a main frame there is no search target to clear, so the window is passed over.
        corvane::shell::CMainFrameServices* pMain =
            pWnd != nullptr ? corvane::shell::MainFrameServices() : nullptr;
        if (pMain != nullptr)
            pMain->ForgetSearchTarget(pWnd);
    };
    if (m_pFrameEditor != nullptr) {
        forgetWindow(m_pFrameEditor);
        m_pFrameEditor->DetachAction();
        m_pFrameEditor = nullptr;
    }
    if (m_pPaneEditor != nullptr) {
        forgetWindow(m_pPaneEditor);
        m_pPaneEditor->DetachAction();
        m_pPaneEditor = nullptr;
    }
    if (m_pHtmlView != nullptr) {
        // The cast crosses from the page view's interface to its window; if it fails, null goes in
        // and nothing is looked up.
        forgetWindow(dynamic_cast<CWnd*>(m_pHtmlView));
        m_pHtmlView->DetachAction();
        m_pHtmlView = nullptr;
    }
    if (m_pHtmlFrame != nullptr) {
        forgetWindow(m_pHtmlFrame);
        if (auto* pPages = dynamic_cast<corvane::shell::CHtmlPageFrame*>(m_pHtmlFrame))
            pPages->ForgetAction();
        m_pHtmlFrame = nullptr;
    }
    const auto forgetInDocument = [this](CZeltaActionDocument* pDocument) {
        if (pDocument != nullptr && pDocument->GetSelectedAction() == this)
            pDocument->SetSelectedAction(nullptr);
    };
    // In a bulk delete DeleteAll has already cleared the selections. Otherwise two documents are
    // asked, because the active one need not be the one whose tree shows this item.
    if (!m_bDocumentsTold) {
        forgetInDocument(GetActionDocument());
        if (corvane::shell::CApplicationServices* pApp = corvane::shell::ApplicationServices())
            forgetInDocument(pApp->GetActiveActionDocument());
    }

    while (!m_containers.IsEmpty()) {
        auto* pContainer = static_cast<TQuerySpecification*>(m_containers.RemoveHead());
        // A container may be the specification object itself, and it is skipped here so that it is
        // freed once. With specification S and containers S and A, the loop deletes A, and S goes
        // just below.
        if (pContainer != m_pSpecification)
            delete pContainer;
    }
    delete m_pSpecification;
    m_pSpecification = nullptr;

    // The tree entries outlive the item, so their stored pointer is cleared. If the tree's window
    // is gone, its entries went with it and the handles must not be used.
    for (int tree = 1; tree <= 2; ++tree) {
        CActionTreeCtrl* pTree = GetTree(tree);
        HTREEITEM hEntry = GetTreeEntry(tree);
        if (LiveTreeWindow(pTree) != nullptr && hEntry != nullptr)
            pTree->ClearEntryData(hEntry);
    }
}

// Works in three passes: mark the items and collect documents, clear selections, delete. For 3000
// items of one tree the owner document is looked up once, not 3000 times. The pointers must be
// non-null and distinct, since each is dereferenced and then deleted.
void CActionItem::DeleteAll(const std::vector<CActionItem*>& items) {
    // The documents that may hold one of them as their selected action: the active one and
    // those of the trees showing them, which are few.
    std::vector<CZeltaActionDocument*> documents;
    const auto addDocument = [&documents](CZeltaActionDocument* pDocument) {
        if (pDocument != nullptr &&
            std::find(documents.begin(), documents.end(), pDocument) == documents.end())
            documents.push_back(pDocument);
    };
    if (corvane::shell::CApplicationServices* pApp = corvane::shell::ApplicationServices())
        addDocument(pApp->GetActiveActionDocument());
    std::vector<const CActionTreeCtrl*> trees;
    for (CActionItem* pItem : items) {
        // The mark has two uses: it tells the destructor to skip the documents, and it lets the
        // selection test below recognise a member of the batch without searching the vector.
        pItem->m_bDocumentsTold = true;
        for (const CActionTreeCtrl* pTree : {pItem->m_pTree1, pItem->m_pTree2}) {
            if (pTree != nullptr && std::find(trees.begin(), trees.end(), pTree) == trees.end()) {
                trees.push_back(pTree);
                addDocument(pTree->GetOwnerDocument());
            }
        }
    }
    // Has to finish before the first delete, because it reads the mark in the selected item, which
    // may be one of those about to go.
    for (CZeltaActionDocument* pDocument : documents) {
        if (CActionItem* pSelected = pDocument->GetSelectedAction();
            pSelected != nullptr && pSelected->m_bDocumentsTold)
            pDocument->SetSelectedAction(nullptr);
    }
    for (CActionItem* pItem : items)
        delete pItem;
}

CActionItem* CActionItem::Clone() const {
    auto* pClone = new CActionItem(m_nType, m_strName);
    pClone->m_strParentLink = m_strParentLink;
    pClone->m_strPrecedingLink = m_strPrecedingLink;
    pClone->m_strPreviousParentLink = m_strPreviousParentLink;
    pClone->m_strPreviousPrecedingLink = m_strPreviousPrecedingLink;
    pClone->m_wOutputFlags = m_wOutputFlags;
    pClone->m_frameRect = m_frameRect;
    pClone->m_htmlFrameRect = m_htmlFrameRect;
    pClone->m_bChanged = m_bChanged;
    pClone->m_bNewItem = m_bNewItem;
    pClone->m_nExpanded = m_nExpanded;
    pClone->m_strMethodName = m_strMethodName;
    // Assigned directly and not through SetSpecification, which would add output flags again and
    // bring back a bit that was cleared by hand in the original. Each item has its own copy
    // because each deletes what it holds.
    if (m_pSpecification != nullptr)
        pClone->m_pSpecification = m_pSpecification->Clone(nullptr);
    // The order is kept, as containers are found by their index.
    for (POSITION pos = m_containers.GetHeadPosition(); pos != nullptr;) {
        auto* pContainer = static_cast<TQuerySpecification*>(m_containers.GetNext(pos));
        pClone->m_containers.AddTail(pContainer->Clone(nullptr));
    }
    return pClone;
}

// The flags come last because they are worked out from the pointer just stored. With null they
// stay as they were.
void CActionItem::SetSpecification(TQuerySpecification* pSpecification) {
    m_pSpecification = pSpecification;
    NoteChanged();
    UpdateOutputFlags();
}

// With 0x1 stored and a verdict of 0x4 the result is 0x5; a verdict of 0 changes nothing.
void CActionItem::UpdateOutputFlags() {
    if (m_pSpecification != nullptr)
        m_wOutputFlags |= OutputFlagsOf(m_nType, m_pSpecification);
}

// The old name is saved before it is overwritten, and titles are refreshed last so that they show
// the new one. The container markers still carry the old parent name until
// PropagateNameToContainers runs.
void CActionItem::SetName(LPCSTR lpszName) {
    m_strPreviousName = m_strName;
    m_strName = lpszName != nullptr ? lpszName : "";
    if (m_pSpecification != nullptr)
        m_pSpecification->SetName(CText(m_strName.GetString()));
    NoteChanged();
    UpdateEditorTitles();
}

// A type without a name leaves the caller's string alone, so a preset text serves as fallback.
void CActionItem::GetTypeName(CString& rName) const {
    const CString name = ActionTypeName(m_nType);
    if (!name.IsEmpty())
        rName = name;
}

// Returns early on an equal name because NoteChanged would make the tree's next sync do its full
// work for nothing.
void CActionItem::SetParentName(LPCSTR lpszName) {
    const char* name = lpszName != nullptr ? lpszName : "";
    // Every sync of the tree sets each child's parent name again; most have it already.
    if (m_pSpecification != nullptr && m_pSpecification->GetParentName().EqualsBytesCase(
                                           name, static_cast<uint32_t>(std::strlen(name)), true))
        return;
    if (m_pSpecification != nullptr)
        m_pSpecification->SetParentName(CText(name));
    NoteChanged();
}

// Children hang under the first container marker when there is one, otherwise directly under the
// item. An item "Loop" whose first marker is ContainerSpecif__4 gives that marker's name, not
// "Loop".
void CActionItem::GetNameForChildren(CString& rName) const {
    const TContainerSpecification* pFirst = GetContainerAt(0);
    rName = pFirst != nullptr ? ToCString(pFirst->GetName()) : m_strName;
}

void CActionItem::PropagateNameToContainers() {
    const CText name(m_strName.GetString());
    for (POSITION pos = m_containers.GetHeadPosition(); pos != nullptr;)
        static_cast<TQuerySpecification*>(m_containers.GetNext(pos))->SetParentName(name);
    NoteChanged();
}

// Links are kept in the item, not in the specification. Unlike SetParentName, this tells the trees
// even when the link is the same.
void CActionItem::SetParentLink(LPCSTR lpszLink) {
    SetLink(m_strParentLink, m_strPreviousParentLink, lpszLink);
    NoteChanged();
}

void CActionItem::SetPrecedingLink(LPCSTR lpszLink) {
    SetLink(m_strPrecedingLink, m_strPreviousPrecedingLink, lpszLink);
    NoteChanged();
}

// Does not call NoteChanged, so recording a baseline does not by itself make a tree sync again.
void CActionItem::SetBaselineLinks(LPCSTR lpszParent, LPCSTR lpszPreceding) {
    m_strBaselineParentLink = lpszParent != nullptr ? lpszParent : "";
    m_strBaselinePrecedingLink = lpszPreceding != nullptr ? lpszPreceding : "";
}

// The item keeps the full number, the specification only whether the low byte is non-zero: 0x101
// counts as expanded, 0x100 does not.
void CActionItem::SetExpandedState(int expanded) {
    m_nExpanded = expanded;
    if (m_pSpecification != nullptr)
        m_pSpecification->SetExpanded((expanded & 0xFF) != 0);
}

// Without a specification the caller's text stays as it was, whereas GetSummaryLine empties it
// first.
void CActionItem::GetComments(CString& rText) const {
    if (m_pSpecification == nullptr)
        return;
    CText comments;
    m_pSpecification->GetComments(comments);
    rText = ToCString(comments);
}

void CActionItem::GetSummaryLine(CString& rText) const {
    rText.Empty();
    if (m_pSpecification == nullptr)
        return;
    CText summary;
    m_pSpecification->GetSummary(summary);
    rText = SummaryLine(ToCString(summary));
}

TContainerSpecification* CActionItem::GetContainerAt(int index) const {
    if (index < 0 || index >= GetContainerCount())
        return nullptr;
    POSITION pos = m_containers.FindIndex(index);
    return pos != nullptr ? static_cast<TContainerSpecification*>(m_containers.GetAt(pos))
                          : nullptr;
}

// The item takes ownership, and the new container gets the highest index. Null adds nothing,
// though the trees are still told.
void CActionItem::AddContainer(TContainerSpecification* pContainer) {
    if (pContainer != nullptr)
        m_containers.AddTail(pContainer);
    NoteChanged();
}

void CActionItem::RemoveLastContainer() {
    if (m_containers.IsEmpty())
        return;
    auto* pContainer = static_cast<TQuerySpecification*>(m_containers.RemoveTail());
    // If the last container is the specification itself, it only leaves the list, since
    // m_pSpecification still points to it.
    if (pContainer != m_pSpecification)
        delete pContainer;
    NoteChanged();
}

// The counter belongs to the tree and is passed by reference, so numbers run on from item to item
// and stay distinct within it.
void CActionItem::NumberContainers(CActionTreeCtrl* pTree) {
    if (pTree != nullptr)
        NumberContainers(pTree->ContainerCounter());
}

// The counter is raised before use: starting at 4, two containers become 5 and 6, and the next
// item begins at 7.
void CActionItem::NumberContainers(int& counter) {
    for (POSITION pos = m_containers.GetHeadPosition(); pos != nullptr;) {
        auto* pContainer = static_cast<TQuerySpecification*>(m_containers.GetNext(pos));
        pContainer->SetName(CText(ContainerMarkerName(++counter).GetString()));
    }
    NoteChanged();
}

void CActionItem::NoteChanged() {
    // A tree's next sync skips its work only while nothing it writes or reads has changed.
    if (m_pTree1 != nullptr)
        m_pTree1->NoteItemChanged();
    if (m_pTree2 != nullptr)
        m_pTree2->NoteItemChanged();
}

void CActionItem::SaveEditors() {
    if (m_pFrameEditor != nullptr)
        m_pFrameEditor->SaveAction();
    if (m_pPaneEditor != nullptr)
        m_pPaneEditor->SaveAction();
    if (auto* pPages = dynamic_cast<corvane::shell::CHtmlPageFrame*>(m_pHtmlFrame))
        pPages->StoreAllPages();
    if (m_pHtmlView != nullptr)
        m_pHtmlView->StoreActionHtml();
}

// Only the frame editor and the HTML pages are loaded again; the pane editor and the HTML view are
// not touched.
void CActionItem::ReloadEditors() {
    if (m_pFrameEditor != nullptr)
        m_pFrameEditor->ReloadFromAction();
    if (auto* pPages = dynamic_cast<corvane::shell::CHtmlPageFrame*>(m_pHtmlFrame))
        pPages->LoadAllPages();
}

void CActionItem::UpdateEditorTitles() {
    if (m_pFrameEditor != nullptr)
        m_pFrameEditor->UpdateFrameTitle();
    if (auto* pPages = dynamic_cast<corvane::shell::CHtmlPageFrame*>(m_pHtmlFrame))
        pPages->UpdateTitle();
    if (m_pPaneEditor != nullptr)
        m_pPaneEditor->UpdateFrameTitle();
}

void CActionItem::CloseEditors(BOOL bRefocus) {
    CloseEditors(bRefocus, corvane::shell::MainFrameServices());
}

void CActionItem::CloseEditorsOfAll(const std::vector<CActionItem*>& items, BOOL bRefocus) {
    corvane::shell::CMainFrameServices* pMain = corvane::shell::MainFrameServices();
    for (CActionItem* pItem : items)
        pItem->CloseEditors(bRefocus, pMain);
}

void CActionItem::CloseEditors(BOOL bRefocus, corvane::shell::CMainFrameServices* pMain) {
    // The find dialogs keep the item of their last match and of their walk.
    if (pMain != nullptr)
        pMain->ForgetActionItem(this);
    // The member is cleared before WM_CLOSE, which SendMessage handles before it returns, so code
    // that runs during the close finds no editor bound to the item.
    if (CActionWindow* pEditor = m_pFrameEditor) {
        m_pFrameEditor = nullptr;
        if (CFrameWnd* pFrame = pEditor->GetParentFrame())
            pFrame->SendMessage(WM_CLOSE);
    }
    if (CActionWindow* pPane = m_pPaneEditor) {
        m_pPaneEditor = nullptr;
        // The pane outlives the item it forgets: left bound, its last write-back would reach
        // a freed item.
        pPane->DetachAction();
        CActionTreeCtrl* pTree = pPane->GetTreeCtrl();
        // Moving focus to the tree and selecting its root takes the user off the item being
        // closed; callers closing in bulk can turn this off.
        if (bRefocus && LiveTreeWindow(pTree) != nullptr) {
            pTree->SetFocus();
            if (HTREEITEM hFile = pTree->GetRootItem())
                pTree->SelectItem(hFile);
        }
    }
    if (CFrameWnd* pFrame = m_pHtmlFrame) {
        m_pHtmlFrame = nullptr;
        pFrame->SendMessage(WM_CLOSE);
    }
}

CFrameWnd* CActionItem::ShowEditorFrame(int pageKind) {
    if (m_pHtmlFrame == nullptr)
        return nullptr;
    if (auto* pPages = dynamic_cast<corvane::shell::CHtmlPageFrame*>(m_pHtmlFrame))
        pPages->ShowPage(pageKind);
    return m_pHtmlFrame;
}

// A first tree decides even if it has no document; the second is asked only when the first is not
// set.
CZeltaActionDocument* CActionItem::GetActionDocument() const {
    if (m_pTree1 != nullptr)
        return m_pTree1->GetOwnerDocument();
    return m_pTree2 != nullptr ? m_pTree2->GetOwnerDocument() : nullptr;
}

BOOL CActionItem::IsDatabaseAction() const {
    return IsDatabaseActionType(m_nType) ? TRUE : FALSE;
}

// One answer of 0 from the windows above either tree is a veto. An item in no live tree has nobody
// to object, so the edit is allowed.
BOOL CActionItem::RequestEdit() const {
    for (int tree = 1; tree <= 2; ++tree) {
        CWnd* pWnd = LiveTreeWindow(GetTree(tree));
        if (pWnd != nullptr && SendMessageToAncestors(pWnd->m_hWnd, WM_ACTIONEDIT_QUERY, 1, 0) == 0)
            return FALSE;
    }
    return TRUE;
}

// An index outside 0 to 2 counts as empty, in line with the setter and getter, which ignore it.
BOOL CActionItem::IsColumnLayoutEmpty(int index) const {
    return index < 0 || index > 2 || m_columnLayouts[index].GetSize() == 0;
}

void CActionItem::SetColumnLayout(int index, const CUIntArray& layout) {
    if (index < 0 || index > 2)
        return;
    m_columnLayouts[index].RemoveAll();
    m_columnLayouts[index].Append(layout);
}

// Appends without clearing: an array that already holds 3 values and a stored layout of 4 ends up
// with 7, so pass an empty one.
void CActionItem::GetColumnLayout(int index, CUIntArray& layout) const {
    if (index >= 0 && index <= 2)
        layout.Append(m_columnLayouts[index]);
}

void CActionItemSet::Add(const CActionItem* pItem) {
    if (pItem != nullptr)
        m_items.AddTail(pItem->Clone());
}

// The list is emptied before the clones are deleted, so the set never holds a freed pointer.
// DeleteAll spares each clone its own document look-up.
void CActionItemSet::Clear() {
    m_dwDropPoint = 0;
    m_dwOpenEditor = 0;
    m_dwReserved = 0;
    std::vector<CActionItem*> clones;
    clones.reserve(static_cast<size_t>(m_items.GetCount()));
    while (!m_items.IsEmpty())
        clones.push_back(static_cast<CActionItem*>(m_items.RemoveHead()));
    CActionItem::DeleteAll(clones);
}

namespace corvane::editors {

// Created on first use and destroyed at program exit, when its destructor clears what is left.
// Callers share this one set, so clear it before filling it with a new copy.
CActionItemSet& ActionClipboard() {
    static CActionItemSet set;
    return set;
}

// Separate from the clipboard, so a drag from the palette leaves copied actions in place.
CActionItemSet& PaletteDragSet() {
    static CActionItemSet set;
    return set;
}

}  // namespace corvane::editors
