/*
 * Runs the search builder's editor window, where a user lays out a search page, a record list and
 * a record detail and then generates actions from them. The view holds three outer tabs, and each
 * tab window pairs a page of its own with a joins page. The view also owns the join and table
 * lists, while the page settings and the data source definition live in the document.
 * OnInitialUpdate has to create the tabs before SetAction loads a specification, because tabs that
 * don't exist yet are skipped. SaveAction writes pages and joins back, and OnBuildActions hands
 * the same lists to a CSearchGroupBuilder to replace the builder's action group.
 */
#include "studio/builders/search_builder_view.h"

#include <memory>

#include "model/property_search.h"
#include "model/search_builder_action.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/frame_wnd.h"
#include "platform/core/resources.h"
#include "platform/win32/messages.h"
#include "platform/win32/window_api.h"
#include "studio/builders/builder_tool_bar.h"
#include "studio/builders/core/builder_strings.h"
#include "studio/builders/core/new_record_editing.h"
#include "studio/builders/core/search_group.h"
#include "studio/builders/search_builder_document.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/core/property_tables.h"
#include "studio/services/action_windows.h"
#include "studio/services/application_services.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/user_message_box.h"
#include "studio/services/workspace_accessors.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/resource_ids.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/query_records.h"

namespace nb = corvane::builders;
namespace res = corvane::res;

namespace {

constexpr UINT IDS_BUILD_ACTIONS = 64061;

// A zero is a separator. The last entry, index 11, is only a placeholder: CreateBar widens it and
// lays the Build Actions push button over it, so an added command has to go before it.
const UINT kToolBarCommands[] = {ID_HEADER_HTML,
                                 ID_FOOTER_HTML,
                                 ID_PAGE_FORMAT,
                                 ID_BUTTON_TITLES,
                                 0,
                                 ID_ACTION_NO_RESULTS_HTML,
                                 ID_DELETE_RESPONSE,
                                 ID_UPDATE_RESPONSE,
                                 0,
                                 ID_FIELD_PROPERTIES,
                                 0,
                                 0};
// Each button image is 16 by 15 pixels.
const res::ToolBarTemplate kToolBar = {16, 15, kToolBarCommands};

// The form has no controls of its own, as the tabs are created in code by OnInitialUpdate.
const res::DialogTemplate kForm = {0, 0, 280, 240, WS_CHILD, 0, "", "MS Sans Serif", 8, {}};

// Indexed like m_pTabs and the tab kinds, so the order must match theirs.
const char* const kTabLabels[] = {" Search", " Record List", " Record Detail"};

// The static local makes the registration run once, however often this is called. The view's
// constructor and the tool bar both call it, so neither depends on the other having come first.
void RegisterResources() {
    static const bool registered = [] {
        // Command strings hold the long prompt, a newline and then the short tip; GetTip relies on
        // that split.
        static const res::StringEntry strings[] = {
            {ID_HEADER_HTML, "Edit Header HTML\nHeader HTML"},
            {ID_FOOTER_HTML, "Edit Footer HTML\nFooter HTML"},
            {ID_PAGE_FORMAT, "Change web page representation format\nPage Format"},
            {ID_BUTTON_TITLES, "Change the button titles\nButton Titles"},
            {ID_ACTION_NO_RESULTS_HTML, "Edit No Results HTML\nNo Results HTML"},
            {ID_DELETE_RESPONSE, "Edit Delete Response HTML \nDelete Response HTML"},
            {ID_UPDATE_RESPONSE, "Edit Update Response HTML \nUpdate Response HTML"},
            {ID_FIELD_PROPERTIES, "Edit field properties\nField Properties"},
            {IDS_BUILD_ACTIONS, "Build Actions"},
        };
        res::RegisterStrings(strings);
        res::RegisterDialogOnce(CSearchBuilderView::IDD, &kForm);
        res::RegisterToolBar(IDR_SEARCH_BUILDER_TOOLBAR, &kToolBar);
        return true;
    }();
    (void)registered;
}

// Lets the constructor register the dialog template before the base class is given its id, since
// the argument is evaluated before the base constructor runs.
UINT RegisteredForm() {
    RegisterResources();
    return CSearchBuilderView::IDD;
}

// The join records as the core takes them.
void JoinRows(const CPtrList& joins, CObList& rows) {
    // The rows are borrowed: the target list gets the same pointers, and the view's CPtrList still
    // owns the join records. The copy must not be used after a join is deleted.
    rows.RemoveAll();
    for (POSITION pos = joins.GetHeadPosition(); pos != nullptr;)
        rows.AddTail(static_cast<CObject*>(joins.GetNext(pos)));
}

// Frees the records and empties the list. The void pointers were stored as CObject pointers, so
// they're cast back to CObject first and only then down to CJoinInfo.
void DeleteJoinList(CPtrList& joins) {
    while (!joins.IsEmpty())
        delete static_cast<CJoinInfo*>(static_cast<CObject*>(joins.RemoveHead()));
}

// Table names are compared without regard to case, so "dbo.Orders" matches "DBO.ORDERS".
BOOL ListHas(const CStringList& list, const CString& name) {
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        if (list.GetNext(pos).CompareNoCase(name) == 0)
            return TRUE;
    }
    return FALSE;
}

}  // namespace

// ---- The tool bar --------------------------------------------------------------------------

CSearchBuilderToolBar::CSearchBuilderToolBar() = default;

CSearchBuilderToolBar::~CSearchBuilderToolBar() = default;

