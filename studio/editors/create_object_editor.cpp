/*
 * Connects one form to the TCreateObjectSpecification of the bound action. SetAction finds the
 * specification, asks its handler for capability flags, fills the controls and enables those the
 * flags and m_bEditable allow. When the window appears only later, OnInitialUpdate does that work
 * instead. User changes reach OnControlChanged through OnChanged, and SaveAction copies the
 * controls back into the specification. Filling runs under m_bFilling, so that the notices it
 * causes are not taken for user input. m_pFocused remembers the box last entered, which is where a
 * find starts.
 */
#include "studio/editors/create_object_editor.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "metaobj/handler.h"
#include "metaobj/meta_object.h"
#include "model/object_actions.h"
#include "model/property_search.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/core/create_object_rules.h"
#include "studio/editors/core/object_action_rules.h"
#include "studio/editors/core/scope_choice.h"
#include "studio/editors/property_match.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/dialog_layout.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/object_container.h"
#include "studio/workspace/core/project_item.h"
#include "studio/workspace/item_view.h"

namespace ed = corvane::editors;

namespace {

using Editor = CCreateObjectView;

// The order here is the tab order, and a caption with an ampersand must stand directly before the
// box its shortcut leads to. WS_GROUP on the first radio button starts the group in which the two
// automatic buttons switch each other off. Captions nobody looks up share the id -1.
const corvane::res::DialogItemTemplate kItems[] = {
    {"STATIC", static_cast<UINT>(-1), "Object Name:", 7, 7, 48, 8, WS_CHILD | WS_VISIBLE | SS_LEFT,
     0},
    {"STATIC", Editor::IDC_OBJECT_LABEL, "<Object Name>", 58, 7, 173, 8,
     WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"BUTTON", Editor::IDC_VARIABLE_GROUP, "&Object Instance Variable", 7, 20, 224, 48,
     WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0},
    {"STATIC", static_cast<UINT>(-1), "&Scope:", 14, 34, 30, 8, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"COMBOBOX", Editor::IDC_SCOPE, "", 46, 32, 90, 80,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0},
    {"STATIC", static_cast<UINT>(-1), "&Name:", 14, 51, 30, 8, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"COMBOBOX", Editor::IDC_NAME, "", 46, 49, 178, 80,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_SORT,
     0},
    {"BUTTON", Editor::IDC_INSTANCE_GROUP, "&Instance", 7, 72, 224, 38,
     WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0},
    {"BUTTON", Editor::IDC_CREATE_NEW, "&Create new object", 14, 84, 100, 10,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0},
    {"BUTTON", Editor::IDC_GET_EXISTING, "&Get existing object", 14, 96, 100, 10,
     WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0},
    {"STATIC", Editor::IDC_SEPARATOR, "", 7, 116, 224, 2, WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, 0},
    {"STATIC", static_cast<UINT>(-1), "Initiali&zation String:", 7, 123, 80, 8,
     WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    // One line high, yet multi-line, so that line breaks of a stored or pasted text are kept.
    {"EDIT", Editor::IDC_INIT_STRING, "", 7, 133, 224, 12,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_MULTILINE, 0},
    {"STATIC", static_cast<UINT>(-1), "&Expiry URL:", 7, 149, 80, 8,
     WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"EDIT", Editor::IDC_EXPIRY, "", 7, 159, 224, 12,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_MULTILINE, 0},
};
// In dialog units: a left margin of 7, boxes 224 wide and a right margin of 7 make the width of
// 238, and the last box ends at 159 + 12 = 171, the height.
const corvane::res::DialogTemplate kForm = {0, 0, 238, 171, WS_CHILD, 0, "", nullptr, 0, kItems};

// Shown by LoadAction, and only when the editor takes an action.
constexpr char kNotCreatable[] =
    "This object does not appear to support being created by external applications.  It is "
    "likely an object that can only be returned as a result of a method call on some other "
    "object.  You may have difficulty invoking this action successfully.";

}  // namespace

// Creation by run-time class passes no arguments, so the constructor below registers and names the
// form template itself.
IMPLEMENT_DYNCREATE(CCreateObjectView, CObjectActionView)

BEGIN_MESSAGE_MAP(CCreateObjectView, CObjectActionView)
ON_WM_SIZE()
ON_BN_CLICKED(CCreateObjectView::IDC_CREATE_NEW, &CCreateObjectView::OnChanged)
ON_BN_CLICKED(CCreateObjectView::IDC_GET_EXISTING, &CCreateObjectView::OnChanged)
ON_CBN_EDITCHANGE(CCreateObjectView::IDC_SCOPE, &CCreateObjectView::OnChanged)
ON_CBN_SELCHANGE(CCreateObjectView::IDC_SCOPE, &CCreateObjectView::OnChanged)
ON_CBN_EDITCHANGE(CCreateObjectView::IDC_NAME, &CCreateObjectView::OnChanged)
ON_CBN_SELCHANGE(CCreateObjectView::IDC_NAME, &CCreateObjectView::OnChanged)
ON_EN_CHANGE(CCreateObjectView::IDC_INIT_STRING, &CCreateObjectView::OnChanged)
ON_EN_CHANGE(CCreateObjectView::IDC_EXPIRY, &CCreateObjectView::OnChanged)
ON_CBN_SETFOCUS(CCreateObjectView::IDC_SCOPE, &CCreateObjectView::OnScopeFocus)
ON_CBN_SETFOCUS(CCreateObjectView::IDC_NAME, &CCreateObjectView::OnNameFocus)
ON_EN_SETFOCUS(CCreateObjectView::IDC_INIT_STRING, &CCreateObjectView::OnInitStringFocus)
ON_EN_SETFOCUS(CCreateObjectView::IDC_EXPIRY, &CCreateObjectView::OnExpiryFocus)
ON_MESSAGE(WM_FILLVARIABLENAMES, &CCreateObjectView::OnFillVariableNames)
ON_MESSAGE(WM_ITEMVIEW_DROPNODES, &CCreateObjectView::OnDropObjects)
ON_MESSAGE(WM_DRAGDROP_ENTER, &CCreateObjectView::OnQueryDropTarget)
ON_MESSAGE(BroadcastMessage, &CCreateObjectView::OnBroadcast)
END_MESSAGE_MAP()

CCreateObjectView::CCreateObjectView()
    : CObjectActionView(corvane::res::RegisterDialogOnce(Editor::kFormTemplate, &kForm)) {}

CCreateObjectView::~CCreateObjectView() = default;

// Ties the four members to their windows. Until it has run m_name has no window handle, and that
// is what LayoutControls, LoadAction and OnFillVariableNames test before they touch the controls.
void CCreateObjectView::DoDataExchange(CDataExchange* pDX) {
    CObjectActionView::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SCOPE, m_scope);
    DDX_Control(pDX, IDC_NAME, m_name);
    DDX_Control(pDX, IDC_INIT_STRING, m_initString);
    DDX_Control(pDX, IDC_EXPIRY, m_expiry);
}

