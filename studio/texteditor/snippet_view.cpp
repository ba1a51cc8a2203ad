/*
 * Runs the workspace tab that shows the snippet libraries as a tree with a find bar above it.
 * Loading copies the library records into records the view owns; a tree item holds a pointer to
 * its record, and a map leads from a snippet's record back to its item. Commands change the tree
 * and the records first and then write the whole top-level branch to its file. Deleting a snippet
 * starts by closing its open editor, because that editor still refers to the record. Records and
 * remembered item handles are dropped in the tree's delete notification, so the tree window has to
 * go before the containers it refers to.
 */
#include "studio/texteditor/snippet_view.h"

#include <algorithm>
#include <cstring>

#include "base/paths.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/button_ctrl.h"
#include "platform/afx/dc.h"
#include "platform/afx/document.h"
#include "platform/afx/edit_ctrl.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/menu.h"
#include "platform/afx/view.h"
#include "platform/afx/win_app.h"
#include "platform/core/global_memory.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/message_box.h"
#include "studio/builders/core/builder_strings.h"
#include "studio/services/application_services.h"
#include "studio/services/class_lookup.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/user_message_box.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/file_operations.h"
#include "studio/shell/core/program_paths.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/texteditor/syntax_color_edit_view.h"
#include "studio/workspace/workspace_wnd.h"

namespace te = corvane::texteditor;
namespace sh = corvane::shell;

namespace {

// TVS_EDITLABELS is what makes the tree send the label-edit notifications that renaming rests on.
// TVS_SHOWSELALWAYS keeps the selection visible while the focus is in the find box or in an
// editor.
constexpr DWORD kTreeStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES |
                             TVS_LINESATROOT | TVS_EDITLABELS | TVS_SHOWSELALWAYS;
// The find bar above the tree.
constexpr int kFindBarHeight = 60;
// The configuration key of the find history's subkey.
constexpr UINT IDS_CONFIGURATION_KEY = 63820;
// The section holds the values String1, String2 and so on, written by SaveFindHistory and read by
// LoadFindHistory.
constexpr char kFindHistorySection[] = "SnippetFindString";
// The scope entry that stands for the whole tree. It is recognised by its text, so the entry added
// to the list and the comparisons must use the same constant.
constexpr char kScopeAll[] = "All";
constexpr UINT IDS_STUDIO_CAPTION = 100;

// Both members stay empty until SetSnippetFolders is called. CurrentLocations reads an empty
// member as "use the default folder".
struct FolderOverride {
    CString program;
    CString profile;
};

// A function-local static is built on first use, so callers do not depend on the order in which
// globals are initialised. The process has one set of overrides, shared by the views.
FolderOverride& Overrides() {
    static FolderOverride folders;
    return folders;
}

// Makes folders ready for a file name to be appended: "C:\Lib" becomes "C:\Lib\", and "C:\Lib\" is
// left alone. An empty string stays empty, because a lone backslash would count as an override.
CString WithBackslash(CString folder) {
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\')
        folder += '\\';
    return folder;
}

// Decides the two folders independently, an override winning over the default, so it is possible
// to redirect just one of them.
SnippetLocations CurrentLocations() {
    SnippetLocations locations;
    CText profile;
    if (!Overrides().profile.IsEmpty())
        profile = static_cast<LPCSTR>(Overrides().profile);
    else
        GetUserProfileFolder(profile);
    CString program = Overrides().program;
    if (program.IsEmpty()) {
        // The shipped files lie beside the program or in the installed share folder.
        const CString ini = ProgramFilePath(kSnippetIniFile);
        // Cuts after the last backslash and keeps it: "D:\App\x.ini" gives "D:\App\". Without a
        // backslash ReverseFind returns -1, so Left(0) gives an empty folder.
        program = ini.Left(ini.ReverseFind('\\') + 1);
    }
    locations.profileFolder = profile;
    // The program and the install location are the same folder here, whether it was overridden or
    // looked up.
    locations.programFolder = static_cast<LPCSTR>(program);
    locations.installFolder = static_cast<LPCSTR>(program);
    return locations;
}

// Passed to PrepareUserLibraries as a callback. The returned path has no room for an error, so a
// problem with the link is shown to the user right here.
CText ResolveOldShortcut(const CText& linkPath) {
    CString target;
    CUserMessage problem;
    ResolveShortcut(target, TextOrEmpty(linkPath), problem);
    ShowAnyUserMessage(problem);
    return CText(static_cast<LPCSTR>(target));
}

// The fallback steps in when the string resource does not exist. A resource that exists but is
// empty is returned as it is.
CString LoadText(UINT id, const char* fallback) {
    const char* text = corvane::res::FindString(id);
    return text != nullptr ? CString(text) : CString(fallback);
}

// Uses the stored character count instead of looking for a terminator, so a null character inside
// the text does not cut it short. A null record gives an empty text.
CString RecordText(const CSnippetNew* pRecord) {
    return pRecord != nullptr ? CString(std::string_view(TextOrEmpty(pRecord->text),
                                                         pRecord->text.GetCharCount()))
                              : CString();
}

// Whether a view is still one of the open documents' views: a snippet's editor may have been
// closed since the record learnt of it.
BOOL IsLiveView(CView* pView) {
    sh::CApplicationServices* app = sh::ApplicationServices();
    if (pView == nullptr || app == nullptr)
        return FALSE;
    CPtrList documents;
    app->GetOpenDocuments(&documents, FALSE, TRUE);
    for (POSITION pos = documents.GetHeadPosition(); pos != nullptr;) {
        auto* pDoc = static_cast<CDocument*>(documents.GetNext(pos));
        for (POSITION v = pDoc->GetFirstViewPosition(); v != nullptr;) {
            // The pointer is compared and not followed, so a view that has been destroyed since
            // can be passed in.
            if (pDoc->GetNextView(v) == pView)
                return TRUE;
        }
    }
    return FALSE;
}

// Goes from the main window to its active frame and on to that frame's active view. The result is
// null when there is no main frame or no active frame, so callers have to allow for null.
CView* ActiveEditorView() {
    auto* pMain = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    CFrameWnd* pFrame = pMain != nullptr ? pMain->GetActiveFrame() : nullptr;
    return pFrame != nullptr ? pFrame->GetActiveView() : nullptr;
}

// The record a text editor is opened on.
class RecordSource : public CSnippetSource {
public:
    // The record is borrowed. It belongs to the view's record list and must outlive this object.
    explicit RecordSource(CSnippetNew* pRecord) : record(pRecord) {}
    CString GetText() const override { return RecordText(record); }
    CString GetName() const override { return CString(record->displayPath.c_str()); }
    // This is how a record learns of its editor. OpenEditor and DeleteSnippetItem later check the
    // stored pointer with IsLiveView before they follow it.
    void SetView(CView* pView) override { record->editorView = pView; }
    CSnippetNew* GetSnippet() override { return record; }

private:
    CSnippetNew* record;
};

// Guards the broadcast in OnActivate against re-entry: an activation that happens while the
// broadcast runs is not broadcast again. The flag is shared by the views of the process.
bool g_activating = false;

}  // namespace

// Has to be called before the view is created, because LoadTree reads the folders once. Passing an
// empty string brings the default folder back.
void te::SetSnippetFolders(const CString& programFolder, const CString& profileFolder) {
    Overrides().program = WithBackslash(programFolder);
    Overrides().profile = WithBackslash(profileFolder);
}

// --- The drop target ----------------------------------------------------------------------------

DROPEFFECT CSnippetViewDropTarget::OnDragEnter(CWnd*, COleDataObject* pData, DWORD keyState,
                                               CPoint point) {
    // Entering and moving over the tree run the same test, because the pointer may already be on
    // an item when it enters.
    return m_pView->DragOver(pData, keyState, point);
}

DROPEFFECT CSnippetViewDropTarget::OnDragOver(CWnd*, COleDataObject* pData, DWORD keyState,
                                              CPoint point) {
    return m_pView->DragOver(pData, keyState, point);
}

BOOL CSnippetViewDropTarget::OnDrop(CWnd*, COleDataObject* pData, DROPEFFECT effect,
                                    CPoint point) {
    return m_pView->Drop(pData, effect, point);
}

void CSnippetViewDropTarget::OnDragLeave(CWnd*) {
    // Clears what the drag left on the tree; otherwise the last target would stay highlighted
    // after the pointer has gone elsewhere.
    m_pView->GetTree().EndDrag();
    m_pView->GetTree().SelectDropTarget(nullptr);
}

// --- The view -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CSnippetView, CWorkspaceView)

BEGIN_MESSAGE_MAP(CSnippetView, CWorkspaceView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_WM_ACTIVATE()
ON_NOTIFY(TVN_SELCHANGED, te::kSnippetTreeId, &CSnippetView::OnSelChanged)
ON_NOTIFY(TVN_BEGINLABELEDIT, te::kSnippetTreeId, &CSnippetView::OnBeginLabelEdit)
ON_NOTIFY(TVN_ENDLABELEDIT, te::kSnippetTreeId, &CSnippetView::OnEndLabelEdit)
ON_NOTIFY(TVN_DELETEITEM, te::kSnippetTreeId, &CSnippetView::OnDeleteItem)
ON_NOTIFY(TVN_ITEMEXPANDED, te::kSnippetTreeId, &CSnippetView::OnItemExpanded)
ON_NOTIFY(NM_DBLCLK, te::kSnippetTreeId, &CSnippetView::OnDblClick)
ON_NOTIFY(TVN_BEGINDRAG, te::kSnippetTreeId, &CSnippetView::OnBeginDrag)
ON_NOTIFY_EX(TTN_NEEDTEXTA, 0, &CSnippetView::OnToolTipText)
ON_MESSAGE(WM_DRAGDROP_BEGIN, &CSnippetView::OnTreeDragRequest)
ON_MESSAGE(BroadcastMessage, &CSnippetView::OnBroadcast)
ON_CBN_EDITCHANGE(te::kSnippetFindBoxId, &CSnippetView::OnFindBoxEditChange)
ON_CBN_SELCHANGE(te::kSnippetFindBoxId, &CSnippetView::OnFindBoxSelChange)
ON_CBN_SELCHANGE(te::kSnippetScopeListId, &CSnippetView::OnScopeSelChange)
ON_COMMAND(ID_SNIPPET_FIND_NEXT, &CSnippetView::FindNext)
ON_COMMAND(ID_SNIPPET_FIND_FROM_TOP, &CSnippetView::FindFromTop)
ON_COMMAND(ID_EDIT_CLEAR, &CSnippetView::OnEditClear)
ON_COMMAND(ID_SNIPPET_DELETE_SELECTED, &CSnippetView::OnDeleteSelected)
ON_COMMAND(ID_RENAME_SELECTED, &CSnippetView::OnCommandRename)
ON_COMMAND(ID_EDIT_INSERT, &CSnippetView::OnCommandInsert)
ON_COMMAND(ID_EDIT_COPY, &CSnippetView::OnCommandCopy)
ON_COMMAND(ID_SNIPPET_EDIT_SELECTED, &CSnippetView::OnCommandEdit)
ON_COMMAND(ID_SNIPPET_NEW, &CSnippetView::OnCommandNewSnippet)
ON_COMMAND(ID_SNIPPET_NEW_FOLDER_SELECTED, &CSnippetView::OnCommandNewFolder)
ON_UPDATE_COMMAND_UI(ID_RENAME_SELECTED, &CSnippetView::OnUpdateRename)
ON_UPDATE_COMMAND_UI(ID_EDIT_INSERT, &CSnippetView::OnUpdateInsert)
ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, &CSnippetView::OnUpdateDelete)
ON_UPDATE_COMMAND_UI(ID_SNIPPET_DELETE_SELECTED, &CSnippetView::OnUpdateDelete)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, &CSnippetView::OnUpdateCopy)
ON_UPDATE_COMMAND_UI(ID_SNIPPET_EDIT_SELECTED, &CSnippetView::OnUpdateEdit)
ON_UPDATE_COMMAND_UI(ID_SNIPPET_NEW, &CSnippetView::OnUpdateAdd)
ON_UPDATE_COMMAND_UI(ID_SNIPPET_NEW_FOLDER_SELECTED, &CSnippetView::OnUpdateAdd)
END_MESSAGE_MAP()

