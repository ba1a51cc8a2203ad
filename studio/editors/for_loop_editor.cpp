/*
 * Edits the settings of a counting loop: counter variable, start, direction, stop value and step.
 * The form's template and its two swappable captions are built in code and registered when a
 * window is constructed. SetAction copies the loop's specification into the controls, the change
 * handlers mark the action modified, and SaveAction writes every field back. A flag raised during
 * the fill keeps the editor's own writes from counting as user changes. The field that last had
 * the focus is remembered, so that a find can start there.
 */
#include "studio/editors/for_loop_editor.h"

#include <initializer_list>

#include "model/loop_actions.h"
#include "model/property_search.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/editors/action_item.h"
#include "studio/services/dialog_layout.h"
#include "studio/shell/core/text_conversion.h"

namespace ed = corvane::editors;

namespace {

using Editor = CForLoopActionWindow;

constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_RIGHT;
// ES_AUTOHSCROLL lets a text grow past the visible width; without it typing would stop at the edge
// of the box.
constexpr DWORD kEdit = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

// Each label stands directly before its field, because a label's mnemonic moves the focus to the
// next control in this order. Rows are 16 units apart, with the field 2 units above its label: the
// labels at 18 and 34 go with fields at 16 and 32. The combo box's height of 40 includes its
// dropped-down list.
const corvane::res::DialogItemTemplate kItems[] = {
    {"BUTTON", Editor::IDC_GROUP, "Repeat the contained actions for", 7, 4, 181, 94,
     WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0},
    {"STATIC", Editor::IDC_VARIABLE_LABEL, "Counter &Variable(request):", 12, 18, 90, 8, kLabel, 0},
    {"EDIT", Editor::IDC_VARIABLE, "", 106, 16, 76, 12, kEdit, 0},
    {"STATIC", Editor::IDC_START_LABEL, "&Start Value:", 12, 34, 90, 8, kLabel, 0},
    {"EDIT", Editor::IDC_START, "", 106, 32, 76, 12, kEdit, 0},
    {"STATIC", Editor::IDC_DIRECTION_LABEL, "&Count:", 12, 50, 90, 8, kLabel, 0},
    {"COMBOBOX", Editor::IDC_DIRECTION, "", 106, 48, 50, 40,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
    {"STATIC", Editor::IDC_STOP_LABEL, "&To:", 12, 66, 90, 8, kLabel, 0},
    {"EDIT", Editor::IDC_STOP, "", 106, 64, 76, 12, kEdit, 0},
    {"STATIC", Editor::IDC_INCREMENT_LABEL, "Incre&ment By:", 12, 82, 90, 8, kLabel, 0},
    {"EDIT", Editor::IDC_INCREMENT, "", 106, 80, 76, 12, kEdit, 0},
};
// A form view needs a child template without WS_VISIBLE; the framework shows the window itself.
const corvane::res::DialogTemplate kForm = {0, 0, 195, 104, WS_CHILD, 0, "", nullptr, 0, kItems};

// Both captions keep M as their mnemonic, so Alt+M reaches the step field whichever way the loop
// counts.
void RegisterStrings() {
    static const corvane::res::StringEntry strings[] = {
        {ed::IDS_FOR_INCREMENT_BY, "Incre&ment By:"},
        {ed::IDS_FOR_DECREMENT_BY, "Decre&ment By:"},
    };
    corvane::res::RegisterStrings(strings);
}

// Runs inside the constructor's initializer, so the template is known before the base class
// receives its id. The lookup makes later windows skip the registration, and the captions hang on
// the same test.
UINT RegisteredForm() {
    if (corvane::res::FindDialog(Editor::kFormTemplate) == nullptr) {
        corvane::res::RegisterDialog(Editor::kFormTemplate, &kForm);
        RegisterStrings();
    }
    return Editor::kFormTemplate;
}

CString TextOf(const CWnd& control) {
    CString text;
    control.GetWindowText(text);
    return text;
}

}  // namespace

IMPLEMENT_DYNCREATE(CForLoopActionWindow, CActionWindow)

BEGIN_MESSAGE_MAP(CForLoopActionWindow, CActionWindow)
ON_WM_SIZE()
ON_CBN_SELCHANGE(CForLoopActionWindow::IDC_DIRECTION, &CForLoopActionWindow::OnDirectionChange)
ON_EN_CHANGE(CForLoopActionWindow::IDC_VARIABLE, &CForLoopActionWindow::OnTextChange)
ON_EN_CHANGE(CForLoopActionWindow::IDC_STOP, &CForLoopActionWindow::OnTextChange)
ON_EN_CHANGE(CForLoopActionWindow::IDC_START, &CForLoopActionWindow::OnTextChange)
ON_EN_CHANGE(CForLoopActionWindow::IDC_INCREMENT, &CForLoopActionWindow::OnTextChange)
ON_EN_SETFOCUS(CForLoopActionWindow::IDC_VARIABLE, &CForLoopActionWindow::OnFieldFocus)
ON_EN_SETFOCUS(CForLoopActionWindow::IDC_START, &CForLoopActionWindow::OnFieldFocus)
ON_EN_SETFOCUS(CForLoopActionWindow::IDC_STOP, &CForLoopActionWindow::OnFieldFocus)
ON_EN_SETFOCUS(CForLoopActionWindow::IDC_INCREMENT, &CForLoopActionWindow::OnFieldFocus)
ON_CBN_SETFOCUS(CForLoopActionWindow::IDC_DIRECTION, &CForLoopActionWindow::OnFieldFocus)
END_MESSAGE_MAP()

CForLoopActionWindow::CForLoopActionWindow() : CActionWindow(RegisteredForm()) {}

CForLoopActionWindow::~CForLoopActionWindow() = default;

// Only binds the members to their controls; no values are moved here. Until the first exchange the
// members have no window handle.
void CForLoopActionWindow::DoDataExchange(CDataExchange* pDX) {
    CActionWindow::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_INCREMENT_LABEL, m_incrementLabel);
    DDX_Control(pDX, IDC_VARIABLE, m_variable);
    DDX_Control(pDX, IDC_STOP, m_stop);
    DDX_Control(pDX, IDC_START, m_start);
    DDX_Control(pDX, IDC_INCREMENT, m_increment);
    DDX_Control(pDX, IDC_DIRECTION, m_direction);
}