// --- Binding, loading and writing back ---------------------------------------------------------

void CCreateObjectView::OnInitialUpdate() {
    // The base update must come first: the calls on the combos and edits below need the windows
    // that the data exchange attaches.
    CObjectActionView::OnInitialUpdate();
    // Resetting and filling the combos can raise change notices, which OnChanged ignores while
    // this flag is set.
    m_bFilling = TRUE;
    m_scope.ResetContent();
    m_name.ResetContent();
    m_scope.Initialize();
    m_name.Initialize();
    m_initString.Initialize();
    m_expiry.Initialize();
    FillScopes();
    // The limit holds for what the user types; a longer stored text set by LoadAction is not cut
    // by it.
    m_scope.LimitText(ed::kInstanceTextLimit);
    m_name.LimitText(ed::kInstanceTextLimit);
    m_bFilling = FALSE;
    SizeParentFrame(CPoint(270, 358), CPoint(-1, -1), CPoint(375, 358));
    SetScaleToFitSize(CSize(2000, 2000));
    // The flags must be known before EnableControls reads them. The load passes FALSE, so the
    // first display of an action bound earlier brings up no message box.
    UpdateCapabilities();
    LoadAction(FALSE);
    EnableControls();
    LayoutControls();
    // Posted, not sent, so the variable names are gathered only after this update has returned and
    // the message loop runs again.
    PostMessage(WM_FILLVARIABLENAMES, 0, 0);
}

