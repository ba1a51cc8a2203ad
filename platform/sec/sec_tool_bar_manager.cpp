/*
 * Builds a frame's tool bars and its menu bar from definitions recorded earlier, and turns clicks
 * on their buttons into commands for the bar's owner. The manager holds the button pictures and
 * the definitions; CreateDefaultToolBars makes the windows, fills them through SetButtons and
 * docks them. Pictures are looked up while a bar is being filled, so they must be loaded, and the
 * manager set on the bar, before that. Mouse events on a button pass through an event filter to
 * the bar's own message handlers first, which may keep them from Qt; otherwise the button's action
 * fires and sends the command.
 */
#include "platform/sec/sec_tool_bar_manager.h"

#include <QAction>
#include <QBitmap>
#include <QCursor>
#include <QEvent>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "platform/afx/menu.h"
#include "platform/afx/win_app.h"
#include "platform/core/codepage.h"
#include "platform/sec/sec_frame_wnd.h"
#include "platform/win32/command_delivery.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/resources.h"

IMPLEMENT_DYNCREATE(SECCustomToolBar, SECControlBar)
IMPLEMENT_DYNCREATE(SECMenuBar, SECCustomToolBar)
IMPLEMENT_DYNAMIC(SECControlBarManager, CObject)
IMPLEMENT_DYNAMIC(SECToolBarManager, SECControlBarManager)

BEGIN_MESSAGE_MAP(SECCustomToolBar, SECControlBar)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

namespace {

constexpr UINT kMenuBarID = 0xE8FF;
constexpr UINT kMenuBarTitle = 20619;
// WS_CHILD | WS_VISIBLE | top alignment, bottom border and dynamic size, as the manager's bars
// are created.
constexpr DWORD kManagedBarStyle = 0x50002804;

}  // namespace

// Hands the presses, releases and moves over a bar's buttons to the bar's window first.
class SECButtonFilter : public QObject {
public:
    SECButtonFilter(HWND bar, QObject* parent) : QObject(parent), bar_(bar) {}
    // Returning true stops the event before the button sees it; false lets Qt go on as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        UINT message = 0;
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                message = WM_LBUTTONDOWN;
                break;
            case QEvent::MouseButtonRelease:
                message = WM_LBUTTONUP;
                break;
            case QEvent::MouseMove:
                message = WM_MOUSEMOVE;
                break;
            default:
                return false;
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A move event carries no button of its own, so the left-button test applies to presses
        // and releases only.
        if (message != WM_MOUSEMOVE && mouse->button() != Qt::LeftButton)
            return false;
        // The bar is looked up from its handle for each event, not held as a pointer.
        auto* bar = DYNAMIC_DOWNCAST(SECCustomToolBar, CWnd::FromHandle(bar_));
        auto* button = qobject_cast<QWidget*>(watched);
        if (bar == nullptr || button == nullptr)
            return false;
        QToolBar* toolBar = bar->ToolBar();
        int index = -1;
        for (size_t i = 0; i < bar->m_buttons.size(); ++i) {
            if (toolBar->widgetForAction(bar->m_buttons[i].action) == button)
                index = static_cast<int>(i);
        }
        // buttons() is the state after the event, so a left press carries MK_LBUTTON and the left
        // release does not, as in Win32. The Alt key has no MK_ flag; OnLButtonDown asks for it
        // with GetKeyState.
        UINT flags = 0;
        if (mouse->buttons() & Qt::LeftButton)
            flags |= MK_LBUTTON;
        if (mouse->modifiers() & Qt::ShiftModifier)
            flags |= MK_SHIFT;
        if (mouse->modifiers() & Qt::ControlModifier)
            flags |= MK_CONTROL;
        // The position is relative to the button, while the bar's handlers expect the bar's
        // coordinates: (3, 4) on a button placed at (50, 2) becomes (53, 6).
        const QPoint pos = button->mapTo(toolBar, mouse->position().toPoint());
        return bar->DeliverButtonEvent(index, message, flags, pos);
    }

private:
    HWND bar_;
};