void CForLoopActionWindow::OnInitialUpdate() {
    CActionWindow::OnInitialUpdate();
    SizeParentFrame(CPoint(360, 200), CPoint(-1, -1), CPoint(360, 200));
    FillDirections();
    m_variable.Initialize();
    m_stop.Initialize();
    m_start.Initialize();
    m_increment.Initialize();
    m_variable.SetFocus();
}

// Called from OnInitialUpdate and from SetAction, whichever comes first; the count test stops a
// second call from adding the entries again. The list is unsorted, so Up is entry 0 and Down is
// entry 1, and the code that converts directions to and from entries depends on that order.
void CForLoopActionWindow::FillDirections() {
    if (m_direction.GetSafeHwnd() == nullptr || m_direction.GetCount() > 0)
        return;
    m_direction.AddString("Up");
    m_direction.AddString("Down");
}

// Null without an action and also when the action's specification is of another kind, so callers
// have to test the result.
TForSpecification* CForLoopActionWindow::Specification() const {
    return m_pActionItem != nullptr
               ? dynamic_cast<TForSpecification*>(m_pActionItem->GetSpecification())
               : nullptr;
}

void CForLoopActionWindow::SetAction(CActionItem* pItem, void* pItemList) {
    // Binds the controls in case the window exists but no exchange has run yet.
    if (GetSafeHwnd() != nullptr)
        UpdateData(FALSE);
    CActionWindow::SetAction(pItem, pItemList);
    TForSpecification* pLoop = Specification();
    if (pLoop == nullptr || GetSafeHwnd() == nullptr)
        return;
    FillDirections();
    const ed::ForLoopTexts shown = ed::ForLoopShown(*pLoop);
    // SetWindowText raises the edits' change notices at once, and OnTextChange would otherwise
    // mark a freshly loaded action as modified.
    m_bFilling = TRUE;
    // An empty variable is shown too: the old text would go back over the other editor's change.
    m_variable.SetWindowText(shown.loopVariable);
    m_start.SetWindowText(shown.start);
    m_direction.SetCurSel(shown.direction);
    // SetCurSel sends no selection notice, so OnDirectionChange does not run and the caption has
    // to be set here.
    ShowIncrementLabel(shown.direction);
    m_stop.SetWindowText(shown.stop);
    m_increment.SetWindowText(shown.increment);
    m_bFilling = FALSE;
    // Gaining the focus also runs OnFieldFocus, which makes the variable the starting field for
    // the next find.
    m_variable.SetFocus();
    m_bLoaded = TRUE;
}

// Writes all five fields, changed or not. Without a loop specification or a window it returns
// before the base class's save as well.
void CForLoopActionWindow::SaveAction() {
    TForSpecification* pLoop = Specification();
    if (pLoop == nullptr || GetSafeHwnd() == nullptr)
        return;
    pLoop->SetLoopVariable(ToCText(TextOf(m_variable)));
    pLoop->SetStart(ToCText(TextOf(m_start)));
    pLoop->SetDirection(ed::ForLoopDirectionOf(m_direction.GetCurSel()));
    pLoop->SetStop(ToCText(TextOf(m_stop)));
    pLoop->SetIncrement(ToCText(TextOf(m_increment)));
    CActionWindow::SaveAction();
}

// The labels and the group box are included, so the whole form greys out together.
void CForLoopActionWindow::EnableControls() {
    for (UINT id :
         {IDC_INCREMENT_LABEL, IDC_VARIABLE, IDC_STOP, IDC_START, IDC_INCREMENT, IDC_DIRECTION,
          IDC_GROUP, IDC_VARIABLE_LABEL, IDC_START_LABEL, IDC_DIRECTION_LABEL, IDC_STOP_LABEL}) {
        if (CWnd* pControl = GetDlgItem(static_cast<int>(id)))
            pControl->EnableWindow(m_bEditable);
    }
}