CSnippetView::CSnippetView() = default;

CSnippetView::~CSnippetView() {
    // The tree's notifications must reach a whole view.
    if (::IsWindow(GetSafeHwnd()))
        DestroyWindow();
    // Destroying the tree calls OnDeleteItem, which still looks into both containers. Emptying
    // them earlier would leave tree items pointing at freed records.
    m_itemMap.clear();
    m_records.clear();
}

// The window starts with an empty rectangle. The child controls get their real places in OnSize
// once the workspace gives the view a size.
BOOL CSnippetView::CreateInWorkspace(CWorkspaceWnd* pWorkspace, CWnd* pParent, UINT nID) {
    return CreateViewWindow(pWorkspace, "SnippetView", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0),
                            pParent, nID);
}

// Builds the labels, the tree, the find bar's controls and the broadcast registration, and loads
// the libraries last. LoadTree fills the scope list and selects an item, which in turn reads the
// scope list, so the controls must exist by then. Returning -1 makes the creation of the window
// fail.
int CSnippetView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CWorkspaceView::OnCreate(lpCreateStruct) == -1)
        return -1;
    // Done before the bitmaps and texts are looked up, both here and in LoadTree.
    te::RegisterSnippetResources();
    HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    m_findLabel = std::make_unique<CStatic>();
    m_findLabel->Create("&Find:", WS_CHILD | WS_VISIBLE, CRect(5, 10, 30, 30), this,
                        te::kSnippetFindLabelId);
    m_scopeLabel = std::make_unique<CStatic>();
    m_scopeLabel->Create("&Scope:", WS_CHILD | WS_VISIBLE, CRect(5, 35, 40, 95), this,
                         te::kSnippetScopeLabelId);
    // Top and bottom are both kFindBarHeight, so the tree has no height until OnSize stretches it
    // over the rest of the view.
    if (!m_tree.Create(kTreeStyle, CRect(0, kFindBarHeight, 0, kFindBarHeight), this,
                       te::kSnippetTreeId))
        return -1;
    m_tree.ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    // The callback text makes the tooltip ask for its words each time it is shown. OnToolTipText
    // answers, so the tip can follow the item under the pointer.
    if (::IsWindow(m_tree.m_toolTip.GetSafeHwnd()))
        m_tree.m_toolTip.AddTool(&m_tree, LPSTR_TEXTCALLBACK);
    // For a combo box the height includes the list that drops down, which is why the rectangle is
    // far taller than the visible field.
    m_findBox.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN |
                         CBS_AUTOHSCROLL | CBS_HASSTRINGS,
                     CRect(30, 7, 60, 97), this, te::kSnippetFindBoxId);
    LoadFindHistory();
    m_scopeList.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT |
                           CBS_AUTOHSCROLL | CBS_HASSTRINGS,
                       CRect(43, 30, 60, 170), this, te::kSnippetScopeListId);
    m_scopeList.AddString(kScopeAll);
    m_scopeList.SetCurSel(0);
    // The font is a stock object, so it can be handed to several controls and needs no deleting.
    for (CWnd* pWnd : {static_cast<CWnd*>(m_findLabel.get()), static_cast<CWnd*>(m_scopeLabel.get()),
                       static_cast<CWnd*>(&m_findBox), static_cast<CWnd*>(&m_scopeList)})
        pWnd->SetFont(CFont::FromHandle(font));

    m_findButtons.Create(WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER |
                             CCS_NORESIZE | CCS_NOPARENTALIGN,
                         CRect(0, 30, 48, 60), this, te::kSnippetFindButtonsId);
    m_findImages.Create(16, 16, ILC_MASK | ILC_COLOR24, 2, 0);
    CBitmap buttons;
    // Pure red is the mask colour: pixels of that colour in the strip are drawn transparent.
    if (buttons.LoadBitmap(te::IDB_SNIPPET_FIND_BUTTONS))
        m_findImages.Add(&buttons, RGB(255, 0, 0));
    m_findButtons.SetImageList(&m_findImages);
    TBBUTTON rows[2] = {};
    rows[0].iBitmap = 0;
    // The command ids serve twice: the message map routes them to the find methods, and
    // OnToolTipText loads the button tips under the same numbers.
    rows[0].idCommand = int(ID_SNIPPET_FIND_NEXT);
    rows[0].fsStyle = TBSTYLE_BUTTON;
    rows[1].iBitmap = 1;
    rows[1].idCommand = int(ID_SNIPPET_FIND_FROM_TOP);
    rows[1].fsStyle = TBSTYLE_BUTTON;
    m_findButtons.AddButtons(2, rows);
    // An empty text disables both buttons, so a search cannot be started from them until something
    // has been typed or picked.
    EnableFindButtons(CString());

    if (CBroadcastNotify* broadcast = AfxGetBroadcast())
        broadcast->Register(this, kBroadcastWorkspace6005);
    LoadTree();
    return 0;
}

// Timer, drop target and broadcast registration are given up before the base class goes on, while
// the window still exists. A registration left behind would keep pointing at this view.
void CSnippetView::OnDestroy() {
    KillTimer(te::kSnippetSortTimer);
    m_dropTarget.Revoke();
    if (CBroadcastNotify* broadcast = AfxGetBroadcast())
        broadcast->Unregister(this);
    CWorkspaceView::OnDestroy();
}

// The find box starts at 30 and the scope list at 43; the buttons keep 48 pixels at the right
// edge. With cx 200 the find box is 167 wide, and the scope list is 105 wide and ends at 148, just
// before the buttons at 152. Widths and the tree's height are held at zero or more, as a narrow
// view would otherwise make them negative.
void CSnippetView::OnSize(UINT nType, int cx, int cy) {
    CWorkspaceView::OnSize(nType, cx, cy);
    if (!::IsWindow(m_tree.GetSafeHwnd()))
        return;
    m_findBox.SetWindowPos(nullptr, 30, 7, std::max(0, cx - 33), 90, SWP_NOZORDER);
    m_scopeList.SetWindowPos(nullptr, 43, 30, std::max(0, cx - 95), 140, SWP_NOZORDER);
    m_findButtons.SetWindowPos(nullptr, cx - 48, 30, 48, 30, SWP_NOZORDER);
    m_tree.SetWindowPos(nullptr, 0, kFindBarHeight, cx, std::max(0, cy - kFindBarHeight),
                        SWP_NOZORDER | SWP_NOACTIVATE);
}

// Paints the strip behind the find bar in the dialog colour. Returning TRUE tells Windows that the
// background is done, so the class brush is not used.
BOOL CSnippetView::OnEraseBkgnd(CDC* pDC) {
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    return TRUE;
}

// Tells the rest of the program that this view became active. The test is for WA_ACTIVE, so
// deactivation and activation by a mouse click (WA_CLICKACTIVE) return early.
void CSnippetView::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
    CWorkspaceView::OnActivate(nState, pWndOther, bMinimized);
    if (nState != WA_ACTIVE || g_activating)
        return;
    g_activating = true;
    if (CBroadcastNotify* broadcast = AfxGetBroadcast())
        broadcast->Broadcast(kBroadcastWorkspaceViewActive, reinterpret_cast<LPARAM>(this), FALSE);
    g_activating = false;
}

// --- Loading ------------------------------------------------------------------------------------

void CSnippetView::LoadTree() {
    m_images.Create(16, 16, ILC_MASK | ILC_COLOR24, 5, 2);
    m_images.SetBkColor(::GetSysColor(COLOR_WINDOW));
    CBitmap strip;
    if (strip.LoadBitmap(te::IDB_SNIPPET_IMAGES))
        m_images.Add(&strip, RGB(255, 0, 0));
    m_tree.SetImageList(&m_images, TVSIL_NORMAL);

    // Kept as a member because SaveLibrary needs the same locations later to find the file of a
    // library.
    m_files = std::make_unique<SnippetLibraryFiles>(CurrentLocations());
    // Comes before the load, so that the load already sees the prepared user libraries.
    m_files->PrepareUserLibraries(ResolveOldShortcut);
    std::vector<SnippetLibrary> libraries = m_files->LoadSnippetLibraries();
    // The loaded caches live until the end of this method, so AddLibraryToTree has to copy what
    // the tree needs.
    for (SnippetLibrary& library : libraries)
        AddLibraryToTree(*library.cache, library.image);

    // The three folders are found by their label, not by position. A library that did not load
    // leaves its handle null, and the code that uses these handles allows for that.
    m_hUserFolder = FindTopLevelFolder(LoadText(te::IDS_SNIPPET_USER_FOLDER, kUserLibraryLabel));
    m_hColumnFolder = FindTopLevelFolder(LoadText(te::IDS_SNIPPET_COLUMN_FOLDER, "Column Snippets"));
    m_hBuilderFolder =
        FindTopLevelFolder(LoadText(te::IDS_SNIPPET_BUILDER_FOLDER, kBuildersLibraryLabel));
    // The scope entries are the labels of the top-level folders, so the libraries have to be in
    // the tree first.
    FillScopeList();
    if (m_hBuilderFolder != nullptr)
        m_tree.SelectItem(m_hBuilderFolder, TVXSEL_SELECT | TVXSEL_CARET | TVXSEL_EXCLUSIVE);
    m_tree.Invalidate();
    // The tree itself is the registered window, which is why DragOver and Drop can give the
    // reported point straight to the tree's hit test.
    m_dropTarget.Register(&m_tree);
}

// Adds the objects in the order the cache lists them. A folder has to come before its contents: an
// object whose parent is not in the map yet lands at the top level.
void CSnippetView::AddLibraryToTree(SnippetCache& cache, int image) {
    // Cache folder record -> its item, while this library is added.
    std::map<const SnippetObject*, HTREEITEM> folders;
    for (const SnippetObject* object : cache.GetObjects()) {
        HTREEITEM hParent = nullptr;
        if (object->parent != nullptr) {
            const auto found = folders.find(object->parent);
            hParent = found != folders.end() ? found->second : nullptr;
        }
        // Just a SnippetRecord that is not a folder is copied as a snippet; the other objects go
        // through the constructor for plain objects.
        const auto* snippet = dynamic_cast<const SnippetRecord*>(object);
        auto record = snippet != nullptr && !object->isFolder
                          ? std::make_unique<CSnippetNew>(snippet)
                          : std::make_unique<CSnippetNew>(object);
        // The cache goes away; the tree holds the family.
        record->parent = nullptr;
        const HTREEITEM hItem = InsertRecordItem(std::move(record), hParent);
        if (hItem == nullptr || !object->isFolder)
            continue;
        // The top folder of a library shows that library's own image. Nested folders keep the
        // general folder image set by InsertRecordItem.
        if (hParent == nullptr)
            m_tree.SetItemImage(hItem, image, image);
        folders[object] = hItem;
    }
}

