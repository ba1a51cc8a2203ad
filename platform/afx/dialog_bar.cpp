/*
 * Builds a control bar whose contents come from a dialog template and keeps its controls in step
 * with the command state. Create looks up the template, makes a hidden toolbar with an inner panel
 * and has BuildTemplateControls fill it and send WM_INITDIALOG; only then is the bar placed and
 * shown. Later, UpdateTemplateControls walks the controls and lets a command target set each one.
 * Both of these functions take a plain CWnd, so they can serve windows other than CDialogBar.
 */
#include "platform/afx/dialog_bar.h"

#include <QMainWindow>
#include <QPushButton>
#include <QToolBar>
#include <QWidget>
#include <string>

#include "platform/afx/dialog.h"
#include "platform/afx/frame_wnd.h"
#include "platform/win32/modal_service.h"

IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

BEGIN_MESSAGE_MAP(CDialogBar, CControlBar)
ON_MESSAGE(WM_INITDIALOG, &CDialogBar::HandleInitDialog)
END_MESSAGE_MAP()

namespace corvane::afx {

namespace {

// Updates one control of a bar: enabled state, check and text.
class CDialogControlCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override {
        // Set even when there is no control, so a handler's decision can be told from having no
        // handler at all.
        m_bEnableChanged = TRUE;
        if (m_pOther != nullptr)
            m_pOther->EnableWindow(bOn);
    }
    void SetCheck(int nCheck) override {
        if (m_pOther != nullptr)
            m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck), 0);
    }
    void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
    void SetText(LPCSTR lpszText) override {
        if (m_pOther == nullptr)
            return;
        CString current;
        m_pOther->GetWindowText(current);
        // Setting the same text again would make edit controls send EN_CHANGE each idle turn.
        if (current != CString(lpszText ? lpszText : ""))
            m_pOther->SetWindowText(lpszText);
    }
};

std::string ClassNameOf(LPCSTR className) {
    if (className == nullptr)
        return "";
    if (IS_INTRESOURCE(className))
        return "#" + std::to_string(reinterpret_cast<uintptr_t>(className));
    return className;
}

}  // namespace

// Each control is tried before the call fails, so one run reports all that are missing.
// WM_INITDIALOG is sent only when the whole set exists. On failure the window and the controls
// made so far remain, and the caller has to destroy them.
BOOL BuildTemplateControls(CWnd* bar, const corvane::res::DialogTemplate* t, CFont* font,
                           CSize* size) {
    if (bar == nullptr || bar->GetSafeHwnd() == nullptr || t == nullptr || font == nullptr)
        return FALSE;
    font->DeleteObject();
    if (t->fontName != nullptr && t->fontPointSize > 0) {
        font->CreatePointFont(t->fontPointSize * 10, t->fontName);
    } else {
        LOGFONT lf{};
        ::GetObject(corvane::gdi::DefaultGuiFont(), sizeof lf, &lf);
        font->CreateFontIndirect(&lf);
    }
    // The base units are by definition the pixel size of 4 x 8 dialog units.
    corvane::res::DialogTemplate unit = *t;
    // Large sizes make the result exact after the division: with a font of 7 x 16, 400 units
    // across map to 700 pixels and 800 down to 1600, and dividing by 100 gives back 7 and 16.
    unit.cx = 400;
    unit.cy = 800;
    const CSize hundredUnits = CDialog::TemplateSize(&unit);
    const int baseX = std::max(1, static_cast<int>(hundredUnits.cx / 100));
    const int baseY = std::max(1, static_cast<int>(hundredUnits.cy / 100));
    if (size != nullptr)
        *size = CDialog::TemplateSize(t);
    if (QWidget* client = bar->GetClientWidget())
        client->setFont(corvane::gdi::FontOf(*font));

    BOOL ok = TRUE;
    for (const corvane::res::DialogItemTemplate& item : t->items) {
        RECT r{item.x, item.y, item.x + item.cx, item.y + item.cy};
        MapDialogUnits(&r, baseX, baseY);
        const HWND control = ::CreateWindowEx(
            item.exStyle, item.className, item.text, item.style | WS_CHILD, r.left, r.top,
            r.right - r.left, r.bottom - r.top, bar->GetSafeHwnd(),
            reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id)), nullptr, nullptr);
        if (control == nullptr) {
            corvane::modal::ReportFault("dialog bar: control " + std::to_string(item.id) +
                                        " of class \"" + ClassNameOf(item.className) +
                                        "\" could not be made");
            ok = FALSE;
            continue;
        }
        if (CWnd* wnd = CWnd::FromHandle(control))
            wnd->SetFont(font, FALSE);
    }
    if (!ok)
        return FALSE;
    // The handler may destroy the bar, so its handle is copied first and tested afterwards.
    const HWND self = bar->GetSafeHwnd();
    bar->SendMessage(WM_INITDIALOG, 0, 0);
    return ::IsWindow(self) ? TRUE : FALSE;
}