// Cuts the bitmap strip into one picture for each command and files it under the command id.
// Without a bitmap id the tool bar's own id names the bitmap. Loading an id again replaces its
// picture, and pictures stored before a failure stay in the map.
BOOL SECButtonImages::Load(UINT nToolBarID, UINT nBitmapID) {
    const corvane::res::ToolBarTemplate* toolBar = corvane::res::FindToolBar(nToolBarID);
    corvane::res::ImageData data;
    if (toolBar == nullptr ||
        !corvane::res::FindImage(corvane::res::ImageKind::kBitmap,
                                 nBitmapID != 0 ? nBitmapID : nToolBarID, &data))
        return FALSE;
    QImage strip = QImage::fromData(data.encoded.data(), static_cast<int>(data.encoded.size()));
    if (strip.isNull() || toolBar->width <= 0 || toolBar->height <= 0)
        return FALSE;
    int slot = 0;
    for (UINT id : toolBar->commands) {
        // A zero marks a separator, which has no picture and takes no slot: with commands 10, 0,
        // 11 and a width of 16, the picture for 10 starts at x = 0 and the one for 11 at x = 16.
        if (id == 0)
            continue;
        const QRect cell(slot * toolBar->width, 0, toolBar->width, toolBar->height);
        ++slot;
        if (!strip.rect().contains(cell))
            return FALSE;  // fewer pictures than buttons: the resource is damaged
        QPixmap picture = QPixmap::fromImage(strip.copy(cell));
        // Pixels of this light grey become transparent.
        picture.setMask(picture.createMaskFromColor(QColor(192, 192, 192)));
        m_images[id] = picture;
    }
    return TRUE;
}

// An unknown id gives a null pixmap, which SetButtons takes as "no icon".
QPixmap SECButtonImages::Find(UINT nID) const {
    auto it = m_images.find(nID);
    return it == m_images.end() ? QPixmap() : it->second;
}

SECCustomToolBar::SECCustomToolBar() = default;

SECCustomToolBar::~SECCustomToolBar() = default;

QWidget* SECCustomToolBar::CreateWidget(const CREATESTRUCT&, QWidget* parent) {
    auto* toolBar = new QToolBar(parent);
    // Floating and moving go through the frame's docking, never Qt's own toolbar floating.
    toolBar->setFloatable(false);
    toolBar->setIconSize(QSize(16, 15));
    return toolBar;
}

QToolBar* SECCustomToolBar::ToolBar() const {
    return qobject_cast<QToolBar*>(GetWidget());
}

BOOL SECCustomToolBar::CreateEx(DWORD dwExStyle, CWnd* pParentWnd, DWORD dwStyle, UINT nID,
                                LPCSTR lpszTitle) {
    if (!SECControlBar::Create(pParentWnd, lpszTitle, dwStyle, dwExStyle, nID))
        return FALSE;
    if (QToolBar* toolBar = ToolBar()) {
        toolBar->setWindowTitle(QStringFromCp1252(lpszTitle));
        // The id makes the name differ from bar to bar: id 500 gives CorvaneBar500.
        toolBar->setObjectName(QStringLiteral("CorvaneBar%1").arg(nID));
    }
    // The filter must exist before SetButtons installs it on the buttons. It is a child of the
    // bar's widget and is deleted with it.
    m_pButtonFilter = new SECButtonFilter(m_hWnd, GetWidget());
    return TRUE;
}

// To be called before SetButtons: a bar without a manager gets no pictures, and Alt with the left
// button does not pick up its buttons.
void SECCustomToolBar::SetManager(SECToolBarManager* pManager) {
    m_pManager = pManager;
}

