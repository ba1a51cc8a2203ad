/*
 * Edits an ordered list of folders: the stored paths are loaded when the page's window is created,
 * changed through a four-button toolbar or a double-click on a row, and written back on saving.
 * The list exists twice, as rows in the control and as m_paths with its selected index, and
 * UpdateData moves it between the two. A command first pulls rows and selection into m_paths,
 * makes its change there, then redraws the rows and refreshes the buttons. Saving writes m_paths
 * without looking at the control.
 */
#include "studio/dialogs/options_object_page.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/afx/afx_message_box.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "platform/sec/sec_dir_select_dlg.h"
#include "platform/win32/encoded_image.h"
#include "platform/win32/list_view_control.h"
#include "platform/win32/tool_tips_control.h"
#include "studio/dialogs/page_templates.h"
#include "studio/services/application_services.h"
#include "studio/workspace/core/object_container.h"

namespace dlg = corvane::dialogs;
namespace res = corvane::res;

namespace {

constexpr UINT kStatic = static_cast<UINT>(IDC_STATIC);
constexpr UINT IDS_SELECT_DIRECTORY = 2143;
constexpr UINT IDS_ADD_MISSING_PATH = 2144;
using O = COptionsObjectPage;

// The toolbar place lacks WS_VISIBLE because it only lends its rectangle to the toolbar made in
// OnInitDialog. LVS_SINGLESEL is what lets m_paths hold one selected index, and LVS_SHOWSELALWAYS
// keeps that row marked when the focus is elsewhere.
const res::DialogItemTemplate kObjectItems[] = {
    {"STATIC", kStatic,
     "This is the list of folders in which Corvane Studio will search for class files", 7, 7, 309,
     10, dlg::kLabelStyle, 0},
    {"STATIC", kStatic, "", 7, 20, 309, 137, WS_CHILD | WS_VISIBLE | SS_SUNKEN, 0},
    {"STATIC", 1740, "Directories", 13, 27, 100, 8, dlg::kLabelStyle, 0},
    {"STATIC", O::IDC_TOOLBAR_PLACE, "", 236, 24, 74, 14, WS_CHILD, 0},
    {"SysListView32", O::IDC_PATHS, "", 13, 40, 297, 111,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER |
         LVS_SINGLESEL | LVS_SHOWSELALWAYS,
     0},
};
const res::DialogTemplate kObjectTemplate = {
    0, 0, 323, 164, dlg::kPageStyle, 0, "Objects", "MS Sans Serif", 8, kObjectItems};

// The toolbar's four pictures, painted rather than shipped: a folder with a plus, a cross, an
// up and a down arrow; white is transparent.
void RegisterPathButtonImages() {
    // Four cells of 16 pixels make the 64 by 16 strip, so picture i starts at x = 16 * i; the
    // cross, picture 1, runs from x = 20 to 28. The white fill must equal the mask colour given to
    // m_images in OnInitDialog, or the background would be drawn as well.
    static const QByteArray png = [] {
        QImage image(64, 16, QImage::Format_RGB32);
        image.fill(QColor(255, 255, 255));
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 190, 60));
        p.drawRect(1, 4, 10, 9);
        p.setBrush(QColor(0, 128, 0));
        p.drawRect(10, 2, 2, 8);
        p.drawRect(7, 5, 8, 2);
        p.setPen(QPen(QColor(192, 0, 0), 2));
        p.drawLine(16 + 4, 4, 16 + 12, 12);
        p.drawLine(16 + 12, 4, 16 + 4, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 128));
        p.drawPolygon(QPolygon({QPoint(32 + 8, 2), QPoint(32 + 14, 9), QPoint(32 + 2, 9)}));
        p.drawRect(32 + 6, 9, 4, 5);
        p.drawPolygon(QPolygon({QPoint(48 + 8, 14), QPoint(48 + 14, 7), QPoint(48 + 2, 7)}));
        p.drawRect(48 + 6, 2, 4, 5);
        return corvane::res::EncodePng(image);
    }();
    // Local statics are initialised once, so opening the page again neither paints nor registers a
    // second time. png is static too, which keeps its bytes in place after this function returns.
    static const bool registered = [] {
        corvane::res::RegisterImage(corvane::res::ImageKind::kBitmap, O::IDB_PATH_BUTTONS,
                                    corvane::res::BytesOf(png));
        return true;
    }();
    (void)registered;
}

// The error_code overload does not throw, so an unreadable or missing path simply counts as no
// folder, as does an empty one.
bool FolderExists(const CString& path) {
    std::error_code error;
    return !path.IsEmpty() && std::filesystem::is_directory(path.GetString(), error);
}

CString LoadText(UINT id) {
    const char* text = res::FindString(id);
    return text != nullptr ? CString(text) : CString();
}

// The application's container, or one of our own: the store is the same registry key.
template <class Fn>
auto WithObjectContainer(Fn fn) {
    // Both branches pass a CObjectContainer lvalue, so fn's result type is the same for each. The
    // local container ends with the call; fn must not keep a reference to it.
    if (CObjectContainer* container = GetApplicationObjectContainer())
        return fn(*container);
    CObjectContainer own;
    return fn(own);
}

}  // namespace