// Serves only commands in the tool bar table. For other ids, and for the zero of a separator, it
// returns FALSE and leaves the tip untouched.
BOOL CSearchBuilderToolBar::GetTip(UINT id, CString& tip) {
    RegisterResources();
    for (UINT command : kToolBarCommands) {
        if (command != 0 && command == id) {
            const CString text = res::FindString(id);
            // Takes what follows the newline: "Edit Header HTML\nHeader HTML" gives "Header HTML".
            // Without a newline Find returns -1, so Mid(0) yields the whole string.
            tip = text.Mid(text.Find('\n') + 1);
            return TRUE;
        }
    }
    return FALSE;
}

// The steps build on each other: the buttons must be loaded before the placeholder can be widened,
// and it must be widened before its rectangle is read for the push button.
BOOL CSearchBuilderToolBar::CreateBar(CWnd* parent) {
    RegisterResources();
    if (!CreateEx(parent, TBSTYLE_FLAT,
                  WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | CBRS_FLYBY |
                      CBRS_TOOLTIPS,
                  CRect(0, 0, 0, 0), kBarId))
        return FALSE;
    const int count = static_cast<int>(std::size(kToolBarCommands));
    if (!nb::LoadBuilderButtons(*this, IDR_SEARCH_BUILDER_TOOLBAR, [](UINT command) {
            CString tip;
            GetTip(command, tip);
            return tip;
        }))
        return FALSE;
    // For a separator the last argument is a width in pixels, not an image index. This reserves
    // the room the push button will cover, and more of it with the large dialog font.
    SetButtonInfo(count - 1, ID_BUILD_ACTIONS, TBBS_SEPARATOR, IsLargeDialogFont() ? 100 : 80);
    CRect rect;
    GetItemRect(count - 1, &rect);
    // Only the horizontal extent comes from the placeholder; top and bottom are fixed to give a
    // button 22 pixels high.
    rect.top = 0;
    rect.bottom = 22;
    // A negative height asks for a character height of 11 pixels rather than a cell height. The
    // font is a member because the button uses the handle without copying it, so it has to outlive
    // the button.
    if (!m_font.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                           "MS Sans Serif"))
        return FALSE;
    if (!m_buildButton.Create(res::FindString(IDS_BUILD_ACTIONS),
                              WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rect, this, ID_BUILD_ACTIONS))
        return FALSE;
    m_buildButton.SetFont(&m_font);
    return TRUE;
}

// ---- A tab ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSearchBuilderTabWnd, CWnd)
ON_WM_SIZE()
ON_MESSAGE(TWM_TABACTIVATED, &CSearchBuilderTabWnd::OnTabActivated)
END_MESSAGE_MAP()

CSearchBuilderTabWnd::CSearchBuilderTabWnd(Kind kind, CSearchBuilderView* view)
    : m_kind(kind), m_pView(view) {
    // The kind decides only which page stands first; the joins page is the same class on all tabs.
    // Both pages are created here as objects, and their windows follow in CreateTab.
    switch (kind) {
        case kSearch:
            m_pOwnPage = new TSearchPropPage(view);
            break;
        case kRecordList:
            m_pOwnPage = new TRecordsPropPage(view);
            break;
        default:
            m_pOwnPage = new TDetailsPropPage(view);
            break;
    }
    m_pJoinsPage = new TJoinsPropPage(view);
    // The own page keeps a link to its joins page, so the two have to live equally long; the
    // destructor deletes them together.
    m_pOwnPage->SetJoinsPage(m_pJoinsPage);
}

// This window owns both pages. Their windows are destroyed while both objects are still whole, so
// that handlers running during the teardown can still reach either page.
CSearchBuilderTabWnd::~CSearchBuilderTabWnd() {
    if (m_pOwnPage->GetSafeHwnd() != nullptr)
        m_pOwnPage->DestroyWindow();
    if (m_pJoinsPage->GetSafeHwnd() != nullptr)
        m_pJoinsPage->DestroyWindow();
    delete m_pOwnPage;
    delete m_pJoinsPage;
}

BOOL CSearchBuilderTabWnd::CreateTab(CWnd* parent) {
    // Each tab gets its own child id from its kind: the view casts 0 to 2 to Kind, which gives
    // 0xE901 to 0xE903.
    if (!Create(nullptr, "", WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 100, 100), parent,
                static_cast<UINT>(0xE900 + m_kind + 1)))
        return FALSE;
    if (!m_tabs.Create(this, WS_CHILD | WS_VISIBLE, CSearchBuilderView::IDC_TABS))
        return FALSE;
    if (!m_pOwnPage->CreatePage(&m_tabs) || !m_pJoinsPage->CreatePage(&m_tabs))
        return FALSE;
    // The order fixes the inner indexes used elsewhere: 0 is the own page and 1 the joins page, as
    // GetActivePage and ActivateInnerTab expect.
    m_tabs.AddTab(m_pOwnPage, "General");
    m_tabs.AddTab(m_pJoinsPage, "Joins");
    m_tabs.ActivateTab(0);
    return TRUE;
}

// Falls back to the own page while the tab control doesn't exist or reports no active tab, so the
// result is never null. The page's window may still be missing, which is why callers test its
// handle.
TSizablePropPage* CSearchBuilderTabWnd::GetActivePage() {
    int index = 0;
    if (m_tabs.GetSafeHwnd() == nullptr || !m_tabs.GetActiveTab(index))
        return m_pOwnPage;
    return index == 1 ? static_cast<TSizablePropPage*>(m_pJoinsPage) : m_pOwnPage;
}