// Replaces the whole contents of the bar; an id of 0 makes a separator. m_buttons is kept in the
// same order as the tool bar's actions, so one index serves both. Bad arguments are refused before
// anything is cleared.
BOOL SECCustomToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
    QToolBar* toolBar = ToolBar();
    if (toolBar == nullptr || nIDCount < 0 || (nIDCount > 0 && lpIDArray == nullptr))
        return FALSE;
    toolBar->clear();
    m_buttons.clear();
    const HWND self = m_hWnd;
    const std::shared_ptr<SECButtonImages> images =
        m_pManager ? m_pManager->GetButtonImages() : nullptr;
    for (int i = 0; i < nIDCount; ++i) {
        const UINT id = lpIDArray[i];
        if (id == 0) {
            m_buttons.push_back({0, toolBar->addSeparator()});
            continue;
        }
        QAction* action = toolBar->addAction(corvane::afx::CommandStringPart(id, true).ToQString());
        if (images != nullptr) {
            const QPixmap picture = images->Find(id);
            if (!picture.isNull())
                action->setIcon(QIcon(picture));
        }
        if (m_dwStyle & CBRS_TOOLTIPS)
            action->setToolTip(corvane::afx::CommandStringPart(id, true).ToQString());
        // The owner is asked for at the moment of the click, so a SetOwner made after the bar was
        // filled still takes effect. The lambda holds the bar's handle, not its address, and a bar
        // that can no longer be found sends nothing.
        QObject::connect(action, &QAction::triggered, toolBar, [self, id]() {
            CWnd* bar = CWnd::FromHandle(self);
            CWnd* owner = bar ? bar->GetOwner() : nullptr;
            if (owner != nullptr)
                corvane::win::SendCommandFromWidget(owner->GetSafeHwnd(), MAKEWPARAM(id, 0),
                                                    reinterpret_cast<LPARAM>(self));
        });
        QObject::connect(action, &QAction::hovered, toolBar, [self, id]() {
            if (auto* bar = DYNAMIC_DOWNCAST(SECCustomToolBar, CWnd::FromHandle(self)))
                bar->ShowFlyBy(id);
        });
        // The tool bar makes the button's widget when the action is added, so the filter can only
        // be installed from here on.
        if (QWidget* button = toolBar->widgetForAction(action))
            button->installEventFilter(m_pButtonFilter);
        m_buttons.push_back({id, action});
    }
    m_nCount = nIDCount;
    return TRUE;
}

void SECCustomToolBar::ShowFlyBy(UINT nID) {
    if (!(m_dwStyle & CBRS_FLYBY))
        return;
    CWnd* owner = GetOwner();
    const CString text = corvane::afx::CommandStringPart(nID, false);
    // SendMessage returns only after the owner has handled the message, so the text need not
    // outlive this call.
    if (owner != nullptr)
        owner->SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
}

UINT SECCustomToolBar::GetItemID(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetButtonCount())
        return 0;
    return m_buttons[static_cast<size_t>(nIndex)].id;
}

// Id 0 is never found, because separators and the menu bar's titles carry it.
int SECCustomToolBar::CommandToIndex(UINT nID) const {
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i].id == nID && nID != 0)
            return static_cast<int>(i);
    }
    return -1;
}

QAction* SECCustomToolBar::GetButtonAction(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetButtonCount())
        return nullptr;
    return m_buttons[static_cast<size_t>(nIndex)].action;
}

