/*
 * Lets the user edit one method call action: the object and result variables as scope and name
 * boxes, the parameters as rows of a tree grid. SetAction and OnInitialUpdate lead to LoadAction,
 * which copies the specification into the controls and keeps a heap record for each grid row in
 * m_rows, keyed by the row's handle. An edited cell goes into its record first, then SaveAction
 * and WriteAction copy the boxes and records into the specification. WriteAction pairs rows with
 * parameters by position, so the rows must stay in parameter order. While m_bLoading is set, the
 * grid's change messages are ignored.
 */
#include "studio/editors/call_method_editor.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "metaobj/identity.h"
#include "metaobj/items.h"
#include "metaobj/meta_object.h"
#include "model/object_actions.h"
#include "model/property_search.h"
#include "platform/afx/ddx.h"
#include "platform/afx/gdi_objects.h"
#include "platform/core/resources.h"
#include "platform/win32/messages.h"
#include "platform/win32/system_metrics.h"
#include "platform/win32/window_api.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/property_match.h"
#include "studio/services/broadcast.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/core/action_types.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/item_view.h"

namespace ed = corvane::editors;
namespace cc = corvane::controls;

namespace {

using Editor = CCallMethodView;

// CBS_DROPDOWN keeps an edit field in the box, so it can show and return a text that is not in its
// list. ShowScope and RefillNames depend on that.
constexpr DWORD kComboStyle =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;

// Two entries are more than plain controls. The caption of IDC_RESULT_GROUP is a format string
// whose %s LoadAction fills with the return type, and IDC_PARAMETERS is a hidden placeholder that
// only marks where OnInitialUpdate creates the grid. The scope boxes lack CBS_SORT, so their
// entries keep the order in which they are added.
const corvane::res::DialogItemTemplate kItems[] = {
    {"STATIC", static_cast<UINT>(-1), "Method Name:", 7, 7, 50, 8, WS_CHILD | WS_VISIBLE | SS_LEFT,
     0},
    {"STATIC", Editor::IDC_METHOD_LABEL, "Unspecified Method Call", 60, 7, 236, 8,
     WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"BUTTON", Editor::IDC_OBJECT_GROUP, "&Object instance variable", 7, 20, 289, 30,
     WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0},
    {"STATIC", static_cast<UINT>(-1), "&Scope:", 13, 33, 24, 8, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"COMBOBOX", Editor::IDC_OBJECT_SCOPE, "", 40, 31, 70, 80, kComboStyle, 0},
    {"STATIC", static_cast<UINT>(-1), "&Name:", 118, 33, 22, 8, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"COMBOBOX", Editor::IDC_OBJECT_NAME, "", 142, 31, 148, 80, kComboStyle | CBS_SORT, 0},
    {"BUTTON", Editor::IDC_RESULT_GROUP, "&Put result into variable (%s)", 7, 54, 289, 30,
     WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0},
    {"STATIC", static_cast<UINT>(-1), "S&cope:", 13, 67, 24, 8, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"COMBOBOX", Editor::IDC_RESULT_SCOPE, "", 40, 65, 70, 80, kComboStyle, 0},
    {"STATIC", static_cast<UINT>(-1), "N&ame:", 118, 67, 22, 8, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"COMBOBOX", Editor::IDC_RESULT_NAME, "", 142, 65, 148, 80, kComboStyle | CBS_SORT, 0},
    {"STATIC", static_cast<UINT>(-1), "Para&meters:", 7, 89, 50, 8, WS_CHILD | WS_VISIBLE | SS_LEFT,
     0},
    {"STATIC", Editor::IDC_PARAMETERS, "Tree1", 7, 99, 289, 105, WS_CHILD | WS_BORDER, 0},
};
const corvane::res::DialogTemplate kForm = {0, 0,     303, 211, WS_CHILD, 0, "", "MS Sans Serif",
                                            8, kItems};

// Split at the tabs by OnInitialUpdate. The order must agree with kColumnPercents and with the
// kColumn... indices used for the cells.
constexpr char kColumnTitles[] = "Name\tType\tFormat\tValue\tIncl. Empty";
// Shares of the grid's first width, 100 in total. The column loop indexes this array by title
// number, so it needs an entry for each title.
constexpr int kColumnPercents[] = {25, 15, 15, 25, 20};
constexpr DWORD kGridStyle = 0x508100A3;
constexpr char kTrueText[] = "true";
constexpr char kFalseText[] = "false";
// A variable row whose text is this name is shown with an empty name in UpdateValueCell; the
// record itself keeps the text.
constexpr char kNullName[] = "(null)";
// Pictures of the rows by direction (the Objects view's strip).
constexpr int kImageIn = 17;
constexpr int kImageOut = 16;
constexpr int kImageInOut = 18;
// Pixels of this colour become transparent when OnCreate adds the strip to the masked image list.
constexpr COLORREF kStripMask = RGB(128, 0, 128);
// Drag kinds the editor takes: other workspace items and methods.
constexpr WPARAM kDropKinds = 0x10 | 0x40;
// Nodes of the Objects view that name a method's member.
constexpr int kItemNodeMethodMember = -252;

// The length is passed explicitly, here and in Std, so a null character inside the text does not
// cut it short.
CString StringOf(const std::string& text) {
    return CString(text.c_str(), static_cast<int>(text.size()));
}

std::string Std(const CString& text) {
    return std::string(text.GetString(), static_cast<size_t>(text.GetLength()));
}

CString WindowText(const CWnd& window) {
    CString text;
    window.GetWindowText(text);
    return text;
}

CString TypeName(const MetaObj::CTypeDesc& type) {
    CString name;
    FormatObjectTypeName(&type, name);
    return name;
}

// A direction other than the three known ones gets picture 0 instead of failing.
int RowImage(int32_t direction) {
    switch (direction) {
        case MetaObj::kInBound:
            return kImageIn;
        case MetaObj::kOutBound:
            return kImageOut;
        case MetaObj::kInOutBound:
            return kImageInOut;
        default:
            return 0;
    }
}

}  // namespace