void UpdateTemplateControls(CWnd* bar, CCmdTarget* target, BOOL bDisableIfNoHndler) {
    if (bar == nullptr || target == nullptr)
        return;
    CDialogControlCmdUI state;
    for (CWnd* child = bar->GetWindow(GW_CHILD); child != nullptr;
         child = child->GetNextWindow(GW_HWNDNEXT)) {
        const int id = child->GetDlgCtrlID();
        // These ids name no command: 0, the -1 of labels, and 0xFFFF, which is -1 cut to 16 bits.
        if (id == 0 || id == IDC_STATIC || id == 0xFFFF)
            continue;
        state.m_nID = static_cast<UINT>(id);
        state.m_pOther = child;
        // Only a push button without a handler is disabled: the other controls hold data.
        const bool pushButton = qobject_cast<QPushButton*>(child->GetWidget()) != nullptr;
        state.DoUpdate(target, bDisableIfNoHndler && pushButton);
    }
}

}  // namespace corvane::afx

CDialogBar::CDialogBar() = default;
CDialogBar::~CDialogBar() = default;

QWidget* CDialogBar::CreateWidget(const CREATESTRUCT&, QWidget* parent) {
    auto* host = new QToolBar(parent);
    host->setMovable(false);
    panel_ = new QWidget(host);
    host->addWidget(panel_);
    return host;
}

// Makes the inner panel, not the toolbar around it, the client area. CreateWidget has to run
// first; until then panel_ is null and the given widget is used.
QWidget* CDialogBar::ChooseClientWidget(QWidget* widget) {
    return panel_ != nullptr ? panel_ : widget;
}

BOOL CDialogBar::Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID) {
    return Create(pParentWnd, MAKEINTRESOURCE(nIDTemplate), nStyle, nID);
}

BOOL CDialogBar::Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID) {
    if (pParentWnd == nullptr || m_hWnd != nullptr)
        return FALSE;
    const UINT templateId = corvane::res::IdFromName(lpszTemplateName);
    const corvane::res::DialogTemplate* t =
        templateId == 0 ? nullptr
                        : corvane::res::FindDialog(
                              templateId, AfxFindResourceHandle(lpszTemplateName, RT_DIALOG));
    if (t == nullptr)
        return FALSE;
    m_dwStyle = BarStyleOf(nStyle);
    // WS_VISIBLE from either the caller or the template asks for a shown bar. It is remembered
    // here because the window is created without it and shown only once it is filled and placed.
    const bool visible = ((nStyle | t->style) & WS_VISIBLE) != 0;
    if (!CWnd::CreateEx(t->exStyle, nullptr, t->caption, WindowStyleOf(nStyle) & ~WS_VISIBLE, 0, 0,
                        0, 0, pParentWnd->GetSafeHwnd(),
                        reinterpret_cast<HMENU>(static_cast<uintptr_t>(nID))))
        return FALSE;
    AttachToFrame(pParentWnd);
    if (!corvane::afx::BuildTemplateControls(this, t, &font_, &m_sizeDefault)) {
        // A WM_INITDIALOG handler may have destroyed the window already, hence the test.
        if (::IsWindow(m_hWnd))
            DestroyWindow();
        return FALSE;
    }
    if (panel_ != nullptr)
        panel_->setFixedSize(m_sizeDefault.cx, m_sizeDefault.cy);
    PlaceOnStyleSide(pParentWnd);
    if (visible)
        ShowWindow(SW_SHOWNOACTIVATE);
    return TRUE;
}

LRESULT CDialogBar::HandleInitDialog(WPARAM, LPARAM) {
    UpdateData(FALSE);
    return TRUE;
}

CSize CDialogBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    // Without stretching the template's size stands. Otherwise only the thickness is kept: a 300 x
    // 40 bar answers 32767 x 40 when horizontal and 300 x 32767 when vertical.
    if (!bStretch)
        return m_sizeDefault;
    return bHorz ? CSize(32767, m_sizeDefault.cy) : CSize(m_sizeDefault.cx, 32767);
}

void CDialogBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    corvane::afx::UpdateTemplateControls(this, pTarget, bDisableIfNoHndler);
}
