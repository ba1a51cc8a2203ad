/*
 * Builds the list of instance variables that a class's methods use and keeps it in step with their
 * actions. Names come from the actions, are counted in m_counts, and stand in the tree at the same
 * position as in the counts, which AddName, RemoveName and Clear keep true once the tree window
 * exists. Reload and RemoveMethodNames count everything afresh through Rebuild; an editor's save
 * goes a shorter way, with CollectItemNames before it and RefreshItem after it. CommitToClass
 * hands the names to the class, and a drag begun in the tree sends one name out as text.
 */
#include "studio/editors/zcf_instance_variables_view.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <cstring>

#include "model/action_kind.h"
#include "model/action_node.h"
#include "model/query_specification.h"
#include "platform/afx/ddx.h"
#include "platform/core/global_memory.h"
#include "platform/core/resources.h"
#include "platform/win32/encoded_image.h"
#include "platform/win32/gdi.h"
#include "platform/win32/image_lists.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/tree_view_control.h"
#include "platform/win32/window_api.h"
#include "storage/class_definitions.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/action_item.h"
#include "studio/editors/zcf_document.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"

namespace ed = corvane::editors;

namespace {

using View = CZCFInstanceVariablesView;

constexpr UINT IDS_INSTANCE_SCOPE = 4151;
constexpr UINT IDS_HEADING = 64231;
constexpr UINT IDB_VARIABLE_IMAGES = 758;
// The broadcasts OnBroadcast handles; the closing 0 ends the list.
constexpr UINT kViewBroadcasts[] = {kBroadcastDataSourceDefined, kBroadcastMethodDeleted, 0};

const corvane::res::StringEntry kStrings[] = {
    {IDS_INSTANCE_SCOPE, "Instance"},
    {IDS_HEADING, "Instance Variables"},
};

// The same form as the methods view's: one tree control filling it.
const corvane::res::DialogItemTemplate kItems[] = {
    {"SECTreeCtrl", View::IDC_TREE, "Tree1", 0, 0, 150, 100,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | TVS_SHOWSELALWAYS, 0},
};
const corvane::res::DialogTemplate kForm = {0, 0, 150, 100, WS_CHILD, 0, "", nullptr, 0, kItems};

// A variable's picture: a small blue box holding an "x", on white, the transparent colour.
QImage PaintVariableImage() {
    // The size must match the 16 by 16 cells that CreateImageList sets up. The box outline covers
    // pixels 2 to 13 and the cross 5 to 10, so both sit centred.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(255, 255, 255));
    QPainter p(&image);
    // Smoothed edges would blend towards white without being exactly white, and the mask made in
    // CreateImageList would leave them as a pale fringe.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0, 64, 160));
    p.setBrush(QColor(208, 224, 255));
    p.drawRect(2, 2, 11, 11);
    p.drawLine(5, 5, 10, 10);
    p.drawLine(10, 5, 5, 10);
    return image;
}

// Runs in the constructor's base-class initializer, so the dialog template is registered before
// CFormView is constructed with its number.
UINT RegisteredForm() {
    // Static, so the encoded bytes stay in place after the call, and declared first because the
    // initializer below reads them. Both initializers run once, however many views are opened.
    static const QByteArray image = corvane::res::EncodePng(PaintVariableImage());
    static const bool registered = [] {
        corvane::res::RegisterImage(corvane::res::ImageKind::kBitmap, IDB_VARIABLE_IMAGES,
                                    corvane::res::BytesOf(image));
        for (const corvane::res::StringEntry& entry : kStrings) {
            // A string that is already registered under the number is kept; the English text here
            // only fills a gap.
            if (corvane::res::FindString(entry.id) == nullptr)
                corvane::res::RegisterStrings(std::span(&entry, 1));
        }
        return true;
    }();
    (void)registered;
    return corvane::res::RegisterDialogOnce(View::kFormTemplate, &kForm);
}

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace

// --- Tree and drop target ----------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CZCFInstVarTreeCtrl, CDragTreeCtrl)

CZCFInstVarTreeCtrl::CZCFInstVarTreeCtrl() {
    m_dwDragData = kDragKind;
}

HWND CZCFInstVarTreeCtrl::GetClassFileView() {
    // By name, as the actions tree finds it.
    return OwnerAncestorOfClass(4, CRuntimeClass::FromName("CZCFView"));
}

void CZCFInstVarTreeCtrl::CreateImageList() {
    // Only the first call creates the list and adds the picture, so a repeated call cannot add it
    // twice. White becomes the transparent colour and shows the window background set here.
    if (m_images.GetSafeHandle() == nullptr &&
        m_images.Create(16, 16, ILC_COLOR | ILC_MASK, 1, 1)) {
        m_images.SetBkColor(GetSysColor(COLOR_WINDOW));
        CBitmap bitmap;
        if (bitmap.LoadBitmap(IDB_VARIABLE_IMAGES))
            m_images.Add(&bitmap, RGB(255, 255, 255));
    }
    SetImageList(&m_images, TVSIL_NORMAL);
    Invalidate();
}

DROPEFFECT CZCFInstVarDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) {
    return DROPEFFECT_COPY;
}