void CSearchBuilderTabWnd::ActivateInnerTab(int index) {
    if (m_tabs.GetSafeHwnd() != nullptr)
        m_tabs.ActivateTab(index);
}

// Columns on the joins page count as well. ReleaseDataSourceIfEmpty uses this to decide whether
// the data source is still needed.
BOOL CSearchBuilderTabWnd::HasColumns() {
    return m_pOwnPage->GetColumnCount() != 0 || m_pJoinsPage->GetColumnCount() != 0;
}

void CSearchBuilderTabWnd::LoadFromSpecification(TSearchGroupSpecification* action) {
    m_pOwnPage->LoadFromSpecification(action);
    m_pJoinsPage->LoadFromSpecification(action);
}

void CSearchBuilderTabWnd::InitSpecification(TSearchGroupSpecification* action) {
    m_pOwnPage->InitSpecification(action);
    m_pJoinsPage->InitSpecification(action);
}

void CSearchBuilderTabWnd::SaveToSpecification() {
    m_pOwnPage->SaveToSpecification();
    m_pJoinsPage->SaveToSpecification();
}

void CSearchBuilderTabWnd::LoadPageTexts() {
    m_pOwnPage->LoadPageTexts();
    m_pJoinsPage->LoadPageTexts();
}

void CSearchBuilderTabWnd::SetDataSourceName(const CString& name) {
    m_pOwnPage->SetDataSourceName(name);
    m_pJoinsPage->SetDataSourceName(name);
}

void CSearchBuilderTabWnd::UpdateControls() {
    m_pOwnPage->UpdateControls();
    m_pJoinsPage->UpdateControls();
}

void CSearchBuilderTabWnd::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    // Windows sends a size message while the window is being created, before the inner tab control
    // exists.
    if (m_tabs.GetSafeHwnd() != nullptr)
        m_tabs.MoveWindow(0, 0, cx, cy);
}

// Handles a switch between General and Joins; a switch between the outer tabs goes to the view's
// handler of the same name.
LRESULT CSearchBuilderTabWnd::OnTabActivated(WPARAM, LPARAM) {
    if (TSizablePropPage* page = GetActivePage(); page != nullptr && page->GetSafeHwnd() != nullptr)
        page->OnActivatePage();
    return 0;
}

// ---- The view ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CSearchBuilderView, CActionWindow)

BEGIN_MESSAGE_MAP(CSearchBuilderView, CActionWindow)
ON_WM_SIZE()
ON_COMMAND(ID_BUILD_ACTIONS, &CSearchBuilderView::OnBuildActions)
ON_COMMAND_RANGE(ID_ACTION_NO_RESULTS_HTML, ID_ACTION_NO_RESULTS_HTML,
                 &CSearchBuilderView::OnAttributesCommand)
ON_COMMAND_RANGE(ID_BUTTON_TITLES, ID_HEADER_HTML, &CSearchBuilderView::OnAttributesCommand)
ON_COMMAND_RANGE(ID_FIELD_PROPERTIES, ID_FIELD_PROPERTIES,
                 &CSearchBuilderView::OnAttributesCommand)
ON_COMMAND_RANGE(ID_SEARCH_PAGE_FIRST, ID_SEARCH_PAGE_LAST,
                 &CSearchBuilderView::OnAttributesCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_ACTION_NO_RESULTS_HTML, ID_ACTION_NO_RESULTS_HTML,
                           &CSearchBuilderView::OnUpdateAttributesCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_BUTTON_TITLES, ID_NEW_RECORD_RESPONSE_HTML,
                           &CSearchBuilderView::OnUpdateAttributesCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_FIELD_PROPERTIES, ID_FIELD_PROPERTIES,
                           &CSearchBuilderView::OnUpdateAttributesCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_SEARCH_PAGE_FIRST, ID_SEARCH_PAGE_LAST,
                           &CSearchBuilderView::OnUpdateAttributesCommand)
ON_MESSAGE(TWM_TABACTIVATED, &CSearchBuilderView::OnTabActivated)
ON_MESSAGE(WM_DRAGDROP_DATA, &CSearchBuilderView::OnDropData)
END_MESSAGE_MAP()

CSearchBuilderView::CSearchBuilderView() : CActionWindow(RegisteredForm()) {}

// The tabs go before the join lists, because their joins pages were given pointers to those lists
// in OnInitialUpdate.
CSearchBuilderView::~CSearchBuilderView() {
    for (CSearchBuilderTabWnd*& tab : m_pTabs) {
        if (tab != nullptr && tab->GetSafeHwnd() != nullptr)
            tab->DestroyWindow();
        delete tab;
        tab = nullptr;
    }
    DeleteJoinList(m_listJoins);
    DeleteJoinList(m_detailJoins);
}

TSearchBuilder* CSearchBuilderView::GetBuilderDocument() const {
    return dynamic_cast<TSearchBuilder*>(GetEditorDocument());
}

// Null when no action is bound or when its specification is of another type. Callers treat both
// cases as nothing to load or save.
TSearchGroupSpecification* CSearchBuilderView::GetSpecification() const {
    return m_pActionItem != nullptr
               ? dynamic_cast<TSearchGroupSpecification*>(m_pActionItem->GetSpecification())
               : nullptr;
}

