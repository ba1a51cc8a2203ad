/*
 * Shows data sources in a tree of kind, data source, table and column, and answers other
 * subsystems' questions about them. Creation inserts the kind roots and under them the sources
 * their managers enumerate; tables are added when a source is connected. A data-source item points
 * to a CDSInfo record that m_dataSources owns, and m_pCurrent points to one of those records, so
 * removing a source has to deal with all three. Table and column lookups work on the current
 * source. Selection and activation go out as broadcasts.
 */
#include "studio/workspace/data_source_view.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "data/jdbc_data_source.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/win_app.h"
#include "platform/registry/locations.h"
#include "platform/win32/window_api.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/workspace_window.h"
#include "studio/workspace/core/data_source_catalog.h"
#include "studio/workspace/core/ds_type_managers.h"
#include "studio/workspace/resource_text.h"
#include "studio/workspace/workspace_wnd.h"
#include "studio/workspace/zelta_workspace_wnd.h"

namespace {

constexpr UINT kPlaceholderTextId = 64039;
constexpr DWORD kTreeStyle = 0x500000A7;

// An empty CText becomes an empty CString without its buffer being read; otherwise the text is
// copied by its counted length.
CString FromText(const CText& text) {
    return text.IsEmpty() ? CString() : CString(text.GetString(), int(text.GetCharCount()));
}

CText ToText(const CString& text) {
    return CText(text.GetString());
}

// The description of a listed data source as the accessors hand it around.
void DescribeDataSource(const CDSPref& pref, TSourceDescriptor* description) {
    *description = TSourceDescriptor();
    // The Srv pair travels as the descriptor's userName and password, while m_strUID and m_strPWD
    // travel as the development account. DefinitionOf reverses the same pairs, so a field changed
    // here has to change there too, or a description handed out by GetCurrent and back into
    // Connect would lose it.
    description->kind = pref.m_dwKind;
    description->dataSourceName = ToText(pref.m_strName);
    description->host = ToText(pref.m_strHost);
    description->database = ToText(pref.m_strDatabase);
    description->dbms = ToText(pref.m_strDBMSName);
    description->userName = ToText(pref.m_strSrvUID);
    description->password = ToText(pref.m_strSrvPWD);
    description->deploymentDBMS = ToText(pref.m_strDeployDatabase);
    description->deploymentKindName = ToText(pref.m_strDeployType);
    description->deploymentHost = ToText(pref.m_strDeployName);
    description->developmentUserName = ToText(pref.m_strUID);
    description->developmentPassword = ToText(pref.m_strPWD);
    description->useDevelopmentDataSource = pref.m_bSameAsDevelopment ? 1 : 0;
}

// The reverse of DescribeDataSource, apart from the kind: kSourceDefault becomes 0. Members not
// assigned here, such as m_bRequestCatalog and m_bAskEachTime, keep what *pref already holds.
void DefinitionOf(const TSourceDescriptor& description, CDSPref* pref) {
    pref->m_dwKind = description.kind == kSourceDefault ? 0 : description.kind;
    pref->m_strName = FromText(description.dataSourceName);
    pref->m_strHost = FromText(description.host);
    pref->m_strDatabase = FromText(description.database);
    pref->m_strDBMSName = FromText(description.dbms);
    pref->m_strSrvUID = FromText(description.userName);
    pref->m_strSrvPWD = FromText(description.password);
    pref->m_strDeployDatabase = FromText(description.deploymentDBMS);
    pref->m_strDeployType = FromText(description.deploymentKindName);
    pref->m_strDeployName = FromText(description.deploymentHost);
    pref->m_strUID = FromText(description.developmentUserName);
    pref->m_strPWD = FromText(description.developmentPassword);
    pref->m_bSameAsDevelopment = description.useDevelopmentDataSource != 0 ? TRUE : FALSE;
}

// The target must have room for kCatalogNameSize bytes. A text of that length or longer is cut to
// one byte less, which leaves the last place for the NUL; an empty text writes just the NUL.
void CopyName(char* target, const CString& text) {
    const int length = std::min(text.GetLength(), int(kCatalogNameSize) - 1);
    memcpy(target, text.GetString(), size_t(length));
    target[length] = '\0';
}

}  // namespace

// One flag for all views, set while ActivationNotice is sending, so that a focus change caused by
// a receiver does not start a second round.
BOOL CDataSourceView::s_bActivating = FALSE;

IMPLEMENT_DYNAMIC(CDataSourceTreeCtrl, CDragTreeCtrl)

BEGIN_MESSAGE_MAP(CDataSourceTreeCtrl, CDragTreeCtrl)
ON_WM_CREATE()
END_MESSAGE_MAP()

int CDataSourceTreeCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CDragTreeCtrl::OnCreate(lpCreateStruct) == -1)
        return -1;
    // A negative height asks GDI for the character height instead of the cell height.
    m_boldFont.CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                          "MS Sans Serif");
    return 0;
}

IMPLEMENT_DYNAMIC(CDataSourceView, CWorkspaceView)