DROPEFFECT CZCFInstVarDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) {
    return DROPEFFECT_COPY;
}

void CZCFInstVarDropTarget::OnDragLeave(CWnd*) {}

// FALSE reports to the drag's source that no drop took place, although the pointer showed a copy.
BOOL CZCFInstVarDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) {
    return FALSE;
}

// --- View --------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCFInstanceVariablesView, CFormView)

BEGIN_MESSAGE_MAP(CZCFInstanceVariablesView, CFormView)
ON_WM_SIZE()
ON_WM_DESTROY()
ON_MESSAGE(WM_DRAGDROP_BEGIN, &CZCFInstanceVariablesView::OnTreeBeginDrag)
ON_MESSAGE(BroadcastMessage, &CZCFInstanceVariablesView::OnBroadcast)
END_MESSAGE_MAP()

CZCFInstanceVariablesView::CZCFInstanceVariablesView() : CFormView(RegisteredForm()) {}

CZCFInstanceVariablesView::~CZCFInstanceVariablesView() = default;

void CZCFInstanceVariablesView::DoDataExchange(CDataExchange* pDX) {
    CFormView::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TREE, m_tree);
}

// For the name total the result is an assign tag with NAME total, an empty VALUE for the user to
// fill in, and the SCOPE text from the string table, normally Instance.
CString CZCFInstanceVariablesView::DragText(LPCSTR lpszName) {
    CString text = "<@ASSIGN NAME=\"";
    text += lpszName;
    text += "\" VALUE=\"\" SCOPE=\"";
    text += LoadText(IDS_INSTANCE_SCOPE);
    text += "\">";
    return text;
}

// Null when the view has no document or one of another class; Rebuild, RefreshItem and
// CommitToClass each check for that.
CZCFDocument* CZCFInstanceVariablesView::GetClassFileDocument() const {
    return dynamic_cast<CZCFDocument*>(GetDocument());
}

// --- Names -------------------------------------------------------------------------------------

HTREEITEM CZCFInstanceVariablesView::RootItemAt(size_t index) const {
    // Walks the siblings from the first root item: index 0 gives the first, index 2 the third.
    // Past the end, or without a tree window, the result is null.
    HTREEITEM hItem = m_tree.GetSafeHwnd() != nullptr ? m_tree.GetRootItem() : nullptr;
    for (; hItem != nullptr && index > 0; --index)
        hItem = m_tree.GetNextSiblingItem(hItem);
    return hItem;
}

void CZCFInstanceVariablesView::AddName(LPCSTR lpszName) {
    if (lpszName == nullptr)
        return;
    // A repeated name only raises its count. Before the tree window exists the count is still
    // kept, and the Reload in OnInitialUpdate builds the rows.
    bool added = false;
    const size_t at = m_counts.Add(lpszName, &added);
    if (!added || m_tree.GetSafeHwnd() == nullptr)
        return;
    // Puts the row where the counts put the entry: position 0 goes to the top, and position 2 goes
    // after the root item at index 1. RemoveName relies on this match to find the row again.
    HTREEITEM hAfter = at == 0 ? TVI_FIRST : RootItemAt(at - 1);
    HTREEITEM hItem = m_tree.InsertItem(lpszName, 0, 0, TVI_ROOT, hAfter);
    m_tree.EnsureVisible(hItem);
}

void CZCFInstanceVariablesView::RemoveName(LPCSTR lpszName) {
    if (lpszName == nullptr)
        return;
    // The position has to be looked up before Remove, since the entry may be gone afterwards. The
    // row is deleted only when Remove returns true; while other uses remain, only the count
    // changes.
    const int at = m_counts.Find(lpszName);
    if (at < 0 || !m_counts.Remove(lpszName))
        return;
    if (HTREEITEM hItem = RootItemAt(size_t(at)))
        m_tree.DeleteItemKeepSelection(hItem);
}

