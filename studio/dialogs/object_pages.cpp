/*
 * Fills two read-only pages from the single selected object and its identity string. Both get the
 * description through GetObjectInfo, which copies it into the caller's object. The General page
 * shows an icon and a few texts, with fallbacks for what is missing. The Details page lists
 * attributes and loads only while it and its host are visible, so being shown triggers a load as
 * well.
 */
#include "studio/dialogs/object_pages.h"

#include <memory>

#include "metaobj/handler.h"
#include "metaobj/identity.h"
#include "metaobj/meta_object.h"
#include "platform/core/resources.h"
#include "platform/win32/edit_control.h"
#include "studio/dialogs/core/object_page_rules.h"
#include "studio/dialogs/page_templates.h"
#include "studio/dialogs/selection_items.h"
#include "studio/services/application_services.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/workspace/core/object_cache.h"
#include "studio/workspace/core/object_container.h"
#include "studio/workspace/core/project_item.h"
#include "studio/workspace/resource_text.h"
#include "studio/workspace/workspace_view.h"

namespace dlg = corvane::dialogs;
namespace res = corvane::res;

namespace {

constexpr UINT kUnknownTextId = 2142;
constexpr UINT kApplicationIconId = 723;
constexpr UINT kColumnHeadingsId = 32777;

using General = CPropertyObjectGeneralPage;
using Details = CPropertyObjectDetailsPage;

const res::DialogItemTemplate kGeneralItems[] = {
    {"STATIC", General::IDC_ICON, "", 7, 7, 20, 20, WS_CHILD | WS_VISIBLE | SS_ICON, 0},
    {"STATIC", General::IDC_NAME, "", 35, 13, 185, 8, dlg::kLabelStyle | SS_NOPREFIX, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Object Type:", 7, 37, 55, 8, dlg::kLabelStyle, 0},
    {"STATIC", General::IDC_TYPE, "", 65, 37, 155, 8, dlg::kLabelStyle | SS_NOPREFIX, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Path:", 7, 51, 55, 8, dlg::kLabelStyle, 0},
    {"STATIC", General::IDC_PATH, "", 65, 51, 155, 8, dlg::kLabelStyle | SS_NOPREFIX, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Thread Safe:", 7, 65, 55, 8, dlg::kLabelStyle, 0},
    {"STATIC", General::IDC_THREAD_SAFE, "", 65, 65, 155, 8, dlg::kLabelStyle, 0},
};
const res::DialogTemplate kGeneral = {0, 0,         227,     106, dlg::kPageStyle,
                                      0, "General", nullptr, 0,   kGeneralItems};

const res::DialogItemTemplate kDetailsItems[] = {
    {"SysListView32", Details::IDC_LIST, "", 2, 2, 223, 102,
     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, 0},
};
const res::DialogTemplate kDetails = {0, 0,         227,     106, dlg::kPageStyle,
                                      0, "Details", nullptr, 0,   kDetailsItems};

// Static storage keeps the array alive for the pointer handed to the page base. The list ends with
// a zero code, since only data() is passed and no length.
constexpr auto kObjectBroadcasts =
    dlg::ZeroEndedCodes(dlg::kProjectItemCodes, dlg::kSourceControlFileCodes);

// The one object of the list, or null.
CProjectItemObject* SingleObject(CProjectItemList* pItems) {
    // The count is tested before GetHead, which needs a list that is not empty.
    if (pItems == nullptr || pItems->GetCount() != 1 || !pItems->GetHead()->IsObject())
        return nullptr;
    return dynamic_cast<CProjectItemObject*>(pItems->GetHead());
}

}  // namespace

// --- Base --------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPropertyObjectPageBase, CSelectionFollowingPage)

CPropertyObjectPageBase::CPropertyObjectPageBase(UINT nIDTemplate, UINT nIDCaption)
    : CSelectionFollowingPage(nIDTemplate, nIDCaption, kObjectBroadcasts.data()) {}

// The container is asked first, and its entry is used whatever withAttributes says; the flag only
// affects the request to the handler. On FALSE the caller's info is left untouched.
BOOL CPropertyObjectPageBase::GetObjectInfo(MetaObj::CObjectInfo* info, const CString& identity,
                                            BOOL withAttributes) {
    if (info == nullptr)
        return FALSE;
    if (CObjectContainer* pContainer = GetApplicationObjectContainer()) {
        if (CObjectCacheEntry* pEntry = pContainer->GetCacheEntryByName(identity, nullptr, 0)) {
            *info = pEntry->m_objectInfo;
            return TRUE;
        }
    }
    MetaObj::CMetaObject meta;
    MetaObj::CObjectInfo* described = nullptr;
    // Zero means success, but the pointer is checked as well before it is dereferenced.
    if (meta.GetObjectInfo(&described, identity, withAttributes ? 1 : 0) != 0 ||
        described == nullptr)
        return FALSE;
    *info = *described;
    // The handler's description is copied out before it is given back, and it is released under
    // the handler name parsed from the same identity that produced it.
    const CObjectIdentity parsed(identity);
    meta.FreeObjectInfo(parsed.GetHandlerName().c_str(), described);
    return TRUE;
}

void CPropertyObjectPageBase::RefreshItems(CProjectItemList& scratch) {
    dlg::LoadWorkspaceSelection(*this, GetSelectionSource(), scratch);
}

// --- General -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropertyObjectGeneralPage, CPropertyObjectPageBase)

BEGIN_MESSAGE_MAP(CPropertyObjectGeneralPage, CPropertyObjectPageBase)
ON_WM_SIZE()
END_MESSAGE_MAP()

CPropertyObjectGeneralPage::CPropertyObjectGeneralPage() : CPropertyObjectPageBase(kTemplate, 0) {
    res::RegisterDialogOnce(kTemplate, &kGeneral);
}

BOOL CPropertyObjectGeneralPage::ShowItems(CProjectItemList* pItems) {
    CProjectItemObject* pItem = SingleObject(pItems);
    if (pItem == nullptr || GetSafeHwnd() == nullptr)
        return FALSE;
    // The icon is the first one found of the item's large icon, its ordinary icon, the cache
    // entry's large icon, the entry's small icon and the application's own. The container is asked
    // only when the item has neither.
    HICON icon = pItem->GetLargeIcon() != nullptr ? pItem->GetLargeIcon() : pItem->GetIcon();
    if (icon == nullptr) {
        if (CObjectContainer* pContainer = GetApplicationObjectContainer()) {
            if (CObjectCacheEntry* pEntry = pContainer->GetCacheEntry(pItem, nullptr, 0))
                icon =
                    pEntry->m_hLargeIcon != nullptr ? pEntry->m_hLargeIcon : pEntry->m_hSmallIcon;
        }
    }
    if (icon == nullptr)
        icon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(kApplicationIconId));
    SendDlgItemMessage(IDC_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    SetDlgItemText(IDC_NAME, pItem->m_strName);

    // A description that cannot be had keeps the unknown thread safety of a fresh one.
    MetaObj::CObjectInfo info;
    CString path;
    // On failure path stays empty and is shown as unknown below, while the name and type still
    // appear because they come from the item and its identity.
    if (GetObjectInfo(&info, pItem->m_strIdentity, FALSE))
        path = info.m_firstText.GetNarrow();
    const CObjectIdentity identity(pItem->m_strIdentity);
    CString type = identity.GetHandlerName().c_str();
    const CString unknown = ResourceText(kUnknownTextId, "Unknown");
    SetDlgItemText(IDC_TYPE, type.IsEmpty() ? unknown : type);
    SetDlgItemText(IDC_PATH, path.IsEmpty() ? unknown : path);
    const UINT safety = dlg::ThreadSafetyTextId(info.m_kind);
    // The id picks the string resource, and the nested choice supplies matching English text
    // should the resource be missing.
    SetDlgItemText(IDC_THREAD_SAFE,
                   ResourceText(safety, safety == dlg::kThreadSafeNoTextId    ? "No"
                                        : safety == dlg::kThreadSafeYesTextId ? "Yes"
                                                                              : "Unknown"));
    return TRUE;
}

// Stretches the path field to the right edge and leaves its position and height alone. With a
// client width of 300 and the field starting at 98, the new width is 300 - 1 - 98 = 201.
void CPropertyObjectGeneralPage::OnSize(UINT nType, int cx, int cy) {
    CPropertyObjectPageBase::OnSize(nType, cx, cy);
    CWnd* pPath = GetDlgItem(IDC_PATH);
    // A size message can arrive while the page is being created, before its controls exist.
    if (pPath == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    CRect place;
    pPath->GetWindowRect(&place);
    // GetWindowRect answers in screen coordinates, but the width is reckoned from the page's
    // client area.
    ScreenToClient(&place);
    pPath->SetWindowPos(nullptr, 0, 0, client.right - 1 - place.left, place.Height(),
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// --- Details -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropertyObjectDetailsPage, CPropertyObjectPageBase)

BEGIN_MESSAGE_MAP(CPropertyObjectDetailsPage, CPropertyObjectPageBase)
ON_WM_SIZE()
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CPropertyObjectDetailsPage::CPropertyObjectDetailsPage() : CPropertyObjectPageBase(kTemplate, 0) {
    res::RegisterDialogOnce(kTemplate, &kDetails);
}

BOOL CPropertyObjectDetailsPage::OnInitDialog() {
    // Bound before the base initialises, because the load it starts gives up when m_list has no
    // window.
    m_list.SubclassDlgItem(IDC_LIST, this);
    // The base loads through RefreshItems, which waits until the window is shown.
    CPropertyObjectPageBase::OnInitDialog();
    return TRUE;
}

void CPropertyObjectDetailsPage::RefreshItems(CProjectItemList& scratch) {
    // With the properties window hidden the handler is not asked.
    if (!IsWindowVisible() || !IsHostVisible())
        return;
    // The caller's list is not used: SetUpAndRefresh loads through a list of its own, as
    // OnShowWindow has none to pass.
    SetUpAndRefresh();
    (void)scratch;
}

void CPropertyObjectDetailsPage::SetUpAndRefresh() {
    if (m_list.GetSafeHwnd() == nullptr)
        return;
    // Both a first load and later ones pass here, so the columns are added only while the header
    // is empty.
    if (m_list.GetHeaderCtrl() == nullptr || m_list.GetHeaderCtrl()->GetItemCount() == 0) {
        const CString headings = ResourceText(kColumnHeadingsId, "Attribute\tValue");
        // In "Attribute\tValue" the tab is at 9, so Left(9) gives "Attribute" and Mid(10) gives
        // "Value". Text without a tab heads the first column and leaves the second blank.
        const int tab = headings.Find('\t');
        m_list.InsertColumn(0, tab >= 0 ? headings.Left(tab) : headings);
        m_list.InsertColumn(1, tab >= 0 ? headings.Mid(tab + 1) : CString());
    }
    LayOut();
    CProjectItemList scratch;
    // The qualified call matters: this class's own RefreshItems would call SetUpAndRefresh again
    // without end. The base version loads the workspace selection into this page.
    CPropertyObjectPageBase::RefreshItems(scratch);
}

int CPropertyObjectDetailsPage::ShowItems(CProjectItemList* pItems) {
    if (m_list.GetSafeHwnd() == nullptr)
        return 0;
    // Cleared before the selection is examined, so no object, several objects or a failed
    // description leave an empty list and a result of 0. SetItems counts 0 as success.
    m_list.DeleteAllItems();
    int rows = 0;
    MetaObj::CObjectInfo info;
    if (CProjectItemObject* pItem = SingleObject(pItems);
        pItem != nullptr && GetObjectInfo(&info, pItem->m_strIdentity, TRUE)) {
        for (int32_t n = 0; n < info.GetPropertyCount(); ++n) {
            const MetaObj::CObjectProperty* attribute = info.GetProperty(n);
            // The row has to be inserted before its second column can be set.
            m_list.InsertItem(rows, attribute->m_name.GetNarrow());
            m_list.SetItemText(rows, 1, dlg::ObjectDetailValue(*attribute));
            ++rows;
        }
    }
    LayOut();
    m_list.Invalidate(TRUE);
    return rows;
}

void CPropertyObjectDetailsPage::LayOut() {
    if (m_list.GetSafeHwnd() == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    m_list.SetWindowPos(nullptr, 2, 2, client.Width() - 4, client.Height() - 4,
                        SWP_NOZORDER | SWP_NOACTIVATE);
    CHeaderCtrl* header = m_list.GetHeaderCtrl();
    if (header != nullptr && header->GetItemCount() > 1) {
        // Splits the width about 30 to 70 and holds back 5 pixels. A client width of 304 gives
        // 300, so the columns get 90 and 210 - 5 = 205.
        const int width = client.Width() - 4;
        m_list.SetColumnWidth(0, width * 30 / 100);
        m_list.SetColumnWidth(1, width * 70 / 100 - 5);
    }
}

void CPropertyObjectDetailsPage::OnSize(UINT nType, int cx, int cy) {
    CPropertyObjectPageBase::OnSize(nType, cx, cy);
    LayOut();
}

void CPropertyObjectDetailsPage::OnShowWindow(BOOL bShow, UINT nStatus) {
    CPropertyObjectPageBase::OnShowWindow(bShow, nStatus);
    // Makes up for loads skipped while the page was hidden. The message comes before the window is
    // actually visible, so going through RefreshItems would fail its IsWindowVisible test;
    // SetUpAndRefresh is called directly.
    if (bShow && IsHostVisible())
        SetUpAndRefresh();
}
