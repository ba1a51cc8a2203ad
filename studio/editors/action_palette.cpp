/*
 * Turns presses on the Actions bar into either a current tool or a drag of a new action onto a
 * tree. A press arms the bar and captures the mouse, the first move starts the drag, and later
 * moves tell the windows under the pointer that the drag enters, passes over or leaves them. The
 * release ends the drag and posts one shared payload, filled from the template of the pressed
 * kind; a release without a move selects the kind as the frame's tool. The pressed number is
 * 1-based, while templates, entries and drag images are 0-based.
 */
#include "studio/editors/action_palette.h"

#include "platform/afx/wnd.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/resources.h"
#include "studio/controls/control_messages.h"
#include "studio/controls/trees/destination_tree_ctrl.h"
#include "studio/controls/trees/drag_tree_ctrl.h"
#include "studio/editors/action_item.h"
#include "studio/editors/core/action_tree_model.h"
#include "studio/editors/editors_resources.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/shell_parts.h"

BEGIN_MESSAGE_MAP(CActionsPalette, CFixedToolbar)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

namespace {

// Where the drag image goes: offset to the left of and above the pointer.
const CPoint kDragImageOffset{12, 60};

// The WORD casts keep a negative coordinate, as on a monitor left of the main one, out of the
// other half: x = -5 and y = 10 pack to 0x000AFFFB.
LPARAM PackScreenPoint(CPoint screen) {
    return static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(screen.x)) |
                               (static_cast<DWORD>(static_cast<WORD>(screen.y)) << 16));
}

CWnd* MainWindow(CWnd* pBar) {
    CWnd* pMain = AfxGetMainWnd();
    return pMain != nullptr ? pMain : pBar->GetTopLevelParent();
}

}  // namespace

// The entries hold plain pointers to templates owned by m_templates, so they are valid as long as
// the palette itself.
CActionsPalette::CActionsPalette() {
    m_templates.reserve(kKinds);
    m_entries.resize(kKinds);
    for (int type = 1; type <= kKinds; ++type) {
        m_templates.push_back(
            std::make_unique<CActionItem>(type, corvane::editors::ActionTypeName(type)));
        m_entries[type - 1].pTemplate = m_templates.back().get();
    }
    // The bitmap loaded on the next line is among these resources, so they are registered first.
    corvane::editors::RegisterEditorsResources();
    m_dragImages.Create(corvane::editors::IDB_PALETTE_DRAG_IMAGES, 16, 29, RGB(0, 0, 0));
}

CActionsPalette::~CActionsPalette() {
    if (m_dragImages.GetSafeHandle() != nullptr)
        m_dragImages.DeleteImageList();
}

corvane::shell::CPaletteEntry* CActionsPalette::GetPaletteEntry(int index) {
    return index >= 0 && index < kKinds ? &m_entries[index] : nullptr;
}

CActionItem* CActionsPalette::GetTemplateForCommand(UINT nID) {
    const corvane::editors::ActionKindRow* row = corvane::editors::FindActionKindRowByCommand(nID);
    return row != nullptr ? m_templates[row->type - 1].get() : nullptr;
}

// The payload is one shared set, not a new object. It is cleared before the test, so a null result
// also leaves nothing of an earlier drag in it.
CActionItemSet* CActionsPalette::BuildDragPayload(CPoint screen, BOOL bCopy) {
    CActionItemSet& payload = corvane::editors::PaletteDragSet();
    payload.Clear();
    if (m_nPressed <= 0 || m_nPressed > kKinds)
        return nullptr;
    payload.m_dwDropPoint = static_cast<DWORD>(PackScreenPoint(screen));
    payload.m_dwOpenEditor = bCopy ? 0 : 1;
    payload.Add(m_templates[m_nPressed - 1].get());
    return &payload;
}

CPoint CActionsPalette::ImagePoint(CPoint screen) const {
    CPoint origin(0, 0);
    if (CWnd* pMain = MainWindow(const_cast<CActionsPalette*>(this)))
        pMain->ClientToScreen(&origin);
    return CPoint(screen.x - origin.x + m_imageOffset.x, screen.y - origin.y + m_imageOffset.y);
}

void CActionsPalette::OnLButtonDown(UINT nFlags, CPoint point) {
    // Read before the bar, which forgets Alt for the press.
    const BOOL bAlt = ::GetKeyState(VK_MENU) < 0;
    CFixedToolbar::OnLButtonDown(nFlags, point);
    m_bDragging = FALSE;
    m_bArmed = FALSE;
    m_nPressed = GetPressedButton();
    if (m_nPressed > 0 && !bAlt) {
        m_bArmed = TRUE;
        // With the capture, the moves and the release arrive here even when the pointer is over
        // another window.
        SetCapture();
    }
}