// ---- Rows ---------------------------------------------------------------------------------------

CCallMethodParamInfo::CCallMethodParamInfo(int32_t nDirection, ed::CallFormat eFormat,
                                           const MetaObj::CTypeDesc& type, const CString& strText,
                                           const CString& strScope, BOOL bSpecified) {
    direction = nDirection;
    format = eFormat;
    this->type = type;
    text = Std(strText);
    scope = Std(strScope);
    specified = bSpecified != FALSE;
    // The kind is not derived from the type passed in: a record built this way starts as a string
    // until OnCellChanged reads another kind from the type column.
    variantKind = MetaObj::kTypeString;
}

// Takes over a finished row, such as the one LoadParameterRow returns, so that AddParameterRow can
// keep it on the heap.
CCallMethodParamInfo::CCallMethodParamInfo(const ed::CallParameterRow& row)
    : ed::CallParameterRow(row) {}

CCallMethodParamInfo::~CCallMethodParamInfo() = default;

// ---- The editor ---------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CCallMethodView, CObjectActionView)

BEGIN_MESSAGE_MAP(CCallMethodView, CObjectActionView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_DESTROY()
ON_CBN_EDITCHANGE(CCallMethodView::IDC_OBJECT_SCOPE, &CObjectActionView::OnControlChanged)
ON_CBN_SELCHANGE(CCallMethodView::IDC_OBJECT_SCOPE, &CObjectActionView::OnControlChanged)
ON_CBN_EDITCHANGE(CCallMethodView::IDC_OBJECT_NAME, &CObjectActionView::OnControlChanged)
ON_CBN_SELCHANGE(CCallMethodView::IDC_OBJECT_NAME, &CObjectActionView::OnControlChanged)
ON_CBN_EDITCHANGE(CCallMethodView::IDC_RESULT_SCOPE, &CObjectActionView::OnControlChanged)
ON_CBN_SELCHANGE(CCallMethodView::IDC_RESULT_SCOPE, &CObjectActionView::OnControlChanged)
ON_CBN_EDITCHANGE(CCallMethodView::IDC_RESULT_NAME, &CObjectActionView::OnControlChanged)
ON_CBN_SELCHANGE(CCallMethodView::IDC_RESULT_NAME, &CObjectActionView::OnControlChanged)
ON_CBN_DROPDOWN(CCallMethodView::IDC_OBJECT_NAME, &CCallMethodView::OnObjectNameDropDown)
ON_CBN_SETFOCUS(CCallMethodView::IDC_OBJECT_SCOPE, &CCallMethodView::OnObjectScopeFocus)
ON_CBN_SETFOCUS(CCallMethodView::IDC_OBJECT_NAME, &CCallMethodView::OnObjectNameFocus)
ON_CBN_SETFOCUS(CCallMethodView::IDC_RESULT_SCOPE, &CCallMethodView::OnResultScopeFocus)
ON_CBN_SETFOCUS(CCallMethodView::IDC_RESULT_NAME, &CCallMethodView::OnResultNameFocus)
ON_NOTIFY(NM_SETFOCUS, CCallMethodView::IDC_PARAMETERS, &CCallMethodView::OnGridFocus)
ON_MESSAGE(WM_FILLVARIABLENAMES, &CCallMethodView::OnFillVariableNames)
ON_MESSAGE(WM_SETDEFAULTOBJECTVARIABLE, &CCallMethodView::OnSetDefaultObjectVariable)
ON_MESSAGE(WM_TREEDLX_ENDEDIT, &CCallMethodView::OnCheckChanged)
ON_MESSAGE(WM_TREEDLX_CELLCHANGED, &CCallMethodView::OnCellChanged)
ON_MESSAGE(WM_TREEDLX_BEGINEDIT, &CCallMethodView::OnQueryEdit)
ON_MESSAGE(WM_ITEMVIEW_DROPNODES, &CCallMethodView::OnDropObjects)
ON_MESSAGE(WM_DRAGDROP_ENTER, &CCallMethodView::OnQueryDropTarget)
ON_MESSAGE(BroadcastMessage, &CCallMethodView::OnBroadcast)
END_MESSAGE_MAP()

CCallMethodView::CCallMethodView()
    : CObjectActionView(corvane::res::RegisterDialogOnce(Editor::kFormTemplate, &kForm)) {}

// Frees the records still in m_rows. After OnDestroy the map is already empty, because ClearGrid
// deletes the records and clears it, so nothing is deleted twice.
CCallMethodView::~CCallMethodView() {
    for (auto& entry : m_rows)
        delete entry.second;
}

// Until this has run the four members have no window handle. EnableControls and the handlers of
// the posted messages test for that before they use them.
void CCallMethodView::DoDataExchange(CDataExchange* pDX) {
    CObjectActionView::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_OBJECT_SCOPE, m_objectScope);
    DDX_Control(pDX, IDC_OBJECT_NAME, m_objectName);
    DDX_Control(pDX, IDC_RESULT_SCOPE, m_resultScope);
    DDX_Control(pDX, IDC_RESULT_NAME, m_resultName);
}

int CCallMethodView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CObjectActionView::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The strip is cut into pictures 16 pixels wide. RowImage goes up to picture 18, so the strip
    // must hold at least 19 of them, or 304 pixels.
    m_images.Create(16, 16, ILC_MASK | ILC_COLOR4, 26, 0);
    m_images.SetBkColor(::GetSysColor(COLOR_WINDOW));
    CBitmap strip;
    // A bitmap that cannot be loaded does not stop the view from being created; the image list
    // just stays empty.
    if (strip.LoadBitmap(kItemViewBitmapId))
        m_images.Add(&strip, kStripMask);
    return 0;
}