// Binds the editor to pItem, or to nothing when it is null; the controls then show empty texts,
// the first scope and the choice of a new object. The test for a new binding is made before the
// base call, so that it still compares against the item held until now.
void CCreateObjectView::SetAction(CActionItem* pItem, void* pItemList) {
    // A load after the action's other editor wrote it back shows the same action again: only
    // taking an action (another one, or this one pointed at a dropped object) warns.
    const BOOL binding = pItem != m_pActionItem || m_bTakingDrop;
    CObjectActionView::SetAction(pItem, pItemList);
    // The pointer leads into the item and is not owned here. An item of another kind gives null,
    // which makes SaveAction do nothing.
    m_pSpecification = pItem != nullptr
                           ? dynamic_cast<TCreateObjectSpecification*>(pItem->GetSpecification())
                           : nullptr;
    // UpdateCapabilities keeps the old flags when the handler is unnamed or not found, so without
    // this reset the flags of the previous object would govern the new one.
    if (binding)
        m_capabilities = ed::kCapabilitiesUnknown;
    UpdateCapabilities();
    // Without a window there is nothing to fill yet; OnInitialUpdate loads the action once the
    // controls exist.
    if (GetSafeHwnd() != nullptr) {
        LoadAction(binding);
        EnableControls();
    }
    m_bLoaded = TRUE;
}

// The pointer is dropped before the base lets go of the item, so a later load shows blanks and a
// later save returns at once.
void CCreateObjectView::DetachAction() {
    m_pSpecification = nullptr;
    CObjectActionView::DetachAction();
}

// Asks the handler named in the object's identity for its flags. No specification resets them to
// unknown; an empty handler name or a handler without information leaves them as they were.
void CCreateObjectView::UpdateCapabilities() {
    if (m_pSpecification == nullptr) {
        m_capabilities = ed::kCapabilitiesUnknown;
        return;
    }
    const std::string& handler = m_pSpecification->GetIdentity().GetHandlerName();
    if (handler.empty())
        return;
    MetaObj::CMetaObject meta;
    // The information comes with a reference that must be released here once the flags are read.
    if (MetaObj::CMetaObjectHandlerInfo* pInfo = meta.GetHandlerInfo(handler.c_str())) {
        m_capabilities = pInfo->FilterCapabilities(ed::kCapabilitiesUnknown);
        pInfo->Release();
    }
}

// Leaves the combo without a selection or text, so a caller that shows an action has to set both
// again, as LoadAction does.
void CCreateObjectView::FillScopes() {
    // Filled anew at every load: a stored scope the list does not know is added for its action
    // only, and the class-file scopes belong to class-file actions only.
    m_scope.ResetContent();
    for (const std::string& scope : ed::CreateObjectScopes(IsClassFileAction()))
        m_scope.AddString(scope.c_str());
}