BEGIN_MESSAGE_MAP(CDataSourceView, CWorkspaceView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_ACTIVATE()
ON_NOTIFY(TVN_SELCHANGED, kDataSourceTreeId, &CDataSourceView::OnSelChanged)
ON_NOTIFY(TVN_ITEMEXPANDING, kDataSourceTreeId, &CDataSourceView::OnItemExpanding)
ON_NOTIFY(TVN_ITEMEXPANDED, kDataSourceTreeId, &CDataSourceView::OnItemExpanded)
ON_NOTIFY(NM_SETFOCUS, kDataSourceTreeId, &CDataSourceView::OnTreeSetFocus)
ON_NOTIFY_EX(TTN_NEEDTEXTA, 0, &CDataSourceView::OnToolTipText)
ON_MESSAGE(BroadcastMessage, &CDataSourceView::OnBroadcast)
ON_MESSAGE(WM_DRAGDROP_BEGIN, &CDataSourceView::OnCanDrag)
ON_MESSAGE(WM_DRAGDROP_GETDATA, &CDataSourceView::OnDragDataQuery)
ON_MESSAGE(WM_DRAGDROP_DROP, &CDataSourceView::OnTreeDrop)
ON_COMMAND(ID_EDIT_CLEAR, &CDataSourceView::OnEditDelete)
END_MESSAGE_MAP()

CDataSourceView::CDataSourceView() = default;

CDataSourceView::~CDataSourceView() {
    // The tree and its notifications must go while the view is still whole.
    if (::IsWindow(GetSafeHwnd()))
        DestroyWindow();
    // Compared with this, so that an accessor set by another view is left alone.
    if (GetDataSourceViewAccess() == this)
        SetDataSourceViewAccess(nullptr);
    m_pCurrent = nullptr;
    // The records are deleted once the window is gone, because the tree items hold bare pointers
    // to them.
    while (!m_dataSources.IsEmpty())
        delete m_dataSources.RemoveHead();
}

BOOL CDataSourceView::CreateInWorkspace(CWorkspaceWnd* pWorkspace, CWnd* pParent, UINT nID) {
    return CreateViewWindow(pWorkspace, "DataSourceView", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0),
                            pParent, nID);
}

// Order matters: InsertKindRoots must run before InsertDataSources, which skips a manager whose
// root handle is still null, and the view is published through SetDataSourceViewAccess last, when
// the tree and the JDBC list are filled. Returning -1 makes the window creation fail.
int CDataSourceView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CWorkspaceView::OnCreate(lpCreateStruct) == -1)
        return -1;
    // Set before Create, so the tree already knows its view when its first messages arrive.
    m_tree.m_pView = this;
    if (!m_tree.Create(kTreeStyle, CRect(0, 0, 0, 0), this, kDataSourceTreeId))
        return -1;
    if (CBroadcastNotify* broadcast = AfxGetBroadcast()) {
        broadcast->Register(this, kBroadcastDataSourceProperties);
        broadcast->Register(this, kBroadcastWorkspace6005);
    }
    // LPSTR_TEXTCALLBACK makes the tool tip ask for its text by notification, which the message
    // map sends to OnToolTipText.
    if (::IsWindow(m_tree.m_toolTip.GetSafeHwnd()))
        m_tree.m_toolTip.AddTool(&m_tree, LPSTR_TEXTCALLBACK);

    m_imageList.Create(16, 16, ILC_MASK, 6, 4);
    m_imageList.SetBkColor(::GetSysColor(COLOR_WINDOW));
    RegisterDataSourceViewImages();
    CBitmap strip;
    // White is the mask colour, so the strip's white pixels become transparent. The strip is cut
    // into images 16 pixels wide.
    if (strip.LoadBitmap(kDataSourceViewImages))
        m_imageList.Add(&strip, RGB(255, 255, 255));
    m_tree.SetImageList(&m_imageList, TVSIL_NORMAL);

    InsertKindRoots();
    InsertDataSources(nullptr);
    m_tree.Invalidate();
    LoadJDBCList();
    SetDataSourceViewAccess(this);
    return 0;
}

// Leaves the accessor and the broadcast list while the window still exists, so that neither goes
// on reaching a destroyed view.
void CDataSourceView::OnDestroy() {
    if (GetDataSourceViewAccess() == this)
        SetDataSourceViewAccess(nullptr);
    if (CBroadcastNotify* broadcast = AfxGetBroadcast())
        broadcast->Unregister(this);
    CWorkspaceView::OnDestroy();
}

// The tree fills the client area. The window test covers sizes that arrive while there is no tree.
void CDataSourceView::OnSize(UINT nType, int cx, int cy) {
    CWorkspaceView::OnSize(nType, cx, cy);
    if (::IsWindow(m_tree.GetSafeHwnd()))
        m_tree.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Losing the activation, or being activated while minimised, sends no notice.
void CDataSourceView::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
    CWorkspaceView::OnActivate(nState, pWndOther, bMinimized);
    if (nState != WA_INACTIVE && !bMinimized)
        ActivationNotice();
}

// ---------------------------------------------------------------------------------------------
// The tree's levels

BOOL CDataSourceView::IsKindRoot(HTREEITEM hItem) const {
    // An item's level is not stored but found from its parents, beginning with the root handles
    // here: a column's parent is a table, whose parent is a data source, whose parent is a kind
    // root. Item data is cast by level, so these tests decide whether it is read as a CDSInfo,
    // CTableInfo or CColumnInfo. The null test is needed because a kind without a root has a null
    // handle, which a null item would match.
    return hItem != nullptr &&
           (hItem == m_hJDBCRoot || hItem == m_hODBCRoot || hItem == m_hOracleRoot);
}