// The one place where items enter the tree, so that record list, item data and map agree. It takes
// over the record; if the tree refuses the item, the record is freed on return and null is handed
// back.
HTREEITEM CSnippetView::InsertRecordItem(std::unique_ptr<CSnippetNew> record, HTREEITEM hParent) {
    // The two lists run in parallel, so a position worked out from the entries also names the
    // handle to insert after.
    std::vector<SnippetChildEntry> children;
    std::vector<HTREEITEM> handles;
    for (HTREEITEM h = m_tree.GetChildItem(hParent != nullptr ? hParent : TVI_ROOT); h != nullptr;
         h = m_tree.GetNextSiblingItem(h)) {
        children.push_back({m_tree.GetItemText(h), IsSnippetItem(h) != FALSE});
        handles.push_back(h);
    }
    const CString name(record->GetName());
    const bool folder = record->isFolder;
    const size_t at = folder ? FolderInsertIndex(children, name)
                             : SnippetInsertIndex(children, name, m_bSortedInsert != FALSE);
    // The tree wants the item to insert after, not an index: position 0 becomes TVI_FIRST, and
    // position 2 means after handles[1].
    const HTREEITEM hAfter = at == 0 ? TVI_FIRST : handles[at - 1];
    const int image = folder ? te::kSnippetFolderImage : te::kSnippetImage;
    const HTREEITEM hItem = m_tree.InsertItem(name, image, image,
                                              hParent != nullptr ? hParent : TVI_ROOT, hAfter);
    if (hItem == nullptr)
        return nullptr;
    // The plain pointer stays valid when the owner moves into the list and when the list grows,
    // because the record itself does not move.
    CSnippetNew* pRecord = record.get();
    m_tree.SetItemData(hItem, reinterpret_cast<DWORD_PTR>(pRecord));
    // Folders are left out of the map, so FindRecordItem gives null for a folder's record.
    if (!folder)
        m_itemMap[pRecord] = hItem;
    m_records.push_back(std::move(record));
    return hItem;
}

// The pointer is compared and not followed, so a second call for a record already freed finds
// nothing and does no harm. The delete methods depend on this, as OnDeleteItem has usually been
// here before them.
void CSnippetView::ForgetRecord(CSnippetNew* pRecord) {
    if (pRecord == nullptr)
        return;
    m_itemMap.erase(pRecord);
    const auto found = std::find_if(m_records.begin(), m_records.end(),
                                    [&](const auto& owned) { return owned.get() == pRecord; });
    if (found != m_records.end())
        m_records.erase(found);
}

// The record belongs to m_records. The pointer is good as long as the item exists, so it must not
// be used after the item has been deleted.
CSnippetNew* CSnippetView::GetRecord(HTREEITEM hItem) const {
    return hItem != nullptr ? reinterpret_cast<CSnippetNew*>(m_tree.GetItemData(hItem)) : nullptr;
}

// Works for snippets, as folders are not in the map. A null result also means that the snippet has
// been deleted, and that is how late calls from an editor are recognised.
HTREEITEM CSnippetView::FindRecordItem(const CSnippetNew* pRecord) const {
    const auto found = m_itemMap.find(pRecord);
    return found != m_itemMap.end() ? found->second : nullptr;
}

// Lets the shared search and path functions walk the tree through four small callbacks, without
// knowing the tree control. The callbacks hold a pointer to m_tree, so the result must not outlive
// the view.
SnippetTreeNav CSnippetView::Nav() const {
    SnippetTreeNav nav;
    const CDragTreeCtrl* tree = &m_tree;
    const auto item = [](SnippetNode n) { return static_cast<HTREEITEM>(const_cast<void*>(n)); };
    nav.firstChild = [tree, item](SnippetNode n) -> SnippetNode {
        // A null node stands for the root, so its first child is the first library.
        return tree->GetChildItem(n != nullptr ? item(n) : TVI_ROOT);
    };
    nav.nextSibling = [tree, item](SnippetNode n) -> SnippetNode {
        return tree->GetNextSiblingItem(item(n));
    };
    nav.parent = [tree, item](SnippetNode n) -> SnippetNode {
        return tree->GetParentItem(item(n));
    };
    nav.label = [tree, item](SnippetNode n) { return tree->GetItemText(item(n)); };
    return nav;
}

// --- Items --------------------------------------------------------------------------------------

BOOL CSnippetView::IsSnippetItem(HTREEITEM hItem) const {
    // An item counts as a snippet by its image, not by its record. Whoever changes images must
    // therefore keep kSnippetImage for snippets and off folders. The start value -1 covers a call
    // that sets nothing.
    int image = -1;
    int selected = -1;
    return hItem != nullptr && m_tree.GetItemImage(hItem, image, selected) &&
           image == te::kSnippetImage;
}

// The record's type decides. New items take the type of the folder they go into, so what is added
// below a user folder can be renamed and deleted as well.
BOOL CSnippetView::IsUserItem(HTREEITEM hItem) const {
    const CSnippetNew* pRecord = GetRecord(hItem);
    return pRecord != nullptr && pRecord->type == kSnippetKindUser;
}

HTREEITEM CSnippetView::GetTopLevelAncestor(HTREEITEM hItem) const {
    return static_cast<HTREEITEM>(const_cast<void*>(SnippetTopLevelOf(Nav(), hItem)));
}

// Climbs from the item to the root and puts each label in front, so for item c in b in a the list
// grows from c to b, c and then a, b, c.
CString CSnippetView::DisplayPathOf(HTREEITEM hItem) const {
    std::vector<CString> names;
    for (HTREEITEM h = hItem; h != nullptr; h = m_tree.GetParentItem(h))
        names.insert(names.begin(), m_tree.GetItemText(h));
    return SnippetDisplayPath(names);
}

// Checks a name against the children of one folder, so the same name may occur in different
// folders.
BOOL CSnippetView::IsNameUnique(HTREEITEM hParent, const CString& name, HTREEITEM hExcept) {
    std::vector<CString> siblings;
    int except = -1;
    for (HTREEITEM h = m_tree.GetChildItem(hParent != nullptr ? hParent : TVI_ROOT); h != nullptr;
         h = m_tree.GetNextSiblingItem(h)) {
        // Remembers the position of the item being renamed, so that its own label does not count
        // as a clash. For the third child this is 2, the size of the list just before its label is
        // added; -1 means no exception.
        if (h == hExcept)
            except = int(siblings.size());
        siblings.push_back(m_tree.GetItemText(h));
    }
    return IsSnippetNameUnique(siblings, name, except);
}

// Candidates are tested against the tree as it is now, without an exception, because the item does
// not exist yet. An empty name starts from the "Untitled" text.
CString CSnippetView::MakeUniqueName(HTREEITEM hParent, const CString& name) {
    const CString base = name.IsEmpty() ? LoadText(te::IDS_SNIPPET_UNTITLED, "Untitled") : name;
    return MakeUniqueSnippetName(
        base, [&](const CString& candidate) { return IsNameUnique(hParent, candidate, nullptr); });
}

HTREEITEM CSnippetView::NewFolderItem(const CString& name, HTREEITEM hParent) {
    auto record = std::make_unique<CSnippetNew>();
    record->isFolder = true;
    record->SetName(name.GetString());
    const CSnippetNew* pParent = GetRecord(hParent);
    // The folder takes the type of its parent, so that it gets the same rights. Without a parent
    // record it counts as one of the builders' items.
    record->type = pParent != nullptr ? pParent->type : kSnippetKindBuilders;
    const HTREEITEM hItem = InsertRecordItem(std::move(record), hParent);
    if (hItem != nullptr) {
        // The old selection is lost here. Callers that still need it, as Drop does, have to copy
        // it before they create a folder.
        m_tree.ClearSelection();
        m_tree.Invalidate();
    }
    return hItem;
}

// Starts the record from the parent folder's record and then sets what belongs to the snippet
// itself: no parent link, not a folder, its own name and text. A null parent puts it at the top
// level, as happens for column snippets without their folder.
HTREEITEM CSnippetView::NewSnippetItem(const CString& name, const CString& text,
                                       HTREEITEM hParent) {
    auto record = std::make_unique<CSnippetNew>(GetRecord(hParent));
    record->parent = nullptr;
    record->isFolder = false;
    record->SetName(name.GetString());
    record->text.AssignBytes(text.GetString(), uint32_t(text.GetLength()));
    return InsertRecordItem(std::move(record), hParent);
}

// Makes an independent record from the source's and leaves the source as it is; a move deletes it
// afterwards.
HTREEITEM CSnippetView::CopySnippetItem(HTREEITEM hTarget, HTREEITEM hSource) {
    const CSnippetNew* pSource = GetRecord(hSource);
    auto record = std::make_unique<CSnippetNew>(pSource);
    record->parent = nullptr;
    record->isFolder = false;
    record->SetName(m_tree.GetItemText(hSource).GetString());
    const CSnippetNew* pTarget = GetRecord(hTarget);
    // Copying out of a read-only library into the user's folder makes a user snippet, which can
    // then be edited, renamed and deleted.
    record->type = pTarget != nullptr ? pTarget->type : record->type;
    return InsertRecordItem(std::move(record), hTarget);
}

// Copies the branch folder by folder, calling itself for nested ones. The source is read while the
// copies go in, so the new folder must lie outside the source branch.
HTREEITEM CSnippetView::CopyFolderContents(HTREEITEM hNewFolder, HTREEITEM hSource) {
    for (HTREEITEM h = m_tree.GetChildItem(hSource); h != nullptr; h = m_tree.GetNextSiblingItem(h)) {
        if (IsSnippetItem(h)) {
            CopySnippetItem(hNewFolder, h);
            continue;
        }
        if (HTREEITEM hFolder = NewFolderItem(m_tree.GetItemText(h), hNewFolder))
            CopyFolderContents(hFolder, h);
    }
    return hNewFolder;
}

// The tree has no move, so the branch is copied and the source deleted. Handles and records are
// new afterwards; callers have to go on with the returned handle.
HTREEITEM CSnippetView::MoveFolder(HTREEITEM hTarget, HTREEITEM hSource) {
    const HTREEITEM hFolder = NewFolderItem(m_tree.GetItemText(hSource), hTarget);
    if (hFolder == nullptr)
        return nullptr;
    CopyFolderContents(hFolder, hSource);
    DeleteFolderItem(hSource);
    return hFolder;
}

// Returns FALSE when the snippet has to stay because its editor was not closed. The item and its
// record are untouched in that case.
BOOL CSnippetView::DeleteSnippetItem(HTREEITEM hItem) {
    CSnippetNew* pRecord = GetRecord(hItem);
    if (pRecord != nullptr && IsLiveView(pRecord->editorView)) {
        CFrameWnd* pFrame = pRecord->editorView->GetParentFrame();
        // Sent, not posted: the call returns after the editor has dealt with closing, including
        // any question to the user, so the check below sees the outcome.
        if (pFrame != nullptr)
            pFrame->SendMessage(WM_CLOSE);
        // The user may keep the editor (its save question cancelled): the document still
        // points at the record, so the snippet stays with it.
        if (IsLiveView(pRecord->editorView))
            return FALSE;
        pRecord->editorView = nullptr;
    }
    // This raises TVN_DELETEITEM, whose handler already frees the record. From here on pRecord is
    // just a value to compare, and it must not be followed.
    m_tree.DeleteItemKeepSelection(hItem);
    ForgetRecord(pRecord);
    return TRUE;
}