// The template is registered while the base class's argument is evaluated, so it is known before
// the page is constructed with it.
COptionsObjectPage::COptionsObjectPage()
    : COptionsPage(res::RegisterDialogOnce(IDD, &kObjectTemplate)) {}

void COptionsObjectPage::DoDataExchange(CDataExchange* pDX) {
    COptionsPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PATHS, m_pathList);
    if (pDX->m_bSaveAndValidate) {
        // The rows are the source here: m_paths is rebuilt from their text in display order, then
        // the selected index is read to match.
        m_paths.paths.clear();
        for (int i = 0; i < m_pathList.GetItemCount(); ++i)
            m_paths.paths.push_back(m_pathList.GetItemText(i, 0));
        TakeSelection();
        return;
    }
    ShowPaths();
}

BOOL COptionsObjectPage::OnInitDialog() {
    // The base class runs the first data exchange, which attaches m_pathList to its window; the
    // column and the rows below need that.
    COptionsPage::OnInitDialog();
    RegisterPathButtonImages();
    CRect place;
    if (CWnd* placeholder = GetDlgItem(IDC_TOOLBAR_PLACE)) {
        // GetWindowRect answers in screen coordinates, while a child window is placed in its
        // parent's client coordinates.
        placeholder->GetWindowRect(&place);
        ScreenToClient(&place);
    }
    // Without the CCS_ styles a toolbar would align itself to the parent's edge and choose its own
    // size instead of staying in the given rectangle. Its id is the placeholder's plus 1000, 2737,
    // so the two can be told apart.
    m_toolBar.Create(WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER |
                         CCS_NOPARENTALIGN | CCS_NORESIZE,
                     place, this, IDC_TOOLBAR_PLACE + 1000);
    m_images.Create(IDB_PATH_BUTTONS, 16, 0, RGB(255, 255, 255));
    m_toolBar.SetImageList(&m_images);
    TBBUTTON buttons[4] = {};
    // The order must follow the pictures in the strip, since a button's index is also its image
    // index.
    const UINT commands[] = {ID_INSERT_PATH, ID_REMOVE_PATH, ID_PATH_UP, ID_PATH_DOWN};
    for (int i = 0; i < 4; ++i) {
        buttons[i].iBitmap = i;
        buttons[i].idCommand = static_cast<int>(commands[i]);
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].fsStyle = TBSTYLE_BUTTON;
    }
    m_toolBar.AddButtons(4, buttons);

    CRect client;
    m_pathList.GetClientRect(&client);
    // A report-style list shows no rows without a column, so this comes before the paths are
    // filled in.
    m_pathList.InsertColumn(0, "", LVCFMT_LEFT, client.Width());

    // Order matters: load into m_paths, show it in the list, then set the buttons from the
    // resulting selection.
    LoadOptions();
    UpdateData(FALSE);
    UpdateToolbarButtons();
    return FALSE;
}

void COptionsObjectPage::LoadOptions() {
    m_paths.paths.clear();
    m_paths.selected = -1;
    CStringList stored;
    WithObjectContainer([&](CObjectContainer& container) {
        container.LoadObjectPaths(stored);
        return 0;
    });
    for (POSITION pos = stored.GetHeadPosition(); pos != nullptr;)
        m_paths.paths.push_back(stored.GetNext(pos));
    m_bLoaded = TRUE;
}

BOOL COptionsObjectPage::SaveOptions() {
    // An unloaded page has nothing to write; TRUE keeps SaveAll from counting it among the unsaved
    // ones.
    if (!m_bLoaded)
        return TRUE;
    CStringList paths;
    for (const CString& path : m_paths.paths)
        paths.AddTail(path);
    return WithObjectContainer(
        [&](CObjectContainer& container) { return container.SaveObjectPaths(paths); });
}

void COptionsObjectPage::ShowPaths() {
    m_pathList.DeleteAllItems();
    for (const CString& path : m_paths.paths)
        m_pathList.InsertItem(m_pathList.GetItemCount(), path.GetString());
    for (int i = 0; i < m_pathList.GetItemCount(); ++i) {
        const UINT state = i == m_paths.selected ? LVIS_SELECTED | LVIS_FOCUSED : 0;
        m_pathList.SetItemState(i, state, LVIS_SELECTED | LVIS_FOCUSED);
    }
    if (m_paths.selected >= 0)
        m_pathList.EnsureVisible(m_paths.selected, FALSE);
}

// Yields -1 when no row is selected or the list has no window yet.
void COptionsObjectPage::TakeSelection() {
    m_paths.selected =
        m_pathList.GetSafeHwnd() != nullptr ? m_pathList.GetNextItem(-1, LVNI_SELECTED) : -1;
}