void CActionsPalette::OnMouseMove(UINT nFlags, CPoint point) {
    CFixedToolbar::OnMouseMove(nFlags, point);
    if (!m_bArmed)
        return;
    CPoint screen = point;
    ClientToScreen(&screen);
    CWnd* pMain = MainWindow(this);
    // There is no minimum distance: the first move after an armed press starts the drag.
    if (!m_bDragging) {
        m_bDragging = TRUE;
        m_imageOffset = kDragImageOffset;
        CImageList::DragShowNolock(TRUE);
        m_dragImages.BeginDrag(m_nPressed - 1, CPoint(0, 0));
        CImageList::DragMove(ImagePoint(screen));
        CImageList::DragEnter(pMain, ImagePoint(screen));
        m_lastDragPoint = point;
        if (CWnd* pUnder = CWnd::WindowFromPoint(screen))
            SendMessageToAncestors(pUnder->GetSafeHwnd(), WM_DRAGDROP_ENTER, kDragDataActions,
                                   PackScreenPoint(screen));
        m_hDragCursor = ::LoadCursor(AfxGetResourceHandle(),
                                     MAKEINTRESOURCE(corvane::editors::IDC_PALETTE_DRAG));
        ::SetCursor(m_hDragCursor);
        return;
    }
    CImageList::DragMove(ImagePoint(screen));
    // The image is taken off the screen while the targets handle the messages and may repaint, and
    // is put back at the end. Otherwise their drawing would mix with it.
    CImageList::DragLeave(pMain);
    CPoint lastScreen = m_lastDragPoint;
    ClientToScreen(&lastScreen);
    CWnd* pUnder = CWnd::WindowFromPoint(screen);
    CWnd* pPrevious = CWnd::WindowFromPoint(lastScreen);
    // Crossing from one window to another sends a leave to the old one before the enter to the new
    // one, so two targets are not marked at once.
    if (pUnder == pPrevious) {
        if (pUnder != nullptr)
            SendMessageToAncestors(pUnder->GetSafeHwnd(), WM_DRAGDROP_OVER, 0,
                                   PackScreenPoint(screen));
    } else {
        if (pPrevious != nullptr)
            SendMessageToAncestors(pPrevious->GetSafeHwnd(), WM_DRAGDROP_LEAVE, 0, 0);
        if (pUnder != nullptr)
            SendMessageToAncestors(pUnder->GetSafeHwnd(), WM_DRAGDROP_ENTER, kDragDataActions,
                                   PackScreenPoint(screen));
    }
    m_lastDragPoint = point;
    CImageList::DragEnter(pMain, ImagePoint(screen));
}

// Clearing m_bArmed makes the button release that follows a cancelled drag do nothing. The image
// leaves the window before the image list ends the drag.
void CActionsPalette::EndDrag() {
    m_bArmed = FALSE;
    ::ReleaseCapture();
    if (m_bDragging) {
        CImageList::DragLeave(MainWindow(this));
        CImageList::EndDrag();
        m_bDragging = FALSE;
    }
}

void CActionsPalette::OnLButtonUp(UINT nFlags, CPoint point) {
    CFixedToolbar::OnLButtonUp(nFlags, point);
    if (!m_bArmed)
        return;
    CPoint screen = point;
    ClientToScreen(&screen);
    CWnd* pUnder = CWnd::WindowFromPoint(screen);
    if (pUnder != nullptr)
        SendMessageToAncestors(pUnder->GetSafeHwnd(), WM_DRAGDROP_LEAVE, 0, 0);
    // Kept because EndDrag clears the flag that tells a drop from a click.
    const BOOL bWasDragging = m_bDragging;
    EndDrag();
    if (bWasDragging) {
        // A drop back on the palette is ignored. The payload is posted, so it must outlive this
        // call, which the shared set does.
        if (pUnder != nullptr && pUnder != this) {
            if (CActionItemSet* pPayload = BuildDragPayload(screen, (nFlags & MK_CONTROL) != 0))
                PostMessageToAncestors(pUnder->GetSafeHwnd(), WM_DROPACTIONS, 0,
                                       reinterpret_cast<LPARAM>(pPayload));
        }
    } else if (corvane::shell::CMainFrameServices* pFrame = corvane::shell::MainFrameServices()) {
        pFrame->SetSelectedActionTool(ID_PALETTE_SELECT + static_cast<UINT>(m_nPressed));
    }
    if (m_hDragCursor != nullptr) {
        m_hDragCursor = nullptr;
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    }
}

void CActionsPalette::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (m_bDragging && nChar == VK_ESCAPE)
        EndDrag();
    Default();
    (void)nRepCnt;
    (void)nFlags;
}

namespace corvane::editors {

void RegisterActionsPalette() {
    corvane::shell::Parts().createActionsPalette = [] { return new CActionsPalette; };
}

}  // namespace corvane::editors