// Empties the folder from the inside out, so that open editors get the chance to keep their
// snippets, and removes the folder itself if nothing is left in it.
BOOL CSnippetView::DeleteFolderItem(HTREEITEM hItem) {
    BOOL whole = TRUE;
    for (HTREEITEM h = m_tree.GetChildItem(hItem); h != nullptr;) {
        // The next sibling is fetched first, because h is no longer a valid handle once it has
        // been deleted.
        const HTREEITEM next = m_tree.GetNextSiblingItem(h);
        const BOOL gone = !IsSnippetItem(h) && IsUserItem(h) ? DeleteFolderItem(h)
                                                             : DeleteSnippetItem(h);
        // The deletion has its own statement above. Written as part of this condition it would be
        // skipped after the first item that stayed.
        whole = whole && gone;
        h = next;
    }
    // A folder that keeps a snippet whose editor stayed open stays too.
    if (!whole)
        return FALSE;
    CSnippetNew* pRecord = GetRecord(hItem);
    m_tree.DeleteItemKeepSelection(hItem);
    ForgetRecord(pRecord);
    return TRUE;
}

// --- Permissions --------------------------------------------------------------------------------

std::vector<HTREEITEM> CSnippetView::SelectedItems() const {
    // Hands out a copy, because inserting and deleting change the control's own selection while
    // callers are still looping.
    std::vector<HTREEITEM> items;
    for (HTREEITEM h = m_tree.GetFirstSelectedItem(); h != nullptr; h = m_tree.GetNextSelectedItem(h))
        items.push_back(h);
    return items;
}

HTREEITEM CSnippetView::FirstSelected() const {
    return m_tree.GetFirstSelectedItem();
}

// Makes one item selection, caret and anchor alike and asks for the change notification, so that
// scope list and attribute view follow through OnSelChanged. The item is then scrolled into view.
void CSnippetView::SelectOnly(HTREEITEM hItem) {
    m_tree.ClearSelection();
    m_tree.SelectItem(hItem, TVXSEL_SELECT | TVXSEL_CARET | TVXSEL_ANCHOR | TVXSEL_EXCLUSIVE |
                                 TVXSEL_NOTIFY);
    m_tree.EnsureVisible(hItem);
}

// The user library's top folder is excluded because SaveLibrary finds the file by that folder's
// label; under another name the library would lose its file.
BOOL CSnippetView::CanRename() {
    if (m_tree.GetSelectedCount() != 1)
        return FALSE;
    const HTREEITEM hItem = FirstSelected();
    return IsUserItem(hItem) && hItem != m_hUserFolder;
}

// Both conditions count: a snippet is selected, and the active view is of a kind that takes text.
// InsertIntoActiveView tests the same two classes.
BOOL CSnippetView::CanInsert() {
    if (!IsSnippetItem(FirstSelected()))
        return FALSE;
    CView* pView = ActiveEditorView();
    return sh::IsKindOfClass(pView, "CHTMLView") || sh::IsKindOfClass(pView, "CTextEditView");
}

// Looks at the first selected item alone. Folders further on in the selection do no harm, as
// GetSelectedSnippetsText skips them.
BOOL CSnippetView::CanCopy() {
    return IsSnippetItem(FirstSelected());
}

BOOL CSnippetView::CanDelete() {
    const std::vector<HTREEITEM> items = SelectedItems();
    // Needed on its own, because all_of is true for an empty range and would enable the command
    // with nothing selected.
    if (items.empty())
        return FALSE;
    return std::all_of(items.begin(), items.end(), [&](HTREEITEM h) {
        return IsUserItem(h) && h != m_hUserFolder;
    });
}

// Folders pass the test, because EditSelected skips them; a snippet whose kind does not allow
// editing its text blocks the command for the whole selection.
BOOL CSnippetView::CanEdit() {
    const std::vector<HTREEITEM> items = SelectedItems();
    if (items.empty())
        return FALSE;
    return std::all_of(items.begin(), items.end(), [&](HTREEITEM h) {
        const CSnippetNew* pRecord = GetRecord(h);
        return !IsSnippetItem(h) ||
               (pRecord != nullptr && SnippetKindAllows(pRecord->type, SnippetAction::kEditText));
    });
}

// A selected user snippet is enough for this test. NewFolder then uses the folder around it, while
// NewSnippet turns a snippet down.
BOOL CSnippetView::CanAddToSelection() {
    return m_tree.GetSelectedCount() == 1 && IsUserItem(FirstSelected());
}

void CSnippetView::OnSnippetCommand(UINT nID) {
    switch (nID) {
        case ID_SNIPPET_NEW:
            NewSnippet();
            break;
        case ID_SNIPPET_NEW_FOLDER:
            NewFolder();
            break;
        case ID_SNIPPET_RENAME:
            RenameSelected();
            break;
        case ID_SNIPPET_INSERT:
            InsertSelected();
            break;
        case ID_SNIPPET_COPY:
            CopySelected();
            break;
        case ID_SNIPPET_DELETE:
            // The main frame asked the question already.
            DeleteSelection();
            break;
        case ID_SNIPPET_EDIT:
            EditSelected();
            break;
        default:
            break;
    }
}

// Uses the same tests as the OnUpdate handlers, so a command is enabled or greyed alike in both
// routes. Unknown ids count as disabled.
BOOL CSnippetView::IsSnippetCommandEnabled(UINT nID) {
    switch (nID) {
        case ID_SNIPPET_NEW:
        case ID_SNIPPET_NEW_FOLDER:
            return CanAddToSelection();
        case ID_SNIPPET_RENAME:
            return CanRename();
        case ID_SNIPPET_INSERT:
            return CanInsert();
        case ID_SNIPPET_COPY:
            return CanCopy();
        case ID_SNIPPET_DELETE:
            return CanDelete();
        case ID_SNIPPET_EDIT:
            return CanEdit();
        default:
            return FALSE;
    }
}

void CSnippetView::OnUpdateRename(CCmdUI* pCmdUI) {
    pCmdUI->Enable(CanRename());
}
void CSnippetView::OnUpdateInsert(CCmdUI* pCmdUI) {
    pCmdUI->Enable(CanInsert());
}
void CSnippetView::OnUpdateDelete(CCmdUI* pCmdUI) {
    pCmdUI->Enable(CanDelete());
}
void CSnippetView::OnUpdateCopy(CCmdUI* pCmdUI) {
    pCmdUI->Enable(CanCopy());
}
void CSnippetView::OnUpdateEdit(CCmdUI* pCmdUI) {
    pCmdUI->Enable(CanEdit());
}
void CSnippetView::OnUpdateAdd(CCmdUI* pCmdUI) {
    pCmdUI->Enable(CanAddToSelection());
}

// --- Texts --------------------------------------------------------------------------------------

void CSnippetView::BuildInsertText(HTREEITEM hItem, CString& text) {
    // Adds to the text it is given instead of replacing it, so that several snippets can be
    // joined. An item without a record adds nothing.
    const CSnippetNew* pRecord = GetRecord(hItem);
    if (pRecord == nullptr)
        return;
    std::vector<std::pair<CString, CString>> rows;
    // Rows are read by index and belong to the attributes in the order in which ShowAttributes
    // added them. The values are therefore right as long as the attribute view shows this very
    // snippet.
    if (m_pAttrView != nullptr) {
        for (size_t i = 0; i < pRecord->tag.attributes.size(); ++i) {
            CString name;
            CString value;
            m_pAttrView->GetRow(int(i), name, value);
            rows.emplace_back(name, value);
        }
    } else {
        // Without the attribute view every attribute has its default value.
        for (const SnippetAttr* attribute : pRecord->tag.attributes)
            rows.emplace_back(CString(attribute->name.c_str()),
                              CString(attribute->defaultValue.c_str()));
    }
    text += BuildSnippetInsertText(RecordText(pRecord), pRecord->tag, rows);
}

// Joins the texts of the selected snippets. FALSE means that nothing is selected; a selection of
// folders alone gives TRUE and an empty text.
BOOL CSnippetView::GetSelectedSnippetsText(CString& text) {
    const std::vector<HTREEITEM> items = SelectedItems();
    if (items.empty())
        return FALSE;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!IsSnippetItem(items[i]))
            continue;
        // The attribute view shows one snippet's values, so just the first selected item has them
        // filled in. The others add their stored text.
        if (i == 0)
            BuildInsertText(items[i], text);
        else
            text += RecordText(GetRecord(items[i]));
    }
    // Converted once at the end, over the joined text, so that the line ends are uniform in what
    // goes to an editor, the clipboard or a drag.
    text = SnippetTextWithCrLf(text);
    return TRUE;
}

// Folders, and a point that hits no item, give an empty text, which OnToolTipText takes as "no
// tip".
CString CSnippetView::ToolTipOf(HTREEITEM hItem) const {
    if (!IsSnippetItem(hItem))
        return CString();
    return SnippetToolTip(RecordText(GetRecord(hItem)));
}

BOOL CSnippetView::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
    auto* tip = reinterpret_cast<TOOLTIPTEXTA*>(pNMHDR);
    *pResult = 0;
    // For the two find buttons the id of the sender is also the id of the text.
    if (pNMHDR->idFrom == ID_SNIPPET_FIND_NEXT || pNMHDR->idFrom == ID_SNIPPET_FIND_FROM_TOP) {
        const CString text = LoadText(UINT(pNMHDR->idFrom), "");
        strncpy(tip->szText, text.GetString(), sizeof(tip->szText) - 1);
        tip->lpszText = tip->szText;
        return TRUE;
    }
    // The tree keeps where the pointer last was; synthetic input leaves the cursor behind.
    const CString text = ToolTipOf(m_tree.HitTest(m_tree.m_pointerPoint, nullptr));
    // FALSE leaves the notification unanswered, so no tip of ours appears over folders and empty
    // space.
    if (text.IsEmpty())
        return FALSE;
    // The tip's own buffer takes 80 bytes, so a longer text is cut after 79 to leave room for the
    // terminator.
    const size_t length = std::min(sizeof(tip->szText) - 1, size_t(text.GetLength()));
    memcpy(tip->szText, text.GetString(), length);
    tip->szText[length] = '\0';
    tip->lpszText = tip->szText;
    return TRUE;
}

// Fills the attribute view for the given item. The rows must follow the order of the tag's
// attributes, since BuildInsertText reads them back by index.
void CSnippetView::ShowAttributes(HTREEITEM hItem) {
    if (m_pAttrView == nullptr)
        return;
    m_pAttrView->ClearRows();
    const CSnippetNew* pRecord = GetRecord(hItem);
    if (pRecord == nullptr)
        return;
    if (pRecord->tag.name.empty()) {
        m_pAttrView->SetTitle(CString());
        m_pAttrView->SetDescription(CString());
    } else {
        m_pAttrView->SetTitle(CString(pRecord->tag.name.c_str()));
        m_pAttrView->SetDescription(CString(pRecord->tag.description.c_str()));
        for (const SnippetAttr* attribute : pRecord->tag.attributes)
            m_pAttrView->AddAttributeRow(CString(attribute->name.c_str()),
                                         CString(attribute->defaultValue.c_str()),
                                         CString(attribute->values.c_str()));
    }
    // Fills up to three rows: a tag with one attribute gets two empty ones. They do not reach the
    // inserted text, because BuildInsertText reads no more rows than the tag has attributes.
    while (m_pAttrView->GetRowCount() < 3)
        m_pAttrView->AddEmptyRow();
    m_pAttrView->RecalcLayout();
}

// --- Commands -----------------------------------------------------------------------------------