// ---- First display and binding ------------------------------------------------------------------

void CCallMethodView::OnInitialUpdate() {
    CObjectActionView::OnInitialUpdate();
    // Used only if the form has no placeholder. The corners are the template's figures: 7 + 289 =
    // 296 and 99 + 105 = 204.
    CRect place(7, 99, 296, 204);
    if (CWnd* pPlaceholder = GetDlgItem(static_cast<int>(IDC_PARAMETERS))) {
        pPlaceholder->GetWindowRect(&place);
        ScreenToClient(&place);
        // The grid takes over the placeholder's ID, so the placeholder has to go first. Otherwise
        // GetDlgItem in LayoutControls could find the wrong one of two windows with the same ID.
        pPlaceholder->DestroyWindow();
    }
    m_grid.Create(kGridStyle, place, this, IDC_PARAMETERS);
    m_grid.SetTreeCtrlStyle(TVXS_COLUMNHEADER);
    m_grid.SetImageList(&m_images, TVSIL_NORMAL);
    int column = 0;
    const int width = place.Width();
    for (const CString& title : [] {
             std::vector<CString> titles;
             CString all = kColumnTitles;
             // Without a further tab, the end of the text closes the last title, and start then
             // moves past the length, which ends the loop. "Name" runs from 0 to the tab at 4, so
             // the next title starts at 5.
             for (int start = 0; start <= all.GetLength();) {
                 int tab = all.Find('\t', start);
                 if (tab < 0)
                     tab = all.GetLength();
                 titles.push_back(all.Mid(start, tab - start));
                 start = tab + 1;
             }
             return titles;
         }()) {
        // Integer division rounds down: in a grid 610 pixels wide the first column gets 610 * 25 /
        // 100 = 152.
        m_grid.InsertColumn(column, title, LVCFMT_LEFT, width * kColumnPercents[column] / 100);
        ++column;
    }
    // The first width is also the least one: LayoutControls does not shrink the value column below
    // it.
    m_nValueMinimum = m_grid.GetColumnWidth(kColumnValue);

    // The first entry is only a starting choice; LoadAction replaces it with the stored scope if
    // there is a specification.
    for (CSmartComboBox* pCombo : {&m_objectScope, &m_resultScope}) {
        FillScopeCombo(*pCombo);
        pCombo->SetCurSel(0);
    }
    for (CSmartComboBox* pCombo : {&m_objectScope, &m_objectName, &m_resultScope, &m_resultName}) {
        pCombo->Initialize();
        pCombo->LimitText(ed::kVariableTextLimit);
    }
    SizeParentFrame(CPoint(275, 425), CPoint(-1, -1), CPoint(500, 325));
    SetScaleToFitSize(CSize(2000, 2000));
    // SetAction may have come before the window existed and then only stored the specification, so
    // it is loaded here. EnableControls has to follow, because LoadAction sets the m_bNoResult it
    // reads.
    LoadAction();
    EnableControls();
    CRect client;
    GetClientRect(&client);
    // The first call made once the grid exists only records the size that later changes are
    // measured from. If the frame sizing above already led to that call, this one applies whatever
    // difference is left.
    LayoutControls(client.Width(), client.Height());
    // Posted, not called, so the name lists are filled after this function has returned.
    PostMessage(WM_FILLVARIABLENAMES, 0, 0);
}

// Rebuilds the list from nothing, so entries that SetAction added for a class file are lost if
// this runs again.
void CCallMethodView::FillScopeCombo(CComboBox& combo) {
    combo.ResetContent();
    for (const std::string& scope : ed::CallMethodScopes(false))
        combo.AddString(StringOf(scope));
}

// Binds the view to another action. Before the window and grid exist it only stores the
// specification, which OnInitialUpdate loads later. If the item is null or holds another kind of
// specification, the cast leaves m_pSpecification null, and LoadAction then empties the grid and
// returns early.
void CCallMethodView::SetAction(CActionItem* pItem, void* pItemList) {
    CObjectActionView::SetAction(pItem, pItemList);
    if (GetSafeHwnd() != nullptr && IsClassFileAction()) {
        for (CSmartComboBox* pCombo : {&m_objectScope, &m_resultScope}) {
            // SetAction can run many times on the same boxes, so each scope is looked up before it
            // is inserted. Positions 1 and 2 place the two right after the first entry.
            if (pCombo->FindStringExact(-1, "Method") < 0)
                pCombo->InsertString(1, "Method");
            if (pCombo->FindStringExact(-1, "Instance") < 0)
                pCombo->InsertString(2, "Instance");
        }
    }
    m_pSpecification = pItem != nullptr
                           ? dynamic_cast<TCallMethodSpecification*>(pItem->GetSpecification())
                           : nullptr;
    if (GetSafeHwnd() != nullptr && m_grid.GetSafeHwnd() != nullptr) {
        LoadAction();
        EnableControls();
    }
    m_bLoaded = TRUE;
}

// Depends on the m_bNoResult that LoadAction works out, so it must be called after it.
void CCallMethodView::EnableControls() {
    if (m_resultScope.GetSafeHwnd() == nullptr)
        return;
    m_resultScope.EnableWindow(!m_bNoResult);
    m_resultName.EnableWindow(!m_bNoResult);
    // With the box empty, the next WriteAction stores an empty result name. The scope box keeps
    // its text even though it is disabled.
    if (m_bNoResult)
        m_resultName.SetWindowText("");
}

// ---- Loading ------------------------------------------------------------------------------------