BOOL CDataSourceView::IsDataSourceItem(HTREEITEM hItem) const {
    return hItem != nullptr && IsKindRoot(m_tree.GetParentItem(hItem));
}

BOOL CDataSourceView::IsTableItem(HTREEITEM hItem) const {
    return hItem != nullptr && IsDataSourceItem(m_tree.GetParentItem(hItem));
}

BOOL CDataSourceView::IsColumnItem(HTREEITEM hItem) const {
    return hItem != nullptr && IsTableItem(m_tree.GetParentItem(hItem));
}

// The walk starts at the item itself, so a root gives itself and a column arrives after three
// steps up; null gives null.
HTREEITEM CDataSourceView::GetKindRootOf(HTREEITEM hItem) const {
    for (HTREEITEM walk = hItem; walk != nullptr; walk = m_tree.GetParentItem(walk)) {
        if (IsKindRoot(walk))
            return walk;
    }
    return nullptr;
}

// A data source gives itself, a table or column the source above it, and a kind root null, since
// the walk runs out above it.
HTREEITEM CDataSourceView::GetDataSourceItemOf(HTREEITEM hItem) const {
    for (HTREEITEM walk = hItem; walk != nullptr; walk = m_tree.GetParentItem(walk)) {
        if (IsDataSourceItem(walk))
            return walk;
    }
    return nullptr;
}

// The record belongs to m_dataSources, so callers must not delete it.
CDSInfo* CDataSourceView::GetDataSourceInfo(HTREEITEM hItem) const {
    const HTREEITEM node = GetDataSourceItemOf(hItem);
    return node != nullptr ? reinterpret_cast<CDSInfo*>(m_tree.GetItemData(node)) : nullptr;
}

// Cuts off everything from the last '(' on, together with the character before it: in "Sales
// (scott)" the '(' is at 6 and Left(5) gives "Sales". A label with no '(', or with its last one in
// first place, is returned whole.
CString CDataSourceView::LabelToName(const CString& label) {
    const int open = label.ReverseFind('(');
    if (open <= 0)
        return label;
    return label.Left(open - 1);
}

CString CDataSourceView::GetDataSourceName(HTREEITEM hItem) const {
    const CString label = m_tree.GetItemText(hItem);
    const CDSInfo* info = reinterpret_cast<CDSInfo*>(m_tree.GetItemData(hItem));
    // Only a loaded source has its label cut, so a parenthesis in the name of one not yet
    // connected is kept.
    if (info != nullptr && info->m_dwTablesLoaded)
        return LabelToName(label);
    return label;
}

// ---------------------------------------------------------------------------------------------
// Filling the tree

void CDataSourceView::InsertKindRoots() {
    // The tree keeps no manager pointer. A root is tied to its manager by its text, which
    // ManagerOfRoot looks up later, so the display name has to go in unchanged.
    TDSrcTypeManagerList managers;
    for (INT_PTR i = 0; i < managers.GetSize(); ++i) {
        TDSrcTypeManager* manager = managers.GetManager(i);
        // A manager without a display name gets no root; if its kind's handle stays null,
        // InsertDataSources passes its sources over.
        if (manager->GetDisplayName().IsEmpty())
            continue;
        const HTREEITEM root = m_tree.InsertItem(manager->GetDisplayName(), kImageKindRoot,
                                                 kImageKindRoot, TVI_ROOT, TVI_LAST);
        switch (manager->GetKind()) {
            case kSourceJDBC:
                m_hJDBCRoot = root;
                break;
            case kSourceODBC:
                m_hODBCRoot = root;
                break;
            case kSourceOracle:
                m_hOracleRoot = root;
                break;
            default:
                break;
        }
    }
}

// The manager is taken from the caller's list and not from a fresh one, because InsertDataSources
// compares it by address with an entry of that same list.
TDSrcTypeManager* CDataSourceView::ManagerOfRoot(HTREEITEM hRoot,
                                                 TDSrcTypeManagerList& managers) const {
    if (hRoot == nullptr)
        return nullptr;
    return managers.FindByName(m_tree.GetItemText(hRoot));
}

// Gives the insert-after handle that keeps the children in order without regard to case. Take
// "beta" under "Alpha" and "Delta": it sorts before the last child, so the walk begins; Alpha is
// remembered, Delta is greater and ends it, and beta goes in after Alpha. Equal names go behind
// those already there. No children or an empty text gives TVI_FIRST.
HTREEITEM CDataSourceView::SortedInsertAfter(HTREEITEM hParent, const CString& text) const {
    HTREEITEM child = m_tree.GetChildItem(hParent);
    if (child == nullptr || text.IsEmpty())
        return TVI_FIRST;
    // Catalogues and enumerations mostly arrive in order: the last child settles those at once.
    HTREEITEM last = child;
    for (HTREEITEM next = m_tree.GetNextSiblingItem(last); next != nullptr;
         next = m_tree.GetNextSiblingItem(next))
        last = next;
    if (m_tree.GetItemText(last).CompareNoCase(text) <= 0)
        return TVI_LAST;
    HTREEITEM after = TVI_FIRST;
    for (; child != nullptr; child = m_tree.GetNextSiblingItem(child)) {
        if (m_tree.GetItemText(child).CompareNoCase(text) > 0)
            break;
        after = child;
    }
    return after;
}