void CSnippetView::RenameSelected() {
    const HTREEITEM hItem = FirstSelected();
    if (hItem == nullptr)
        return;
    // The tree must have the focus before a label can be edited, so the order of these two calls
    // matters.
    m_tree.SetFocus();
    m_tree.EditLabel(hItem);
}

namespace {

// The text and HTML views take a snippet as a template, its placeholder filled with their
// selection; the e-mail body's edit through the main frame.
void InsertIntoActiveView(CString text) {
    CView* pView = ActiveEditorView();
    if (sh::IsKindOfClass(pView, "CHTMLView") || sh::IsKindOfClass(pView, "CTextEditView")) {
        // A view of the right class that is not a syntax colour editor falls through to the main
        // frame's way of inserting.
        if (auto* pEditor = dynamic_cast<CSyntaxColorEditView*>(pView)) {
            pEditor->InsertTemplate(text);
            pEditor->SetFocus();
            return;
        }
    }
    // Also reached when no view is active; the main frame then decides what to do with the text.
    if (sh::CMainFrameServices* frame = sh::MainFrameServices())
        frame->InsertTextInActiveView(text);
}

}  // namespace

void CSnippetView::InsertSelected() {
    CString text;
    if (GetSelectedSnippetsText(text))
        InsertIntoActiveView(text);
}

// Inserts one item with its attribute values, whatever else is selected. Unlike InsertSelected it
// hands on the line ends as BuildInsertText made them.
void CSnippetView::InsertFirstSelected() {
    const HTREEITEM hItem = FirstSelected();
    if (hItem == nullptr)
        return;
    CString text;
    BuildInsertText(hItem, text);
    InsertIntoActiveView(text);
}

void CSnippetView::CopySelected() {
    // While a label is being edited, Copy means the marked part of the label, so the command goes
    // to the edit control.
    if (CEdit* pEdit = m_tree.GetEditControl(); pEdit != nullptr && CWnd::GetFocus() == static_cast<CWnd*>(pEdit)) {
        pEdit->SendMessage(WM_COPY);
        return;
    }
    CString text;
    // The text is built first and the clipboard opened afterwards. With nothing selected the
    // clipboard is not opened at all and keeps its contents.
    if (!GetSelectedSnippetsText(text) || !::OpenClipboard(GetSafeHwnd()))
        return;
    ::EmptyClipboard();
    // CF_TEXT needs the terminating null, hence one byte more, and the clipboard wants a movable
    // block. Once SetClipboardData has accepted it, the block belongs to the system and must not
    // be freed here.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, SIZE_T(text.GetLength()) + 1);
    if (block != nullptr) {
        auto* bytes = static_cast<char*>(::GlobalLock(block));
        memcpy(bytes, text.GetString(), size_t(text.GetLength()) + 1);
        ::GlobalUnlock(block);
        ::SetClipboardData(CF_TEXT, block);
    }
    ::CloseClipboard();
}

void CSnippetView::OpenEditor(HTREEITEM hItem) {
    CSnippetNew* pRecord = GetRecord(hItem);
    if (pRecord == nullptr)
        return;
    // Worked out anew at each opening, because a folder further up may have been renamed since.
    // The editor takes its name from this path.
    pRecord->displayPath = DisplayPathOf(hItem).GetString();
    // A second call brings the open editor to the front, so there are not two editors working on
    // one record.
    if (IsLiveView(pRecord->editorView)) {
        if (CFrameWnd* pFrame = pRecord->editorView->GetParentFrame())
            pFrame->ActivateFrame();
        return;
    }
    // The old view is gone, so its pointer is cleared before the new editor reports itself through
    // RecordSource::SetView.
    pRecord->editorView = nullptr;
    // The source lives on the stack and serves for the duration of the call; what lasts beyond it
    // is the record.
    RecordSource source(pRecord);
    if (sh::CApplicationServices* app = sh::ApplicationServices())
        app->NewTextFileFromSnippet(&source);
}

void CSnippetView::EditSelected() {
    std::vector<HTREEITEM> items = SelectedItems();
    // Without a selection the item with the focus is taken, so the command still has something to
    // work on.
    if (items.empty() && m_tree.GetFocusedItem() != nullptr)
        items.push_back(m_tree.GetFocusedItem());
    for (HTREEITEM hItem : items) {
        if (IsSnippetItem(hItem))
            OpenEditor(hItem);
    }
}

// Kept apart from DeleteSelection, because the main frame's delete command has asked already and
// must not ask twice.
BOOL CSnippetView::AskDelete() {
    return AfxMessageBox(LoadText(te::IDS_SNIPPET_DELETE_QUESTION,
                                  "Are you sure you want to delete the selected snippet(s)?"),
                         MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CSnippetView::DeleteSelection() {
    // The list is a member so that OnDeleteItem can take handles out of it. With folder F and its
    // snippet S both selected, deleting F destroys S too; S then leaves the list and is not
    // deleted a second time.
    m_pendingDeletes = SelectedItems();
    while (!m_pendingDeletes.empty()) {
        const HTREEITEM hItem = m_pendingDeletes.front();
        m_pendingDeletes.erase(m_pendingDeletes.begin());
        // Read before the deletion, as the item cannot be asked for its parent afterwards.
        const HTREEITEM hParent = m_tree.GetParentItem(hItem);
        const BOOL deleted = IsSnippetItem(hItem) ? DeleteSnippetItem(hItem)
                                                  : DeleteFolderItem(hItem);
        (void)deleted;
        // Saved even if the deletion was refused, because a folder that stays may have lost part
        // of its contents. An item without a parent has no library left to save.
        if (hParent != nullptr)
            SaveLibrary(hParent);
    }
}

void CSnippetView::OnEditClear() {
    // While a label is being edited, the Delete command belongs to the text in the edit control
    // and must not remove the item.
    if (m_bEditingLabel) {
        if (CEdit* pEdit = m_tree.GetEditControl())
            pEdit->SendMessage(WM_KEYDOWN, VK_DELETE, 0);
        return;
    }
    OnDeleteSelected();
}

void CSnippetView::OnDeleteSelected() {
    if (CanDelete() && AskDelete())
        DeleteSelection();
}

// Opens the item first and then its ancestors one by one, so that its children can be seen.
void CSnippetView::ExpandWithAncestors(HTREEITEM hItem) {
    for (HTREEITEM h = hItem; h != nullptr; h = m_tree.GetParentItem(h))
        m_tree.Expand(h, TVE_EXPAND);
}

BOOL CSnippetView::NewSnippet() {
    const HTREEITEM hFolder = FirstSelected();
    // TRUE also covers the cases where nothing was to be done: no selection, no prompt, a
    // cancelled prompt or an empty name. FALSE means an unsuitable item or a failed insertion.
    if (hFolder == nullptr)
        return TRUE;
    if (IsSnippetItem(hFolder) || !IsUserItem(hFolder))
        return FALSE;
    CString name;
    const te::NewSnippetNamePrompt& prompt = te::GetNewSnippetNamePrompt();
    if (!prompt || !prompt(this, hFolder, name) || name.IsEmpty())
        return TRUE;
    const HTREEITEM hItem = NewSnippetItem(name, CString(), hFolder);
    if (hItem == nullptr)
        return FALSE;
    SelectOnly(hItem);
    m_tree.Invalidate();
    // Saved before the editor opens, so that the empty snippet is already part of the library when
    // the editor works on it.
    SaveLibrary(hFolder);
    OpenEditor(hItem);
    return TRUE;
}

BOOL CSnippetView::NewFolder() {
    // Brings this tab to the front, because the new folder's label is edited in place at the end.
    if (auto* pWorkspace = dynamic_cast<sh::CWorkspaceWindowBase*>(workspace))
        pWorkspace->ActivateViewTab(sh::kWorkspaceSnippetView);
    HTREEITEM hParent = FirstSelected();
    // A missing or read-only selection falls back to the user's own library, the place where a
    // folder may be added.
    if (!IsUserItem(hParent))
        hParent = m_hUserFolder;
    if (IsSnippetItem(hParent))
        hParent = m_tree.GetParentItem(hParent);
    if (hParent == nullptr)
        return FALSE;
    // A folder without children cannot be expanded. An empty parent is therefore opened after the
    // new folder is in it, any other one before.
    const BOOL hadChildren = m_tree.GetChildItem(hParent) != nullptr;
    if (hadChildren)
        ExpandWithAncestors(hParent);
    const CString name = MakeUniqueName(hParent, CString());
    const HTREEITEM hItem = NewFolderItem(name, hParent);
    if (hItem == nullptr)
        return FALSE;
    if (!hadChildren)
        ExpandWithAncestors(hParent);
    // Saves the folder under its provisional name. If the user types another one, EndLabelEdit
    // saves again; if editing is cancelled, the folder is already on disk.
    SaveLibrary(hItem);
    m_tree.SetFocus();
    m_tree.EditLabel(hItem);
    return TRUE;
}

// --- Saving -------------------------------------------------------------------------------------

BOOL CSnippetView::SaveLibrary(HTREEITEM hItem) {
    // Any item of a library will do: its top-level folder is looked up and the whole branch is
    // written, not just the changed part.
    const HTREEITEM hTop = GetTopLevelAncestor(hItem);
    if (hTop == nullptr || m_files == nullptr)
        return FALSE;
    const CSnippetNew* pTop = GetRecord(hTop);
    // The file is found by the top folder's label. A branch without a file, such as one not backed
    // by a library, ends here without a message.
    if (pTop == nullptr || m_files->LibraryFileForLabel(pTop->GetName()).IsEmpty())
        return FALSE;
    std::vector<SnippetBranchItem> branch;
    // Pre-order: (item, index of its folder in the list).
    std::vector<std::pair<HTREEITEM, int>> stack = {{hTop, -1}};
    while (!stack.empty()) {
        // Copied out, not referenced, because pop_back removes the entry in the next line.
        const auto [h, parent] = stack.back();
        stack.pop_back();
        const int index = int(branch.size());
        branch.push_back({GetRecord(h), parent});
        std::vector<HTREEITEM> children;
        for (HTREEITEM c = m_tree.GetChildItem(h); c != nullptr; c = m_tree.GetNextSiblingItem(c))
            children.push_back(c);
        // Pushed in reverse, so that the first child is taken off first and the tree's order is
        // kept. Top folder T with folder A, holding a1, and snippet B gives (T, -1), (A, 0), (a1,
        // 1), (B, 0).
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({*it, index});
    }
    if (m_files->SaveLibrary(branch))
        return TRUE;
    // The tree keeps the change; the file on disk stays as it was.
    CString message;
    // The text is used as a format, so a translated resource has to keep its single %s for the
    // file path.
    message.Format(LoadText(te::IDS_SNIPPET_SAVE_FAILED,
                            "The snippet library could not be saved to %s. Your change is kept "
                            "in the Snippets tab only."),
                   TextOrEmpty(m_files->LibraryFileForLabel(pTop->GetName())));
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

// For editors, which know the record and not the item. A record that is no longer in the map is
// ignored.
void CSnippetView::SaveSnippetLibrary(CSnippetNew* pRecord) {
    if (HTREEITEM hItem = FindRecordItem(pRecord))
        SaveLibrary(hItem);
}

void CSnippetView::SetSnippetText(CSnippetNew* pRecord, const char* text) {
    // The lookup compares the pointer without following it, so it must stay ahead of the first use
    // of the record: the snippet may have been deleted while its editor was open.
    if (FindRecordItem(pRecord) == nullptr)
        return;
    pRecord->SetText(text);
    SaveSnippetLibrary(pRecord);
}

// --- Renaming -----------------------------------------------------------------------------------

void CSnippetView::OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* info = reinterpret_cast<NMTVDISPINFO*>(pNMHDR);
    const HTREEITEM hItem = info->item.hItem;
    // A nonzero result stops the editing before it starts. This also covers editing begun by
    // clicking a label, which does not go through CanRename.
    if (!IsUserItem(hItem) || hItem == m_hUserFolder) {
        *pResult = 1;
        return;
    }
    m_bEditingLabel = TRUE;
    // Lets EndLabelEdit tell an unchanged name from one that is really taken.
    m_strOldLabel = m_tree.GetItemText(hItem);
    *pResult = 0;
}

void CSnippetView::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* info = reinterpret_cast<NMTVDISPINFO*>(pNMHDR);
    *pResult = EndLabelEdit(info->item.hItem, info->item.pszText);
    // The label takes what the tree is handed back: the name as stored.
    if (*pResult != 0 && info->item.pszText != nullptr) {
        const CString stored = m_tree.GetItemText(info->item.hItem);
        // The limit counts the terminator, so the name must be strictly shorter: with cchTextMax
        // 10 a name of up to 9 characters is copied. A longer one leaves the typed text in the
        // buffer.
        if (stored.GetLength() < info->item.cchTextMax)
            memcpy(info->item.pszText, stored.GetString(), size_t(stored.GetLength()) + 1);
    }
}

// TRUE accepts the new label, FALSE makes the tree keep the old one. A null text means that the
// user cancelled the editing.
BOOL CSnippetView::EndLabelEdit(HTREEITEM hItem, const char* newText) {
    m_bEditingLabel = FALSE;
    if (newText == nullptr || hItem == nullptr)
        return FALSE;
    const CString text(newText);
    const HTREEITEM hParent = m_tree.GetParentItem(hItem);
    CSnippetNew* pRecord = GetRecord(hItem);
    // The item itself is passed as the exception, so confirming its present name is not a clash
    // with itself.
    if (pRecord != nullptr && IsNameUnique(hParent, text, hItem)) {
        // A folder keeps the name as typed, while a snippet's name is cleaned first and may be
        // stored differently from what the user entered.
        if (!IsSnippetItem(hItem)) {
            pRecord->SetName(text.GetString());
            m_tree.SetItemText(hItem, text);
        } else {
            int replaced = 0;
            const CString name = SanitizeSnippetName(text, &replaced);
            // One beep for each character that was replaced, so two replaced characters give two
            // beeps.
            for (int i = 0; i < replaced; ++i)
                ::MessageBeep(MB_ICONHAND);
            pRecord->SetName(name.GetString());
            m_tree.SetItemText(hItem, name);
            // The path contains the name, so it is rebuilt, and an open editor shows the new path
            // in its title at once.
            pRecord->displayPath = DisplayPathOf(hItem).GetString();
            if (IsLiveView(pRecord->editorView)) {
                if (CDocument* pDoc = pRecord->editorView->GetDocument())
                    pDoc->SetTitle(pRecord->displayPath.c_str());
            }
        }
        // Saved at once, snippets too: a rename would otherwise be lost when the studio ends
        // before the library's next save.
        SaveLibrary(hItem);
        // The sort is put off by a short timer, because the tree sets the label itself after this
        // notification has returned. SortAfterRename picks up the parent noted here.
        m_hSortParent = hParent;
        SetTimer(te::kSnippetSortTimer, 10, nullptr);
        return TRUE;
    }
    // An empty name just beeps, a name in use gets a message, and an unchanged name that was
    // turned down stays silent.
    if (text.IsEmpty())
        ::MessageBeep(MB_ICONHAND);
    else if (text != m_strOldLabel)
        AfxMessageBox(LoadText(te::IDS_SNIPPET_NAME_IN_USE,
                               "That name is already in use. Please choose a unique name."),
                      MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

namespace {

// The first two arguments are taken as item handles, not as record pointers, because the label and
// the image can be had from the item alone.
int CompareForSort(LPARAM a, LPARAM b, LPARAM view) {
    auto* pView = reinterpret_cast<CSnippetView*>(view);
    const auto keyOf = [pView](LPARAM item) {
        const auto h = reinterpret_cast<HTREEITEM>(item);
        return SnippetSortKey{pView->GetTree().GetItemText(h),
                              !pView->IsSnippetItem(h) && pView->IsUserItem(h)};
    };
    return CompareForResort(keyOf(a), keyOf(b));
}

}  // namespace

void CSnippetView::SortAfterRename() {
    // A Windows timer repeats until it is stopped, so it is killed first to make this a single
    // sort.
    KillTimer(te::kSnippetSortTimer);
    TVSORTCB sort{};
    // The noted parent is null if the renamed item was at the top level or if the parent was
    // deleted while the timer ran. The user folder is sorted then.
    sort.hParent = m_hSortParent != nullptr ? m_hSortParent : m_hUserFolder;
    sort.lpfnCompare = CompareForSort;
    sort.lParam = reinterpret_cast<LPARAM>(this);
    m_tree.SortChildren(&sort, FALSE, TRUE);
    m_tree.Invalidate();
    m_hSortParent = nullptr;
}

void CSnippetView::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == te::kSnippetSortTimer) {
        SortAfterRename();
        return;
    }
    CWorkspaceView::OnTimer(nIDEvent);
}

// --- Notifications ------------------------------------------------------------------------------

void CSnippetView::OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* info = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
    *pResult = 0;
    // m_bBusy is set while the column snippets are cleared; the selection changes that causes are
    // of no interest to others.
    if (info->itemNew.hItem != nullptr && !m_bBusy)
        OnSelectionChanged(info->itemNew.hItem);
}

