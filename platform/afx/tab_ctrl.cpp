#include "platform/afx/tab_ctrl.h"

#include <QIcon>
#include <QPixmap>
#include <QTabBar>
#include <algorithm>
#include <cstring>

#include "platform/afx/image_list.h"
#include "platform/win32/codepage.h"

IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

namespace {

// Item data beside the Qt tab: the image index and lParam.
struct TabData {
    int image = -1;
    LPARAM param = 0;
};

TabData DataOf(const QTabBar* bar, int index) {
    const QVariantList v = bar->tabData(index).toList();
    TabData d;
    if (v.size() == 2) {
        d.image = v[0].toInt();
        d.param = static_cast<LPARAM>(v[1].toLongLong());
    }
    return d;
}

void SetDataOf(QTabBar* bar, int index, const TabData& d) {
    bar->setTabData(index, QVariantList{d.image, static_cast<qlonglong>(d.param)});
}

}  // namespace

QWidget* CTabCtrl::CreateWidget(const CREATESTRUCT&, QWidget* parent) {
    auto* bar = new QTabBar(parent);
    bar->setExpanding(false);
    bar->setDrawBase(true);
    return bar;
}

QTabBar* CTabCtrl::Bar() const {
    return qobject_cast<QTabBar*>(GetWidget());
}

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    if (!CWnd::Create(nullptr, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID))
        return FALSE;
    const HWND self = m_hWnd;
    QObject::connect(Bar(), &QTabBar::currentChanged, Bar(), [self](int index) {
        auto* ctrl = DYNAMIC_DOWNCAST(CTabCtrl, CWnd::FromHandle(self));
        if (ctrl != nullptr && !ctrl->m_bProgrammatic)
            ctrl->OnUserSelect(index);
    });
    return TRUE;
}

void CTabCtrl::OnUserSelect(int nItem) {
    QTabBar* bar = Bar();
    if (nItem == m_nSelected || bar == nullptr)
        return;
    CWnd* parent = GetParent();
    NMHDR nm{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), static_cast<UINT>(TCN_SELCHANGING)};
    const HWND self = m_hWnd;
    if (parent != nullptr &&
        parent->SendMessage(WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm)) != 0) {
        // Refused: the old tab stays.
        if (::IsWindow(self)) {
            m_bProgrammatic = true;
            bar->setCurrentIndex(m_nSelected);
            m_bProgrammatic = false;
        }
        return;
    }
    if (!::IsWindow(self))
        return;
    m_nSelected = nItem;
    nm.code = static_cast<UINT>(TCN_SELCHANGE);
    if (parent != nullptr)
        parent->SendMessage(WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
}

int CTabCtrl::InsertItem(int nItem, const TCITEM* pTabCtrlItem) {
    QTabBar* bar = Bar();
    if (bar == nullptr || pTabCtrlItem == nullptr || nItem < 0)
        return -1;
    nItem = std::min(nItem, bar->count());
    const QString text = (pTabCtrlItem->mask & TCIF_TEXT) != 0
                             ? QStringFromCp1252(pTabCtrlItem->pszText)
                             : QString();
    m_bProgrammatic = true;
    const int index = bar->insertTab(nItem, text);
    m_bProgrammatic = false;
    TabData d;
    if (pTabCtrlItem->mask & TCIF_IMAGE)
        d.image = pTabCtrlItem->iImage;
    if (pTabCtrlItem->mask & TCIF_PARAM)
        d.param = pTabCtrlItem->lParam;
    SetDataOf(bar, index, d);
    ShowImage(index);
    // The first item becomes the selection; a selection after the new item moves along.
    m_nSelected = bar->currentIndex();
    return index;
}

int CTabCtrl::InsertItem(int nItem, LPCSTR lpszItem) {
    return InsertItem(TCIF_TEXT, nItem, lpszItem, 0, 0);
}

int CTabCtrl::InsertItem(int nItem, LPCSTR lpszItem, int nImage) {
    return InsertItem(TCIF_TEXT | TCIF_IMAGE, nItem, lpszItem, nImage, 0);
}

int CTabCtrl::InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, int nImage, LPARAM lParam) {
    TCITEM item{};
    item.mask = nMask;
    item.pszText = const_cast<LPSTR>(lpszItem);
    item.iImage = nImage;
    item.lParam = lParam;
    return InsertItem(nItem, &item);
}

BOOL CTabCtrl::GetItem(int nItem, TCITEM* pTabCtrlItem) const {
    QTabBar* bar = Bar();
    if (bar == nullptr || pTabCtrlItem == nullptr || nItem < 0 || nItem >= bar->count())
        return FALSE;
    const TabData d = DataOf(bar, nItem);
    if (pTabCtrlItem->mask & TCIF_TEXT) {
        if (pTabCtrlItem->pszText == nullptr || pTabCtrlItem->cchTextMax <= 0)
            return FALSE;
        const std::string text = Cp1252FromQString(bar->tabText(nItem));
        const size_t n = std::min(text.size(), static_cast<size_t>(pTabCtrlItem->cchTextMax - 1));
        std::memcpy(pTabCtrlItem->pszText, text.data(), n);
        pTabCtrlItem->pszText[n] = '\0';
    }
    if (pTabCtrlItem->mask & TCIF_IMAGE)
        pTabCtrlItem->iImage = d.image;
    if (pTabCtrlItem->mask & TCIF_PARAM)
        pTabCtrlItem->lParam = d.param;
    return TRUE;
}

