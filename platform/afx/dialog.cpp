/*
 * Builds dialog windows from resource templates, maps dialog units to pixels and runs dialogs
 * modally or modeless. The Create functions, CreateChild and RunModal all go through
 * CreateFromTemplate, which makes the font, the frame and the controls, then sends WM_INITDIALOG.
 * RunModal then applies a scripted answer or runs RunModalLoop until EndDialog stores a result.
 * m_nModalResult is the shared signal: -1 means still open, and IsEnded reads it for both paths.
 * Closing through Qt and the keys of IsDialogMessage become WM_COMMAND, so OnOK, OnCancel or a
 * dialog procedure decides whether the dialog ends.
 */
#include "platform/afx/dialog.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>
#include <cmath>
#include <cstring>

#include "platform/afx/dc.h"
#include "platform/afx/win_app.h"
#include "platform/core/codepage.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/messages.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/modal_windows.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
ON_MESSAGE(DM_SETDEFID, &CDialog::HandleSetDefId)
ON_MESSAGE(DM_GETDEFID, &CDialog::HandleGetDefId)
END_MESSAGE_MAP()

// The top-level widget of a dialog. Qt's own ways of closing it (Escape, the close button)
// become IDCANCEL commands, so OnCancel decides, as on Windows.
class CDialogWidget : public QDialog {
public:
    explicit CDialogWidget(QWidget* parent) : QDialog(parent) {}

    // QDialog's accept() and reject() both end in done(), so this one override catches them. While
    // EndDialog is running (ending_ set) the call goes through to Qt. Otherwise the passed result
    // is dropped and the widget stays open unless the IDCANCEL handler ends it.
    void done(int result) override {
        CDialog* dialog = DialogOf();
        if (!dialog || dialog->ending_) {
            QDialog::done(result);
            return;
        }
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }

private:
    CDialog* DialogOf() const {
        return DYNAMIC_DOWNCAST(CDialog, CWnd::FromHandle(corvane::win::HandleOfWidget(this)));
    }
};

namespace {

// Dialog base units of a font: the average width of the letters and the font's height.
void BaseUnitsOf(const QFont& font, int* baseX, int* baseY) {
    const QFontMetrics m(font);
    // The average of the 52 letters is rounded: a total of 338 pixels gives 338 / 26 = 13, then
    // (13 + 1) / 2 = 7 for a true average of 6.5. Both units are kept at 1 or more, so no font
    // maps every size to zero.
    const int letters =
        m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    *baseX = std::max(1, (letters / 26 + 1) / 2);
    *baseY = std::max(1, m.ascent() + m.descent());
}

// Multiplies in double, so the product cannot overflow int, and rounds halves away from zero: 50 *
// 7 / 4 is 87.5 and gives 88.
int MulDivRound(int value, int mul, int div) {
    return static_cast<int>(std::lround(static_cast<double>(value) * mul / div));
}

bool IsButtonClass(const char* className) {
    return className && qstricmp(className, "BUTTON") == 0;
}

}  // namespace

// Each edge is rounded on its own, so items that share an edge still meet, but a width can vary
// with the position. With baseX 7, one unit is 2 pixels wide at x 1 (edges 2 and 4) and 1 pixel
// wide at x 2 (edges 4 and 5).
void MapDialogUnits(LPRECT rect, int baseX, int baseY) {
    rect->left = MulDivRound(rect->left, baseX, 4);
    rect->right = MulDivRound(rect->right, baseX, 4);
    rect->top = MulDivRound(rect->top, baseY, 8);
    rect->bottom = MulDivRound(rect->bottom, baseY, 8);
}

LONG GetDialogBaseUnits() {
    int x = 4;
    int y = 8;
    BaseUnitsOf(corvane::gdi::FontOf(corvane::gdi::DefaultGuiFont()), &x, &y);
    return MAKELONG(x, y);
}

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate),
      m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)),
      m_pParentWnd(pParentWnd) {}

CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {
    m_nIDHelp = corvane::res::IdFromName(lpszTemplateName);
}