// Makes the record, its tree item and a placeholder child, and returns the item, or null when the
// tree refuses it. The item data is a bare pointer; m_dataSources becomes the owner once the
// insert has succeeded.
HTREEITEM CDataSourceView::InsertDataSourceNode(TDSrcTypeManager* manager, HTREEITEM hRoot,
                                                const CString& name, const CString& description) {
    auto* info = new CDSInfo;
    CString stored = name;
    CDSPref definition;
    // A result of 0 is taken as success. The assignment goes to the CDSPref part alone, so what
    // CDSInfo adds to it keeps its initial values. Otherwise the record gets just the name.
    if (manager->LoadDataSource(stored, &definition) == 0)
        static_cast<CDSPref&>(*info) = definition;
    else
        info->m_strName = name;
    info->m_strDescription = description;

    int image = kImageODBC;
    int selected = kImageODBCSelected;
    if (hRoot == m_hJDBCRoot) {
        image = kImageJDBC;
        selected = kImageJDBCSelected;
    } else if (hRoot == m_hOracleRoot) {
        image = kImageOracle;
        selected = kImageOracleSelected;
    }
    const HTREEITEM node = m_tree.InsertItem(
        TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, name, image, selected, 0, 0,
        reinterpret_cast<LPARAM>(info), hRoot, SortedInsertAfter(hRoot, name));
    // The record is in neither the tree nor the list yet, so it has to be freed here.
    if (node == nullptr) {
        delete info;
        return nullptr;
    }
    info->m_hTreeItem = node;
    m_dataSources.AddTail(info);
    // A child makes the node expandable before its tables are known. It carries no item data,
    // which GetSelectedItems relies on to pass it over.
    m_tree.InsertItem(ResourceText(kPlaceholderTextId, "mydumytableitem"), kImageTable,
                      kImageTableSelected, node, TVI_LAST);
    return node;
}

// Null fills every kind, as OnCreate does with a tree that has only its roots. A root refreshes
// that kind alone and adds just the names not yet shown; nodes whose source has gone are not
// removed here. Returns the number of nodes added.
int CDataSourceView::InsertDataSources(HTREEITEM hRoot) {
    TDSrcTypeManagerList managers;
    int added = 0;
    for (INT_PTR i = 0; i < managers.GetSize(); ++i) {
        TDSrcTypeManager* manager = managers.GetManager(i);
        HTREEITEM root = nullptr;
        switch (manager->GetKind()) {
            case kSourceJDBC:
                root = m_hJDBCRoot;
                break;
            case kSourceODBC:
                root = m_hODBCRoot;
                break;
            case kSourceOracle:
                root = m_hOracleRoot;
                break;
            default:
                break;
        }
        if (root == nullptr)
            continue;
        if (hRoot != nullptr && (root != hRoot || manager != ManagerOfRoot(hRoot, managers)))
            continue;
        CDSBasicInfoArray entries;
        manager->EnumDataSources(&entries);
        for (INT_PTR e = 0; e < entries.GetSize(); ++e) {
            const CDSBasicInfo* entry = entries.GetInfo(e);
            if (entry->m_strName.IsEmpty())
                continue;
            if (hRoot != nullptr) {
                BOOL shown = FALSE;
                for (HTREEITEM child = m_tree.GetChildItem(root); child != nullptr && !shown;
                     child = m_tree.GetNextSiblingItem(child)) {
                    // The record's name is compared, not the item's text, because the label of a
                    // loaded source can hold more than the name.
                    const auto* info = reinterpret_cast<CDSInfo*>(m_tree.GetItemData(child));
                    shown = info != nullptr && info->m_strName == entry->m_strName;
                }
                if (shown)
                    continue;
            }
            // A kind refreshed after a change leaves new nodes without a driver description.
            if (InsertDataSourceNode(manager, root, entry->m_strName,
                                     hRoot == nullptr ? entry->m_strDescription : CString()))
                ++added;
        }
    }
    if (hRoot != nullptr && added > 0)
        RedrawTree();
    return added;
}

// The current pointer and the list entry are dropped before the record is deleted, so that neither
// is left pointing at freed memory. An item without a record is just taken out of the tree.
void CDataSourceView::RemoveDataSourceNode(HTREEITEM hItem) {
    auto* info = reinterpret_cast<CDSInfo*>(m_tree.GetItemData(hItem));
    if (info != nullptr) {
        if (info == m_pCurrent)
            m_pCurrent = nullptr;
        if (POSITION at = m_dataSources.Find(info))
            m_dataSources.RemoveAt(at);
        delete info;
    }
    m_tree.DeleteItemKeepSelection(hItem);
}

void CDataSourceView::RedrawTree() {
    if (::IsWindow(m_tree.GetSafeHwnd()))
        m_tree.Invalidate();
}

void CDataSourceView::SetStatusText(const CString& text) {
    // Nothing is shown when there is no main window or it is not a frame: the cast gives null for
    // both.
    if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()))
        frame->SetMessageText(text);
}

// ---------------------------------------------------------------------------------------------
// The JDBC list