BOOL CTabCtrl::SetItem(int nItem, const TCITEM* pTabCtrlItem) {
    QTabBar* bar = Bar();
    if (bar == nullptr || pTabCtrlItem == nullptr || nItem < 0 || nItem >= bar->count())
        return FALSE;
    TabData d = DataOf(bar, nItem);
    if (pTabCtrlItem->mask & TCIF_TEXT)
        bar->setTabText(nItem, QStringFromCp1252(pTabCtrlItem->pszText));
    if (pTabCtrlItem->mask & TCIF_IMAGE)
        d.image = pTabCtrlItem->iImage;
    if (pTabCtrlItem->mask & TCIF_PARAM)
        d.param = pTabCtrlItem->lParam;
    SetDataOf(bar, nItem, d);
    ShowImage(nItem);
    return TRUE;
}

BOOL CTabCtrl::DeleteItem(int nItem) {
    QTabBar* bar = Bar();
    if (bar == nullptr || nItem < 0 || nItem >= bar->count())
        return FALSE;
    m_bProgrammatic = true;
    bar->removeTab(nItem);
    m_bProgrammatic = false;
    // As on Windows, deleting the selected item leaves no selection.
    if (nItem == m_nSelected) {
        m_nSelected = -1;
    } else if (nItem < m_nSelected) {
        --m_nSelected;
    }
    return TRUE;
}

BOOL CTabCtrl::DeleteAllItems() {
    QTabBar* bar = Bar();
    if (bar == nullptr)
        return FALSE;
    m_bProgrammatic = true;
    while (bar->count() > 0)
        bar->removeTab(0);
    m_bProgrammatic = false;
    m_nSelected = -1;
    return TRUE;
}

int CTabCtrl::GetItemCount() const {
    QTabBar* bar = Bar();
    return bar ? bar->count() : 0;
}

int CTabCtrl::SetCurSel(int nItem) {
    QTabBar* bar = Bar();
    if (bar == nullptr || nItem < 0 || nItem >= bar->count())
        return -1;
    const int previous = m_nSelected;
    m_bProgrammatic = true;
    bar->setCurrentIndex(nItem);
    m_bProgrammatic = false;
    m_nSelected = nItem;
    return previous;
}

int CTabCtrl::GetCurSel() const {
    return m_nSelected;
}

BOOL CTabCtrl::GetItemRect(int nItem, LPRECT lpRect) const {
    QTabBar* bar = Bar();
    if (bar == nullptr || lpRect == nullptr || nItem < 0 || nItem >= bar->count())
        return FALSE;
    const QRect r = bar->tabRect(nItem);
    *lpRect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}

void CTabCtrl::AdjustRect(BOOL bLarger, LPRECT lpRect) const {
    QTabBar* bar = Bar();
    if (bar == nullptr || lpRect == nullptr)
        return;
    // The strip sits above the display area; a thin frame goes around it.
    const int strip = bar->sizeHint().height();
    constexpr int kFrame = 2;
    const int sign = bLarger ? -1 : 1;
    lpRect->left += sign * kFrame;
    lpRect->right -= sign * kFrame;
    lpRect->top += sign * (strip + kFrame);
    lpRect->bottom -= sign * kFrame;
}

CImageList* CTabCtrl::SetImageList(CImageList* pImageList) {
    CImageList* old = m_pImageList;
    m_pImageList = pImageList;
    for (int i = 0; i < GetItemCount(); ++i)
        ShowImage(i);
    return old;
}

void CTabCtrl::ShowImage(int nItem) {
    QTabBar* bar = Bar();
    if (bar == nullptr)
        return;
    const TabData d = DataOf(bar, nItem);
    QIcon icon;
    if (m_pImageList != nullptr && d.image >= 0) {
        const QImage image = m_pImageList->ImageAt(d.image);
        if (!image.isNull()) {
            icon = QIcon(QPixmap::fromImage(image));
            bar->setIconSize(image.size());
        }
    }
    bar->setTabIcon(nItem, icon);
}

LRESULT CTabCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const int item = static_cast<int>(wParam);
    switch (message) {
        case TCM_GETITEMCOUNT:
            return GetItemCount();
        case TCM_GETITEM:
            return GetItem(item, reinterpret_cast<TCITEM*>(lParam));
        case TCM_SETITEM:
            return SetItem(item, reinterpret_cast<const TCITEM*>(lParam));
        case TCM_INSERTITEM:
            return InsertItem(item, reinterpret_cast<const TCITEM*>(lParam));
        case TCM_DELETEITEM:
            return DeleteItem(item);
        case TCM_DELETEALLITEMS:
            return DeleteAllItems();
        case TCM_GETITEMRECT:
            return GetItemRect(item, reinterpret_cast<LPRECT>(lParam));
        case TCM_GETCURSEL:
            return GetCurSel();
        case TCM_SETCURSEL:
            return SetCurSel(item);
        case TCM_ADJUSTRECT:
            AdjustRect(static_cast<BOOL>(wParam), reinterpret_cast<LPRECT>(lParam));
            return 0;
        case TCM_SETIMAGELIST: {
            CImageList* old = m_pImageList;
            SetImageList(CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(lParam)));
            return reinterpret_cast<LRESULT>(old ? old->GetSafeHandle() : nullptr);
        }
        case TCM_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(m_pImageList ? m_pImageList->GetSafeHandle()
                                                          : nullptr);
        default:
            return CWnd::WindowProc(message, wParam, lParam);
    }
}