// A bad index or a missing tool bar leaves the rectangle empty, which HitTest takes as a miss.
void SECCustomToolBar::GetItemRect(int nIndex, LPRECT lpRect) const {
    *lpRect = RECT{0, 0, 0, 0};
    QAction* action = GetButtonAction(nIndex);
    QToolBar* toolBar = ToolBar();
    if (action == nullptr || toolBar == nullptr)
        return;
    const QRect r = toolBar->actionGeometry(action);
    *lpRect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Entries with id 0 are passed over, so a point on a separator or a menu title gives -1, the same
// as a point on the bar's background.
int SECCustomToolBar::HitTest(CPoint point) const {
    for (int i = 0; i < GetButtonCount(); ++i) {
        CRect r;
        GetItemRect(i, &r);
        if (GetItemID(i) != 0 && r.PtInRect(point))
            return i;
    }
    return -1;
}

// The handlers answer through m_bSwallowPress, not through the message result. It is cleared first
// so that the answer to an earlier event cannot count for this one.
bool SECCustomToolBar::DeliverButtonEvent(int, UINT message, UINT flags, QPoint barPos) {
    m_bSwallowPress = FALSE;
    SendMessage(message, flags, MAKELPARAM(barPos.x(), barPos.y()));
    return ::IsWindow(m_hWnd) && m_bSwallowPress;
}

void SECCustomToolBar::OnLButtonDown(UINT, CPoint point) {
    const int index = HitTest(point);
    // GetKeyState is negative while the key is held down, so this is Alt with the left button on a
    // command button.
    if (index >= 0 && m_pManager != nullptr && GetKeyState(VK_MENU) < 0) {
        // Customisation: the button is picked up, not clicked.
        m_nDragged = index;
        m_bSwallowPress = TRUE;
        return;
    }
    m_nPressed = index;
    OnButtonPressed(index);
    Default();
}

void SECCustomToolBar::OnLButtonUp(UINT, CPoint point) {
    const int index = HitTest(point);
    // The release that ends an Alt drag is swallowed as its press was: the button sees neither
    // half of the click, and OnButtonReleased is not called.
    if (m_nDragged >= 0) {
        m_nDragged = -1;
        m_bSwallowPress = TRUE;
        return;
    }
    OnButtonReleased(index);
    Default();
}

void SECCustomToolBar::OnMouseMove(UINT, CPoint point) {
    OnButtonMoved(HitTest(point));
    Default();
}

// The three hooks do nothing here. They receive the index from HitTest, which is -1 when the
// pointer is on no command button.
void SECCustomToolBar::OnButtonPressed(int) {}

void SECCustomToolBar::OnButtonReleased(int) {}

void SECCustomToolBar::OnButtonMoved(int) {}

// Writes the ids in bar order with 0 for separators, the form SetButtons takes. A bar filled with
// 10, 0, 11 gives that list, and SetBarInfoEx builds the same bar from it.
void SECCustomToolBar::GetBarInfoEx(SECCustomToolBarInfoEx* pInfo) {
    if (pInfo == nullptr)
        return;
    pInfo->m_buttons.clear();
    for (const Button& b : m_buttons)
        pInfo->m_buttons.push_back(b.id);
}

void SECCustomToolBar::SetBarInfoEx(const SECCustomToolBarInfoEx* pInfo) {
    if (pInfo != nullptr)
        SetButtons(pInfo->m_buttons.data(), static_cast<int>(pInfo->m_buttons.size()));
}

// The loop counter lives in the CCmdUI, so each handler sees the index of its own button. The
// number of buttons is read once, so the list must keep its size while the handlers run.
void SECCustomToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    CCmdUI state;
    state.m_nIndexMax = static_cast<UINT>(m_buttons.size());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        const Button& b = m_buttons[state.m_nIndex];
        // Separators have no command to ask about, and an action with a menu only opens it.
        if (b.id == 0 || b.action->menu() != nullptr)
            continue;
        state.m_nID = b.id;
        state.m_pAction = b.action;
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

namespace {

// A title's menu takes the pointer while it is open, so the title never hears it leave and
// would keep its hover frame: once the menu has closed, the frame goes unless the pointer is
// back on the title.
void ForgetHoverWhenMenuCloses(QToolButton* button, QMenu* menu) {
    // The property marks a button that is already connected, so a second call does not connect it
    // twice.
    if (menu == nullptr || button->property("corvaneHoverReset").toBool())
        return;
    button->setProperty("corvaneHoverReset", true);
    // The button may be deleted between the menu's closing and the timer's turn; the QPointer is
    // null then.
    const QPointer<QToolButton> guarded(button);
    QObject::connect(menu, &QMenu::aboutToHide, button, [guarded]() {
        // aboutToHide comes before the menu has gone. A zero timer puts the check off until
        // control is back in the event loop.
        QTimer::singleShot(0, guarded, [guarded]() {
            if (guarded == nullptr ||
                guarded->rect().contains(guarded->mapFromGlobal(QCursor::pos())))
                return;
            guarded->setAttribute(Qt::WA_UnderMouse, false);
            guarded->update();
        });
    });
}

}  // namespace

// The ids are copied, so the caller's array need not live on. A null array or a count of 0 leaves
// the menu titles alone on the bar.
void SECMenuBar::SetMenuInfo(int nCount, const UINT* lpIDs) {
    m_extraButtons.clear();
    if (lpIDs != nullptr && nCount > 0)
        m_extraButtons.assign(lpIDs, lpIDs + nCount);
    RefreshFromMenu();
}

// Rebuilds the bar as the owner's menu titles followed by the extra buttons. SetButtons must run
// first because it clears the tool bar. Without a menu, the extra buttons are all that remains.
void SECMenuBar::RefreshFromMenu() {
    QToolBar* toolBar = ToolBar();
    if (toolBar == nullptr)
        return;
    SetButtons(m_extraButtons.data(), static_cast<int>(m_extraButtons.size()));
    CWnd* owner = GetOwner();
    CMenu* menu = owner ? owner->GetMenu() : nullptr;
    QMenu* root = menu ? menu->GetQMenu() : nullptr;
    if (root == nullptr)
        return;
    // Inserting each title before the same action keeps the menu's order: with extra button X,
    // File and then Edit give File, Edit, X. On an empty bar first is null, and insertAction then
    // appends.
    QAction* first = toolBar->actions().value(0);
    std::vector<Button> popups;
    for (QAction* popup : root->actions()) {
        // This is the menu's own action, not a copy, so a change to its text or state shows on the
        // bar too.
        toolBar->insertAction(first, popup);
        if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(popup))) {
            button->setPopupMode(QToolButton::InstantPopup);
            ForgetHoverWhenMenuCloses(button, popup->menu());
        }
        popups.push_back({0, popup});
    }
    // m_buttons is put into the order shown on the bar, titles first, so that its indexes still
    // match the tool bar's actions.
    std::vector<Button> all = popups;
    all.insert(all.end(), m_buttons.begin(), m_buttons.end());
    m_buttons = all;
}