void CZCFInstanceVariablesView::AddNames(int actionType, TQuerySpecification* pSpecification) {
    for (const std::string& name : ed::InstanceVariableNamesOf(actionType, pSpecification))
        AddName(name.c_str());
}

void CZCFInstanceVariablesView::AddItemNames(CActionItem* pItem) {
    if (pItem != nullptr)
        AddNames(pItem->GetType(), pItem->GetSpecification());
}

void CZCFInstanceVariablesView::CollectItemNames(CActionItem* pItem) {
    // Only one item is noted at a time, so noting another replaces the first. With a null item the
    // note is left empty.
    m_collected.clear();
    m_pCollectedItem = pItem;
    if (pItem != nullptr)
        m_collected = ed::InstanceVariableNamesOf(pItem->GetType(), pItem->GetSpecification());
}

// Suppose the noted names were a and b and the saved item now uses b and c. The uses of a and b
// are taken back, then b and c are counted, so a disappears unless another action uses it. Rebuild
// drops the note, so after a reload the item must be noted again before this shorter way applies.
void CZCFInstanceVariablesView::RefreshItem(CActionItem* pItem) {
    if (pItem == nullptr || pItem != m_pCollectedItem) {
        // Adding names whose earlier uses were never noted would count them twice.
        Reload();
    } else {
        for (const std::string& name : m_collected)
            RemoveName(name.c_str());
        // Emptied even if there is no class file to add from, so that the same uses cannot be
        // taken back a second time.
        m_collected.clear();
        if (GetClassFileDocument() != nullptr) {
            AddItemNames(pItem);
            // Noted anew: an editor may save the item again.
            CollectItemNames(pItem);
        }
    }
    // Rows may have been removed and inserted again, so no old selection is carried over.
    if (m_tree.GetSafeHwnd() != nullptr) {
        m_tree.ClearSelection();
        m_tree.Invalidate();
    }
}

void CZCFInstanceVariablesView::AddMethodTreeNames(TMethodDef* pMethod) {
    if (pMethod == nullptr)
        return;
    // Passing the root to NextPreOrder keeps the walk inside this method's body. A method without
    // a body adds nothing, and nodes without a specification are passed over.
    TActionNode* root = pMethod->GetBody();
    for (TActionNode* node = root; node != nullptr; node = TActionNode::NextPreOrder(node, root)) {
        if (node->specification != nullptr)
            AddNames(GetActionTypeOfKind(node->specification->GetKind()), node->specification);
    }
}

void CZCFInstanceVariablesView::AddMethodNames(CZCFDocument* pDocument, TMethodDef* pMethod) {
    // The action view's items hold the edits the model has not been given yet.
    CPtrList* pItems = pDocument->GetMethodItemList(CString(pMethod->name.GetString()));
    // Null means the document has no item list for the method, so the model's tree is read
    // instead. An empty list is different: it adds no names, whatever the model still holds.
    if (pItems == nullptr) {
        AddMethodTreeNames(pMethod);
        return;
    }
    for (POSITION pos = pItems->GetHeadPosition(); pos != nullptr;)
        AddItemNames(static_cast<CActionItem*>(pItems->GetNext(pos)));
}

// Counts all methods again except pLeftOut, which is only compared by address; null leaves out
// none. Without a class the list ends up empty.
void CZCFInstanceVariablesView::Rebuild(const TMethodDef* pLeftOut) {
    Clear();
    CZCFDocument* pDocument = GetClassFileDocument();
    TClassDef* pClass = pDocument != nullptr ? pDocument->GetClassDef() : nullptr;
    // The noted names belong to the counts just cleared. If they were kept, the next RefreshItem
    // would take uses out of the new counts that may not be theirs.
    m_collected.clear();
    m_pCollectedItem = nullptr;
    if (pClass == nullptr)
        return;
    if (&pClass->destructor != pLeftOut)
        AddMethodNames(pDocument, &pClass->destructor);
    if (&pClass->constructor != pLeftOut)
        AddMethodNames(pDocument, &pClass->constructor);
    // By reference, because the comparison needs the address of the method in the class; a copy
    // would never equal pLeftOut.
    for (TMethodDef& method : pClass->methods) {
        if (&method != pLeftOut)
            AddMethodNames(pDocument, &method);
    }
}