// Shows the specification in the controls, and blanks when there is none. bBinding decides only
// whether an object that cannot be created is warned about; the controls are filled the same way
// either way.
void CCreateObjectView::LoadAction(BOOL bBinding) {
    // The former value is put back at the end instead of FALSE, so a load made during another fill
    // does not end that fill's protection early.
    const BOOL filling = m_bFilling;
    m_bFilling = TRUE;
    CString label;
    CString initString;
    CString expiry;
    CString scope;
    CString name;
    BOOL existing = FALSE;
    if (m_pSpecification != nullptr) {
        CText objectName;
        m_pSpecification->GetObjectName(objectName);
        label = ed::ObjectLabel(m_pSpecification->GetIdentity().IsValid(),
                                std::string(ToCString(objectName)))
                    .c_str();
        initString = ToCString(m_pSpecification->initString);
        expiry = ToCString(m_pSpecification->expiry);
        scope = ToCString(m_pSpecification->instanceScope);
        name = ToCString(m_pSpecification->instanceName);
        existing = m_pSpecification->connectToExisting != 0;
    }
    SetDlgItemText(IDC_OBJECT_LABEL, label);
    m_initString.SetWindowText(initString);
    m_expiry.SetWindowText(expiry);
    // An edit shows a lone CR or LF as a line break of its own; what it shows of the stored
    // texts stands for them until the user changes it.
    m_initString.GetWindowText(m_strShownInitString);
    m_expiry.GetWindowText(m_strShownExpiry);
    // Both buttons are set by hand, because the automatic switching between them happens on
    // clicks, not on calls from the program.
    CheckDlgButton(IDC_CREATE_NEW, existing ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(IDC_GET_EXISTING, existing ? BST_CHECKED : BST_UNCHECKED);

    FillScopes();
    // Read back from the combo itself, so that an index into this vector is also an index into the
    // combo's list.
    std::vector<std::string> entries;
    for (int i = 0; i < m_scope.GetCount(); ++i) {
        CString entry;
        m_scope.GetLBText(i, entry);
        entries.emplace_back(entry.GetString());
    }
    // A result equal to the number of entries means the stored scope is not listed. With three
    // entries the result is 3, AddString puts the scope at index 3 and SetCurSel selects it there.
    // This relies on the scope combo having no CBS_SORT style, since a sorted list could place the
    // new entry elsewhere.
    const int chosen = ed::ChooseScope(entries, std::string(scope.GetString()));
    if (chosen == static_cast<int>(entries.size()))
        m_scope.AddString(scope);
    // A negative choice falls back to the first scope, so the combo does not stay without a
    // selection.
    m_scope.SetCurSel(chosen < 0 ? 0 : chosen);
    // The text as stored, so that an editor closed unchanged writes back what it read.
    if (!scope.IsEmpty())
        m_scope.SetWindowText(scope);
    m_name.SetWindowText(name);
    m_bFilling = filling;

    // The message box runs its own message loop, so it comes after the controls are complete and
    // the filling flag is restored.
    if (m_pSpecification != nullptr && bBinding) {
        MetaObj::CObjectInfo info;
        const BOOL described =
            GetObjectInfo(info, m_pSpecification->GetIdentity().GetFullText().c_str());
        if (ed::WarnsNotCreatable(true, described != FALSE, info.m_firstFlag))
            AfxMessageBox(kNotCreatable, MB_ICONSTOP);
    }
    if (m_name.GetSafeHwnd() != nullptr && m_pSpecification != nullptr)
        m_name.SetFocus();
}

// Tries the container's cached entry under the exact identity, then an object that matches when
// the development path is ignored, then the object's handler. info is written only on success and
// is a copy, so the caller has nothing to free. An identity that IdentityForAction turns into an
// empty text fails at once.
BOOL CCreateObjectView::GetObjectInfo(MetaObj::CObjectInfo& info, LPCSTR lpszIdentity) {
    const std::string identity = ed::IdentityForAction(lpszIdentity);
    if (identity.empty())
        return FALSE;
    if (CObjectContainer* pContainer = GetApplicationObjectContainer()) {
        CObjectCacheEntry* pEntry = pContainer->GetCacheEntryByName(lpszIdentity, nullptr, 0);
        if (pEntry == nullptr) {
            if (CProjectItemObject* pObject = pContainer->FindObjectIgnoringDevPath(lpszIdentity))
                pEntry = pContainer->GetCacheEntry(pObject, nullptr, 0);
        }
        if (pEntry != nullptr) {
            info = pEntry->m_objectInfo;
            return TRUE;
        }
    }
    // The handler is asked only while an action is bound; the cache above is searched without one.
    if (m_pSpecification == nullptr)
        return FALSE;
    MetaObj::CMetaObject meta;
    MetaObj::CObjectInfo* pInfo = nullptr;
    if (meta.GetObjectInfo(&pInfo, lpszIdentity, 0) != MetaObj::kMetaObjOk || pInfo == nullptr)
        return FALSE;
    info = *pInfo;
    // The description belongs to the handler that made it, so it is copied first and then given
    // back under the handler's name, which is parsed out of the identity.
    const CObjectIdentity parsed(lpszIdentity);
    meta.FreeObjectInfo(parsed.GetHandlerName().c_str(), pInfo);
    return TRUE;
}

// Copies the controls into the specification, and does nothing without a specification or a
// window. Scope and name are written at every save, the two edits only when their text has
// changed.
void CCreateObjectView::SaveAction() {
    if (m_pSpecification == nullptr || GetSafeHwnd() == nullptr)
        return;
    CString text;
    m_name.GetWindowText(text);
    m_pSpecification->instanceName = ToCText(text);
    m_scope.GetWindowText(text);
    m_pSpecification->instanceScope = ToCText(text);
    m_initString.GetWindowText(text);
    // The edit may show other line breaks than the stored text has, so comparing with the stored
    // text would report a change nobody made. An untouched box therefore leaves the stored text
    // exactly as it was. After a write the new text becomes the one to compare with at the next
    // save.
    if (text != m_strShownInitString) {
        m_pSpecification->initString = ToCText(text);
        m_strShownInitString = text;
    }
    m_expiry.GetWindowText(text);
    if (text != m_strShownExpiry) {
        m_pSpecification->expiry = ToCText(text);
        m_strShownExpiry = text;
    }
    m_pSpecification->connectToExisting = IsDlgButtonChecked(IDC_GET_EXISTING) == BST_CHECKED;
    // The base comes last, when the specification already holds the new values.
    CObjectActionView::SaveAction();
}

// Scope, name and expiry follow m_bEditable alone. The initialization string and the two radio
// buttons also need the handler's support, so m_capabilities must be up to date before this is
// called.
void CCreateObjectView::EnableControls() {
    const ed::CreateObjectControls enabled = ed::EnabledControls(m_capabilities);
    for (UINT id : {IDC_SCOPE, IDC_NAME, IDC_EXPIRY})
        if (CWnd* pControl = GetDlgItem(static_cast<int>(id)))
            pControl->EnableWindow(m_bEditable);
    if (CWnd* pControl = GetDlgItem(IDC_INIT_STRING))
        pControl->EnableWindow(m_bEditable && enabled.initString);
    for (UINT id : {IDC_CREATE_NEW, IDC_GET_EXISTING})
        if (CWnd* pControl = GetDlgItem(static_cast<int>(id)))
            pControl->EnableWindow(m_bEditable && enabled.instanceChoice);
}

// --- Changes -----------------------------------------------------------------------------------

void CCreateObjectView::OnChanged() {
    // Notices raised while the editor fills its own controls stop here and do not mark the action
    // as changed.
    if (!m_bFilling)
        OnControlChanged();
}

// Answers the message posted by OnInitialUpdate. Filling the list may disturb the edit part of the
// combo, so the text found there is kept and put back, and the filling flag hides both steps from
// OnChanged.
LRESULT CCreateObjectView::OnFillVariableNames(WPARAM, LPARAM) {
    if (m_name.GetSafeHwnd() == nullptr)
        return 0;
    CString typed;
    m_name.GetWindowText(typed);
    const BOOL filling = m_bFilling;
    m_bFilling = TRUE;
    FillObjectVariableCombo(m_name);
    m_name.SetWindowText(typed);
    m_bFilling = filling;
    return 0;
}

// A drag that carries other things besides objects is accepted too, as only the object bit is
// tested.
LRESULT CCreateObjectView::OnQueryDropTarget(WPARAM wParam, LPARAM) {
    return (wParam & kItemDragObject) != 0 ? TRUE : FALSE;
}

// Points the bound action at the dropped object and loads it anew. lParam is a CObList of nodes
// that is only read here, not freed.
LRESULT CCreateObjectView::OnDropObjects(WPARAM, LPARAM lParam) {
    if (m_pActionItem == nullptr)
        return 0;
    // Used only when the editor has no tree of its own: the item is asked for tree 1 if this is
    // its frame editor, else for tree 2.
    const int tree = m_pActionItem->GetFrameEditor() == this ? 1 : 2;
    CActionTreeCtrl* pTree = m_pTreeCtrl != nullptr ? m_pTreeCtrl : m_pActionItem->GetTree(tree);
    if (pTree == nullptr || pTree->GetSafeHwnd() == nullptr)
        return 0;
    // The item is changed in place, so the result is the same pointer that went in; null means
    // that nothing in the drop could be used or the edit was refused.
    CActionItem* pItem = pTree->RetargetByDrop(m_pActionItem, reinterpret_cast<CObList*>(lParam));
    if (pItem == nullptr)
        return 0;
    // The other editor shows the new object without a warning; this one takes the action anew.
    OnControlChanged();
    // SetAction would otherwise see the item it already holds and treat this as a plain reload,
    // with neither a reset of the flags nor a warning about the new object.
    m_bTakingDrop = TRUE;
    SetAction(pItem, m_pItemList);
    m_bTakingDrop = FALSE;
    return 0;
}

// Answering here keeps broadcasts from reaching a handler in the base class's message map.
LRESULT CCreateObjectView::OnBroadcast(WPARAM, LPARAM) {
    return 0;
}

// --- Focus, find and replace -------------------------------------------------------------------

void CCreateObjectView::TakeFocus(CWnd* pFocused) {
    m_pFocused = pFocused;
    for (CSmartComboBox* pCombo : {&m_scope, &m_name}) {
        // A start of -1 removes the selection, so only the box in use shows one.
        if (pCombo != pFocused && pCombo->GetSafeHwnd() != nullptr)
            pCombo->SetEditSel(-1, 0);
    }
    for (CSmartEdit* pEdit : {&m_initString, &m_expiry}) {
        if (pEdit != pFocused && pEdit->GetSafeHwnd() != nullptr) {
            pEdit->SetSel(-1, 0);
            // The boxes are one line high, so a long or multi-line text has to be scrolled to
            // bring the caret back into view.
            pEdit->SendMessage(EM_SCROLLCARET);
        }
    }
}

void CCreateObjectView::OnScopeFocus() {
    TakeFocus(&m_scope);
}

void CCreateObjectView::OnNameFocus() {
    TakeFocus(&m_name);
}

void CCreateObjectView::OnInitStringFocus() {
    TakeFocus(&m_initString);
}

void CCreateObjectView::OnExpiryFocus() {
    TakeFocus(&m_expiry);
}

// Null for a property without a row or with control 0. For the four boxes GetDlgItem returns the
// attached member itself, so callers may compare the result with &m_scope, &m_name and the others.
CWnd* CCreateObjectView::ControlOf(int propertyId) {
    // The credentials have no control.
    const ed::PropertyRow* pRow = ed::FindPropertyRow(kKindCreateObject, propertyId);
    return pRow != nullptr && pRow->control != 0 ? GetDlgItem(static_cast<int>(pRow->control))
                                                 : nullptr;
}

// Describes where a find begins: the property of the box last entered and the start of its
// selection, or the scope when starting from the top or when no box was entered.
BOOL CCreateObjectView::GetFindStart(CActionMatch& match, BOOL bFromTop) {
    CWnd* pControl = bFromTop || m_pFocused == nullptr ? &m_scope : m_pFocused;
    int id = TCreateObjectSpecification::kPropertyInstanceScope;
    for (int candidate : {TCreateObjectSpecification::kPropertyInstanceName,
                          TCreateObjectSpecification::kPropertyInitString,
                          TCreateObjectSpecification::kPropertyExpiry}) {
        // The scope is the preset answer, so only the other three properties need testing.
        if (ControlOf(candidate) == pControl)
            id = candidate;
    }
    int start = 0;
    if (pControl == &m_scope || pControl == &m_name) {
        // The combo packs its selection into one value, start in the low word and end in the high
        // word: a selection from 3 to 7 comes as 0x00070003, and the low word gives 3.
        start = LOWORD(static_cast<CComboBox*>(pControl)->GetEditSel());
    } else {
        int end = 0;
        // The cast relies on m_pFocused being one of the four boxes or null: the combos were
        // handled above, so what remains is an edit.
        static_cast<CEdit*>(pControl)->GetSel(start, end);
    }
    match.SetLocation(id, -1);
    match.SetRange(start, 0);
    return TRUE;
}

void CCreateObjectView::ShowMatch(const CActionMatch& match) {
    // The match's box becomes the focused one, as if the user had gone there.
    const ed::PropertyRow* pRow = MatchRow(match);
    // A match without a text control here leaves focus and selections as they are.
    if (ed::MatchTextControl(*this, pRow) == nullptr)
        return;
    TakeFocus(ControlOf(match.GetPropertyId()));
    // Selecting comes after TakeFocus, which clears the selections of the other boxes.
    ed::SelectMatchText(*this, pRow, match);
}

// --- Layout ------------------------------------------------------------------------------------

void CCreateObjectView::OnSize(UINT nType, int cx, int cy) {
    CFormView::OnSize(nType, cx, cy);
    LayoutControls();
}

// Stretches the wide controls by the change in width since the last layout. If the client area
// goes from 400 to 430, dx is 30 and each listed control grows by 30 while its left edge stays;
// going back to 400 takes the 30 away again. The heights do not change.
void CCreateObjectView::LayoutControls() {
    if (m_name.GetSafeHwnd() == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    const CSize size(client.Width(), client.Height());
    // An empty client area is not recorded, so the next real size is still compared with the last
    // real one.
    if (size.cx == 0 && size.cy == 0)
        return;
    // The first real size only becomes the starting point, as the controls still stand where the
    // template put them.
    if (m_clientSize.cx == 0 && m_clientSize.cy == 0) {
        m_clientSize = size;
        return;
    }
    const int dx = size.cx - m_clientSize.cx;
    m_clientSize = size;
    if (dx == 0)
        return;
    for (UINT id : {IDC_NAME, IDC_SEPARATOR, IDC_VARIABLE_GROUP, IDC_INSTANCE_GROUP,
                    IDC_INIT_STRING, IDC_EXPIRY}) {
        CWnd* pControl = GetDlgItem(static_cast<int>(id));
        if (pControl == nullptr)
            continue;
        CRect rect;
        pControl->GetWindowRect(&rect);
        // GetWindowRect answers in screen coordinates, while MoveWindow expects those of the
        // parent's client area.
        ScreenToClient(&rect);
        pControl->MoveWindow(rect.left, rect.top, rect.Width() + dx, rect.Height());
    }
}