void CCallMethodView::ClearGrid() {
    if (m_grid.GetSafeHwnd() != nullptr) {
        // Editing ends while the row and its record still exist. The records are deleted only
        // after the grid has dropped its rows, so a message sent in between still finds valid data
        // through GetRowInfo.
        m_grid.EndEditing(FALSE);
        for (auto& entry : m_rows)
            m_grid.DeleteRow(entry.first);
        m_grid.DeleteAllItems();
    }
    // Outside the window test on purpose: records have to be freed even when the grid has no
    // window.
    for (auto& entry : m_rows)
        delete entry.second;
    // Without this GetRowInfo would hand out deleted records, and the destructor would delete them
    // again.
    m_rows.clear();
}

void CCallMethodView::ShowScope(CComboBox& combo, const CText& scope) {
    // Shown as stored, also when empty (the server's default scope): an editor that changes
    // nothing writes back what it read.
    combo.SetWindowText(ToCString(scope));
}

void CCallMethodView::LoadAction() {
    // Clearing and filling the grid can raise the same messages as the user's edits. The flag
    // makes OnCheckChanged and OnCellChanged drop them, so half-loaded rows are not written back.
    // Both ways out of this function must reset it.
    m_bLoading = true;
    m_bNoResult = FALSE;
    ClearGrid();
    TCallMethodSpecification* spec = Specification();
    if (spec == nullptr || GetSafeHwnd() == nullptr) {
        m_bLoading = false;
        return;
    }
    // This hint stays as the label when the identity is not valid, that is, when no method has
    // been chosen.
    CString label = ed::kDragMethodHint;
    const CObjectIdentity identity = spec->GetIdentity();
    if (identity.IsValid()) {
        // The handler named in the identity is loaded for this one question.
        MetaObj::CMetaObject facade;
        CWideString name;
        uint32_t kind = 0;
        const uint32_t code =
            facade.ParseMethodId(identity.GetFullText().c_str(), spec->methodId, name, &kind,
                                 spec->returnType.GetKind() == MetaObj::kTypeBool ? 1 : 0);
        // The parsed name counts only if the call succeeded and a narrow text exists; a
        // std::string must not be built from a null pointer. In the other cases the label shows
        // the text for an unknown method.
        const std::string method = code == MetaObj::kMetaObjOk && name.GetNarrow() != nullptr
                                       ? std::string(name.GetNarrow())
                                       : std::string(ed::kUnknownMethodText);
        CText objectName;
        spec->GetObjectName(objectName);
        label = StringOf(ed::MethodLabel(Std(ToCString(objectName)), method));
    }
    SetDlgItemText(static_cast<int>(IDC_METHOD_LABEL), label);

    ShowScope(m_objectScope, spec->instanceScope);
    m_objectName.SetWindowText(ToCString(spec->instanceName));
    // The default is looked up later, when the posted message arrives. OnSetDefaultObjectVariable
    // then checks again that the box is still empty, so a name entered in the meantime is kept.
    if (spec->instanceName.GetCharCount() == 0)
        PostMessage(WM_SETDEFAULTOBJECTVARIABLE, 0, 0);
    ShowScope(m_resultScope, spec->resultScope);
    m_resultName.SetWindowText(ToCString(spec->resultName));

    FillParameterRows();

    // Read once and kept, because the caption set below no longer contains the %s. For a return
    // type named String, "&Put result into variable (%s)" becomes "&Put result into variable
    // (String)", and the next load needs the pattern again.
    if (m_strResultCaption.IsEmpty())
        GetDlgItemText(static_cast<int>(IDC_RESULT_GROUP), m_strResultCaption);
    CString caption;
    caption.Format(m_strResultCaption, TypeName(spec->returnType).GetString());
    SetDlgItemText(static_cast<int>(IDC_RESULT_GROUP), caption);
    // A call that names no method yet knows nothing of its result: the stored names stay.
    m_bNoResult = identity.IsValid() && ed::ReturnsNothing(spec->returnType) ? TRUE : FALSE;
    // Each load that gets this far moves the focus to the object name. OnObjectNameFocus then
    // records that box as the place where a search starts.
    m_objectName.SetFocus();
    m_bLoading = false;
}

void CCallMethodView::FillParameterRows() {
    TCallMethodSpecification* spec = Specification();
    for (uint32_t i = 0; spec != nullptr && i < spec->GetParameterCount(); ++i) {
        if (const MetaObj::CMetaObjectItem* item = spec->GetParameter(i))
            AddParameterRow(TVI_ROOT, *item);
    }
}

