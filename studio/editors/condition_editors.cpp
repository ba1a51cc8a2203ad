/*
 * Edits the condition of an If, Else if, Else or While action in one of two views, a grid of rows
 * (basic) or a free expression text (advanced). SetAction loads the stored rows, picks the view
 * and fills the controls, and SaveAction writes expression and rows back into the action's
 * specification. The shared base owns the row records, which the grid reaches through a pointer,
 * and keeps the view mode that decides which controls are shown and enabled. The If editor also
 * handles a change of kind, which replaces the action's specification and adjusts its containers.
 * Both forms lay themselves out from the client size, once per change of size or view.
 */
#include "studio/editors/condition_editors.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>
#include <initializer_list>

#include "model/block_actions.h"
#include "model/loop_actions.h"
#include "model/property_search.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/encoded_image.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/core/action_tree_model.h"
#include "studio/editors/core/condition_rules.h"
#include "studio/editors/core/editor_records.h"
#include "studio/editors/property_match.h"
#include "studio/services/action_windows.h"
#include "studio/services/dialog_layout.h"
#include "studio/shell/core/text_conversion.h"

namespace ed = corvane::editors;

namespace {

using IfElse = CIfElseActionWindow;
using While = CWhileLoopActionWindow;

constexpr UINT IDS_BASIC_BUTTON = 4132;
constexpr UINT IDS_ADVANCED_BUTTON = 4133;
constexpr UINT IDS_LEAVE_ADVANCED = 64054;
constexpr UINT IDS_CONTAINER_PREFIX = 63569;
// One heading per grid column, in column order. Both operand columns, 1 and 3, use the same text,
// and the conjunction column 0 shows only a blank.
constexpr UINT kHeadingIds[] = {63740, 63744, 63743, 63744};
// Left edges of the four columns in pixels. SetupColumns replaces the first by the left margin, so
// with the normal font and a client area starting at 0 the first three columns are 61, 156 and 60
// wide, and the last takes the rest.
constexpr int kDefaultEdges[] = {0, 70, 226, 286};

const corvane::res::StringEntry kStrings[] = {
    {4128, "&If the following evaluate to true..."},
    {4129, "If the following e&xpression evaluates to true..."},
    {4130, "Else &if the following evaluate to true..."},
    {4131, "Else if the following e&xpression evaluates to true..."},
    {IDS_BASIC_BUTTON, "&Basic <<"},
    {IDS_ADVANCED_BUTTON, "&Advanced >>"},
    {IDS_LEAVE_ADVANCED,
     "The changes you made to the expression will be lost if you switch back to the Basic "
     "view. Are you sure you want to continue?"},
    {IDS_CONTAINER_PREFIX, "ContainerSpecif_"},
    {63740, " "},
    {63743, "Oper."},
    {63744, "Value"},
    {corvane::controls::IDS_INSERT_EXPRESSION_AS_ABOVE, "Insert Expression As Above"},
};

// LVS_SHOWSELALWAYS keeps the selected row visible while another window has the focus, for example
// after a find has selected it.
constexpr DWORD kGridStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT |
                             LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED;
// There is no WS_VISIBLE here: the box lies on the same rectangle as the grid and stays hidden
// until ApplyViewMode shows it. ES_NOHIDESEL keeps a found piece of text marked without the focus,
// and ES_WANTRETURN lets Enter break the line instead of pressing a default button.
constexpr DWORD kEditStyle = WS_CHILD | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE |
                             ES_AUTOVSCROLL | ES_NOHIDESEL | ES_WANTRETURN;

// The two captions share one place, and so do the grid and the expression box. Of each pair one
// must be hidden, and the template starts with the basic one visible.
const corvane::res::DialogItemTemplate kIfItems[] = {
    {"STATIC", IfElse::IDC_KIND_LABEL, "A&ction:", 7, 9, 26, 8, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"COMBOBOX", IfElse::IDC_KIND, "", 36, 7, 70, 60,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
    {"STATIC", IfElse::IDC_CRITERIA_CAPTION, "&If the following evaluates to true...", 7, 24, 170,
     8, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {WC_LISTVIEW, IfElse::IDC_GRID, "", 7, 34, 170, 52, kGridStyle, 0},
    {"BUTTON", IfElse::IDC_VIEW_BUTTON, "&Advanced >>", 7, 90, 50, 14,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"STATIC", IfElse::IDC_EXPRESSION_CAPTION, "If the following e&xpression evaluates to true...",
     7, 24, 170, 8, WS_CHILD | SS_LEFT, 0},
    {"EDIT", IfElse::IDC_EXPRESSION, "", 7, 34, 170, 52, kEditStyle, 0},
};
const corvane::res::DialogTemplate kIfForm = {0, 0,  184,     111, WS_CHILD,
                                              0, "", nullptr, 0,   kIfItems};

const corvane::res::DialogItemTemplate kWhileItems[] = {
    {"STATIC", While::IDC_CRITERIA_CAPTION,
     "&Repeat the contained actions while the following is true:", 7, 7, 209, 8,
     WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {WC_LISTVIEW, While::IDC_GRID, "", 7, 17, 209, 52, kGridStyle, 0},
    {"STATIC", While::IDC_EXPRESSION_CAPTION,
     "Repeat the contained actions while the following e&xpression is true:", 7, 7, 209, 8,
     WS_CHILD | SS_LEFT, 0},
    {"EDIT", While::IDC_EXPRESSION, "", 7, 17, 209, 52, kEditStyle, 0},
    {"BUTTON", While::IDC_VIEW_BUTTON, "&Advanced >>", 7, 75, 50, 14,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
};
const corvane::res::DialogTemplate kWhileForm = {0, 0,  223,     96, WS_CHILD,
                                                 0, "", nullptr, 0,  kWhileItems};

// The frame icons of the three kinds, painted: a letter on the kind's colour.
QImage PaintKindIcon(const char* letter, const QColor& colour) {
    QImage image(32, 32, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared first. The corners outside the rounded
    // square then stay transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(colour.darker(150));
    p.drawRoundedRect(2, 2, 28, 28, 5, 5);
    QFont font = p.font();
    font.setPixelSize(18);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, letter);
    return image;
}

// Registers the texts one by one, skipping an id that already has a text, so a text registered
// earlier is kept and not overridden.
void RegisterConditionResources() {
    for (const corvane::res::StringEntry& entry : kStrings) {
        if (corvane::res::FindString(entry.id) == nullptr)
            corvane::res::RegisterStrings(std::span(&entry, 1));
    }
}
const corvane::res::Registrar registrar(&RegisterConditionResources);

// Icons need the painting system, so they are made when the first editor is.
void RegisterKindIcons() {
    struct Icon {
        UINT id;
        const char* letter;
        QColor colour;
    };
    static const Icon icons[] = {{144, "If", QColor(40, 120, 200)},
                                 {406, "Ei", QColor(60, 150, 90)},
                                 {408, "E", QColor(190, 110, 40)}};
    // Allocated when the first icon has to be made and kept until the process ends, so the encoded
    // bytes outlive every editor.
    static std::array<QByteArray, 3>* bytes = nullptr;
    for (size_t i = 0; i < std::size(icons); ++i) {
        corvane::res::ImageData found;
        // An icon that is already known is left alone. This also makes the call cheap for each
        // further editor, since the constructors come through here every time.
        if (corvane::res::FindImage(corvane::res::ImageKind::kIcon, icons[i].id, &found))
            continue;
        if (bytes == nullptr)
            bytes = new std::array<QByteArray, 3>();
        (*bytes)[i] = corvane::res::EncodePng(PaintKindIcon(icons[i].letter, icons[i].colour));
        corvane::res::RegisterImage(corvane::res::ImageKind::kIcon, icons[i].id,
                                    corvane::res::BytesOf((*bytes)[i]));
    }
}

// Called while the constructor's base arguments are evaluated, so icons and form are registered
// before the base class receives the template id.
UINT RegisteredForm(UINT id, const corvane::res::DialogTemplate* pForm) {
    RegisterKindIcons();
    return corvane::res::RegisterDialogOnce(id, pForm);
}

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// A control that the form does not have is skipped, so the shared code can name ids without
// knowing which form it runs in.
void Enable(CWnd& form, std::initializer_list<UINT> ids, BOOL enable) {
    for (UINT id : ids) {
        if (CWnd* pControl = form.GetDlgItem(static_cast<int>(id)))
            pControl->EnableWindow(enable);
    }
}

void Show(CWnd& form, std::initializer_list<UINT> ids, BOOL show) {
    for (UINT id : ids) {
        if (CWnd* pControl = form.GetDlgItem(static_cast<int>(id)))
            pControl->ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
}

// Measures the real window, so the result follows the dialog font. GetWindowRect gives screen
// coordinates, which does not matter for a height. A control that does not exist counts as 0.
int Height(CWnd& form, UINT id) {
    CWnd* pControl = form.GetDlgItem(static_cast<int>(id));
    if (pControl == nullptr)
        return 0;
    CRect rect;
    pControl->GetWindowRect(&rect);
    return rect.Height();
}

// The pixel distances of both forms: m is kept free at the edges of the client area and g lies
// between neighbouring controls. They depend on the font size, so a new one is made for each
// layout.
struct Layout {
    BOOL large = IsLargeDialogFont();
    int m = large ? 11 : 9;
    int g = large ? 6 : 5;
};

}  // namespace

// --- The shared part ---------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CConditionActionWindow, CActionWindow)

BEGIN_MESSAGE_MAP(CConditionActionWindow, CActionWindow)
ON_WM_SIZE()
END_MESSAGE_MAP()

CConditionActionWindow::CConditionActionWindow(UINT nIDTemplate, const ControlIds& ids)
    : CActionWindow(nIDTemplate), m_ids(ids) {
    // Starting values for the large font, used by SetFrameMinSize until RepositionControls
    // replaces them with steps measured from the controls.
    if (IsLargeDialogFont()) {
        m_nButtonStep = 32;
        m_nCaptionStep = 19;
    }
    // The grid works on this window's list and does not own it: the records are created and
    // deleted here.
    m_grid.m_pRowRecords = &m_rows;
}

CConditionActionWindow::~CConditionActionWindow() {
    // The grid is a member and is destroyed after this body has run, so it must lose its pointer
    // before the records are deleted.
    m_grid.m_pRowRecords = nullptr;
    ClearRows();
}

// Attaches the control members to the windows of the form. Before this has run they have no
// window, which is why so many methods test GetSafeHwnd first: sizing messages can arrive earlier.
void CConditionActionWindow::DoDataExchange(CDataExchange* pDX) {
    CActionWindow::DoDataExchange(pDX);
    DDX_Control(pDX, static_cast<int>(m_ids.viewButton), m_viewButton);
    DDX_Control(pDX, static_cast<int>(m_ids.grid), m_grid);
    DDX_Control(pDX, static_cast<int>(m_ids.edit), m_expression);
    DDX_Control(pDX, static_cast<int>(m_ids.criteriaCaption), m_criteriaCaption);
    DDX_Control(pDX, static_cast<int>(m_ids.expressionCaption), m_expressionCaption);
}

void CConditionActionWindow::ClearRows() {
    // GetNext moves the position on before the record is deleted. The cast to CObject matches the
    // one made when a record is added and gives delete the virtual destructor.
    for (POSITION pos = m_rows.GetHeadPosition(); pos != nullptr;)
        delete static_cast<CObject*>(m_rows.GetNext(pos));
    m_rows.RemoveAll();
}

// Appends an otherwise empty comparison with the operator "iseq". The first row has no conjunction
// because nothing precedes it; a later one starts with "and ", whose trailing blank is part of the
// stored value. A cell edit is ended first because the grid is refilled afterwards.
void CConditionActionWindow::AddDefaultRow() {
    EndGridEdit();
    auto* row = new CExpressionInfo;
    if (!m_rows.IsEmpty())
        row->m_strConjunction = "and ";
    row->m_strOperator = "iseq";
    m_rows.AddTail(static_cast<CObject*>(row));
    if (m_grid.GetSafeHwnd() != nullptr)
        m_grid.FillRows();
}

// Used before the rows are checked or written, so that text still being typed in a cell counts.
// EndGridEdit is the one for paths that reload, hide or leave the grid.
void CConditionActionWindow::CommitGridEdit() {
    if (m_grid.GetSafeHwnd() != nullptr && m_grid.IsEditing())
        m_grid.CommitCellEdit();
}

void CConditionActionWindow::EndGridEdit() {
    if (m_grid.GetSafeHwnd() != nullptr && m_grid.IsEditing())
        m_grid.EndEdit(TRUE);
}

// Puts text into the box without it counting as a change by the user: OnExpressionChanged ignores
// notices while m_bFilling is set. The former value is restored instead of FALSE, so a call made
// during a longer fill does not end that fill's protection.
void CConditionActionWindow::SetExpressionText(const CString& text) {
    if (m_expression.GetSafeHwnd() == nullptr)
        return;
    const BOOL filling = m_bFilling;
    m_bFilling = TRUE;
    m_expression.SetWindowText(text);
    m_bFilling = filling;
}

CString CConditionActionWindow::ExpressionText() const {
    CString text;
    if (m_expression.GetSafeHwnd() != nullptr)
        m_expression.GetWindowText(text);
    return text;
}

void CConditionActionWindow::SetupColumns() {
    if (m_grid.GetSafeHwnd() == nullptr)
        return;
    const Layout layout;
    CRect client;
    GetClientRect(&client);
    // The five edges bound four columns. The last edge leaves the margin and 5 more pixels free,
    // so in a client area 360 wide the normal font gives 346, and column 3 gets 346 - 286 = 60.
    int edges[5] = {client.left + layout.m, kDefaultEdges[1], kDefaultEdges[2], kDefaultEdges[3],
                    client.right - layout.m - 5};
    int widest[4] = {0, 0, 0, 0};
    for (POSITION pos = m_rows.GetHeadPosition(); pos != nullptr;) {
        const auto* row =
            dynamic_cast<const CExpressionInfo*>(static_cast<CObject*>(m_rows.GetNext(pos)));
        if (row == nullptr)
            continue;
        widest[1] = std::max(widest[1], m_grid.GetStringWidth(row->m_strLeft) + 8);
        widest[3] = std::max(widest[3], m_grid.GetStringWidth(row->m_strRight) + 8);
    }
    CUIntArray widths;
    CUIntArray headings;
    for (int column = 0; column < 4; ++column) {
        int width = std::max(0, edges[column + 1] - edges[column]);
        // Only the operand columns grow with their text, and to three times their plain width at
        // most. A column of 60 whose widest text needs 100 becomes 100, but one needing 300 stops
        // at 180. A column squeezed to 0 stays at 0.
        if ((column == 1 || column == 3) && width < widest[column])
            width = std::min(widest[column], 3 * width);
        widths.Add(static_cast<UINT>(width));
        headings.Add(kHeadingIds[column]);
    }
    // The first load creates the columns with their headings; later loads find them in place and
    // only change the widths.
    if (m_grid.GetColumnCount() == 0) {
        m_grid.LoadColumnHeadings(headings, widths);
        return;
    }
    for (int column = 0; column < 4; ++column)
        m_grid.SetColumnWidth(column, static_cast<int>(widths[column]));
}

// Replaces the editor's rows with the stored ones and chooses the view. It does not add the first
// row of an empty condition but returns TRUE when one is due: the caller adds it after the view is
// applied. Nor does it fill the expression box, because ApplyViewMode would overwrite the text.
BOOL CConditionActionWindow::LoadCondition(TConditionAction& condition) {
    EndGridEdit();
    ClearRows();
    TExpressionInfoArray stored;
    condition.GetExpressionInfo(stored);
    for (uint32_t i = 0; i < stored.GetCount(); ++i) {
        TExpressionRec record{};
        // A stored row that cannot be read is left out and the others are still loaded.
        if (!stored.GetRow(i, record))
            continue;
        auto* row = new CExpressionInfo;
        // The size of each field goes along, so the text taken is limited to the record's own
        // array.
        row->m_strConjunction =
            ToCString(FixedFieldText(record.conjunction, sizeof record.conjunction));
        row->m_strLeft = ToCString(FixedFieldText(record.expLeft, sizeof record.expLeft));
        row->m_strOperator =
            ToCString(FixedFieldText(record.operatorCode, sizeof record.operatorCode));
        row->m_strRight = ToCString(FixedFieldText(record.expRight, sizeof record.expRight));
        m_rows.AddTail(static_cast<CObject*>(row));
    }
    // The columns must exist before the rows can be shown, and on the first load this call creates
    // them.
    SetupColumns();
    m_grid.FillRows();
    // The view depends on how the text composed from the rows relates to the stored expression,
    // and on the view shown now. The rows are therefore loaded before the choice is made.
    const ed::ConditionView view = ed::ChooseConditionView(
        m_grid.GetExpressionText(), ToCString(condition.GetExpression()), IsAdvancedView());
    m_nViewMode = view.advanced ? 1 : 0;
    return view.defaultRowDue ? TRUE : FALSE;
}

// Stores both forms of the condition, the expression and the rows, whichever view is shown. When a
// field is too long it returns before touching either, so the action keeps its former condition as
// a whole.
void CConditionActionWindow::WriteCondition(TConditionAction& condition) {
    CommitGridEdit();
    // A field the action cannot hold waits for the user, never cut; ValidateInput says where.
    if (ed::FindOverlongConditionField(m_rows))
        return;
    CString expression = ExpressionText();
    // ApplyViewMode empties the box in the basic view, so there the expression comes from the
    // rows. In the advanced view the typed text wins, and an emptied box falls back to the rows as
    // well.
    if (expression.IsEmpty())
        expression = m_grid.GetExpressionText();
    condition.SetExpression(CText(static_cast<LPCSTR>(expression)));
    TExpressionInfoArray rows;
    ed::WriteConditionRows(m_rows, rows);
    condition.SetExpressionInfo(&rows);
}

void CConditionActionWindow::SaveAction() {
    if (m_pActionItem == nullptr)
        return;
    // The derived editor says which condition to write. Null means there is none, and then only
    // the base class's part is saved. The condition goes first, so it is already in the action
    // when the base saves.
    if (TConditionAction* pCondition = WrittenCondition())
        WriteCondition(*pCondition);
    CActionWindow::SaveAction();
}

// Makes the same length check as WriteCondition, but reports the result. On a field that is too
// long it tells the user, selects that cell and returns FALSE. The cell edit is ended before the
// selection moves.
BOOL CConditionActionWindow::ValidateInput() {
    if (m_pActionItem == nullptr || m_grid.GetSafeHwnd() == nullptr)
        return TRUE;
    CommitGridEdit();
    const std::optional<ed::OverlongField> overlong = ed::FindOverlongConditionField(m_rows);
    if (!overlong)
        return TRUE;
    AfxMessageBox(ed::OverlongConditionMessage(*overlong), MB_OK | MB_ICONEXCLAMATION);
    EndGridEdit();
    m_grid.SelectRow(overlong->row, overlong->column);
    return FALSE;
}

void CConditionActionWindow::DetachAction() {
    // The cell edit is closed while the action is still attached, before the base class lets go of
    // it.
    EndGridEdit();
    CActionWindow::DetachAction();
}

// Brings the controls in line with m_nViewMode; the caller sets the mode first. Entering the
// advanced view puts the text composed from the rows into the box, so a caller with a stored
// expression must set it after this call. Entering the basic view empties the box, which makes
// WriteCondition use the rows.
void CConditionActionWindow::ApplyViewMode() {
    const BOOL advanced = IsAdvancedView();
    m_viewButton.SetWindowText(LoadText(advanced ? IDS_BASIC_BUTTON : IDS_ADVANCED_BUTTON));
    EndGridEdit();
    if (advanced) {
        Show(*this, {m_ids.grid, m_ids.criteriaCaption}, FALSE);
        Show(*this, {m_ids.expressionCaption, m_ids.edit}, TRUE);
        const CString composed = m_grid.GetExpressionText();
        m_expression.m_strExpression = composed;
        // Rows that compose to nothing leave the text in the box as it is.
        if (!composed.IsEmpty())
            SetExpressionText(composed);
    } else {
        SetExpressionText("");
        Show(*this, {m_ids.expressionCaption, m_ids.edit}, FALSE);
        Show(*this, {m_ids.grid, m_ids.criteriaCaption}, TRUE);
    }
    EnableControls();
}

// Switches between the views. Only the way back to the basic view can lose something, so only
// there is the user asked, and only if the rules find that the typed text calls for it. Going to
// the advanced view just shows the rows as text.
void CConditionActionWindow::OnAdvancedToggle() {
    if (IsAdvancedView()) {
        const CString composed = m_grid.GetExpressionText();
        if (ed::AsksBeforeBasicView(ExpressionText(), composed)) {
            // With any answer but Yes the mode is unchanged, so the advanced view and its text
            // stay.
            if (AfxMessageBox(IDS_LEAVE_ADVANCED, MB_YESNO | MB_ICONQUESTION) != IDYES) {
                RepositionControls();
                return;
            }
            // The composed text goes into the box before the change is reported. A save made at
            // that moment, with the advanced view still on, then stores the text of the rows and
            // not the one just given up.
            if (WritesBackOnLeavingAdvanced()) {
                SetExpressionText(composed);
                SetModified();
            }
        }
    }
    UpdateData(FALSE);
    m_nViewMode = IsAdvancedView() ? 0 : 1;
    ApplyViewMode();
    RepositionControls();
}

void CConditionActionWindow::OnExpressionChanged() {
    // Only typing counts: fills made by code set m_bFilling, and until SetAction has finished
    // m_bLoaded keeps the loading from marking the action as changed.
    if (!m_bFilling && m_bLoaded)
        SetModified();
}

void CConditionActionWindow::OnActivateView(BOOL bActivate, CView* pActivateView,
                                            CView* pDeactiveView) {
    CActionWindow::OnActivateView(bActivate, pActivateView, pDeactiveView);
    if (!bActivate)
        EndGridEdit();
}

// Tells whether a layout is needed and at the same time records it as done, so call it once and
// only when the layout will follow. The view is compared too, because a toggle swaps the visible
// controls without changing the size.
BOOL CConditionActionWindow::LayoutDue() {
    CRect client;
    GetClientRect(&client);
    if (client.Size() == m_laidOutSize && m_nViewMode == m_nLaidOutView)
        return FALSE;
    m_laidOutSize = client.Size();
    m_nLaidOutView = m_nViewMode;
    return TRUE;
}

void CConditionActionWindow::OnSize(UINT nType, int cx, int cy) {
    // This goes straight to CFormView, past CActionWindow. The first size messages can come before
    // the grid has its window, and then there is nothing to place.
    CFormView::OnSize(nType, cx, cy);
    if (m_grid.GetSafeHwnd() != nullptr)
        RepositionControls();
}

// Gives the place where a search begins. In the advanced view that is the start of the selection
// in the box, with -1 because the expression has no row. In the basic view it is the first column
// of the selected row; with no selection GetNextItem returns -1, which becomes row 0.
BOOL CConditionActionWindow::GetFindStart(CActionMatch& match, BOOL bFromTop) {
    if (IsAdvancedView()) {
        int start = 0;
        int end = 0;
        if (!bFromTop) {
            m_expression.GetSel(start, end);
            start = std::max(start, 0);
        }
        match.SetLocation(TConditionAction::kPropertyExpression, -1);
        match.SetRange(start, 0);
        return TRUE;
    }
    int row = bFromTop ? 0 : m_grid.GetNextItem(-1, LVNI_SELECTED);
    match.SetLocation(TConditionAction::kPropertyConjunction, std::max(row, 0));
    match.SetRange(0, 0);
    return TRUE;
}

void CConditionActionWindow::ShowMatch(const CActionMatch& match) {
    const ed::PropertyRow* pRow = MatchRow(match);
    // A cell is shown by selecting it in the grid. A match in a text box, and one for which no
    // table row was found, goes to the common helper.
    if (pRow != nullptr && pRow->access == ed::TextAccess::kGridCell)
        m_grid.SelectRow(match.GetItem(), pRow->column);
    else
        ed::SelectMatchText(*this, pRow, match);
}

void CConditionActionWindow::ReplaceMatch(const CActionMatch& match, int, LPCSTR lpszText) {
    const ed::PropertyRow* pRow = MatchRow(match);
    if (pRow != nullptr && pRow->access == ed::TextAccess::kGridCell) {
        // The text passed in becomes the content of the cell, so it has to be the complete new
        // cell text. Null empties the cell. The cell is set by code, so the change is reported
        // here.
        m_grid.SetCellText(match.GetItem(), pRow->column, lpszText != nullptr ? lpszText : "");
        SetModified();
    } else {
        ed::ReplaceMatchText(*this, pRow, lpszText);
    }
}

// --- If, Else If and Else ----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CIfElseActionWindow, CConditionActionWindow)

BEGIN_MESSAGE_MAP(CIfElseActionWindow, CConditionActionWindow)
ON_BN_CLICKED(CIfElseActionWindow::IDC_VIEW_BUTTON, &CIfElseActionWindow::OnAdvancedToggle)
ON_CBN_SELCHANGE(CIfElseActionWindow::IDC_KIND, &CIfElseActionWindow::OnActionKindChange)
ON_EN_CHANGE(CIfElseActionWindow::IDC_EXPRESSION, &CIfElseActionWindow::OnExpressionChanged)
END_MESSAGE_MAP()

CIfElseActionWindow::CIfElseActionWindow()
    : CConditionActionWindow(RegisteredForm(kFormTemplate, &kIfForm),
                             {IDC_GRID, IDC_EXPRESSION, IDC_VIEW_BUTTON, IDC_CRITERIA_CAPTION,
                              IDC_EXPRESSION_CAPTION}) {
    // Like the steps set by the base constructor, a starting value until the combo box can be
    // measured.
    if (IsLargeDialogFont())
        m_nComboStep = 27;
}

void CIfElseActionWindow::DoDataExchange(CDataExchange* pDX) {
    CConditionActionWindow::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_KIND, m_kinds);
}

void CIfElseActionWindow::OnInitialUpdate() {
    CActionWindow::OnInitialUpdate();
    SizeParentFrame(CPoint(360, 320), CPoint(-1, -1), CPoint(470, 420));
    // The controls follow the client size: the form never scrolls, and a pane smaller than the
    // template shows no scroll bars.
    SetScrollSizes(MM_TEXT, CSize(0, 0));
    SetFrameMinSize();
    // Filled only once, even if the initial update runs again. The order is fixed: the condition
    // rules work with the index, and EnableControls takes 0 and 1 as the kinds with a condition.
    if (m_kinds.GetCount() == 0) {
        for (const char* kind : {"If", "Else if", "Else"})
            m_kinds.AddString(kind);
    }
    m_kinds.SetCurSel(0);
    m_expression.Initialize();
}

// Sets the smallest frame size, and does nothing when the parent is not an action editor frame.
// With the normal font the basic view needs 360 by 320; in the advanced view the height is 2 *
// (320 - 9) + 5 - 31 = 596 less the button and combo steps.
void CIfElseActionWindow::SetFrameMinSize() {
    auto* pFrame = dynamic_cast<corvane::shell::CActionEditorFrame*>(GetParent());
    if (pFrame == nullptr)
        return;
    const Layout layout;
    const int height = layout.large ? 400 : 320;
    CPoint minimum(layout.large ? 450 : 360, height);
    if (IsAdvancedView())
        minimum.y = 2 * (height - layout.m) - m_nButtonStep - m_nComboStep + layout.g - 31;
    pFrame->SetTrackSizes(minimum, pFrame->GetMaxTrackSize());
}

// Nothing for the shared SaveAction to write: this class has its own, which calls WriteCondition
// itself once the specification fits the chosen kind.
TConditionAction* CIfElseActionWindow::WrittenCondition() {
    return nullptr;
}

void CIfElseActionWindow::SetAction(CActionItem* pItem, void* pItemList) {
    CActionWindow::SetAction(pItem, pItemList);
    if (pItem == nullptr || GetSafeHwnd() == nullptr)
        return;
    const ed::ConditionKind* kind = ed::ConditionKindOfType(pItem->GetType());
    if (kind == nullptr)
        return;
    m_kinds.SetCurSel(kind->comboIndex);
    TQuerySpecification* pSpecification = pItem->GetSpecification();
    if (pSpecification == nullptr)
        return;
    BOOL defaultRow = FALSE;
    auto* pCondition = dynamic_cast<TConditionAction*>(pSpecification);
    if (kind->hasCondition && pCondition != nullptr) {
        // Cleared before ApplyActionKind runs below, or it would take this load for a return from
        // Else, refill the grid and, with no rows, add a default row in addition to the one added
        // here.
        m_bElse = FALSE;
        defaultRow = LoadCondition(*pCondition);
    }
    UpdateData(FALSE);
    ApplyViewMode();
    // ApplyViewMode has just filled the box with the text composed from the rows. The stored
    // expression can differ from it, so it is put in afterwards.
    if (IsAdvancedView() && pCondition != nullptr)
        SetExpressionText(ToCString(pCondition->GetExpression()));
    RepositionControls();
    ApplyActionKind();
    if (defaultRow)
        AddDefaultRow();
    m_expression.m_bShowExpressionItem = TRUE;
    // Set last, so that nothing done while loading counts as a change by the user.
    m_bLoaded = TRUE;
}

// Applies the chosen kind first and the condition second. Until this runs, a new choice in the
// combo box has changed only the controls; here the action gets a new specification if its type no
// longer fits.
void CIfElseActionWindow::SaveAction() {
    if (m_pActionItem == nullptr || m_kinds.GetSafeHwnd() == nullptr)
        return;
    const ed::ConditionKind* kind = ed::ConditionKindAtIndex(m_kinds.GetCurSel());
    if (kind == nullptr)
        return;
    TQuerySpecification* pSpecification = m_pActionItem->GetSpecification();
    if (kind->type != m_pActionItem->GetType()) {
        TQuerySpecification* pFresh = nullptr;
        if (kind->type == ed::kIfType)
            pFresh = new TIfSpecification;
        else if (kind->type == ed::kElseIfType)
            pFresh = new TElseifSpecification;
        else
            pFresh = new TElseSpecification;
        // The action stays the same action: its name, comments, outputs and flags go along.
        TQuerySpecification* pOld = pSpecification;
        if (pOld != nullptr)
            pFresh->TakeCommonPart(*pOld);
        // The new specification has taken what it needs from the old one by now. The old one is
        // deleted only after the item points to the new one, so the item never refers to a deleted
        // object.
        m_pActionItem->SetType(kind->type);
        m_nActionType = kind->type;
        m_pActionItem->SetSpecification(pFresh);
        delete pOld;
        pSpecification = pFresh;
        // The action can have an entry in two trees, and both must show the new kind's image. A
        // tree without a window or without an entry for the action is skipped.
        for (int tree : {1, 2}) {
            CActionTreeCtrl* pTree = m_pActionItem->GetTree(tree);
            HTREEITEM hEntry = m_pActionItem->GetTreeEntry(tree);
            if (pTree != nullptr && hEntry != nullptr && pTree->GetSafeHwnd() != nullptr)
                pTree->SetTypeImage(hEntry, kind->type);
        }
        // Comes after SetType because it reads the new kind from the item.
        AdjustContainers(m_pActionItem);
        UpdateCommandFlags(kind->type);
    }
    if (pSpecification == nullptr)
        return;
    // The rows live in the editor, so going from If to Else if writes them into the new
    // specification. For Else nothing is written, yet the editor keeps its rows and can show them
    // again.
    if (kind->hasCondition) {
        if (auto* pCondition = dynamic_cast<TConditionAction*>(pSpecification))
            WriteCondition(*pCondition);
    }
    CActionWindow::SaveAction();
}

BOOL CIfElseActionWindow::ValidateInput() {
    // Else writes no rows: nothing of them can be refused.
    const ed::ConditionKind* kind =
        m_kinds.GetSafeHwnd() != nullptr ? ed::ConditionKindAtIndex(m_kinds.GetCurSel()) : nullptr;
    if (kind != nullptr && !kind->hasCondition)
        return TRUE;
    return CConditionActionWindow::ValidateInput();
}

// Fits the number of containers to the item's kind by at most one step: a negative change removes
// the last container, a positive one adds a single empty container, and zero leaves them alone.
void CIfElseActionWindow::AdjustContainers(CActionItem* pItem) {
    const ed::ConditionKind* kind = ed::ConditionKindOfType(pItem->GetType());
    if (kind == nullptr)
        return;
    const int change = ed::ContainerChange(pItem->GetContainerCount(), *kind);
    if (change < 0) {
        pItem->RemoveLastContainer();
        return;
    }
    if (change == 0)
        return;
    // The number matters only when this window has no tree of its own: then the item is asked for
    // tree 1 if this is its frame editor, and for tree 2 otherwise.
    const int tree = pItem->GetFrameEditor() == this ? 1 : 2;
    CActionTreeCtrl* pTree = m_pTreeCtrl != nullptr ? m_pTreeCtrl : pItem->GetTree(tree);
    static int s_nCounter = 0;
    // Names are numbered per tree; without a tree a counter shared by these editors is used. The
    // prefix registered above ends in an underscore and the format adds another, so a counter at 0
    // gives "ContainerSpecif__1".
    int& counter = pTree != nullptr ? pTree->ContainerCounter() : s_nCounter;
    CString name;
    name.Format("%s_%d", LoadText(IDS_CONTAINER_PREFIX).GetString(), ++counter);
    auto* pContainer = new TContainerSpecification;
    pContainer->SetName(CText(name.GetString()));
    pContainer->SetParentName(CText(pItem->GetName().GetString()));
    pItem->AddContainer(pContainer);
}

// Brings the controls in line with the kind chosen in the combo box, without touching the action.
// m_bElse remembers whether the last kind was Else, so rows and text are restored only on a real
// return from it.
void CIfElseActionWindow::ApplyActionKind() {
    const ed::ConditionKind* kind = ed::ConditionKindAtIndex(m_kinds.GetCurSel());
    if (kind == nullptr)
        return;
    if (kind->hasCondition) {
        // Back from Else: the records were never deleted, so the grid is refilled from them, or
        // gets a first row if there are none. The expression returns only if the box had text when
        // Else was chosen, which means in the advanced view.
        if (m_bElse) {
            m_bElse = FALSE;
            if (!m_rows.IsEmpty())
                m_grid.FillRows();
            else
                AddDefaultRow();
            if (!m_strSavedExpression.IsEmpty())
                SetExpressionText(m_strSavedExpression);
        }
        m_criteriaCaption.SetWindowText(LoadText(kind->criteriaCaption));
        m_expressionCaption.SetWindowText(LoadText(kind->expressionCaption));
    } else {
        EndGridEdit();
        m_bElse = TRUE;
        // Empties only the list on screen; m_rows keeps the records for a return to If or Else if.
        // The expression is saved before the box is cleared.
        m_grid.DeleteAllItems();
        m_strSavedExpression = ExpressionText();
        SetExpressionText("");
    }
    CWnd* pParent = GetParent();
    // The icon is sent only when it differs from the one shown, and it is remembered only after it
    // was loaded, so a failed load is tried again next time.
    if (pParent != nullptr && kind->frameIcon != m_nShownIcon) {
        if (HICON hIcon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(kind->frameIcon))) {
            pParent->SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(hIcon));
            m_nShownIcon = kind->frameIcon;
        }
    }
    EnableControls();
}

void CIfElseActionWindow::ApplyViewMode() {
    // The base version must run first: it ends in EnableControls, which enables both captions
    // alike. After it the caption of the hidden view is disabled.
    CConditionActionWindow::ApplyViewMode();
    const BOOL basic = !IsAdvancedView();
    Enable(*this, {IDC_CRITERIA_CAPTION}, basic && m_bEditable);
    Enable(*this, {IDC_EXPRESSION_CAPTION}, !basic && m_bEditable);
}

void CIfElseActionWindow::EnableControls() {
    if (m_kinds.GetSafeHwnd() == nullptr)
        return;
    Enable(*this, {IDC_KIND, IDC_KIND_LABEL, IDC_CRITERIA_CAPTION, IDC_EXPRESSION_CAPTION},
           m_bEditable);
    // Indexes 0 and 1 are If and Else if. Else, and no selection at all (-1), leave the grid, the
    // box and the view button disabled.
    const BOOL conditional = m_bEditable && m_kinds.GetCurSel() >= 0 && m_kinds.GetCurSel() < 2;
    m_grid.EnableWindow(conditional && !IsAdvancedView());
    m_expression.EnableWindow(conditional && IsAdvancedView());
    m_viewButton.EnableWindow(conditional);
}

void CIfElseActionWindow::OnActionKindChange() {
    EndGridEdit();
    ApplyActionKind();
    if (m_bEditable)
        SetModified();
}

// Places the controls from top to bottom, each from the rectangle of the one before, so it stops
// when one cannot be placed. The window test must precede LayoutDue, which would otherwise record
// a layout that never took place.
void CIfElseActionWindow::RepositionControls() {
    if (m_kinds.GetSafeHwnd() == nullptr || !LayoutDue())
        return;
    const Layout layout;
    // The steps are heights plus the gap that follows. With the normal font, heights of 21, 13 and
    // 23 for combo, caption and button give 26, 18 and 30. In a client area 320 high the grid then
    // starts at 53 and is 320 - 18 - 26 - 18 - 30 = 228 high, and the button runs from 286 to 309.
    m_nButtonStep = Height(*this, IDC_VIEW_BUTTON) + (layout.large ? 9 : 7);
    m_nComboStep = Height(*this, IDC_KIND) + layout.g;
    m_nCaptionStep = Height(*this, IDC_CRITERIA_CAPTION) + layout.g;
    CRect client;
    GetClientRect(&client);
    CRect label, combo, caption, control, button;
    if (!PlaceControl(IDC_KIND_LABEL, label, CPoint(layout.m, layout.m), 0, 0))
        return;
    if (!PlaceControl(IDC_KIND, combo, CPoint(label.right + layout.g, layout.m), 0, 0))
        return;
    const BOOL basic = !IsAdvancedView();
    if (!PlaceControl(basic ? IDC_CRITERIA_CAPTION : IDC_EXPRESSION_CAPTION, caption,
                      CPoint(layout.m, layout.m + m_nComboStep), 0, 0))
        return;
    if (!PlaceControl(
            basic ? IDC_GRID : IDC_EXPRESSION, control,
            CPoint(layout.m, caption.top + m_nCaptionStep), client.Width() - 2 * layout.m,
            client.Height() - 2 * layout.m - m_nComboStep - m_nCaptionStep - m_nButtonStep))
        return;
    PlaceControl(IDC_VIEW_BUTTON, button, CPoint(layout.m, control.bottom + layout.g), 0, 0);
}

// --- While Loop --------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CWhileLoopActionWindow, CConditionActionWindow)

BEGIN_MESSAGE_MAP(CWhileLoopActionWindow, CConditionActionWindow)
ON_BN_CLICKED(CWhileLoopActionWindow::IDC_VIEW_BUTTON, &CWhileLoopActionWindow::OnAdvancedToggle)
ON_EN_CHANGE(CWhileLoopActionWindow::IDC_EXPRESSION, &CWhileLoopActionWindow::OnExpressionChanged)
END_MESSAGE_MAP()

CWhileLoopActionWindow::CWhileLoopActionWindow()
    : CConditionActionWindow(RegisteredForm(kFormTemplate, &kWhileForm),
                             {IDC_GRID, IDC_EXPRESSION, IDC_VIEW_BUTTON, IDC_CRITERIA_CAPTION,
                              IDC_EXPRESSION_CAPTION}) {}

void CWhileLoopActionWindow::OnInitialUpdate() {
    CActionWindow::OnInitialUpdate();
    SizeParentFrame(CPoint(360, 190), CPoint(-1, -1), CPoint(470, 190));
    SetScrollSizes(MM_TEXT, CSize(0, 0));
    SetFrameMinSize();
    m_expression.Initialize();
}

// The same calculation as in the If editor, without a combo step because this form has no kind to
// choose. With the normal font the advanced view needs 2 * (190 - 9) + 5 - 31 = 336 less the
// button step.
void CWhileLoopActionWindow::SetFrameMinSize() {
    auto* pFrame = dynamic_cast<corvane::shell::CActionEditorFrame*>(GetParent());
    if (pFrame == nullptr)
        return;
    const Layout layout;
    const int height = layout.large ? 237 : 190;
    CPoint minimum(layout.large ? 450 : 360, height);
    if (IsAdvancedView())
        minimum.y = 2 * (height - layout.m) - m_nButtonStep + layout.g - 31;
    pFrame->SetTrackSizes(minimum, pFrame->GetMaxTrackSize());
}

// Null without an action or when its specification is not a While one; the shared SaveAction then
// leaves the condition alone.
TConditionAction* CWhileLoopActionWindow::WrittenCondition() {
    return m_pActionItem != nullptr
               ? dynamic_cast<TWhileSpecification*>(m_pActionItem->GetSpecification())
               : nullptr;
}

// The order matters: the rows are loaded and the view chosen, then the view is applied, and only
// then does the stored expression replace the composed text in the box. A default row comes after
// the layout, and m_bLoaded is set last so that the loading does not count as a change.
void CWhileLoopActionWindow::SetAction(CActionItem* pItem, void* pItemList) {
    CActionWindow::SetAction(pItem, pItemList);
    auto* pCondition =
        pItem != nullptr ? dynamic_cast<TWhileSpecification*>(pItem->GetSpecification()) : nullptr;
    if (pCondition == nullptr || GetSafeHwnd() == nullptr)
        return;
    const BOOL defaultRow = LoadCondition(*pCondition);
    m_expression.m_bShowExpressionItem = TRUE;
    UpdateData(FALSE);
    ApplyViewMode();
    if (IsAdvancedView())
        SetExpressionText(ToCString(pCondition->GetExpression()));
    RepositionControls();
    if (defaultRow)
        AddDefaultRow();
    m_bLoaded = TRUE;
}

void CWhileLoopActionWindow::EnableControls() {
    if (m_grid.GetSafeHwnd() == nullptr)
        return;
    m_grid.EnableWindow(m_bEditable && !IsAdvancedView());
    // Box and captions follow m_bEditable alone, whichever view is shown, since the ones of the
    // other view are hidden. Only the grid is also disabled by the view.
    Enable(*this, {IDC_EXPRESSION, IDC_CRITERIA_CAPTION, IDC_EXPRESSION_CAPTION, IDC_VIEW_BUTTON},
           m_bEditable);
}

void CWhileLoopActionWindow::RepositionControls() {
    if (m_grid.GetSafeHwnd() == nullptr || !LayoutDue())
        return;
    const Layout layout;
    // With the normal font and heights of 13 and 23 for caption and button the steps are 18 and
    // 30. In a client area 190 high the grid starts at 27 and is 190 - 18 - 18 - 30 = 124 high,
    // which puts the button at 156.
    m_nButtonStep = Height(*this, IDC_VIEW_BUTTON) + (layout.large ? 9 : 7);
    m_nCaptionStep = Height(*this, IDC_CRITERIA_CAPTION) + layout.g;
    CRect client;
    GetClientRect(&client);
    CRect caption, control, button;
    const BOOL basic = !IsAdvancedView();
    if (!PlaceControl(basic ? IDC_CRITERIA_CAPTION : IDC_EXPRESSION_CAPTION, caption,
                      CPoint(layout.m, layout.m), 0, 0))
        return;
    if (!PlaceControl(basic ? IDC_GRID : IDC_EXPRESSION, control,
                      CPoint(layout.m, caption.top + m_nCaptionStep), client.Width() - 2 * layout.m,
                      client.Height() - 2 * layout.m - m_nCaptionStep - m_nButtonStep))
        return;
    PlaceControl(IDC_VIEW_BUTTON, button, CPoint(layout.m, control.bottom + layout.g), 0, 0);
}