// The window has to go before font_ and the other members do. A derived class is already gone
// here, so virtual calls made during DestroyWindow reach CDialog's versions.
CDialog::~CDialog() {
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        DestroyWindow();
    }
}

// A name that does not resolve to a numeric id finds nothing; CreateFromTemplate then gets null
// and answers FALSE.
const corvane::res::DialogTemplate* CDialog::FindTemplate() const {
    const UINT id = corvane::res::IdFromName(m_lpszTemplateName);
    if (id == 0) {
        return nullptr;
    }
    return corvane::res::FindDialog(id, AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG));
}

QWidget* CDialog::CreateWidget(const CREATESTRUCT& cs, QWidget* parent) {
    // A child gets a plain QWidget, so EndDialog's cast to QDialog fails for it and it is only
    // hidden.
    if (cs.style & WS_CHILD) {
        return new QWidget(parent);
    }
    auto* widget = new CDialogWidget(parent);
    widget->setModal(false);
    return widget;
}

// Refuses a null template, and a second window while m_hWnd is set. FALSE can also mean that the
// WM_INITDIALOG handler destroyed the window, whereas a control that cannot be made does not fail
// the call.
BOOL CDialog::CreateFromTemplate(const corvane::res::DialogTemplate* t, CWnd* pParent, bool modal,
                                 bool child) {
    if (!t || m_hWnd) {
        return FALSE;
    }
    modal_ = modal;
    // Reset before WM_INITDIALOG is sent, so an EndDialog from the handler counts, and an object
    // shown a second time does not start out ended.
    m_nModalResult = -1;
    defId_ = IDOK;

    // The template's font, or the default dialog font.
    font_.DeleteObject();
    if (t->fontName && t->fontPointSize > 0) {
        // CreatePointFont takes tenths of a point: 8 points are passed as 80.
        font_.CreatePointFont(t->fontPointSize * 10, t->fontName);
    } else {
        LOGFONT lf{};
        ::GetObject(corvane::gdi::DefaultGuiFont(), sizeof lf, &lf);
        font_.CreateFontIndirect(&lf);
    }
    const QFont qfont = corvane::gdi::FontOf(font_);
    // MapDialogRect reads baseX_ and baseY_, so they must be set before the frame or a control is
    // mapped.
    BaseUnitsOf(qfont, &baseX_, &baseY_);

    RECT frame{t->x, t->y, t->x + t->cx, t->y + t->cy};
    MapDialogRect(&frame);
    // Created hidden whatever the template says, so the half-built window is not seen; it is shown
    // after WM_INITDIALOG.
    DWORD style = t->style & ~static_cast<DWORD>(WS_VISIBLE);
    if (child) {
        style = (style | WS_CHILD) & ~(WS_POPUP | WS_CAPTION | WS_THICKFRAME);
    }
    const HWND parentHwnd = pParent ? pParent->m_hWnd : nullptr;
    const bool isChild = (style & WS_CHILD) != 0;
    // The template's position counts for a child only. A top-level dialog starts at the default
    // place and CenterWindow moves it before it is shown.
    if (!CreateEx(t->exStyle, nullptr, t->caption, style, isChild ? frame.left : CW_USEDEFAULT,
                  isChild ? frame.top : CW_USEDEFAULT, frame.right - frame.left,
                  frame.bottom - frame.top, parentHwnd, nullptr, nullptr)) {
        return FALSE;
    }
    QWidget* widget = GetWidget();
    widget->setFont(qfont);
    if (!isChild) {
        widget->setFixedSize(frame.right - frame.left, frame.bottom - frame.top);
    }

    HWND firstTab = nullptr;
    for (const corvane::res::DialogItemTemplate& item : t->items) {
        RECT r{item.x, item.y, item.x + item.cx, item.y + item.cy};
        MapDialogRect(&r);
        const HWND control = ::CreateWindowEx(
            item.exStyle, item.className, item.text, item.style | WS_CHILD, r.left, r.top,
            r.right - r.left, r.bottom - r.top, m_hWnd,
            reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id)), nullptr, nullptr);
        if (!control) {
            const std::string className =
                IS_INTRESOURCE(item.className)
                    ? "#" + std::to_string(reinterpret_cast<uintptr_t>(item.className))
                    : std::string(item.className ? item.className : "");
            corvane::modal::ReportFault("dialog " + std::to_string(GetTemplateID()) + ": control " +
                                        std::to_string(item.id) + " of class \"" + className +
                                        "\" could not be made");
            continue;
        }
        if (CWnd* wnd = CWnd::FromHandle(control)) {
            wnd->SetFont(&font_, FALSE);
        }
        if (QWidget* cw = corvane::win::WidgetOf(control)) {
            // Tab moves over WS_TABSTOP controls only.
            if (!(item.style & WS_TABSTOP)) {
                cw->setFocusPolicy(cw->focusPolicy() == Qt::NoFocus ? Qt::NoFocus : Qt::ClickFocus);
            }
        }
        // The last default push button in the template wins; with none the id stays IDOK.
        if (IsButtonClass(item.className) && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            defId_ = item.id;
        }
        if (!firstTab && (item.style & WS_TABSTOP) && !(item.style & WS_DISABLED)) {
            firstTab = control;
        }
    }
    // Walks the child windows, so it must follow the loop that makes them.
    SetDefID(defId_);

    // The handler may destroy the dialog, so its handle is copied first and tested afterwards.
    const HWND self = m_hWnd;
    const LRESULT focus = SendMessage(WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), 0);
    if (!::IsWindow(self)) {
        return FALSE;
    }
    // A modal dialog or a child is shown even without WS_VISIBLE in its template; a modeless
    // top-level one stays hidden.
    if (t->style & WS_VISIBLE || modal || isChild) {
        if (!isChild) {
            CenterWindow(pParent);
        }
        widget->show();
    }
    // A dialog made out of sight (a page of a hidden sheet) leaves the keyboard where it is:
    // the focus would go to a control no one can see, and the keys typed after it with it.
    if (focus && firstTab && ::IsWindowVisible(self)) {
        ::SetFocus(firstTab);
    }
    return TRUE;
}