// Adds one row and its record. The order matters: the record must be in m_rows before
// UpdateValueCell runs, since that function finds it by the row's handle, and the format must be
// known because it decides what the value cell looks like.
void CCallMethodView::AddParameterRow(HTREEITEM hParent, const MetaObj::CMetaObjectItem& item) {
    const char* name = item.GetName().GetNarrow();
    const int image = RowImage(item.GetDirection());
    HTREEITEM hRow =
        m_grid.InsertItem(name != nullptr ? name : "", image, image, hParent, TVI_LAST, FALSE);
    // Without a row there is no handle to key a record by, so none is created.
    if (hRow == nullptr)
        return;
    m_grid.DeleteRow(hRow);
    m_grid.SetItemText(hRow, kColumnType, TypeName(item.GetTypeDesc()));
    auto* pInfo = new CCallMethodParamInfo(ed::LoadParameterRow(item));
    // From here m_rows owns the record; ClearGrid or the destructor deletes it.
    m_rows[hRow] = pInfo;
    // A row without a format gets fixed texts only: no choices for format or value, and always
    // marked as included.
    if (pInfo->format == ed::CallFormat::kNone) {
        m_grid.SetItemText(hRow, kColumnFormat, ed::kFormatFieldsText);
        m_grid.SetItemText(hRow, kColumnValue, "");
        m_grid.SetItemText(hRow, kColumnIncluded, kTrueText);
        return;
    }
    // A variant lets the user pick its type. Each choice carries its kind as a number, and the
    // parameter's present kind selects the matching one.
    if (item.IsVariant()) {
        m_grid.SetCell(hRow, kColumnType, cc::kCellList);
        for (const ed::VariantKind& kind : ed::VariantKinds())
            m_grid.AddCellChoice(hRow, kColumnType, FALSE, kind.text, kind.kind);
        m_grid.SelectCellValue(hRow, kColumnType, FALSE, item.GetTypeDesc().GetKind());
    }
    m_grid.SetCell(hRow, kColumnFormat, cc::kCellList);
    // A variable can be chosen for each parameter that gets here, a literal value only where
    // direction and type allow it.
    if (ed::OffersValue(item.GetDirection(), item.GetTypeDesc()))
        m_grid.AddCellChoice(hRow, kColumnFormat, FALSE, ed::kFormatValueText, 0);
    m_grid.AddCellChoice(hRow, kColumnFormat, FALSE, ed::kFormatVariableText, 1);
    m_grid.SelectCellText(
        hRow, kColumnFormat, FALSE,
        pInfo->format == ed::CallFormat::kValue ? ed::kFormatValueText : ed::kFormatVariableText);
    UpdateValueCell(hRow);
    // Only an optional parameter gets a choice here; the others show a fixed "true". The cell says
    // whether the parameter is included, so an omitted one shows "false".
    if (item.IsOptional()) {
        m_grid.SetCell(hRow, kColumnIncluded, cc::kCellTrueFalse);
        m_grid.SelectCellText(hRow, kColumnIncluded, FALSE,
                              item.IsOmitted() ? kFalseText : kTrueText);
    } else {
        m_grid.SetItemText(hRow, kColumnIncluded, kTrueText);
    }
}

// Rebuilds the value cell from the row's record alone. Code that changes the format, scope or text
// of a record must call this afterwards, as OnCellChanged and ReplaceMatch do.
void CCallMethodView::UpdateValueCell(HTREEITEM hRow) {
    CCallMethodParamInfo* pInfo = GetRowInfo(hRow);
    if (pInfo == nullptr)
        return;
    // The cell may have been of another kind, so its old state is reset before the new kind and
    // choices are set.
    m_grid.ResetCell(hRow, kColumnValue, 0);
    const CString text = StringOf(pInfo->text);
    switch (pInfo->format) {
        case ed::CallFormat::kValue:
            if (pInfo->type.GetKind() == MetaObj::kTypeBool) {
                m_grid.SetCell(hRow, kColumnValue, cc::kCellTrueFalse);
                // A stored text that matches neither choice is shown as it is, so it is not lost
                // from view.
                if (!m_grid.SelectCellText(hRow, kColumnValue, FALSE, text))
                    m_grid.SetCellTexts(hRow, kColumnValue, text, nullptr);
            } else if (pInfo->type.GetKind() == MetaObj::kTypeEnum &&
                       pInfo->type.GetEnumMembers() != nullptr) {
                // Reached only with a member list; an enumeration without one is edited as plain
                // text below. Each choice carries the member's value as a DWORD, so -1 becomes
                // 0xFFFFFFFF. The selection below uses the same cast and therefore still matches.
                m_grid.SetCell(hRow, kColumnValue, cc::kCellList);
                const MetaObj::CEnumMemberList* members = pInfo->type.GetEnumMembers();
                for (int32_t i = 0; i < members->GetCount(); ++i) {
                    const char* member = members->GetMember(i)->name.GetNarrow();
                    m_grid.AddCellChoice(hRow, kColumnValue, FALSE, member != nullptr ? member : "",
                                         static_cast<DWORD>(members->GetMember(i)->value));
                }
                // A negative result means that the stored text names no member; nothing is
                // selected then.
                const int chosen = ed::EnumerationMemberOf(pInfo->type, pInfo->text);
                if (chosen >= 0) {
                    m_grid.SelectCellValue(hRow, kColumnValue, FALSE,
                                           static_cast<DWORD>(members->GetMember(chosen)->value));
                }
            } else {
                m_grid.SetCell(hRow, kColumnValue, cc::kCellText);
                m_grid.SetCellTexts(hRow, kColumnValue, text, nullptr);
            }
            break;
        case ed::CallFormat::kVariable: {
            m_grid.SetCell(hRow, kColumnValue, cc::kCellList);
            m_grid.SetCell(hRow, kColumnValue, cc::kCellText);
            for (const std::string& scope :
                 ed::VariableCellScopes(IsClassFileAction() != FALSE, pInfo->scope))
                m_grid.AddCellChoice(hRow, kColumnValue, FALSE, scope.c_str(), 0);
            m_grid.SetCellTextLimit(hRow, kColumnValue, ed::kVariableTextLimit);
            // The cell holds two texts, first the scope and then the name. OnCellChanged reads
            // them back in the same order.
            m_grid.SetCellTexts(hRow, kColumnValue, StringOf(pInfo->scope),
                                pInfo->text == kNullName ? "" : text.GetString());
            break;
        }
        case ed::CallFormat::kNone:
            m_grid.SetItemText(hRow, kColumnValue, "");
            break;
    }
}

// Returns null for a handle without a record, including a null handle. Callers rely on this to
// notice rows that are gone. The lookup uses find because operator[] would add an empty entry.
CCallMethodParamInfo* CCallMethodView::GetRowInfo(HTREEITEM hRow) const {
    const auto found = m_rows.find(hRow);
    return found != m_rows.end() ? found->second : nullptr;
}