SECControlBarManager::SECControlBarManager(CFrameWnd* pFrameWnd) : m_pFrameWnd(pFrameWnd) {}

SECControlBarManager::~SECControlBarManager() = default;

SECCustomToolBarInfoEx* SECControlBarManager::CreateControlBarInfoEx(CControlBar*) {
    return nullptr;
}

SECToolBarManager::SECToolBarManager(CFrameWnd* pFrameWnd, CWnd* pOwnerWnd)
    : SECControlBarManager(pFrameWnd),
      m_images(std::make_shared<SECButtonImages>()),
      m_pOwnerWnd(pOwnerWnd) {}

// The manager owns the bars in m_bars. The menu bar comes from the frame and is not among them.
SECToolBarManager::~SECToolBarManager() {
    for (auto& [id, bar] : m_bars)
        delete bar;
}

BOOL SECToolBarManager::LoadToolBarResource(UINT nToolBarID, UINT nBitmapID) {
    return m_images->Load(nToolBarID, nBitmapID);
}

// Only records the bar; CreateDefaultToolBars makes it. The title and ids are copied. A second
// definition with the same id does not make a second bar but fills and docks the first one again.
void SECToolBarManager::DefineDefaultToolBar(UINT nID, LPCSTR lpszTitle, UINT nBtnCount,
                                             const UINT* lpBtnIDs, DWORD dwAlignment,
                                             UINT nDockBarID, UINT nDockNextToID, BOOL bDocked,
                                             BOOL bVisible) {
    SECToolBarDefinition def;
    def.nID = nID;
    def.strTitle = lpszTitle;
    if (lpBtnIDs != nullptr)
        def.buttons.assign(lpBtnIDs, lpBtnIDs + nBtnCount);
    def.dwAlignment = dwAlignment;
    def.nDockBarID = nDockBarID;
    def.nDockNextToID = nDockNextToID;
    def.bDocked = bDocked;
    def.bVisible = bVisible;
    m_definitions.push_back(def);
}

void SECToolBarManager::EnableCoolLook(BOOL bEnable, DWORD dwExStyle) {
    m_bCoolLook = bEnable;
    m_dwCoolLookExStyle = bEnable ? dwExStyle : 0;
}

// Read when a bar's window is created, so the fly-by and tool tip flags must be set before
// CreateDefaultToolBars; changing them later does not reach existing bars.
DWORD SECToolBarManager::GetBarStyle() const {
    DWORD style = kManagedBarStyle;
    if (m_bFlyBy)
        style |= CBRS_FLYBY;
    if (m_bToolTips)
        style |= CBRS_TOOLTIPS;
    return style;
}

SECCustomToolBar* SECToolBarManager::CreateToolBarObject(const SECToolBarDefinition&) {
    return new SECCustomToolBar;
}

SECCustomToolBar* SECToolBarManager::GetToolBar(UINT nID) const {
    auto it = m_bars.find(nID);
    return it == m_bars.end() ? nullptr : it->second;
}