// Needs no window: the font is made for this call only. A null template gives 0 x 0. With base
// units of 7 x 16, a template of 200 x 100 units gives 350 x 200 pixels.
CSize CDialog::TemplateSize(const corvane::res::DialogTemplate* t) {
    if (!t) {
        return CSize(0, 0);
    }
    CFont font;
    if (t->fontName && t->fontPointSize > 0) {
        font.CreatePointFont(t->fontPointSize * 10, t->fontName);
    }
    int baseX = 4;
    int baseY = 8;
    BaseUnitsOf(font.m_hObject ? corvane::gdi::FontOf(font)
                               : corvane::gdi::FontOf(corvane::gdi::DefaultGuiFont()),
                &baseX, &baseY);
    RECT r{0, 0, t->cx, t->cy};
    MapDialogUnits(&r, baseX, baseY);
    return CSize(r.right, r.bottom);
}

BOOL CDialog::CreateChild(CWnd* pParent) {
    if (pParent) {
        m_pParentWnd = pParent;
    }
    return CreateFromTemplate(FindTemplate(), m_pParentWnd, false, true);
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd) {
    m_lpszTemplateName = lpszTemplateName;
    m_nIDHelp = corvane::res::IdFromName(lpszTemplateName);
    if (pParentWnd) {
        m_pParentWnd = pParentWnd;
    }
    const corvane::res::DialogTemplate* t = FindTemplate();
    return CreateFromTemplate(t, m_pParentWnd, false, t && (t->style & WS_CHILD));
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd);
}

// Leaves m_lpszTemplateName alone, so GetTemplateID does not report the template passed here.
BOOL CDialog::CreateIndirect(const corvane::res::DialogTemplate* dialogTemplate, CWnd* pParentWnd) {
    if (pParentWnd) {
        m_pParentWnd = pParentWnd;
    }
    return CreateFromTemplate(dialogTemplate, m_pParentWnd, false,
                              dialogTemplate && (dialogTemplate->style & WS_CHILD));
}