// Walks the top-level rows, which is where FillParameterRows puts them: index 2 takes two steps
// from the first row. An index that is negative or past the end gives null.
HTREEITEM CCallMethodView::RowAt(int index) const {
    HTREEITEM hRow = m_grid.GetRootItem();
    for (int i = 0; hRow != nullptr && i < index; ++i)
        hRow = m_grid.GetNextSiblingItem(hRow);
    return index >= 0 ? hRow : nullptr;
}

// ---- Writing back -------------------------------------------------------------------------------

void CCallMethodView::SaveAction() {
    WriteAction(FALSE);
    // The trees redraw the action's entry when they hear of it.
    CObjectActionView::SaveAction();
}

// Copies the four boxes and, unless told otherwise, the row records into the specification. With
// bWithoutParameters set it leaves the stored parameters alone and empties the grid, which
// OnDropObjects needs before the action gets another method.
void CCallMethodView::WriteAction(BOOL bWithoutParameters) {
    TCallMethodSpecification* spec = Specification();
    if (spec == nullptr || GetSafeHwnd() == nullptr)
        return;
    spec->instanceName = CText(WindowText(m_objectName).GetString());
    spec->instanceScope = CText(WindowText(m_objectScope).GetString());
    spec->resultName = CText(WindowText(m_resultName).GetString());
    spec->resultScope = CText(WindowText(m_resultScope).GetString());
    if (bWithoutParameters) {
        ClearGrid();
        return;
    }
    // The nth row belongs to the nth parameter, and the loop stops at the shorter of the two. The
    // values come from the records, not from the cells, so an edit that has not reached its record
    // is not written.
    HTREEITEM hRow = m_grid.GetRootItem();
    for (uint32_t i = 0; i < spec->GetParameterCount() && hRow != nullptr;
         ++i, hRow = m_grid.GetNextSiblingItem(hRow)) {
        MetaObj::CMetaObjectItem* item = spec->GetParameter(i);
        const CCallMethodParamInfo* pInfo = GetRowInfo(hRow);
        if (item != nullptr && pInfo != nullptr)
            ed::WriteParameterRow(*pInfo, *item);
    }
}

// ---- Changes ------------------------------------------------------------------------------------

LRESULT CCallMethodView::OnCheckChanged(WPARAM, LPARAM lParam) {
    auto hRow = reinterpret_cast<HTREEITEM>(lParam);
    CCallMethodParamInfo* pInfo = GetRowInfo(hRow);
    // Besides messages during a load, this drops those for a row that has no record.
    if (m_bLoading || pInfo == nullptr)
        return 0;
    pInfo->specified = m_grid.GetCheck(hRow) != 0;
    OnControlChanged();
    return 0;
}

LRESULT CCallMethodView::OnCellChanged(WPARAM wParam, LPARAM lParam) {
    auto hRow = reinterpret_cast<HTREEITEM>(lParam);
    CCallMethodParamInfo* pInfo = GetRowInfo(hRow);
    if (m_bLoading || hRow == nullptr || pInfo == nullptr)
        return 0;
    // The record found above may be deleted by this call if it leads to ClearGrid, so pInfo must
    // not be used again until it has been looked up anew.
    OnControlChanged();
    // The change report may have reloaded the grid.
    pInfo = GetRowInfo(hRow);
    if (pInfo == nullptr)
        return 0;
    const int column = static_cast<int>(wParam);
    CString first;
    CString second;
    m_grid.GetCellTexts(hRow, column, first, second);
    switch (column) {
        case kColumnType:
            // The cell gives back the text of the chosen kind, which has to be turned into its
            // number again.
            pInfo->variantKind = ed::VariantKindOfText(Std(first));
            break;
        case kColumnFormat: {
            CString scope;
            CString name;
            // What the value cell shows now is handed over with the new format, so that scope and
            // name are at hand when the row changes its format.
            m_grid.GetCellTexts(hRow, kColumnValue, scope, name);
            const ed::CallFormat before = pInfo->format;
            ed::ApplyFormatText(*pInfo, Std(first), Std(scope), Std(name), !name.IsEmpty());
            // The value cell is rebuilt only on a real change of format, since UpdateValueCell
            // resets it.
            if (pInfo->format != before)
                UpdateValueCell(hRow);
            break;
        }
        case kColumnValue:
            // A variable's cell delivers scope and name, a value's cell just the first text. The
            // last argument tells whether a second text was there.
            ed::ApplyValueText(*pInfo, Std(first), Std(second), !second.IsEmpty());
            break;
        case kColumnIncluded:
            // Case does not matter: "True" includes the parameter as "true" does, and any other
            // text leaves it out.
            pInfo->specified = first.CompareNoCase(kTrueText) == 0;
            break;
        default:
            break;
    }
    // Writes the four boxes and each row, not just the changed cell.
    SaveAction();
    return 0;
}

LRESULT CCallMethodView::OnQueryEdit(WPARAM, LPARAM) {
    return 1;
}

// Since the message map finds this entry first, a broadcast ends here and does not reach a handler
// in a base class's map.
LRESULT CCallMethodView::OnBroadcast(WPARAM, LPARAM) {
    return 0;
}

// ---- Variable names -----------------------------------------------------------------------------

void CCallMethodView::RefillNames(CComboBox& combo) {
    // The typed text is put back after the list is filled, so a name that is not in the list
    // survives.
    const CString typed = WindowText(combo);
    FillObjectVariableCombo(combo);
    combo.SetWindowText(typed);
}

void CCallMethodView::OnObjectNameDropDown() {
    // The old state is restored instead of plain false, so a call during a load does not end the
    // loading state early.
    const bool loading = m_bLoading;
    m_bLoading = true;
    RefillNames(m_objectName);
    m_bLoading = loading;
}

LRESULT CCallMethodView::OnFillVariableNames(WPARAM, LPARAM) {
    if (m_resultName.GetSafeHwnd() == nullptr)
        return 0;
    RefillNames(m_resultName);
    RefillNames(m_objectName);
    return 0;
}