// Reports the new selection to the program and brings scope list, search start and attribute view
// in line with it.
void CSnippetView::OnSelectionChanged(HTREEITEM hNew) {
    CProjectItemList list;
    GetSelectedItems(list, kProjectKindAll);
    if (CBroadcastNotify* broadcast = AfxGetBroadcast())
        broadcast->Broadcast(kBroadcastProjectSelectionChanged, reinterpret_cast<LPARAM>(&list),
                             FALSE);
    // The list and its entries are freed as soon as the broadcast returns, so a receiver must not
    // hold on to them.
    FreeSelectedItems(list);
    SyncScope(hNew);
    // Makes the next search begin after the selected item. A hit is selected through this method
    // too, so pressing Find Next again goes on instead of finding the same item.
    m_bIncludeStart = FALSE;
    ShowAttributes(hNew);
}

// Runs for each item the tree destroys, also for those that go with their parent folder. A handle
// left in one of these members would later be used for an item that no longer exists.
void CSnippetView::OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* info = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
    *pResult = 0;
    const HTREEITEM hItem = info->itemOld.hItem;
    m_pendingDeletes.erase(std::remove(m_pendingDeletes.begin(), m_pendingDeletes.end(), hItem),
                           m_pendingDeletes.end());
    m_topLevelColumnItems.erase(
        std::remove(m_topLevelColumnItems.begin(), m_topLevelColumnItems.end(), hItem),
        m_topLevelColumnItems.end());
    if (m_hFound == hItem)
        m_hFound = nullptr;
    if (m_hSortParent == hItem)
        m_hSortParent = nullptr;
    // Items that go with a deleted branch take their records along, so that no map keeps an
    // item that is gone.
    ForgetRecord(reinterpret_cast<CSnippetNew*>(info->itemOld.lParam));
}

void CSnippetView::OnItemExpanded(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* info = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
    *pResult = 0;
    // The high bit of the key state means that Ctrl is down now. With it the whole branch follows
    // the item, opened or closed; without it the tree's own single step is enough.
    if ((::GetKeyState(VK_CONTROL) & 0x8000) == 0)
        return;
    m_tree.ExpandBranch(info->itemNew.hItem, info->action == TVE_EXPAND);
}

void CSnippetView::OnDblClick(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    UINT flags = 0;
    const HTREEITEM hItem = m_tree.HitTest(m_tree.m_pointerPoint, &flags);
    // Only icon and label count, so a double click on the expand button or beside the text does
    // nothing here, and folders keep the tree's own behaviour.
    if ((flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)) == 0 || !IsSnippetItem(hItem))
        return;
    // Ctrl with a double click edits a user snippet; any other double click on a snippet inserts.
    // The item is selected alone first, because EditSelected opens the entire selection.
    if ((::GetKeyState(VK_CONTROL) & 0x8000) != 0 && IsUserItem(hItem)) {
        SelectOnly(hItem);
        EditSelected();
        return;
    }
    InsertSelected();
}

LRESULT CSnippetView::OnBroadcast(WPARAM wParam, LPARAM) {
    if (UINT(wParam) != kBroadcastWorkspace6005)
        return 0;
    CWnd* pOwn = nullptr;
    if (auto* pWorkspace = dynamic_cast<sh::CWorkspaceWindowBase*>(workspace))
        pOwn = pWorkspace->GetView(sh::kWorkspaceSnippetView);
    // Acts if this is the view the workspace lists as its snippet view, so that another instance
    // getting the same broadcast does not ask too. Outside a workspace pOwn stays null and nothing
    // is deleted.
    if (pOwn == this && CanDelete() && AskDelete())
        DeleteSelection();
    return 0;
}

// Appends newly allocated entries for the selected items whose kind is in the mask. The caller
// owns them and has to release them with FreeSelectedItems. The result is the length of the list,
// including entries it held before.
int CSnippetView::GetSelectedItems(CProjectItemList& list, DWORD kindMask) {
    for (HTREEITEM hItem : SelectedItems()) {
        CSnippetNew* pRecord = GetRecord(hItem);
        if (!IsSnippetItem(hItem)) {
            if ((kindMask & kProjectKindFolder) == 0)
                continue;
            auto* pFolder = new CProjectItemFolder(nullptr, kProjectKindFolder);
            pFolder->m_strName = m_tree.GetItemText(hItem);
            if (pRecord != nullptr && m_files != nullptr)
                pFolder->m_strText2 = TextOrEmpty(
                    LibraryFileOfKind(m_files->GetLocations().profileFolder, pRecord->type));
            list.AddTail(pFolder);
        } else if ((kindMask & kProjectKindSnippet) != 0) {
            auto* pSnippet = new CProjectItemSnippet(nullptr, kProjectKindSnippet);
            // A borrowed pointer: the record still belongs to this view, so deleting the list
            // entry must leave it alone.
            pSnippet->m_pSnippet = pRecord;
            pSnippet->m_strName = pRecord != nullptr ? pRecord->GetName() : "";
            list.AddTail(pSnippet);
        }
    }
    return int(list.GetCount());
}

void CSnippetView::FreeSelectedItems(CProjectItemList& list) {
    while (!list.IsEmpty())
        delete list.RemoveHead();
}