// The object is allocated for the caller, who must free it. Other kinds of bar go to the base
// class, which returns null.
SECCustomToolBarInfoEx* SECToolBarManager::CreateControlBarInfoEx(CControlBar* pBar) {
    if (DYNAMIC_DOWNCAST(SECCustomToolBar, pBar) != nullptr)
        return new SECCustomToolBarInfoEx;
    return SECControlBarManager::CreateControlBarInfoEx(pBar);
}

// Works in two passes: the first creates, fills and docks the bars, the second hides or floats
// those defined that way. Bars and windows that already exist are used again, so a repeated call
// refills them. A failure returns at once and leaves the bars made so far in place.
BOOL SECToolBarManager::CreateDefaultToolBars() {
    CFrameWnd* frame = m_pFrameWnd;
    if (frame == nullptr || frame->m_hWnd == nullptr)
        return FALSE;
    if (SECMenuBar* menuBar = SECFrameMenuBar(frame)) {
        const char* title = corvane::res::FindString(kMenuBarTitle);
        menuBar->SetManager(this);
        if (menuBar->m_hWnd == nullptr &&
            !menuBar->CreateEx(GetBarExStyle(), frame, GetBarStyle(), kMenuBarID,
                               title ? title : "Menu bar"))
            return FALSE;
        // Comes after CreateEx because filling needs the tool bar widget, and after SetManager
        // because the pictures come from the manager.
        menuBar->SetMenuInfo(static_cast<int>(m_menuButtons.size()), m_menuButtons.data());
        menuBar->EnableDocking(CBRS_ALIGN_ANY);
        frame->DockControlBar(menuBar, AFX_IDW_DOCKBAR_TOP);
        // The toolkit's bar replaces the frame's own menu bar.
        if (QMainWindow* window = frame->GetMainWindow())
            window->menuBar()->hide();
    }
    for (const SECToolBarDefinition& def : m_definitions) {
        SECCustomToolBar* bar = GetToolBar(def.nID);
        if (bar == nullptr) {
            bar = CreateToolBarObject(def);
            if (bar == nullptr)
                return FALSE;
            // Stored before its window is created, so the destructor deletes the bar even if
            // CreateEx fails.
            m_bars[def.nID] = bar;
        }
        bar->SetManager(this);
        if (bar->m_hWnd == nullptr &&
            !bar->CreateEx(GetBarExStyle(), frame, GetBarStyle(), def.nID, def.strTitle))
            return FALSE;
        if (m_pOwnerWnd != nullptr)
            bar->SetOwner(m_pOwnerWnd);
        bar->SetButtons(def.buttons.data(), static_cast<int>(def.buttons.size()));
        bar->EnableDocking(def.dwAlignment);
        bar->SetDefinedBar(TRUE);
        // Looked up among the frame's existing bars, so a definition must come after the bar it is
        // to stand next to; otherwise it is docked without a position.
        CControlBar* beside =
            def.nDockNextToID != 0 ? frame->GetControlBar(def.nDockNextToID) : nullptr;
        if (beside != nullptr) {
            // The neighbour may have been docked a moment ago; the layout has to run before its
            // rectangle means anything.
            frame->RecalcLayout();
            CRect rect;
            beside->GetWindowRect(&rect);
            const bool horizontal =
                def.nDockBarID == AFX_IDW_DOCKBAR_TOP || def.nDockBarID == AFX_IDW_DOCKBAR_BOTTOM;
            // One pixel along the dock bar's direction places the new bar just after its
            // neighbour: in a top dock bar, (0, 24)-(200, 50) becomes (1, 24)-(201, 50).
            rect.OffsetRect(horizontal ? 1 : 0, horizontal ? 0 : 1);
            frame->DockControlBar(bar, def.nDockBarID, &rect);
        } else {
            frame->DockControlBar(bar, def.nDockBarID);
        }
    }
    // Puts the docked bars in their final places, because the next pass floats a bar at the screen
    // position it had while docked.
    frame->RecalcLayout();
    for (const SECToolBarDefinition& def : m_definitions) {
        SECCustomToolBar* bar = GetToolBar(def.nID);
        if (!def.bVisible)
            frame->ShowControlBar(bar, FALSE, FALSE);
        if (!def.bDocked) {
            CRect rect;
            bar->GetWindowRect(&rect);
            frame->FloatControlBar(bar, rect.TopLeft());
        }
    }
    return TRUE;
}