CString CCallMethodView::FindDefaultObjectVariable() {
    CZeltaActionDocument* pDocument = GetOwnerActionDocument();
    CPtrList* pItems = pDocument != nullptr ? pDocument->GetActionItemList() : nullptr;
    if (pItems == nullptr || m_pActionItem == nullptr)
        return CString();
    std::vector<ed::FileAction> actions;
    // Starts at the number of items, which is no valid index into actions. It keeps that value if
    // this action is not in the list.
    size_t self = pItems->GetCount();
    for (POSITION pos = pItems->GetHeadPosition(); pos != nullptr;) {
        auto* pItem = static_cast<CActionItem*>(pItems->GetNext(pos));
        if (pItem == nullptr)
            continue;
        // The index counts entries of actions, not of the document's list, because null items are
        // skipped: in the list A, null, this action, self becomes 1 and not 2.
        if (pItem == m_pActionItem)
            self = actions.size();
        actions.push_back({pItem->GetActionType(), pItem->GetSpecification()});
    }
    return StringOf(ed::DefaultObjectVariable(actions, self));
}

LRESULT CCallMethodView::OnSetDefaultObjectVariable(WPARAM, LPARAM) {
    if (m_objectName.GetSafeHwnd() != nullptr && Specification() != nullptr &&
        WindowText(m_objectName).IsEmpty())
        m_objectName.SetWindowText(FindDefaultObjectVariable());
    return 0;
}

// ---- Focus and find -----------------------------------------------------------------------------

void CCallMethodView::OnObjectScopeFocus() {
    // Remembers the box for GetFindStart. It is not reset when the focus leaves, so the place is
    // still known while another window has the focus.
    m_pFocused = &m_objectScope;
}

void CCallMethodView::OnObjectNameFocus() {
    m_pFocused = &m_objectName;
}

void CCallMethodView::OnResultScopeFocus() {
    m_pFocused = &m_resultScope;
}

void CCallMethodView::OnResultNameFocus() {
    m_pFocused = &m_resultName;
}

void CCallMethodView::OnGridFocus(NMHDR*, LRESULT* pResult) {
    m_pFocused = &m_grid;
    *pResult = 0;
}

// Reports where a search begins: at the object scope if bFromStart is set or no control has had
// the focus, otherwise at the control that had it last.
BOOL CCallMethodView::GetFindStart(CActionMatch& match, BOOL bFromStart) {
    CWnd* pFocused = bFromStart || m_pFocused == nullptr ? &m_objectScope : m_pFocused;
    int id = TCallMethodSpecification::kPropertyInstanceScope;
    CComboBox* pCombo = &m_objectScope;
    if (pFocused == &m_objectName) {
        id = TCallMethodSpecification::kPropertyInstanceName;
        pCombo = &m_objectName;
    } else if (pFocused == &m_resultScope) {
        id = TCallMethodSpecification::kPropertyResultScope;
        pCombo = &m_resultScope;
    } else if (pFocused == &m_resultName) {
        id = TCallMethodSpecification::kPropertyResultName;
        pCombo = &m_resultName;
    } else if (pFocused == &m_grid) {
        id = TCallMethodSpecification::kPropertyParameterValue;
    }
    // The low word is the start of the selection and the high word its end. With characters 3 to 7
    // selected the range begins at 3; the end is not used.
    const DWORD selection = pCombo->GetEditSel();
    match.SetLocation(id, -1);
    match.SetRange(static_cast<int32_t>(LOWORD(selection)), 0);
    return TRUE;
}

void CCallMethodView::ShowMatch(const CActionMatch& match) {
    // Only the box with the match keeps a selection; a parameter's match selects its row.
    ed::SelectMatchTextAlone(*this, kKindCallMethod, match);
    const ed::PropertyRow* pRow = MatchRow(match);
    if (pRow != nullptr && pRow->access == ed::TextAccess::kListRow) {
        // A match whose item number has no row selects nothing.
        if (HTREEITEM hRow = RowAt(match.GetItem()))
            m_grid.SelectItem(hRow);
    }
}

// Replaces a match in the controls or in a row's record, not in the specification; WriteAction
// carries it there. A null text counts as empty and so removes the match.
void CCallMethodView::ReplaceMatch(const CActionMatch& match, int, LPCSTR lpszText) {
    const ed::PropertyRow* pRow = MatchRow(match);
    if (pRow == nullptr)
        return;
    const CString text = lpszText != nullptr ? lpszText : "";
    switch (pRow->access) {
        case ed::TextAccess::kComboEdit: {
            // The cast works because DoDataExchange has bound the boxes to combo box members, so
            // GetDlgItem returns those objects. A control without such a member gives null here.
            auto* pCombo = dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(pRow->control)));
            if (pCombo == nullptr)
                return;
            // A scope is picked whole; a name takes the text in place of its selection.
            if (pRow->property == TCallMethodSpecification::kPropertyInstanceScope ||
                pRow->property == TCallMethodSpecification::kPropertyResultScope) {
                pCombo->SetWindowText(text);
                break;
            }
            CString now = WindowText(*pCombo);
            // The text to replace is taken from the box's present selection, not from the match,
            // so the match must still be selected as ShowMatch leaves it. Both ends are limited to
            // the text's length, with the end not before the start. With 5 to 8 selected in
            // "OrderOld", the text "New" gives "OrderNew".
            const DWORD selection = pCombo->GetEditSel();
            const int start = std::min<int>(LOWORD(selection), now.GetLength());
            const int end = std::clamp<int>(HIWORD(selection), start, now.GetLength());
            pCombo->SetWindowText(now.Left(start) + text + now.Mid(end));
            break;
        }
        case ed::TextAccess::kListRow: {
            HTREEITEM hRow = RowAt(match.GetItem());
            CCallMethodParamInfo* pInfo = GetRowInfo(hRow);
            if (pInfo == nullptr)
                return;
            if (match.GetPropertyId() == TCallMethodSpecification::kPropertyParameterScope) {
                // Only a variable has a scope. A row in another format is left as it is, and the
                // action is not marked as modified.
                if (m_grid.GetItemText(hRow, kColumnFormat) != ed::kFormatVariableText)
                    return;
                pInfo->scope = Std(text);
            } else {
                pInfo->text = Std(text);
            }
            UpdateValueCell(hRow);
            break;
        }
        default:
            return;
    }
    // Reached only after a replacement; the cases that change nothing have already returned.
    SetModified();
}