// The point is in screen coordinates, as is the window rectangle it is tested against. Outside the
// tree the menu loses its first entry and gets nothing new.
void CSnippetView::FillContextMenu(CMenu* pMenu, int x, int y) {
    CRect tree;
    m_tree.GetWindowRect(&tree);
    if (!tree.PtInRect(CPoint(x, y))) {
        pMenu->RemoveMenu(0, MF_BYPOSITION);
        return;
    }
    // Separator and Properties go to the end, while the entries below are inserted from position
    // 0. What the menu held before ends up between them.
    pMenu->AppendMenu(MF_SEPARATOR);
    pMenu->AppendMenu(MF_STRING, ID_VIEW_PROPERTIES, LoadText(2050, "P&roperties"));
    struct Entry {
        UINT id;
        UINT textId;
        const char* text;
    };
    const HTREEITEM hFirst = FirstSelected();
    std::vector<Entry> entries;
    // No selection leads to the snippet menu as well; its commands are then greyed by the enabling
    // tests.
    if (hFirst != nullptr && !IsSnippetItem(hFirst)) {
        entries = {{ID_SNIPPET_NEW_FOLDER, 2052, "New &Folder..."},
                   {ID_SNIPPET_NEW, 2051, "New &Snippet..."},
                   {ID_SNIPPET_DELETE, 2049, "&Delete"},
                   {0, 0, nullptr},
                   {ID_SNIPPET_RENAME, 2055, "Rena&me"}};
    } else {
        entries = {{ID_SNIPPET_EDIT, 2054, "&Edit"},     {0, 0, nullptr},
                   {ID_SNIPPET_COPY, 2053, "&Copy"},     {ID_SNIPPET_INSERT, 2056, "&Insert"},
                   {ID_SNIPPET_DELETE, 2049, "&Delete"}, {0, 0, nullptr},
                   {ID_SNIPPET_RENAME, 2055, "Rena&me"}};
    }
    // Counting up keeps the order of the table; inserting at 0 each time would turn it round. An
    // id of 0 in the table stands for a separator.
    UINT position = 0;
    for (const Entry& entry : entries) {
        if (entry.id == 0)
            pMenu->InsertMenu(position++, MF_BYPOSITION | MF_SEPARATOR);
        else
            pMenu->InsertMenu(position++, MF_BYPOSITION | MF_STRING, entry.id,
                              LoadText(entry.textId, entry.text));
    }
}

// Handles Delete and Enter before they are translated into commands, because their meaning depends
// on which control has the focus.
BOOL CSnippetView::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_DELETE) {
        CWnd* pFocus = CWnd::GetFocus();
        // The key is used up even if the user answers No, so that it does not go on to start a
        // second delete command.
        if (pFocus == &m_tree && CanDelete()) {
            if (AskDelete())
                DeleteSelection();
            return TRUE;
        }
        // The focus in a drop-down combo box lies in its inner edit field, so the parent is
        // compared, not the focused window itself.
        if (pFocus != nullptr && pFocus->GetParent() == &m_findBox) {
            m_findBox.SendMessage(WM_CLEAR);
            return TRUE;
        }
        if (auto* pEdit = dynamic_cast<CEdit*>(pFocus)) {
            pEdit->SendMessage(WM_CLEAR);
            return TRUE;
        }
    }
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        CWnd* pFocus = CWnd::GetFocus();
        // Enter in the find box searches on. Either the box or its inner edit field may have the
        // focus.
        if (pFocus != nullptr && (pFocus == &m_findBox || pFocus->GetParent() == &m_findBox)) {
            FindNext();
            return TRUE;
        }
    }
    return CWorkspaceView::PreTranslateMessage(pMsg);
}

// --- Column snippets and the builders' lookup ---------------------------------------------------

void CSnippetView::ClearColumnSnippets() {
    // Keeps OnSelChanged quiet during the deletions. Without it each removed item could set off a
    // broadcast and refill the attribute view.
    m_bBusy = TRUE;
    if (m_hColumnFolder != nullptr) {
        for (HTREEITEM h = m_tree.GetChildItem(m_hColumnFolder); h != nullptr;) {
            const HTREEITEM next = m_tree.GetNextSiblingItem(h);
            if (IsSnippetItem(h))
                DeleteSnippetItem(h);
            else
                DeleteFolderItem(h);
            h = next;
        }
    } else {
        // Without the folder the snippets went to the top level: they go again here.
        const std::vector<HTREEITEM> items = m_topLevelColumnItems;
        // Loops over the copy, because every deletion makes OnDeleteItem erase its handle from the
        // member list.
        for (HTREEITEM h : items)
            DeleteSnippetItem(h);
        m_topLevelColumnItems.clear();
    }
    m_bBusy = FALSE;
    // Done after m_bBusy has been reset, so that this selection is reported in the normal way and
    // the view is not left without one.
    if (m_tree.GetFirstSelectedItem() == nullptr && m_hColumnFolder != nullptr)
        m_tree.SelectItem(m_hColumnFolder, TVXSEL_SELECT | TVXSEL_CARET);
}

void CSnippetView::AddColumnSnippets(const CStringList& columns) {
    // While this is off, InsertRecordItem asks for the unsorted place, which keeps columns in the
    // order they were given. It has to be on again afterwards, or later snippets would not be
    // sorted in either.
    m_bSortedInsert = FALSE;
    for (POSITION pos = columns.GetHeadPosition(); pos != nullptr;) {
        const CString& column = columns.GetNext(pos);
        const HTREEITEM hItem = NewSnippetItem(column, ColumnSnippetText(column), m_hColumnFolder);
        // Noted just when there is no column folder, because ClearColumnSnippets could not tell
        // these items from others at the top level.
        if (hItem != nullptr && m_hColumnFolder == nullptr)
            m_topLevelColumnItems.push_back(hItem);
    }
    m_bSortedInsert = TRUE;
    if (m_hColumnFolder != nullptr && m_tree.GetChildItem(m_hColumnFolder) != nullptr) {
        m_tree.Expand(m_hColumnFolder, TVE_EXPAND);
        m_tree.ExpandBranch(m_hColumnFolder, TRUE);
    }
    m_tree.Invalidate();
}

HTREEITEM CSnippetView::FindItemByPath(const CString& path) {
    return static_cast<HTREEITEM>(const_cast<void*>(FindSnippetNodeByPath(Nav(), path)));
}

// An id without a text gives null without searching the tree for an empty path.
HTREEITEM CSnippetView::FindItemByPathId(UINT nPathId) {
    const CString path = corvane::builders::LoadBuilderString(nPathId);
    return path.IsEmpty() ? nullptr : FindItemByPath(path);
}

// The return value tells "no such item" from "empty text": an item with nothing in it gives TRUE
// and an empty string.
BOOL CSnippetView::GetSnippetTextByPath(const CString& path, CString& text) {
    const CSnippetNew* pRecord = GetRecord(FindItemByPath(path));
    if (pRecord == nullptr)
        return FALSE;
    text = RecordText(pRecord);
    return TRUE;
}

BOOL CSnippetView::GetSnippetText(UINT nPathId, CString& text) {
    const CString path = corvane::builders::LoadBuilderString(nPathId);
    return !path.IsEmpty() && GetSnippetTextByPath(path, text);
}

// --- The find bar -------------------------------------------------------------------------------

void CSnippetView::EnableFindButtons(const CString& text) {
    const BOOL enable = !text.IsEmpty();
    m_findButtons.EnableButton(int(ID_SNIPPET_FIND_NEXT), enable);
    m_findButtons.EnableButton(int(ID_SNIPPET_FIND_FROM_TOP), enable);
    // A changed search text may already match the selected item, so the next search has to look at
    // that item too. An empty text leaves the setting alone.
    if (enable)
        m_bIncludeStart = TRUE;
}

void CSnippetView::OnFindBoxEditChange() {
    OnFindTextChanged();
}

void CSnippetView::OnFindBoxSelChange() {
    OnFindTextSelected();
}

void CSnippetView::OnScopeSelChange() {
    OnScopeSelected();
}

void CSnippetView::OnFindTextChanged() {
    CString text;
    m_findBox.GetWindowText(text);
    EnableFindButtons(text);
}

void CSnippetView::OnFindTextSelected() {
    CString text;
    const int index = m_findBox.GetCurSel();
    // At this notification the edit field still shows the old text, so the new one is read from
    // the list by its index.
    if (index >= 0)
        m_findBox.GetLBText(index, text);
    EnableFindButtons(text);
}

// Looks at the top level only and ignores case. If two folders bear the same label, the first one
// is returned.
HTREEITEM CSnippetView::FindTopLevelFolder(const CString& name) const {
    for (HTREEITEM h = m_tree.GetChildItem(TVI_ROOT); h != nullptr; h = m_tree.GetNextSiblingItem(h)) {
        if (m_tree.GetItemText(h).CompareNoCase(name) == 0)
            return h;
    }
    return nullptr;
}

void CSnippetView::FillScopeList() {
    for (HTREEITEM h = m_tree.GetChildItem(TVI_ROOT); h != nullptr; h = m_tree.GetNextSiblingItem(h))
        m_scopeList.AddString(m_tree.GetItemText(h));
    m_scopeList.SelectString(-1, kScopeAll);
}

// Without a selected entry the result is empty, which matches neither "All" nor a normal folder
// label.
CString CSnippetView::ScopeText() const {
    CString text;
    const int index = m_scopeList.GetCurSel();
    if (index >= 0)
        m_scopeList.GetLBText(index, text);
    return text;
}

void CSnippetView::OnScopeSelected() {
    const CString scope = ScopeText();
    if (m_scopeList.GetCurSel() <= 0 || scope == kScopeAll)
        return;
    const HTREEITEM hFolder = FindTopLevelFolder(scope);
    if (hFolder == nullptr)
        return;
    // If the focus is already somewhere in that library, the user keeps the place instead of being
    // thrown back to the top folder.
    if (GetTopLevelAncestor(m_tree.GetFocusedItem()) == hFolder)
        return;
    SelectOnly(hFolder);
}

// The other direction of OnScopeSelected: the list follows the tree. Setting the entry from code
// sends no selection message, so the two do not call each other in turn. With "All" chosen the
// list stays as it is.
void CSnippetView::SyncScope(HTREEITEM hItem) {
    if (m_scopeList.GetCurSel() <= 0 || ScopeText() == kScopeAll)
        return;
    const HTREEITEM hTop = GetTopLevelAncestor(hItem);
    if (hTop == nullptr)
        return;
    const CString label = m_tree.GetItemText(hTop);
    for (int i = 0; i < m_scopeList.GetCount(); ++i) {
        CString entry;
        m_scopeList.GetLBText(i, entry);
        if (entry.GetLength() >= label.GetLength() &&
            entry.Left(label.GetLength()).CompareNoCase(label) == 0) {
            m_scopeList.SetCurSel(i);
            return;
        }
    }
}

// Null means that the search is not bounded; otherwise it stays within the library that holds the
// start item.
HTREEITEM CSnippetView::ScopeBoundaryFor(HTREEITEM hStart) const {
    return ScopeText() == kScopeAll ? nullptr : GetTopLevelAncestor(hStart);
}

void CSnippetView::FindNext() {
    // Starts at the focused item, or at the scope's folder if there is none. With neither, nothing
    // is searched and the history is left alone.
    HTREEITEM hStart = m_tree.GetFocusedItem();
    if (hStart == nullptr)
        hStart = FindTopLevelFolder(ScopeText());
    if (hStart == nullptr)
        return;
    m_hFindBoundary = ScopeBoundaryFor(hStart);
    FindFrom(hStart);
    SaveFindHistory();
}

void CSnippetView::FindFromTop() {
    // The search begins on the top item itself, so that item has to be tested as well.
    m_bIncludeStart = TRUE;
    const HTREEITEM hFirst = m_tree.GetChildItem(TVI_ROOT);
    if (ScopeText() != kScopeAll) {
        const HTREEITEM hCaret = m_tree.GetFocusedItem();
        // With a scope set, the library of the focused item is both start and boundary. Without a
        // focused item the first library is used.
        m_hFindBoundary = hCaret != nullptr ? GetTopLevelAncestor(hCaret) : hFirst;
        FindFrom(m_hFindBoundary);
    } else {
        m_hFindBoundary = nullptr;
        FindFrom(hFirst);
    }
    SaveFindHistory();
}