void COptionsObjectPage::UpdateToolbarButtons() {
    if (m_toolBar.GetSafeHwnd() == nullptr)
        return;
    // The selection is read afresh because the three checks below depend on it.
    TakeSelection();
    m_toolBar.EnableButton(ID_INSERT_PATH, TRUE);
    m_toolBar.EnableButton(ID_REMOVE_PATH, m_paths.CanRemove());
    m_toolBar.EnableButton(ID_PATH_UP, m_paths.CanMoveUp());
    m_toolBar.EnableButton(ID_PATH_DOWN, m_paths.CanMoveDown());
}

// A null initial starts at the folder accepted last; a start that no longer exists is dropped and
// the chooser gets null. The caller may use result only after TRUE, as it is already set when a
// duplicate is refused.
BOOL COptionsObjectPage::BrowseForPath(CString& result, LPCSTR initial) {
    CString start = initial != nullptr ? CString(initial) : m_strLastBrowsed;
    if (!FolderExists(start))
        start.Empty();
    SECDirSelectDlg chooser(start.IsEmpty() ? nullptr : start.GetString(),
                            LoadText(IDS_SELECT_DIRECTORY).GetString(), this);
    if (chooser.DoModal() != IDOK)
        return FALSE;
    result = chooser.GetPath();
    // Folder names compare as the file system does: on Linux, letter case makes another folder.
    for (int i = 0; i < m_pathList.GetItemCount(); ++i) {
        // Every row is compared, including the one being edited, so double-clicking a row and
        // choosing the same folder again also ends here with the list unchanged.
        if (m_pathList.GetItemText(i, 0) == result) {
            AfxMessageBox("This folder is already in your object path", MB_OK | MB_ICONSTOP);
            return FALSE;
        }
    }
    m_strLastBrowsed = result;
    return TRUE;
}

// The toolbar passes -1 as index and a double-click passes its row. Answering anything but Yes for
// a missing folder returns before the list is touched.
BOOL COptionsObjectPage::AddPath(const CString& path, int index) {
    if (!FolderExists(path) &&
        AfxMessageBox(LoadText(IDS_ADD_MISSING_PATH).GetString(), MB_YESNO) != IDYES)
        return FALSE;
    // Rows and selection are pulled in first so that Put works on what the user sees.
    UpdateData(TRUE);
    m_paths.Put(path, index);
    ShowPaths();
    return TRUE;
}

BOOL COptionsObjectPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // Toolbar buttons send notification code 0, the same value as BN_CLICKED, so this test lets
    // them through.
    if (HIWORD(wParam) != BN_CLICKED || m_pathList.GetSafeHwnd() == nullptr)
        return COptionsPage::OnCommand(wParam, lParam);
    switch (id) {
        case ID_INSERT_PATH: {
            CString path;
            if (BrowseForPath(path, nullptr) && AddPath(path, -1))
                UpdateToolbarButtons();
            return TRUE;
        }
        case ID_REMOVE_PATH:
            UpdateData(TRUE);
            if (!m_paths.CanRemove())
                return TRUE;
            m_paths.RemoveSelected();
            ShowPaths();
            UpdateToolbarButtons();
            return TRUE;
        case ID_PATH_UP:
        case ID_PATH_DOWN:
            UpdateData(TRUE);
            // Up is a step of -1 and down a step of 1, since row 0 is at the top.
            m_paths.MoveSelected(id == ID_PATH_UP ? -1 : 1);
            ShowPaths();
            UpdateToolbarButtons();
            return TRUE;
        default:
            return COptionsPage::OnCommand(wParam, lParam);
    }
}

BOOL COptionsObjectPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // The toolbar's tips: each button's string shares its command id.
    if (header != nullptr && header->code == TTN_NEEDTEXT && header->idFrom >= ID_INSERT_PATH &&
        header->idFrom <= ID_PATH_DOWN) {
        // The test above takes ID_INSERT_PATH as the lowest and ID_PATH_DOWN as the highest button
        // id; another button gets a tip only if its id lies between them. szText is a fixed
        // buffer, and snprintf cuts a longer text and still terminates it.
        auto* tip = reinterpret_cast<TOOLTIPTEXTA*>(lParam);
        std::snprintf(tip->szText, sizeof tip->szText, "%s",
                      LoadText(static_cast<UINT>(header->idFrom)).GetString());
        return TRUE;
    }
    if (header == nullptr || header->idFrom != IDC_PATHS)
        return COptionsPage::OnNotify(wParam, lParam, pResult);
    if (header->code == NM_CLICK || header->code == LVN_ITEMCHANGED) {
        UpdateToolbarButtons();
    } else if (header->code == NM_DBLCLK) {
        TakeSelection();
        // The row is kept in a local because m_paths.selected can change while the chooser is
        // open. A double-click with no row selected gives -1 and does nothing.
        const int index = m_paths.selected;
        if (index >= 0) {
            const CString current = m_pathList.GetItemText(index, 0);
            CString path;
            if (BrowseForPath(path, current.GetString()) && AddPath(path, index))
                UpdateToolbarButtons();
        }
    }
    return COptionsPage::OnNotify(wParam, lParam, pResult);
}