void CSearchBuilderView::OnInitialUpdate() {
    CActionWindow::OnInitialUpdate();
    // A first tab that exists means the controls were built by an earlier call; building them
    // again would leak the tabs and create the windows twice.
    if (m_pTabs[0] != nullptr)
        return;
    SizeParentFrame(CPoint(420, 410), CPoint(-1, -1), CPoint(475, 410));
    // The tabs fill the client area at every size: the form itself never scrolls.
    SetScrollSizes(MM_TEXT, CSize(0, 0));
    if (!m_tabs.Create(this, WS_CHILD | WS_VISIBLE | 0x20, IDC_TABS))
        return;
    for (int i = 0; i < 3; ++i) {
        // The loop index becomes the tab kind, so index and kind agree. GetCurrentTab and
        // ShowMatch count on that.
        m_pTabs[i] = new CSearchBuilderTabWnd(static_cast<CSearchBuilderTabWnd::Kind>(i), this);
        if (m_pTabs[i]->CreateTab(&m_tabs))
            m_tabs.AddTab(m_pTabs[i], kTabLabels[i]);
    }
    m_tabs.ActivateTab(0);
    // The stock font belongs to the system and needs no deletion. Attach runs once, thanks to the
    // early return above.
    m_tabFont.Attach(::GetStockObject(ANSI_VAR_FONT));
    m_tabs.SetFontActiveTab(&m_tabFont);
    m_tabs.SetFontInactiveTab(&m_tabFont);
    // The Search and Record List tabs edit one shared join list, while Record Detail has its own.
    // A join made on either of the first two therefore shows on both.
    m_pTabs[0]->GetJoinsPage()->SetJoinList(&m_listJoins);
    m_pTabs[1]->GetJoinsPage()->SetJoinList(&m_listJoins);
    m_pTabs[2]->GetJoinsPage()->SetJoinList(&m_detailJoins);
    if (m_toolBar.GetSafeHwnd() == nullptr && m_toolBar.CreateBar(this))
        Layout();
}

void CSearchBuilderView::Layout() {
    CRect client;
    GetClientRect(&client);
    if (m_toolBar.GetSafeHwnd() != nullptr)
        m_toolBar.MoveWindow(0, 0, client.Width(), 32);
    // The tool bar takes the top 32 pixels and the tabs get the rest: a client height of 410
    // leaves 378. In a window lower than the bar the height stops at 0 instead of going negative.
    if (m_tabs.GetSafeHwnd() != nullptr)
        m_tabs.MoveWindow(0, 32, client.Width(), std::max(0, client.Height() - 32));
}

void CSearchBuilderView::OnSize(UINT nType, int cx, int cy) {
    CActionWindow::OnSize(nType, cx, cy);
    Layout();
}

// Skips tabs that haven't been created, so it can be called before OnInitialUpdate and then does
// nothing.
void CSearchBuilderView::ForEachTab(const std::function<void(CSearchBuilderTabWnd&)>& call) {
    for (CSearchBuilderTabWnd* tab : m_pTabs) {
        if (tab != nullptr)
            call(*tab);
    }
}

// Uses the first tab when the control is missing or its index lies outside 0 to 2. The result is
// still null before the tabs are created, so callers must check it.
CSearchBuilderTabWnd* CSearchBuilderView::GetCurrentTab() const {
    int index = 0;
    if (m_tabs.GetSafeHwnd() == nullptr || !m_tabs.GetActiveTab(index) || index < 0 || index > 2)
        index = 0;
    return m_pTabs[index];
}

BOOL CSearchBuilderView::IsDetailTabCurrent() const {
    const CSearchBuilderTabWnd* tab = GetCurrentTab();
    return tab != nullptr && tab->GetKind() == CSearchBuilderTabWnd::kRecordDetail;
}

// The Search and Record List tabs share m_listTables, just as they share m_listJoins; this and
// GetActiveJoinList have to pick the same side.
CStringList& CSearchBuilderView::GetActiveTableList() {
    return IsDetailTabCurrent() ? m_detailTables : m_listTables;
}

CPtrList& CSearchBuilderView::GetActiveJoinList() {
    return IsDetailTabCurrent() ? m_detailJoins : m_listJoins;
}

void CSearchBuilderView::ShowJoinsPage() {
    if (CSearchBuilderTabWnd* tab = GetCurrentTab())
        tab->ActivateInnerTab(1);
}

// ---- Binding -------------------------------------------------------------------------------

void CSearchBuilderView::SetAction(CActionItem* pItem, void* pItemList) {
    CActionWindow::SetAction(pItem, pItemList);
    TSearchGroupSpecification* action = GetSpecification();
    TSearchBuilder* document = GetBuilderDocument();
    if (action == nullptr || document == nullptr)
        return;
    // A new item gets its starting values and page texts written, while an existing one is read
    // into the tabs, joins and data source name.
    if (pItem->IsNewItem()) {
        ForEachTab([action](CSearchBuilderTabWnd& tab) { tab.InitSpecification(action); });
        nb::InitPageTexts(document->GetSearchInfo(), document->GetRecordsInfo(),
                          document->GetDetailsInfo(), *action);
    } else {
        ForEachTab([action](CSearchBuilderTabWnd& tab) { tab.LoadFromSpecification(action); });
        LoadJoins();
        CText name;
        action->GetDataSourceName(name);
        const CString dataSource(static_cast<LPCSTR>(name.GetString()));
        ForEachTab([&dataSource](CSearchBuilderTabWnd& tab) { tab.SetDataSourceName(dataSource); });
    }
    // Cleared after either path, so binding the same item again loads what was saved instead of
    // starting over.
    pItem->SetNewItem(FALSE);
    // The copy belongs to this function and is freed on return; the document takes its contents
    // through CopyFrom. When no definition can be derived, the document keeps the one it has.
    std::unique_ptr<CDSPref> definition(CDSPref::FromSourceSpecification(action));
    if (definition != nullptr)
        document->GetDefinition().CopyFrom(definition.get());
    m_bLoaded = TRUE;
}