void CZCFInstanceVariablesView::Reload() {
    Rebuild(nullptr);
}

void CZCFInstanceVariablesView::RemoveMethodNames(TMethodDef* pMethod) {
    Rebuild(pMethod);
}

void CZCFInstanceVariablesView::CommitToClass() {
    CZCFDocument* pDocument = GetClassFileDocument();
    TClassDef* pClass = pDocument != nullptr ? pDocument->GetClassDef() : nullptr;
    if (pClass == nullptr)
        return;
    std::vector<std::string> names;
    // Only the names are passed on; the use counts matter to this view alone.
    for (const auto& entry : m_counts.Entries())
        names.push_back(entry.name);
    ed::CommitInstanceVariables(*pClass, names);
}

// Counts and rows are emptied together, since a position in one has to be valid in the other.
void CZCFInstanceVariablesView::Clear() {
    m_counts.Clear();
    if (m_tree.GetSafeHwnd() != nullptr)
        m_tree.DeleteAllItems();
}

// --- Window ------------------------------------------------------------------------------------

void CZCFInstanceVariablesView::OnInitialUpdate() {
    CFormView::OnInitialUpdate();
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->RegisterCodes(this, kViewBroadcasts);
    if (m_tree.GetSafeHwnd() != nullptr) {
        CRect client;
        m_tree.GetClientRect(&client);
        // Checked so that a second initial update does not add another heading.
        if (m_tree.GetColumnCount() == 0)
            m_tree.InsertColumn(0, LoadText(IDS_HEADING), LVCFMT_LEFT, client.Width());
        m_tree.CreateImageList();
    }
    // The zero sizes make OnSize read the real client area, and posting lets that happen after the
    // initial update is done.
    PostMessage(WM_SIZE, 0, 0);
    Reload();
    if (m_dropTarget.GetRegisteredWindow() == nullptr)
        m_dropTarget.Register(this);
}

void CZCFInstanceVariablesView::OnSize(UINT nType, int cx, int cy) {
    CFormView::OnSize(nType, cx, cy);
    CRect client;
    GetClientRect(&client);
    // A zero width or height, as in the message OnInitialUpdate posts, stands for the present
    // client size.
    const int width = cx != 0 ? cx : client.Width();
    const int height = cy != 0 ? cy : client.Height();
    if (m_tree.GetSafeHwnd() != nullptr)
        m_tree.SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
}

void CZCFInstanceVariablesView::OnDestroy() {
    // Done while the tree window still exists: child windows are destroyed after their parent gets
    // this message.
    Clear();
    m_dropTarget.Revoke();
    CFormView::OnDestroy();
}

LRESULT CZCFInstanceVariablesView::OnTreeBeginDrag(WPARAM, LPARAM) {
    HTREEITEM hItem = m_tree.GetSafeHwnd() != nullptr ? m_tree.GetSelectedItem() : nullptr;
    // DoDragDrop runs its own message loop, so another begin message could arrive during a drag;
    // the flag turns it away.
    if (hItem == nullptr || m_bDragging)
        return 0;
    m_bDragging = TRUE;
    const CString text = DragText(m_tree.GetItemText(hItem));
    // One byte more than the text, as CF_TEXT needs the closing null; the name total plus its tag
    // is copied with it.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size_t(text.GetLength()) + 1);
    if (block != nullptr) {
        if (void* bytes = GlobalLock(block)) {
            std::memcpy(bytes, text.GetString(), size_t(text.GetLength()) + 1);
            GlobalUnlock(block);
        }
        COleDataSource source;
        // The data source takes over the block and releases it, so it is not freed here.
        source.CacheGlobalData(CF_TEXT, block);
        const CRect start(0, 0, 3, 3);
        source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &start);
    }
    m_bDragging = FALSE;
    // The tree's own drag of items does not start.
    return 0;
}

LRESULT CZCFInstanceVariablesView::OnBroadcast(WPARAM wParam, LPARAM lParam) {
    // Both broadcasts are ignored when they carry no object.
    if (lParam == 0)
        return 0;
    // A plain Reload would bring the deleted method's names back while it is still in the class,
    // so the deletion leaves that method out instead.
    if (wParam == kBroadcastDataSourceDefined)  // an action item was changed or removed
        Reload();
    else if (wParam == kBroadcastMethodDeleted)  // the method is still in the class
        RemoveMethodNames(reinterpret_cast<TMethodDef*>(lParam));
    return 0;
}