void CDataSourceView::LoadJDBCList() {
    m_strJDBCListPath = JDBCDefinitionsPath().c_str();
    m_jdbcList.SetFilePath(ToText(m_strJDBCListPath));
    struct stat info {};
    // A path that stat cannot find leaves the list empty and the unreadable flag unchanged, so
    // RestartJDBCEnvironment may still create the file later.
    if (stat(m_strJDBCListPath, &info) != 0)
        return;
    try {
        m_jdbcList.Load();
    } catch (int16_t) {
        // What was read before the fault stays in the list, but the file is never replaced by
        // it: the entries that could not be read would be lost.
        m_bJDBCListUnreadable = TRUE;
    }
}

// The list is written before the environment is reset, so a failed write leaves the running
// environment as it was. Each failure is reported in a message box and gives FALSE.
BOOL CDataSourceView::RestartJDBCEnvironment() {
    if (m_bJDBCListUnreadable) {
        CString text;
        text.Format(
            "The JDBC data-source list \"%s\" could not be read whole, so it is left as "
            "it is.",
            m_strJDBCListPath.GetString());
        AfxMessageBox(text, MB_ICONSTOP | MB_OK);
        return FALSE;
    }
    m_jdbcList.SortByName();
    corvane::EnsureDirectory(corvane::ConfigDir());
    if (!m_jdbcList.Save()) {
        CString text;
        text.Format("The JDBC data-source list could not be written to \"%s\".",
                    m_strJDBCListPath.GetString());
        AfxMessageBox(text, MB_ICONSTOP | MB_OK);
        return FALSE;
    }
    ResetJDBCEnvironment();
    if (!EnsureJDBCEnvironment()) {
        AfxMessageBox("Init JAVE error!", MB_ICONSTOP | MB_OK);
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Operations of the other subsystems

CDSInfo* CDataSourceView::FindListed(const CDSPref* definition) const {
    // Kind and host identify a source here, not its name; the host is compared exactly and the
    // first match in list order wins.
    if (definition == nullptr)
        return nullptr;
    for (POSITION at = m_dataSources.GetHeadPosition(); at != nullptr;) {
        CDSInfo* info = m_dataSources.GetNext(at);
        if (info->m_dwKind == definition->m_dwKind && info->m_strHost == definition->m_strHost)
            return info;
    }
    return nullptr;
}

// Makes a listed source current if it is loaded, has a table list and agrees with the definition
// in kind, host and user. A null or undefined definition changes nothing; a defined one without a
// match leaves no current source and no bold item.
void CDataSourceView::SetCurrentDataSource(const CDSPref* definition) {
    if (definition == nullptr || definition->IsUndefined())
        return;
    m_pCurrent = nullptr;
    for (POSITION at = m_dataSources.GetHeadPosition(); at != nullptr;) {
        CDSInfo* info = m_dataSources.GetNext(at);
        if (info->m_dwTablesLoaded && info->m_pTables != nullptr &&
            info->m_dwKind == definition->m_dwKind && info->m_strHost == definition->m_strHost &&
            info->m_strUID == definition->m_strUID) {
            m_pCurrent = info;
            break;
        }
    }
    // Every node loses the bold face; the current one gets it.
    for (POSITION at = m_dataSources.GetHeadPosition(); at != nullptr;) {
        CDSInfo* info = m_dataSources.GetNext(at);
        // The last argument is the mask: just the bold bit changes, so an item's other states
        // stay.
        if (info->m_hTreeItem != nullptr)
            m_tree.SetItemState(info->m_hTreeItem, info == m_pCurrent ? TVIS_BOLD : 0, TVIS_BOLD);
    }
    if (m_pCurrent == nullptr || m_pCurrent->m_hTreeItem == nullptr)
        return;
    // m_pCurrent is already set when label, selection and expansion change, so code reached
    // through the tree's notifications finds the new source.
    UpdateDataSourceLabel(m_pCurrent);
    const HTREEITEM node = m_pCurrent->m_hTreeItem;
    m_tree.SelectItem(node);
    const HTREEITEM root = m_tree.GetParentItem(node);
    if (root != nullptr && !m_tree.IsExpanded(root))
        m_tree.Expand(root, TVE_EXPAND);
    if (!m_tree.IsExpanded(node))
        m_tree.Expand(node, TVE_EXPAND);
    RedrawTree();
}

// Connects if need be, then makes the source current. After a failed connection there is no
// current source, and table and column lookups give null until one is set again.
BOOL CDataSourceView::SelectDataSource(CDSPref* definition) {
    if (definition == nullptr || definition->IsUndefined())
        return FALSE;
    if (!ConnectDataSource(definition)) {
        m_pCurrent = nullptr;
        return FALSE;
    }
    SetCurrentDataSource(definition);
    return TRUE;
}

// A source already loaded gives TRUE at once and keeps its tables. Otherwise the account is copied
// into the record first, because ConnectAndFetchTables is given the record and not the definition.
// The loaded flag is set before that call and taken back if no table list comes of it; the
// caller's m_bRequestCatalog is then cleared as well.
BOOL CDataSourceView::ConnectDataSource(CDSPref* definition) {
    CDSInfo* info = FindListed(definition);
    if (info == nullptr)
        return FALSE;
    if (info->m_dwTablesLoaded)
        return TRUE;
    info->m_dwTablesLoaded = TRUE;
    info->m_strUID = definition->m_strUID;
    info->m_strPWD = definition->m_strPWD;
    info->SetTables(ConnectAndFetchTables(info, definition->m_bRequestCatalog));
    // Success is judged by the list being there, not by its length: an empty list still counts as
    // connected.
    if (info->m_pTables != nullptr) {
        InsertTables(info);
        return TRUE;
    }
    definition->m_bRequestCatalog = FALSE;
    info->m_dwTablesLoaded = FALSE;
    return FALSE;
}

BOOL CDataSourceView::IsDataSourceLoaded(const CDSPref* definition) {
    const CDSInfo* info = FindListed(definition);
    return info != nullptr && info->m_dwTablesLoaded;
}

// The list stays with the current source's record, so callers must neither delete it nor keep it
// beyond that record.
CObList* CDataSourceView::GetCurrentTableList() {
    return m_pCurrent != nullptr ? m_pCurrent->m_pTables : nullptr;
}

// For "dbo.Orders" the owner is dbo, and both parts must match without regard to case. For
// "Orders" the owner is empty and the first table of that name wins, whoever owns it.
CTableInfo* CDataSourceView::FindCurrentTable(const CString& name) {
    CObList* tables = GetCurrentTableList();
    if (tables == nullptr)
        return nullptr;
    CString table = name;
    CString owner;
    SplitQualifiedName(table, owner);
    for (POSITION at = tables->GetHeadPosition(); at != nullptr;) {
        auto* info = static_cast<CTableInfo*>(tables->GetNext(at));
        if (info->m_strName.CompareNoCase(table) != 0)
            continue;
        if (!owner.IsEmpty() && info->m_strOwner.CompareNoCase(owner) != 0)
            continue;
        return info;
    }
    return nullptr;
}

// Searches just the table that FindCurrentTable picks, so an unqualified name shared by two owners
// looks in the first of them. The result is still owned by that table.
CColumnInfo* CDataSourceView::FindCurrentColumn(const CString& table, const CString& column) {
    CTableInfo* info = FindCurrentTable(table);
    if (info == nullptr)
        return nullptr;
    for (POSITION at = info->m_lstColumns.GetHeadPosition(); at != nullptr;) {
        auto* entry = static_cast<CColumnInfo*>(info->m_lstColumns.GetNext(at));
        if (entry->m_strColumnName.CompareNoCase(column) == 0)
            return entry;
    }
    return nullptr;
}

// The driver name is the description the source was enumerated with. It is empty for an unknown
// name, and also for a node added by refreshing one kind, which InsertDataSources creates without
// a description.
CString CDataSourceView::GetDriverName(const CString& name) {
    m_strDriverName.Empty();
    for (POSITION at = m_dataSources.GetHeadPosition(); at != nullptr;) {
        const CDSInfo* info = m_dataSources.GetNext(at);
        if (info->m_strName == name) {
            m_strDriverName = info->m_strDescription;
            break;
        }
    }
    return m_strDriverName;
}

// Finds a source by kind and exact name and copies its definition out. When it is not listed, the
// result is FALSE and *definition stays untouched; when a login was needed and did not connect,
// the result is FALSE too, but *definition has been filled.
BOOL CDataSourceView::LookupDataSource(const CString& name, DWORD kind, CDSPref* definition,
                                       BOOL allowLogin) {
    CDSInfo* found = nullptr;
    for (POSITION at = m_dataSources.GetHeadPosition(); at != nullptr && found == nullptr;) {
        CDSInfo* info = m_dataSources.GetNext(at);
        if (info->m_dwKind == kind && info->m_strName == name)
            found = info;
    }
    if (found == nullptr || definition == nullptr)
        return FALSE;
    BOOL usable = TRUE;
    // A login is made for a source that is not loaded and asks for its account each time. The
    // catalogue starts from *definition as the caller filled it, or from the record when that is
    // undefined. It serves this one login, so it is disconnected whatever came of it.
    if (allowLogin && !found->m_dwTablesLoaded && found->m_bAskEachTime) {
        if (definition->IsUndefined())
            *definition = *found;
        CDataSourceInfo catalog(*definition);
        usable = ConnectWithLogin(found, &catalog, name) == kLoginConnected;
        catalog.Disconnect();
    }
    *definition = *found;
    return usable;
}

// Changes the stored account and the ask-each-time flag alone; tables already loaded stay as they
// are.
void CDataSourceView::UpdateCredentials(const CDSPref* definition) {
    CDSInfo* info = FindListed(definition);
    if (info == nullptr)
        return;
    info->m_strUID = definition->m_strUID;
    info->m_strPWD = definition->m_strPWD;
    info->m_bAskEachTime = definition->m_bAskEachTime;
}

// The selection comes as a null-terminated array that has to be freed with delete[]; the loop also
// accepts a null array. Names are added behind those already in the list.
void CDataSourceView::GetSelectedObjectNames(CStringList& names) {
    HTREEITEM* selected = m_tree.GetSelectedItemArray();
    for (HTREEITEM* walk = selected; walk != nullptr && *walk != nullptr; ++walk) {
        if (!IsTableItem(*walk) && !IsColumnItem(*walk))
            continue;
        const CString text = m_tree.GetItemText(*walk);
        if (!text.IsEmpty())
            names.AddTail(text);
    }
    delete[] selected;
}

// The focused item may be the source itself or a table or column beneath it; the result is the
// source's label as shown.
CString CDataSourceView::GetSelectedDataSourceName() {
    const HTREEITEM node = GetDataSourceItemOf(m_tree.GetFocusedItem());
    return node != nullptr ? m_tree.GetItemText(node) : CString();
}

// The accessors' side: descriptions of actions in, catalogue records out.

const TSourceDescriptor* CDataSourceView::GetCurrent() {
    // The result points at m_currentDescriptor, which the next call overwrites, so a caller that
    // needs it longer has to copy it.
    if (m_pCurrent == nullptr)
        return nullptr;
    DescribeDataSource(*m_pCurrent, &m_currentDescriptor);
    return &m_currentDescriptor;
}

// Kind and host pick the listed source. The account used for connecting is the development one,
// since DefinitionOf puts that into m_strUID and m_strPWD.
BOOL CDataSourceView::Connect(const TSourceDescriptor& description) {
    CDSPref definition;
    DefinitionOf(description, &definition);
    return SelectDataSource(&definition);
}

void CDataSourceView::SetCurrent(const TSourceDescriptor& description) {
    CDSPref definition;
    DefinitionOf(description, &definition);
    SetCurrentDataSource(&definition);
}

// The result is the view's single m_tableRecord, good until the next call that finds a table.
// CopyName cuts names too long for its fields.
const TTableCatalogRec* CDataSourceView::FindTable(const CString& name) {
    const CTableInfo* table = FindCurrentTable(name);
    if (table == nullptr)
        return nullptr;
    m_tableRecord.Init();
    CopyName(m_tableRecord.owner, table->m_strOwner);
    CopyName(m_tableRecord.table, table->m_strName);
    CopyName(m_tableRecord.type, table->m_strType);
    return &m_tableRecord;
}

// A column has one known length, which goes into both length and precision. As with FindTable, the
// record is reused by the next successful call.
const TColumnCatalogRec* CDataSourceView::FindColumn(const CString& table, const CString& column) {
    const CColumnInfo* found = FindCurrentColumn(table, column);
    if (found == nullptr)
        return nullptr;
    m_columnRecord.Init();
    CopyName(m_columnRecord.table, found->m_strTableName);
    CopyName(m_columnRecord.column, found->m_strColumnName);
    m_columnRecord.typeCode = found->m_dwType;
    m_columnRecord.length = found->m_nLength;
    m_columnRecord.precision = found->m_nLength;
    m_columnRecord.nullable = found->m_bNullable ? 1 : 0;
    m_columnRecord.primaryKey = found->m_bKey ? 1 : 0;
    return &m_columnRecord;
}

// Kind and name decide here, unlike in FindListed, which goes by kind and host. The value is the
// record's address, so it becomes invalid when RemoveDataSourceNode deletes that record; 0 means
// no match.
LPARAM CDataSourceView::GetEntryValue(const TSourceDescriptor& description) {
    const CString name = FromText(description.dataSourceName);
    for (POSITION at = m_dataSources.GetHeadPosition(); at != nullptr;) {
        CDSInfo* info = m_dataSources.GetNext(at);
        if (info->m_dwKind == description.kind && info->m_strName == name)
            return reinterpret_cast<LPARAM>(info);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Selection, activation and broadcasts

int CDataSourceView::GetSelectedItems(CProjectItemList& list, DWORD kindMask) {
    // Appends new project items for the selection and returns the list's whole count, including
    // entries it held before. The caller has to free them, as FreeSelectedItems does.
    HTREEITEM* selected = m_tree.GetSelectedItemArray();
    HTREEITEM focused[2] = {m_tree.GetFocusedItem(), nullptr};
    // With nothing selected the focused item stands in. It is wrapped in a null-terminated pair,
    // so one loop serves both cases; with no focused item the loop ends at once.
    const HTREEITEM* items = selected != nullptr && selected[0] != nullptr ? selected : focused;
    for (const HTREEITEM* walk = items; *walk != nullptr; ++walk) {
        const HTREEITEM item = *walk;
        if (IsKindRoot(item)) {
            // Kind roots answer to the folder bit and everything below them to the data-source
            // bit, so a selected table yields nothing when the folder bit alone is given.
            if ((kindMask & kProjectKindFolder) == 0)
                continue;
            auto* folder = new CProjectItemFolder(nullptr, 0);
            folder->m_strName = m_tree.GetItemText(item);
            folder->m_strKey = "datasrctype";
            list.AddTail(folder);
            continue;
        }
        if ((kindMask & kProjectKindDataSource) == 0)
            continue;
        if (IsDataSourceItem(item)) {
            auto* info = reinterpret_cast<CDSInfo*>(m_tree.GetItemData(item));
            if (info == nullptr)
                continue;
            auto* entry = new CProjectItemDataSource(nullptr, 0);
            entry->SetDefinition(info);
            entry->m_strName = m_tree.GetItemText(item);
            list.AddTail(entry);
        } else if (IsTableItem(item)) {
            auto* info = reinterpret_cast<CDSInfo*>(m_tree.GetItemData(m_tree.GetParentItem(item)));
            auto* table = reinterpret_cast<CTableInfo*>(m_tree.GetItemData(item));
            // The placeholder child put in by InsertDataSourceNode has no item data and is passed
            // over here.
            if (info == nullptr || table == nullptr)
                continue;
            auto* entry = new CDataSourceTableProjectItem(nullptr, 0);
            entry->SetDefinition(info);
            // This is the catalogue's own record and not a copy, so the project item must not be
            // used after the source's tables are deleted.
            entry->m_pTable = table;
            entry->m_strName = m_tree.GetItemText(item);
            list.AddTail(entry);
        } else if (IsColumnItem(item)) {
            const HTREEITEM tableItem = m_tree.GetParentItem(item);
            // Two levels up from the column: first its table, then the data source.
            auto* info =
                reinterpret_cast<CDSInfo*>(m_tree.GetItemData(m_tree.GetParentItem(tableItem)));
            if (info == nullptr)
                continue;
            auto* entry = new CDataSourceColumnProjectItem(nullptr, 0);
            entry->SetDefinition(info);
            entry->m_pTable = reinterpret_cast<CTableInfo*>(m_tree.GetItemData(tableItem));
            entry->m_pColumn = reinterpret_cast<CColumnInfo*>(m_tree.GetItemData(item));
            entry->m_strName = m_tree.GetItemText(item);
            list.AddTail(entry);
        }
    }
    delete[] selected;
    return static_cast<int>(list.GetCount());
}

void CDataSourceView::FreeSelectedItems(CProjectItemList& list) {
    while (!list.IsEmpty())
        delete list.RemoveHead();
}

// One table, column or kind root in the selection is enough for FALSE, as deletion applies to
// whole data sources. An empty selection gives TRUE.
BOOL CDataSourceView::CanDelete() {
    HTREEITEM* selected = m_tree.GetSelectedItemArray();
    BOOL deletable = TRUE;
    for (HTREEITEM* walk = selected; walk != nullptr && *walk != nullptr && deletable; ++walk)
        deletable = IsDataSourceItem(*walk);
    delete[] selected;
    return deletable;
}

// The list is a local whose items are freed as soon as Broadcast returns, so a receiver has to
// copy what it wants to keep.
void CDataSourceView::SelectionNotice() {
    CProjectItemList items;
    GetSelectedItems(items, kProjectKindAll);
    if (CBroadcastNotify* broadcast = AfxGetBroadcast())
        broadcast->Broadcast(kBroadcastDataSourceSelectionChanged, reinterpret_cast<LPARAM>(&items),
                             FALSE);
    FreeSelectedItems(items);
}

void CDataSourceView::ActivationNotice() {
    // A receiver may set the focus to the tree, which leads back here through OnTreeSetFocus; the
    // flag ends that loop. It stays set during SelectionNotice, so receivers of that broadcast are
    // covered too.
    if (s_bActivating)
        return;
    s_bActivating = TRUE;
    if (CBroadcastNotify* broadcast = AfxGetBroadcast())
        broadcast->Broadcast(kBroadcastDataSourceViewActive, reinterpret_cast<LPARAM>(this), FALSE);
    SelectionNotice();
    s_bActivating = FALSE;
}

void CDataSourceView::OnSelChanged(NMHDR*, LRESULT* pResult) {
    SelectionNotice();
    *pResult = 0;
}

void CDataSourceView::OnItemExpanded(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* tree = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
    const HTREEITEM item = tree->itemNew.hItem;
    if (tree->action == TVE_EXPAND) {
        HTREEITEM last = m_tree.GetChildItem(item);
        for (HTREEITEM next = last; next != nullptr; next = m_tree.GetNextSiblingItem(next))
            last = next;
        // Scrolling to the last child and then back to the item shows as many children as fit
        // without losing the item: with 20 children in a window of 10 rows, the first call pushes
        // the item out at the top and the second brings it back.
        if (last != nullptr)
            m_tree.EnsureVisible(last);
        m_tree.EnsureVisible(item);
    } else {
        // Any other action, such as a collapse, announces the selection again instead of
        // scrolling.
        SelectionNotice();
    }
    *pResult = 0;
}

void CDataSourceView::OnTreeSetFocus(NMHDR*, LRESULT* pResult) {
    ActivationNotice();
    *pResult = 0;
}

LRESULT CDataSourceView::OnBroadcast(WPARAM wParam, LPARAM lParam) {
    switch (static_cast<UINT>(wParam)) {
        // With this code lParam is read as a CColumnInfo pointer, so senders must pass nothing
        // else.
        case kBroadcastDataSourceProperties:
            UpdateColumnItem(reinterpret_cast<CColumnInfo*>(lParam));
            break;
        case kBroadcastWorkspace6005:
            // Each registered view can receive this broadcast, so the view acts on it only while
            // it is the active one; otherwise its selected sources would be deleted while the user
            // works in another view.
            if (GetActiveWorkspaceView() == this)
                DeleteSelectedDataSources();
            break;
        default:
            break;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The workspace window's factory

void RegisterDataSourceView() {
    // The lambda makes a new view on each call, and the cast gives it the base class pointer as
    // its return type. Registration has to come before the workspace window asks for this kind of
    // view.
    SetWorkspaceViewFactory(corvane::shell::kWorkspaceDataSourceView,
                            [] { return static_cast<CWorkspaceView*>(new CDataSourceView); });
}