void CSearchBuilderView::SaveAction() {
    TSearchGroupSpecification* action = GetSpecification();
    if (action != nullptr) {
        // The pages are written before the joins, so a refused join doesn't undo them; it only
        // keeps the base class from completing the save.
        ForEachTab([](CSearchBuilderTabWnd& tab) { tab.SaveToSpecification(); });
        if (!SaveJoins(nullptr))
            return;  // ValidateInput holds the editor open and names the join
    }
    CActionWindow::SaveAction();
}

BOOL CSearchBuilderView::ValidateInput() {
    CString refused;
    // A successful check also stores the joins in the action, because SaveJoins both tests and
    // writes. Without a specification there is nothing to refuse.
    if (GetSpecification() == nullptr || SaveJoins(&refused))
        return TRUE;
    CString text;
    text.Format(nb::LoadEditingString(nb::IDS_TEXT_TOO_LONG), static_cast<LPCSTR>(refused));
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

void CSearchBuilderView::LoadJoins() {
    TSearchGroupSpecification* action = GetSpecification();
    TSearchBuilder* document = GetBuilderDocument();
    if (action == nullptr || document == nullptr)
        return;
    // One side of the group: its stored joins, the view's live copies and the pages that supply
    // table names when the joins supply none. The list side covers two pages and the detail side
    // one.
    struct Side {
        CJoinInfoArray* stored;
        CPtrList& joins;
        CStringList& tables;
        std::vector<const TInfoBase*> pages;
    };
    Side sides[] = {
        {action->ListJoinsArray(), m_listJoins, m_listTables,
         {&document->GetSearchInfo(), &document->GetRecordsInfo()}},
        {action->DetailJoinsArray(), m_detailJoins, m_detailTables, {&document->GetDetailsInfo()}},
    };
    for (Side& side : sides) {
        CObList loaded;
        nb::LoadJoins(*side.stored, loaded, side.tables);
        // The old records are freed before the new ones move in. Ownership passes from the
        // temporary list to the view's list, and the temporary doesn't delete its elements.
        DeleteJoinList(side.joins);
        for (POSITION pos = loaded.GetHeadPosition(); pos != nullptr;)
            side.joins.AddTail(loaded.GetNext(pos));
        // With no table known after the joins are loaded, as for a group built on a single table,
        // the names are collected from the pages instead.
        if (side.tables.IsEmpty()) {
            for (const TInfoBase* page : side.pages)
                page->CollectTables(side.tables);
        }
    }
    // The lists changed underneath the joins pages, so the pages that have a window are activated
    // again to pick up the new content.
    for (CSearchBuilderTabWnd* tab : m_pTabs) {
        if (tab != nullptr && tab->GetJoinsPage()->GetSafeHwnd() != nullptr)
            tab->GetJoinsPage()->OnActivatePage();
    }
}

// Returns FALSE when a join can't be stored, and passes the caller's string on to receive the
// name. A null pointer means the caller doesn't want it, as in SaveAction. A missing specification
// counts as success.
BOOL CSearchBuilderView::SaveJoins(CString* refused) {
    TSearchGroupSpecification* action = GetSpecification();
    if (action == nullptr)
        return TRUE;
    CObList list;
    CObList detail;
    JoinRows(m_listJoins, list);
    JoinRows(m_detailJoins, detail);
    // Both or neither: a refused name leaves the action's joins as they were.
    CJoinInfoArray listStored;
    // These two arrays are only a trial run. If the list joins fit but a detail join is refused,
    // nothing has been written to the action yet.
    CJoinInfoArray detailStored;
    if (!nb::SaveJoins(list, listStored, refused) || !nb::SaveJoins(detail, detailStored, refused))
        return FALSE;
    // The same rows have just passed the trial, so the results aren't tested and no name is
    // requested.
    nb::SaveJoins(list, *action->ListJoinsArray(), nullptr);
    nb::SaveJoins(detail, *action->DetailJoinsArray(), nullptr);
    return TRUE;
}

// ---- Data source ---------------------------------------------------------------------------

void CSearchBuilderView::SetDataSource(LPCSTR lpszName) {
    CActionWindow::SetDataSource(lpszName);
    // The tabs take a string object, so a null name becomes an empty one.
    SetDataSourceName(lpszName != nullptr ? lpszName : "");
}

void CSearchBuilderView::SetDataSourceName(const CString& name) {
    ForEachTab([&name](CSearchBuilderTabWnd& tab) { tab.SetDataSourceName(name); });
}

// Only an undefined definition is filled, so the first source adopted stays until
// ReleaseDataSourceIfEmpty resets it. Document and action item are set together to keep them in
// step.
void CSearchBuilderView::AdoptDataSource(const CDSPref* definition) {
    TSearchBuilder* document = GetBuilderDocument();
    if (definition == nullptr || document == nullptr || !document->GetDefinition().IsUndefined())
        return;
    document->GetDefinition().CopyFrom(definition);
    if (m_pActionItem != nullptr)
        m_pActionItem->ApplyDataSource(definition);
}

// One column on any tab keeps the data source. Otherwise it's cleared in the action item, the
// document and the tabs, after which AdoptDataSource can accept another.
void CSearchBuilderView::ReleaseDataSourceIfEmpty() {
    for (CSearchBuilderTabWnd* tab : m_pTabs) {
        if (tab != nullptr && tab->HasColumns())
            return;
    }
    if (m_pActionItem != nullptr)
        m_pActionItem->ApplyDataSource(nullptr);
    if (TSearchBuilder* document = GetBuilderDocument())
        document->GetDefinition() = CDSPref();
    SetDataSourceName(CString());
    // The table lists are emptied only when neither side has joins, since remaining joins still
    // refer to their tables.
    if (m_listJoins.IsEmpty() && m_detailJoins.IsEmpty()) {
        m_listTables.RemoveAll();
        m_detailTables.RemoveAll();
    }
}

void CSearchBuilderView::UpdateTablesInUse() {
    TSearchBuilder* document = GetBuilderDocument();
    if (document == nullptr)
        return;
    CObList list;
    CObList detail;
    JoinRows(m_listJoins, list);
    JoinRows(m_detailJoins, detail);
    CSearchGroupBuilder builder(document, document->GetSearchInfo(), document->GetRecordsInfo(),
                                document->GetDetailsInfo(), m_listTables, m_detailTables, list,
                                detail, document->GetDefinition());
    // The flag is TRUE for the list side and FALSE for the detail side, so only the side of the
    // current tab is pruned.
    builder.PruneTableList(!IsDetailTabCurrent());
}

// Decides which dropped tables may enter the current side and edits the drop in place. Tables that
// need a join first are put in m_waitingTables, which is emptied at the start so names from an
// earlier drop don't linger. The result is TRUE while the drop still has entries.
BOOL CSearchBuilderView::CheckDroppedTables(TDSInfoClipboard* drop) {
    if (drop == nullptr)
        return FALSE;
    CStringList& tables = GetActiveTableList();
    m_waitingTables.RemoveAll();
    {
        TSearchBuilder* document = GetBuilderDocument();
        if (document != nullptr) {
            CObList list;
            CObList detail;
            JoinRows(m_listJoins, list);
            JoinRows(m_detailJoins, detail);
            CSearchGroupBuilder builder(document, document->GetSearchInfo(),
                                        document->GetRecordsInfo(), document->GetDetailsInfo(),
                                        m_listTables, m_detailTables, list, detail,
                                        document->GetDefinition());
            // The flag comes from the same tab test that chose `tables`, so the builder and the
            // loop below work on the same side.
            builder.AddJoinTables(!IsDetailTabCurrent());
        }
    }
    enum class Answer { kNotAsked, kDefine, kLater, kCancelled };
    Answer answer = Answer::kNotAsked;
    // Runs backwards because RemoveAt shifts the later entries down. Removing index 1 of 3 moves
    // the old index 2, which was already handled, and index 0 is still next.
    for (int i = drop->GetCount() - 1; i >= 0; --i) {
        CTableInfo* entry = drop->GetAt(i);
        if (entry == nullptr) {
            drop->RemoveAt(i);
            continue;
        }
        // The entry's own name is used only when it has no columns. Otherwise the first column
        // decides: owner "dbo" and table "Orders" give "dbo.Orders", and an empty owner gives just
        // "Orders".
        CString name = entry->GetQualifiedName();
        if (!entry->m_lstColumns.IsEmpty()) {
            const auto* first = static_cast<const CColumnInfo*>(entry->m_lstColumns.GetHead());
            name = first->m_strOwner.IsEmpty() ? first->m_strTableName
                                               : first->m_strOwner + "." + first->m_strTableName;
        }
        if (tables.IsEmpty()) {
            tables.AddTail(name);  // the first table needs no join
            continue;
        }
        // A table already in use on this side needs neither a join nor a question.
        if (ListHas(tables, name))
            continue;
        // The question is asked at most once per drop, when the first table turns up that isn't in
        // use yet.
        if (answer == Answer::kNotAsked) {
            BOOL later = FALSE;
            // With no prompt installed, the result is IDOK and `later` stays FALSE, which means
            // the join is to be defined now.
            const auto& prompt = corvane::shell::Dialogs().runJoinPrompt;
            const int result = prompt ? prompt(name, this, &later) : IDOK;
            if (result != IDOK) {
                drop->RemoveAt(i);
                answer = Answer::kCancelled;
                continue;
            }
            answer = later ? Answer::kLater : Answer::kDefine;
        }
        // When the join is put off, the table joins the list at once. When it's to be defined now,
        // the name waits in m_waitingTables.
        if (answer == Answer::kLater)
            tables.AddTail(name);
        else
            m_waitingTables.AddTail(name);
    }
    return drop->GetCount() > 0;
}

// ---- Commands, activation and drops ---------------------------------------------------------

void CSearchBuilderView::OnAttributesCommand(UINT id) {
    CSearchBuilderTabWnd* tab = GetCurrentTab();
    // A null second argument runs the command; OnUpdateAttributesCommand calls the same method
    // with a CCmdUI to have the state set instead.
    if (TSizablePropPage* page = tab != nullptr ? tab->GetActivePage() : nullptr)
        page->OnPageCommand(id, nullptr);
    if (m_pActionItem != nullptr) {
        // Only a maximised HTML frame is restored; a normal or minimised one is left as it is.
        if (CFrameWnd* html = m_pActionItem->GetHtmlFrame(); html != nullptr && html->IsZoomed())
            html->ShowWindow(SW_RESTORE);
    }
}

void CSearchBuilderView::OnUpdateAttributesCommand(CCmdUI* pCmdUI) {
    CSearchBuilderTabWnd* tab = GetCurrentTab();
    if (tab != nullptr)
        tab->GetOwnPage()->OnPageCommand(pCmdUI->m_nID, pCmdUI);
    else
        pCmdUI->Enable(FALSE);
}

LRESULT CSearchBuilderView::OnTabActivated(WPARAM, LPARAM) {
    CSearchBuilderTabWnd* tab = GetCurrentTab();
    if (TSizablePropPage* page = tab != nullptr ? tab->GetActivePage() : nullptr;
        page != nullptr && page->GetSafeHwnd() != nullptr)
        page->OnActivatePage();
    return 0;
}

// The message's lParam carries the drop object, which stays the sender's: nothing here deletes it.
LRESULT CSearchBuilderView::OnDropData(WPARAM wParam, LPARAM lParam) {
    auto* drop = reinterpret_cast<TDSInfoClipboard*>(lParam);
    CSearchBuilderTabWnd* tab = GetCurrentTab();
    TSizablePropPage* page = tab != nullptr ? tab->GetActivePage() : nullptr;
    if (drop == nullptr || page == nullptr || page->GetSafeHwnd() == nullptr)
        return 0;
    // GetWindowRect gives screen coordinates, so the drop point has to be in screen coordinates
    // too. SendMessage returns only after the page has handled the drop, so the pointer remains
    // valid throughout.
    CRect rect;
    page->GetWindowRect(&rect);
    // A drop inside the page is the page's own; one on the tool bar or the tabs reaches it too.
    if (!rect.PtInRect(CPoint(drop->m_nDropX, drop->m_nDropY)))
        page->SendMessage(WM_DRAGDROP_DATA, wParam, lParam);
    return 0;
}

void CSearchBuilderView::OnActivateView(BOOL bActivate, CView* pActivateView,
                                        CView* pDeactiveView) {
    CActionWindow::OnActivateView(bActivate, pActivateView, pDeactiveView);
    TSearchBuilder* document = GetBuilderDocument();
    // Leaving the view clears the data source shown in the status bar, so it doesn't stay there
    // beside another window.
    if (!bActivate) {
        corvane::shell::ShowDataSourceInStatusBar("");
        return;
    }
    if (document != nullptr) {
        // A definition without a name, such as one given only by its host, is shown by its host.
        const CDSPref& definition = document->GetDefinition();
        corvane::shell::ShowDataSourceInStatusBar(
            definition.GetName().IsEmpty() ? definition.GetHost() : definition.GetName());
    }
    CSearchBuilderTabWnd* tab = GetCurrentTab();
    // Focus moves only to a page that exists and is visible, as the view can be activated while
    // its tabs are still being set up.
    if (TSizablePropPage* page = tab != nullptr ? tab->GetActivePage() : nullptr;
        page != nullptr && page->GetSafeHwnd() != nullptr && page->IsWindowVisible())
        page->FocusColumnList();
}

void CSearchBuilderView::EnableControls() {
    ForEachTab([](CSearchBuilderTabWnd& tab) { tab.UpdateControls(); });
}

// ---- Find and replace ------------------------------------------------------------------------

BOOL CSearchBuilderView::GetFindStart(CActionMatch& match, BOOL bFromTop) {
    CSearchBuilderTabWnd* tab = GetCurrentTab();
    TSizablePropPage* page = tab != nullptr ? tab->GetActivePage() : nullptr;
    return page != nullptr ? page->GetFindStart(match, bFromTop) : FALSE;
}

namespace {

// One of the builder's own HTML texts (not the output blocks every action has).
bool IsOwnHtmlText(int propertyId) {
    namespace ed = corvane::editors;
    // Three conditions hold together: the search builder knows the property, its place is an HTML
    // text, and it isn't among the rows common to all actions.
    const ed::PropertyRow* pRow = ed::FindPropertyRow(kKindSearchBuilder, propertyId);
    return pRow != nullptr && pRow->place == ed::PropertyPlace::kHtmlText &&
           ed::FindRow(ed::CommonPropertyRows(), propertyId) == nullptr;
}

}  // namespace

// Brings the match's place into view first and passes the match to the active page last, so the
// page that receives it is the one now showing.
void CSearchBuilderView::ShowMatch(const CActionMatch& match) {
    const int id = match.GetPropertyId();
    int tabIndex = -1;
    // The tabs are found by ranges of property ids, which works only while each page's ids stay
    // contiguous between the constants named here. A new property outside them would leave the
    // current tab unchanged.
    if (id == TSearchGroupSpecification::kPropertySearchTitle)
        tabIndex = 0;
    else if (id >= TSearchGroupSpecification::kPropertyListTitle &&
             id <= TSearchGroupSpecification::kPropertyMaxRows)
        tabIndex = 1;
    else if (id >= TSearchGroupSpecification::kPropertyDetailTitle &&
             id <= TSearchGroupSpecification::kPropertyDetailDecimals)
        tabIndex = 2;
    if (tabIndex >= 0 && m_pTabs[tabIndex] != nullptr) {
        m_tabs.ActivateTab(tabIndex);
        m_pTabs[tabIndex]->ActivateInnerTab(0);
    } else if (IsOwnHtmlText(id)) {
        // Own HTML texts are edited in a separate window. SendMessage lets the open one handle its
        // close before the window for this property is opened.
        if (m_pActionItem != nullptr) {
            if (CFrameWnd* html = m_pActionItem->GetHtmlFrame())
                html->SendMessage(WM_CLOSE);
            if (corvane::shell::CApplicationServices* app = corvane::shell::ApplicationServices())
                app->OpenActionHtmlWindow(id, GetOwnerActionDocument(), m_pActionItem, 0);
        }
    }
    CSearchBuilderTabWnd* tab = GetCurrentTab();
    if (TSizablePropPage* page = tab != nullptr ? tab->GetActivePage() : nullptr)
        page->ShowMatch(match);
}

// Goes to whichever page is active, so the match has to be on display already, as it is after
// ShowMatch. The unnamed integer isn't used.
void CSearchBuilderView::ReplaceMatch(const CActionMatch& match, int, LPCSTR lpszText) {
    CSearchBuilderTabWnd* tab = GetCurrentTab();
    if (TSizablePropPage* page = tab != nullptr ? tab->GetActivePage() : nullptr)
        page->ReplaceMatch(match, lpszText);
}

// ---- Build Actions -----------------------------------------------------------------------

void CSearchBuilderView::OnBuildActions() {
    if (!m_bEditable) {
        AfxMessageBox(nb::LoadEditingString(nb::IDS_READ_ONLY_BUILD), MB_OK | MB_ICONSTOP);
        return;
    }
    TSearchBuilder* document = GetBuilderDocument();
    TSearchGroupSpecification* action = GetSpecification();
    if (document == nullptr || action == nullptr || m_pActionItem == nullptr)
        return;
    // Refreshes the document's definition from the action before the builder is constructed with
    // it.
    std::unique_ptr<CDSPref> definition(CDSPref::FromSourceSpecification(action));
    if (definition != nullptr)
        document->GetDefinition().CopyFrom(definition.get());

    // The builder works on borrowed rows, so the view's joins must not change until the build is
    // over.
    CObList list;
    CObList detail;
    JoinRows(m_listJoins, list);
    JoinRows(m_detailJoins, detail);
    CSearchGroupBuilder builder(document, document->GetSearchInfo(), document->GetRecordsInfo(),
                                document->GetDetailsInfo(), m_listTables, m_detailTables, list,
                                detail, document->GetDefinition());
    CUserMessage message;
    // Tables are settled before any page text is loaded; a refusal shows its message and ends the
    // build with the existing group untouched.
    if (!builder.PrepareTables(message)) {
        ShowAnyUserMessage(message);
        return;
    }
    // The page texts as the HTML editors hold them.
    m_pActionItem->SaveEditors();
    // SaveEditors has to come first, since the texts are then read from the action and would
    // otherwise lack edits still sitting in open HTML windows.
    ForEachTab([](CSearchBuilderTabWnd& tab) { tab.LoadPageTexts(); });
    nb::LoadPageTexts(document->GetSearchInfo(), document->GetRecordsInfo(),
                      document->GetDetailsInfo(), *action);
    if (!builder.CanBuildActions(message, MessageBoxPrompt())) {
        ShowAnyUserMessage(message);
        return;
    }
    // An action can be open in two editors. The main one uses tree and entry 1 and the other uses
    // 2, and the same choice is made again when the tree is fetched after the build.
    const BOOL mainEditor = m_pActionItem->GetFrameEditor() == this;
    // Generated first, so that a refused build leaves the group as it was; the group's names
    // are free for the new one, which replaces it.
    std::unique_ptr<CBuiltActionList> built(document->BuildReplacingGroup(
        m_pActionItem->GetTree(mainEditor ? 1 : 2), m_pActionItem->GetTreeEntry(mainEditor ? 1 : 2),
        [&builder, &message] {
            // Runs inside BuildReplacingGroup. A failed build reports its reason here and returns
            // null, which ends the command below before the old group is cleared.
            CBuiltActionList* list = builder.BuildActions(message);
            if (list == nullptr)
                ShowAnyUserMessage(message);
            return list;
        }));
    if (built == nullptr)
        return;
    // In a class file the action's method is selected before its tree is fetched again below, so
    // that the tree control set is the one for that method.
    if (IsClassFileAction() && mainEditor) {
        if (auto* classFile = dynamic_cast<corvane::shell::CClassFileMethods*>(GetOwnerDocument()))
            classFile->SelectMethod(m_pActionItem->GetMethodName());
    }
    if (CActionTreeCtrl* tree = m_pActionItem->GetTree(mainEditor ? 1 : 2))
        SetTreeCtrl(tree);
    const CString group = m_pActionItem->GetName();
    // The old group is removed only now that its replacement exists, and the new actions are added
    // only if that removal succeeded.
    if (document->ClearBuilderGroup(group))
        document->FillBuilderGroup(*built, group);
    // Items still in the list after the fill are deleted one by one, before the list itself is
    // released.
    while (!built->IsEmpty())
        delete built->RemoveHead();
    // The links the build mended show on the Record List page.
    if (m_pTabs[1] != nullptr)
        m_pTabs[1]->GetOwnPage()->ShowColumnOptions();
    // Returns the focus to the view once the tree and any messages are done with.
    SetFocus();
}