INT_PTR CDialog::DoModal() {
    INT_PTR result = -1;
    // The lambda writes to a local by reference, so this relies on RunOnGuiThread returning only
    // after it has run.
    corvane::modal::RunOnGuiThread([&] { result = RunModal(); });
    return result;
}

// The template may be null until CreateFromTemplate refuses it, so the later uses of t->style are
// reached only with a real one.
INT_PTR CDialog::RunModal() {
    const corvane::res::DialogTemplate* t = FindTemplate();
    corvane::modal::Request request;
    request.kind = corvane::modal::Kind::kDialog;
    request.id = GetTemplateID();
    request.caption = t && t->caption ? t->caption : "";
    request.flags = t ? t->style : 0;
    request.cancelResult = IDCANCEL;
    request.object = this;
    const std::optional<corvane::modal::Answer> answer = corvane::modal::Consult(request);
    if (answer && !answer->matched) {
        // An unexpected dialog is reported and never built.
        return IDCANCEL;
    }
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    // From here on every way out must pass this list to EnableWindows, or the owners stay
    // disabled.
    const std::vector<HWND> disabled =
        corvane::win::DisableOwnerChain(owner != nullptr ? owner->m_hWnd : nullptr);
    if (!CreateFromTemplate(t, owner, true, false)) {
        corvane::win::EnableWindows(disabled);
        corvane::modal::SetLastResult(-1);
        return -1;
    }
    const corvane::win::ModalWindowScope modalScope(m_hWnd);
    if (answer) {
        KickIdle(t->style);
        const int chosen = answer->callback ? answer->callback(request) : answer->result;
        if (!IsEnded() && ::IsWindow(m_hWnd)) {
            // Sent as commands instead of calling EndDialog, so OnOK still validates. With invalid
            // data the dialog stays open and the failure below is reported.
            if (chosen == IDOK) {
                SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            } else if (chosen == IDCANCEL) {
                SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            } else {
                EndDialog(chosen);
            }
        }
        if (!IsEnded()) {
            corvane::modal::ReportFailure("dialog " + std::to_string(request.id) + " \"" +
                                          request.caption + "\" stayed open after answer " +
                                          std::to_string(chosen));
            m_nModalResult = IDCANCEL;
        }
    } else if (!IsEnded()) {
        RunModalLoop(t->style);
        if (!IsEnded()) {
            // The loop also stops when the window was destroyed or the application is quitting.
            // Neither leaves a result, so the dialog counts as cancelled.
            m_nModalResult = IDCANCEL;
        }
    }
    // Copied before DestroyWindow, whose handlers could still call EndDialog.
    const INT_PTR result = m_nModalResult;
    // The owners come back before the dialog goes, so the activation can return to them.
    corvane::win::EnableWindows(disabled);
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        DestroyWindow();
    }
    modal_ = false;
    corvane::modal::SetLastResult(static_cast<int>(result));
    return result;
}

// Gives a scripted dialog its idle turns. The count in lParam runs from 0 to 7 at most, and an
// answer of 0 stops it, so a handler with nothing to do gets a single message.
void CDialog::KickIdle(DWORD templateStyle) {
    if (templateStyle & DS_NOIDLEMSG) {
        return;
    }
    // A handler that keeps asking gets a few turns here; the real loop gives it more.
    const HWND self = m_hWnd;
    for (LONG count = 0; count < 8 && ::IsWindow(self) && !IsEnded(); ++count) {
        if (!SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, count)) {
            break;
        }
    }
}