// Puts the typed text into the history, rebuilds the list and then searches. The boundary and
// m_bIncludeStart must have been set by the caller.
void CSnippetView::FindFrom(HTREEITEM hStart) {
    CString typed;
    m_findBox.GetWindowText(typed);
    std::vector<CString> history;
    for (int i = 0; i < m_findBox.GetCount(); ++i) {
        CString entry;
        m_findBox.GetLBText(i, entry);
        history.push_back(entry);
    }
    UpdateFindHistory(history, typed);
    // Emptying the list clears the edit field as well; selecting the first entry afterwards fills
    // it again.
    m_findBox.ResetContent();
    for (const CString& entry : history)
        m_findBox.AddString(entry);
    m_findBox.SetCurSel(0);

    m_strFindText = typed;
    // Upper case is for comparing. The text as typed is kept apart and used in the message below.
    m_strFindText.MakeUpper();
    const auto matches = [this](SnippetNode node) {
        const auto h = static_cast<HTREEITEM>(const_cast<void*>(node));
        const CSnippetNew* pRecord = GetRecord(h);
        return SnippetItemMatches(m_strFindText, m_tree.GetItemText(h), pRecord != nullptr,
                                  RecordText(pRecord),
                                  pRecord != nullptr ? CString(pRecord->tag.description.c_str())
                                                     : CString());
    };
    const SnippetNode found =
        FindSnippetNode(Nav(), hStart, m_hFindBoundary, m_bIncludeStart != FALSE, matches);
    if (found != nullptr) {
        m_hFound = static_cast<HTREEITEM>(const_cast<void*>(found));
        // Selecting the hit also clears m_bIncludeStart through OnSelectionChanged, so the next
        // search starts behind it.
        SelectOnly(m_hFound);
        return;
    }
    ::MessageBeep(MB_OK);
    CString message;
    message.Format(LoadText(te::IDS_SNIPPET_FIND_FINISHED, "Finished searching for \"%s\"."),
                   typed.GetString());
    MessageBox(message, LoadText(IDS_STUDIO_CAPTION, "Corvane Studio"), MB_OK | MB_ICONINFORMATION);
    // Returns the focus to the find box after the message, so that another text can be typed
    // straight away.
    m_findBox.SetFocus();
}

void CSnippetView::LoadFindHistory() {
    CUserRegistryProfile profile(IDS_CONFIGURATION_KEY);
    std::vector<CString> stored;
    // The stored names count from 1. A missing value is read as an empty string and is passed on
    // with the rest, to be sorted out by FindHistoryFromStored.
    for (int i = 1; i <= int(kFindHistoryLimit); ++i) {
        CString name;
        name.Format("String%d", i);
        CString value;
        profile.GetString(kFindHistorySection, name, "", value);
        stored.push_back(value);
    }
    for (const CString& entry : FindHistoryFromStored(stored))
        m_findBox.AddString(entry);
}

void CSnippetView::SaveFindHistory() {
    CUserRegistryProfile profile(IDS_CONFIGURATION_KEY);
    const int count = m_findBox.GetCount();
    for (int i = 0; i < count; ++i) {
        CString name;
        // List positions count from 0 and stored names from 1, so entry 0 becomes String1.
        name.Format("String%d", i + 1);
        CString entry;
        m_findBox.GetLBText(i, entry);
        profile.SetString(kFindHistorySection, name, entry);
    }
    // Removes what a longer history left behind: with three entries String1 to String3 are
    // written, and String4 up to the limit are deleted. Otherwise old entries would come back at
    // the next start.
    for (int i = count + 1; i <= int(kFindHistoryLimit); ++i) {
        CString name;
        name.Format("String%d", i);
        profile.DeleteValue(kFindHistorySection, name);
    }
}

// --- Drag and drop ------------------------------------------------------------------------------

void CSnippetView::OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* info = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
    *pResult = 0;
    BeginDragOf(info->itemNew.hItem);
}

LRESULT CSnippetView::OnTreeDragRequest(WPARAM, LPARAM lParam) {
    const auto* items = reinterpret_cast<const HTREEITEM*>(lParam);
    // The first handle is enough to start, because the drag works on the tree's selection. A
    // missing or empty list starts nothing.
    if (items != nullptr && items[0] != nullptr)
        BeginDragOf(items[0]);
    // The tree runs no drag of its own.
    return 0;
}

void CSnippetView::BeginDragOf(HTREEITEM hItem) {
    // The libraries themselves cannot be dragged, only what lies in them.
    if (hItem == nullptr || m_tree.GetParentItem(hItem) == nullptr)
        return;
    COleDataSource source;
    // A snippet carries its text along, so that it can be dropped into other windows too. A
    // dragged folder offers no data and makes sense within this tree alone.
    if (IsSnippetItem(hItem)) {
        CString text;
        GetSelectedSnippetsText(text);
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, SIZE_T(text.GetLength()) + 1);
        if (block == nullptr)
            return;
        auto* bytes = static_cast<char*>(::GlobalLock(block));
        memcpy(bytes, text.GetString(), size_t(text.GetLength()) + 1);
        ::GlobalUnlock(block);
        // From here on the data source owns the block, so it is not freed in this method.
        source.CacheGlobalData(CF_TEXT, block);
    }
    // DoDragDrop returns when the drag is over, so the flag is set during the whole of it.
    // DragOver and Drop see by it that the items come from this tree.
    m_bDragging = TRUE;
    const CRect start(0, 0, 3, 3);
    source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &start);
    m_bDragging = FALSE;
}

DROPEFFECT CSnippetView::DragOver(COleDataObject* pData, DWORD keyState, CPoint point) {
    UINT flags = 0;
    const HTREEITEM hTarget = m_tree.HitTest(point, &flags);
    if (hTarget == nullptr || (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) == 0)
        return DROPEFFECT_NONE;
    // Just collects the facts about target, source and keys; DropEffectFor makes the decision.
    SnippetDropQuery query;
    query.targetIsUserFolder = !IsSnippetItem(hTarget) && IsUserItem(hTarget);
    query.fromTree = m_bDragging != FALSE;
    if (m_bDragging) {
        const HTREEITEM hFirst = FirstSelected();
        query.firstIsTarget = hFirst == hTarget;
        query.targetIsFirstsParent = hFirst != nullptr && m_tree.GetParentItem(hFirst) == hTarget;
        query.firstIsUserItem = IsUserItem(hFirst) != FALSE;
        query.control = (keyState & MK_CONTROL) != 0;
        // A folder dropped into its own branch would copy into its copies without end.
        for (HTREEITEM h : SelectedItems()) {
            if (!IsSnippetItem(h) && m_tree.IsItemInBranch(hTarget, h))
                query.targetInDraggedFolder = true;
        }
    } else {
        // From outside, text is what can be made into a snippet, so anything else is not offered
        // as a drop.
        query.offersText = pData != nullptr && pData->IsDataAvailable(CF_TEXT);
    }
    const SnippetDropEffect effect = DropEffectFor(query);
    if (query.targetIsUserFolder && (m_bDragging || effect != SnippetDropEffect::kNone))
        m_tree.SelectDropTarget(hTarget);
    switch (effect) {
        case SnippetDropEffect::kMove:
            return DROPEFFECT_MOVE;
        case SnippetDropEffect::kCopy:
            return DROPEFFECT_COPY;
        case SnippetDropEffect::kNone:
            break;
    }
    return DROPEFFECT_NONE;
}

void CSnippetView::AfterDrop(HTREEITEM hTarget, HTREEITEM hNew) {
    (void)hTarget;
    // The highlight is taken off before the new item is selected, as a finished drop does not go
    // through OnDragLeave.
    m_tree.SelectDropTarget(nullptr);
    SelectOnly(hNew);
    m_tree.Invalidate();
}

BOOL CSnippetView::Drop(COleDataObject* pData, DROPEFFECT effect, CPoint point) {
    UINT flags = 0;
    const HTREEITEM hTarget = m_tree.HitTest(point, &flags);
    if (hTarget == nullptr || (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) == 0)
        return FALSE;
    // For a drag of its own the tree works on the selected items and ignores the data object,
    // because the text in it says nothing of folders, names or attributes.
    if (m_bDragging) {
        const std::vector<HTREEITEM> items = SelectedItems();
        if (IsSnippetItem(hTarget))
            return FALSE;
        // The drag-over refuses these; a drop that arrives anyway changes nothing.
        for (HTREEITEM h : items) {
            if (!IsSnippetItem(h) && m_tree.IsItemInBranch(hTarget, h))
                return FALSE;
        }
        // As in DeleteSelection, the list shrinks when a folder takes selected children with it.
        // The loop runs over its own copy and checks each handle against the list before using it.
        m_pendingDeletes = items;
        HTREEITEM hNew = nullptr;
        for (HTREEITEM hItem : items) {
            // Items deleted with a folder moved before them leave the list.
            if (std::find(m_pendingDeletes.begin(), m_pendingDeletes.end(), hItem) ==
                m_pendingDeletes.end())
                continue;
            hNew = nullptr;
            if (effect == DROPEFFECT_MOVE) {
                if (!IsSnippetItem(hItem)) {
                    hNew = MoveFolder(hTarget, hItem);
                } else if ((hNew = CopySnippetItem(hTarget, hItem)) != nullptr &&
                           IsUserItem(hItem)) {
                    // A read-only library's snippet is copied: its library keeps it.
                    const HTREEITEM hParent = m_tree.GetParentItem(hItem);
                    DeleteSnippetItem(hItem);
                    // The library the snippet left is saved here if it is not the target's. The
                    // target's library is written once, after the loop.
                    if (hParent != nullptr && GetTopLevelAncestor(hParent) != GetTopLevelAncestor(hTarget))
                        SaveLibrary(hParent);
                }
            } else if (effect == DROPEFFECT_COPY) {
                if (!IsSnippetItem(hItem)) {
                    // A copied folder gets a free name in the target, because the original may lie
                    // in that same folder.
                    hNew = NewFolderItem(MakeUniqueName(hTarget, m_tree.GetItemText(hItem)), hTarget);
                    if (hNew != nullptr)
                        CopyFolderContents(hNew, hItem);
                } else {
                    hNew = CopySnippetItem(hTarget, hItem);
                }
            }
        }
        // The remaining handles are those of items that were not deleted; they must not linger for
        // later deletions.
        m_pendingDeletes.clear();
        if (hNew == nullptr)
            return FALSE;
        AfterDrop(hTarget, hNew);
        SaveLibrary(hNew);
        return TRUE;
    }
    if (pData == nullptr || !pData->IsDataAvailable(CF_TEXT))
        return FALSE;
    // The whole text: a long page dropped in is not cut short.
    HGLOBAL block = pData->GetGlobalData(CF_TEXT);
    if (block == nullptr)
        return FALSE;
    const auto* bytes = static_cast<const char*>(::GlobalLock(block));
    // The text is copied before the block is unlocked and freed. The block belongs to the caller
    // of GetGlobalData, which is why it is freed here.
    const CString text(bytes != nullptr ? bytes : "");
    ::GlobalUnlock(block);
    ::GlobalFree(block);
    const CString name = MakeUniqueName(hTarget, CString());
    const HTREEITEM hNew = NewSnippetItem(name, text, hTarget);
    if (hNew == nullptr)
        return FALSE;
    AfterDrop(hTarget, hNew);
    m_tree.SetFocus();
    m_tree.EditLabel(hNew);
    // Stores the snippet under its provisional name, while the label is open for editing. A new
    // name is saved by EndLabelEdit.
    SaveLibrary(hNew);
    return TRUE;
}