// ---- Dropped methods ----------------------------------------------------------------------------

LRESULT CCallMethodView::OnQueryDropTarget(WPARAM wParam, LPARAM) {
    // One of the two bits in kDropKinds is enough: 0x50 & 0x40 accepts the drag, while 0x20 gives
    // 0 and refuses it.
    return (wParam & kDropKinds) != 0 ? TRUE : FALSE;
}

LRESULT CCallMethodView::OnDropObjects(WPARAM, LPARAM lParam) {
    auto* pNodes = reinterpret_cast<CObList*>(lParam);
    if (pNodes == nullptr || m_pActionItem == nullptr)
        return 0;
    // Only a drop the tree would take changes anything.
    bool fitting = false;
    // Looks for one usable node and stops there: an object node with a name that stands for a
    // method, a method's member or a parameter.
    for (POSITION pos = pNodes->GetHeadPosition(); pos != nullptr && !fitting;) {
        auto* pNode = dynamic_cast<CItemViewNode*>(pNodes->GetNext(pos));
        fitting = pNode != nullptr && pNode->object != nullptr && pNode->object->IsObject() &&
                  (pNode->kind == kItemNodeMethod || pNode->kind == kItemNodeMethodMember ||
                   pNode->kind == kItemNodeParameter) &&
                  !pNode->name.IsEmpty();
    }
    const int tree = m_pActionItem->GetFrameEditor() == this ? 1 : 2;
    // The view's own tree comes first, then the item's tree for this kind of editor, then the
    // other of the two. Without a tree the drop is ignored.
    CActionTreeCtrl* pTree = m_pTreeCtrl != nullptr ? m_pTreeCtrl : m_pActionItem->GetTree(tree);
    if (pTree == nullptr)
        pTree = m_pActionItem->GetTree(tree == 1 ? 2 : 1);
    if (!fitting || pTree == nullptr)
        return 0;
    // The variable names are saved before the action gets another method, and the grid is emptied
    // so that no record of the old parameters is left to be written over the new ones.
    WriteAction(TRUE);
    CActionItem* pResult = pTree->RetargetByDrop(m_pActionItem, pNodes);
    if (pResult == nullptr) {
        // The grid was emptied above, so a refused drop has to load the unchanged parameters
        // again.
        LoadAction();
        return 0;
    }
    OnControlChanged();
    // The tree returns the item to go on with, so the view is bound to that one, which also builds
    // the rows of the new method.
    SetAction(pResult, m_pItemList);
    return 1;
}

// ---- Layout and end -----------------------------------------------------------------------------

void CCallMethodView::OnSize(UINT nType, int cx, int cy) {
    CObjectActionView::OnSize(nType, cx, cy);
    // Size messages can arrive before OnInitialUpdate has created the grid; there is nothing to
    // lay out then.
    if (m_grid.GetSafeHwnd() == nullptr)
        return;
    m_grid.EndEditing(FALSE);
    LayoutControls(cx, cy);
}

// Stretches five controls by the change since the last size; the others keep their place. From 600
// x 400 to 650 x 380, dx is 50 and dy is -20: the name boxes and groups become 50 wider, the grid
// 50 wider and 20 lower in height. The first call only records the size.
void CCallMethodView::LayoutControls(int cx, int cy) {
    if (m_lastClient.cx == 0 && m_lastClient.cy == 0) {
        m_lastClient = CSize(cx, cy);
        return;
    }
    // An empty client area, as when minimized, is not recorded, so the next real size is still
    // compared with the last real one.
    if (cx == 0 && cy == 0)
        return;
    const int dx = cx - m_lastClient.cx;
    const int dy = cy - m_lastClient.cy;
    for (UINT id :
         {IDC_OBJECT_NAME, IDC_RESULT_NAME, IDC_OBJECT_GROUP, IDC_RESULT_GROUP, IDC_PARAMETERS}) {
        CWnd* pControl = GetDlgItem(static_cast<int>(id));
        if (pControl == nullptr)
            continue;
        CRect rect;
        pControl->GetWindowRect(&rect);
        ScreenToClient(&rect);
        const int height = id == IDC_PARAMETERS ? rect.Height() + dy : rect.Height();
        pControl->MoveWindow(rect.left, rect.top, std::max(0, rect.Width() + dx),
                             std::max(0, height));
    }
    // The value column takes the whole change in width. With a minimum of 150, a change of +50
    // widens it from 150 to 200, and a following -80 gives 150 instead of 120.
    m_grid.SetColumnWidth(kColumnValue,
                          std::max(m_nValueMinimum, m_grid.GetColumnWidth(kColumnValue) + dx));
    m_lastClient = CSize(cx, cy);
}

void CCallMethodView::OnDestroy() {
    // The open cell is closed while the grid and the records still exist; ClearGrid frees the
    // records only at the end.
    if (m_grid.GetSafeHwnd() != nullptr)
        m_grid.EndEditing(TRUE);
    CObjectActionView::OnDestroy();
    ClearGrid();
}