// Repeats three steps: drain the pending events, send idle messages while the handler wants more,
// then block until something arrives. A handler answering 1, 1 and 0 gets the counts 0, 1 and 2,
// and then the loop sleeps. The queue is drained again after each idle message, so input does not
// wait for the idle work to finish. With DS_NOIDLEMSG the loop goes straight from draining to
// sleeping.
void CDialog::RunModalLoop(DWORD templateStyle) {
    const HWND self = m_hWnd;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr) {
        return;
    }
    const bool kick = !(templateStyle & DS_NOIDLEMSG);
    bool idle = true;
    LONG idleCount = 0;
    while (!IsEnded() && ::IsWindow(self) && !corvane::win::QuitRequested()) {
        if (dispatcher->processEvents(QEventLoop::AllEvents)) {
            idle = true;
            idleCount = 0;
            continue;
        }
        if (idle && kick) {
            if (!SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, idleCount++)) {
                idle = false;
            }
            continue;
        }
        dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
        idle = true;
        idleCount = 0;
    }
}

// The result is stored first, because that alone stops RunModalLoop, even without a widget. The
// window is not destroyed here: RunModal does that for a modal dialog, while a modeless or child
// one is hidden and lives on until DestroyWindow or the destructor.
void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    QWidget* widget = GetWidget();
    if (!widget) {
        return;
    }
    auto* dialog = dynamic_cast<QDialog*>(widget);
    if (modal_ && dialog && dialog->isModal()) {
        // Lets CDialogWidget::done() through to Qt; without it the call would come back as another
        // IDCANCEL command.
        ending_ = true;
        dialog->done(nResult);
        ending_ = false;
        return;
    }
    widget->hide();
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
    return OnInitDialog();
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) {
        return;
    }
    EndDialog(IDOK);
}

// No UpdateData here, so what was typed into the controls does not reach the members.
void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    return CWnd::PreTranslateMessage(pMsg);
}

// Takes only WM_KEYDOWN for the dialog or a window inside it. TRUE means the key was consumed and
// the caller must not dispatch it as well.
BOOL CDialog::IsDialogMessage(MSG* pMsg) {
    if (!pMsg || pMsg->message != WM_KEYDOWN || !m_hWnd) {
        return FALSE;
    }
    if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) {
        return FALSE;
    }
    if (pMsg->wParam == VK_ESCAPE) {
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    }
    if (pMsg->wParam == VK_RETURN) {
        // A multi-line edit that wants Return keeps it.
        if (QWidget* focus = corvane::win::WidgetOf(pMsg->hwnd)) {
            if (focus->inherits("QPlainTextEdit") || focus->inherits("QTextEdit")) {
                return FALSE;
            }
        }
        // LOWORD drops the DC_HASDEFID mark from the high word. The command goes out even when no
        // control has the id; lParam is then null.
        const UINT id = LOWORD(GetDefID());
        SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                    reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, static_cast<int>(id))));
        return TRUE;
    }
    return FALSE;
}

// The id is kept even without a window. With one, each direct child that is a push button is set
// or cleared, so the earlier default loses its mark.
void CDialog::SetDefID(UINT nID) {
    defId_ = nID;
    if (!m_hWnd) {
        return;
    }
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (auto* button = qobject_cast<QPushButton*>(corvane::win::WidgetOf(child))) {
            button->setDefault(static_cast<UINT>(::GetDlgCtrlID(child)) == nID);
        }
    }
}

// The id goes in the low word and the mark in the high word: IDOK (1) gives 0x534B0001.
DWORD CDialog::GetDefID() const {
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(defId_), DC_HASDEFID));
}

LRESULT CDialog::HandleSetDefId(WPARAM wParam, LPARAM) {
    SetDefID(static_cast<UINT>(wParam));
    return TRUE;
}

LRESULT CDialog::HandleGetDefId(WPARAM, LPARAM) {
    return static_cast<LRESULT>(GetDefID());
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
    if (!pWndCtrl) {
        return;
    }
    pWndCtrl->SetFocus();
    if (QWidget* w = pWndCtrl->GetWidget(); w && w->inherits("QLineEdit")) {
        QMetaObject::invokeMethod(w, "selectAll");
    }
}