void CForLoopActionWindow::ShowIncrementLabel(int entry) {
    CString label;
    label.LoadString(ed::ForLoopIncrementLabel(entry));
    m_incrementLabel.SetWindowText(label);
}

// --- Changes -----------------------------------------------------------------------------------

void CForLoopActionWindow::OnDirectionChange() {
    // The caption follows the selection even during a fill; only the modified mark is held back.
    ShowIncrementLabel(m_direction.GetCurSel());
    if (!m_bFilling)
        SetModified();
}

void CForLoopActionWindow::OnTextChange() {
    if (!m_bFilling)
        SetModified();
}

// One handler serves all five controls, so it asks the system which of them has the focus. If none
// matches, the earlier field stays remembered.
void CForLoopActionWindow::OnFieldFocus() {
    const HWND focus = ::GetFocus();
    if (focus == nullptr)
        return;
    using F = ed::ForLoopField;
    if (focus == m_variable.GetSafeHwnd())
        m_lastField = F::kLoopVariable;
    else if (focus == m_start.GetSafeHwnd())
        m_lastField = F::kStart;
    else if (focus == m_stop.GetSafeHwnd())
        m_lastField = F::kStop;
    else if (focus == m_increment.GetSafeHwnd())
        m_lastField = F::kIncrement;
    else if (focus == m_direction.GetSafeHwnd() || ::IsChild(m_direction.GetSafeHwnd(), focus))
        m_lastField = F::kDirection;
}

// --- Find and replace --------------------------------------------------------------------------

CSmartEdit* CForLoopActionWindow::EditOf(int propertyId) {
    switch (propertyId) {
        case TForSpecification::kPropertyLoopVariable:
            return &m_variable;
        case TForSpecification::kPropertyStart:
            return &m_start;
        case TForSpecification::kPropertyStop:
            return &m_stop;
        case TForSpecification::kPropertyIncrement:
            return &m_increment;
        // The direction ends up here too: it is a combo box and has no edit to search in.
        default:
            return nullptr;
    }
}

BOOL CForLoopActionWindow::GetFindStart(CActionMatch& match, BOOL bFromTop) {
    const ed::ForLoopField field = bFromTop ? ed::ForLoopField::kNone : m_lastField;
    const int property = ed::ForLoopFindProperty(field);
    int start = 0;
    // These two fields have no edit, so EditOf must not be dereferenced for them; their search
    // starts at 0.
    if (field != ed::ForLoopField::kNone && field != ed::ForLoopField::kDirection) {
        int end = 0;
        // Only the start of the selection is used: with characters 3 to 5 selected, the range is
        // set from 3.
        EditOf(property)->GetSel(start, end);
    }
    match.SetLocation(property, -1);
    match.SetRange(start, 0);
    return TRUE;
}

// --- Layout ------------------------------------------------------------------------------------

void CForLoopActionWindow::OnSize(UINT nType, int cx, int cy) {
    CFormView::OnSize(nType, cx, cy);
    const BOOL large = IsLargeDialogFont();
    const int m = large ? 11 : 9;
    const int h = large ? 26 : 21;
    CRect client;
    GetClientRect(&client);
    CRect group;
    // The group box fills the client area less a margin on each side: a width of 360 with margin 9
    // gives 342. If it cannot be placed, the rest is skipped, since the first label is positioned
    // from it.
    if (!PlaceControl(IDC_GROUP, group, CPoint(m, m), client.Width() - 2 * m,
                      client.Height() - 2 * m))
        return;
    // The order matters from here on: each label is placed from the one above it, and each field
    // from its own label, so a moved label carries along everything placed after it.
    PlaceControlInGroupById(this, IDC_GROUP, IDC_VARIABLE_LABEL, 0, 0x8C, 0, 0);
    PlaceControlRightOfById(this, IDC_VARIABLE_LABEL, IDC_VARIABLE, 0, 0x85, h, 0);
    PlaceControlBelowById(this, IDC_VARIABLE_LABEL, IDC_START_LABEL, 0, 0x88, 0, 0);
    PlaceControlRightOfById(this, IDC_START_LABEL, IDC_START, 0, 0x85, h, 0);
    PlaceControlBelowById(this, IDC_START_LABEL, IDC_DIRECTION_LABEL, 0, 0x88, 0, 0);
    PlaceControlRightOfById(this, IDC_DIRECTION_LABEL, IDC_DIRECTION, 0, 0x80, h, 0);
    PlaceControlBelowById(this, IDC_DIRECTION_LABEL, IDC_STOP_LABEL, 0, 0x88, 0, 0);
    PlaceControlRightOfById(this, IDC_STOP_LABEL, IDC_STOP, 0, 0x85, h, 0);
    PlaceControlBelowById(this, IDC_STOP_LABEL, IDC_INCREMENT_LABEL, 0, 0x88, 0, 0);
    PlaceControlRightOfById(this, IDC_INCREMENT_LABEL, IDC_INCREMENT, 0, 0x85, h, 0);
}