// Starts from the focus widget of the whole application, not of this dialog, and does nothing when
// there is none. PrevDlgCtrl works the same way backwards.
void CDialog::NextDlgCtrl() const {
    if (QWidget* focus = QApplication::focusWidget()) {
        focus->nextInFocusChain()->setFocus(Qt::TabFocusReason);
    }
}

void CDialog::PrevDlgCtrl() const {
    if (QWidget* focus = QApplication::focusWidget()) {
        focus->previousInFocusChain()->setFocus(Qt::BacktabFocusReason);
    }
}

void CDialog::MapDialogRect(LPRECT lpRect) const {
    MapDialogUnits(lpRect, baseX_, baseY_);
}

namespace corvane::afx {

// The callback runs inside RunModal, after WM_INITDIALOG. Its return value is the answer applied
// there, unless the callback has already ended the dialog.
void ExpectDialog(UINT templateId, std::function<int(CDialog&)> callback) {
    corvane::modal::ExpectDialog(templateId, [callback](const corvane::modal::Request& r) {
        auto* dialog = static_cast<CDialog*>(r.object);
        return callback(*dialog);
    });
}

}  // namespace corvane::afx

namespace {

// A dialog run by a dialog procedure: the procedure sees each message first. Commands are
// its own (IDOK and IDCANCEL end nothing unless it calls EndDialog); what else it leaves gets
// the default dialog handling.
class CProcDialog : public CDialog {
public:
    CProcDialog(LPCSTR templateName, CWnd* owner, DLGPROC proc, LPARAM initParam)
        : CDialog(templateName, owner), proc_(proc), initParam_(initParam) {}

    // WM_INITDIALOG carries initParam_ instead of the sent lParam and does not reach CDialog, so
    // OnInitDialog and its UpdateData do not run. The procedure's answer decides the focus.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_INITDIALOG) {
            return proc_(m_hWnd, message, wParam, initParam_);
        }
        const INT_PTR handled = proc_(m_hWnd, message, wParam, lParam);
        if (handled != 0) {
            return handled;
        }
        // Stopping commands here keeps them from OnOK and OnCancel in the message map. The
        // procedure may also have destroyed the window, which leaves nothing for the default
        // handling to work on.
        if (message == WM_COMMAND || !::IsWindow(m_hWnd)) {
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }

private:
    DLGPROC proc_;
    LPARAM initParam_;
};

}  // namespace

namespace corvane::afx {

INT_PTR RunDialogBox(LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam) {
    if (proc == nullptr) {
        return -1;
    }
    CProcDialog dialog(templateName, CWnd::FromHandle(owner), proc, initParam);
    return dialog.DoModal();
}

BOOL EndDialogBox(HWND hDlg, INT_PTR result) {
    auto* dialog = DYNAMIC_DOWNCAST(CDialog, CWnd::FromHandle(hDlg));
    if (dialog == nullptr) {
        return FALSE;
    }
    dialog->EndDialog(static_cast<int>(result));
    return TRUE;
}

}  // namespace corvane::afx

// A failed load clears a template found earlier. The template is borrowed from the resources;
// nothing in this class frees it.
BOOL CDialogTemplate::Load(LPCSTR lpszTemplateName) {
    const UINT id = corvane::res::IdFromName(lpszTemplateName);
    m_pTemplate =
        id ? corvane::res::FindDialog(id, AfxFindResourceHandle(lpszTemplateName, RT_DIALOG))
           : nullptr;
    return m_pTemplate != nullptr;
}

void CDialogTemplate::GetSizeInPixels(SIZE* pSize) const {
    if (pSize) {
        *pSize = CDialog::TemplateSize(m_pTemplate);
    }
}

// On FALSE both outputs keep their old values. The size is in whole points, not the tenths that
// CreatePointFont takes.
BOOL CDialogTemplate::GetFont(CString& strFaceName, WORD& nFontSize) const {
    if (!m_pTemplate || !m_pTemplate->fontName) {
        return FALSE;
    }
    strFaceName = m_pTemplate->fontName;
    nFontSize = static_cast<WORD>(m_pTemplate->fontPointSize);
    return TRUE;
}
