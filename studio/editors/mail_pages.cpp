/*
 * Edits a mail action through a property sheet of three tabs and lets find and replace work inside
 * the fields. The sheet hands SetAction and SaveAction to its pages; a page copies the
 * specification's texts into members, fills its controls once they exist and writes them back on
 * save. Filling raises change messages like typing does, so m_bFilling mutes the notice to the
 * editor. Find and replace first activate the page that owns the property, then pass the match to
 * it. Tab moves between the pages and the editor's body through the two PreTranslateMessage
 * methods.
 */
#include "studio/editors/mail_pages.h"

#include <string>

#include "model/mail_action.h"
#include "model/property_search.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/frame_wnd.h"
#include "platform/core/resources.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/messages.h"
#include "platform/win32/window_api.h"
#include "studio/editors/action_item.h"
#include "studio/editors/core/editor_records.h"
#include "studio/editors/core/mail_rules.h"
#include "studio/editors/mail_editor.h"
#include "studio/editors/object_action_view.h"
#include "studio/editors/property_match.h"
#include "studio/services/dialog_layout.h"
#include "studio/shell/core/text_conversion.h"

namespace ed = corvane::editors;
namespace res = corvane::res;

namespace {

constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_LEFT;
// ES_NOHIDESEL keeps a selection visible while the focus is elsewhere, so a found match stays
// marked. The price is that old selections must be cleared by hand, which Unselect does.
constexpr DWORD kLine =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_NOHIDESEL;
constexpr DWORD kBox =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
constexpr DWORD kPage = WS_CHILD | DS_CONTROL;

// Each label stands directly before its edit because a label's Alt shortcut moves the focus to the
// next control that can take it. The width of 33 is just a start: OnSize stretches the edits to
// the page's right edge.
const res::DialogItemTemplate kGeneralItems[] = {
    {"STATIC", 1680, "Fro&m:", 7, 9, 30, 8, kLabel, 0},
    {"EDIT", CEmailGeneralPage::IDC_FROM, "", 40, 7, 33, 12, kLine, 0},
    {"STATIC", 1681, "&To:", 7, 27, 30, 8, kLabel, 0},
    {"EDIT", CEmailGeneralPage::IDC_TO, "", 40, 25, 33, 12, kLine, 0},
    {"STATIC", 1682, "&Cc:", 7, 45, 30, 8, kLabel, 0},
    {"EDIT", CEmailGeneralPage::IDC_CC, "", 40, 43, 33, 12, kLine, 0},
    {"STATIC", 1683, "&Bcc:", 7, 63, 30, 8, kLabel, 0},
    {"EDIT", CEmailGeneralPage::IDC_BCC, "", 40, 61, 33, 12, kLine, 0},
    {"STATIC", 1684, "&Subject:", 7, 81, 30, 8, kLabel, 0},
    {"EDIT", CEmailGeneralPage::IDC_SUBJECT, "", 40, 79, 33, 12, kLine, 0},
};
const res::DialogTemplate kGeneral = {0, 0, 80, 98, kPage, 0, "General", nullptr, 0, kGeneralItems};

const res::DialogItemTemplate kOptionsItems[] = {
    {"STATIC", 1749, "&Content type:", 7, 9, 55, 8, kLabel, 0},
    {"COMBOBOX", CEmailOptionsPage::IDC_CONTENT_TYPE, "", 65, 7, 114, 60, kBox, 0},
    {"STATIC", 1750, "Character &set:", 7, 27, 55, 8, kLabel, 0},
    {"COMBOBOX", CEmailOptionsPage::IDC_CHARACTER_SET, "", 65, 25, 114, 100, kBox, 0},
    {"STATIC", 1751, "&Wrap lines at ", 7, 45, 55, 8, kLabel, 0},
    {"EDIT", CEmailOptionsPage::IDC_WRAP, "", 65, 43, 24, 12,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER, 0},
    {"STATIC", 1752, "characters.", 93, 45, 50, 8, kLabel, 0},
    {"STATIC", 1753, "Custom &header lines:", 7, 61, 100, 8, kLabel, 0},
    {"EDIT", CEmailOptionsPage::IDC_HEADER_LINES, "", 7, 72, 172, 38,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
         ES_WANTRETURN | ES_NOHIDESEL,
     0},
};
const res::DialogTemplate kOptions = {0, 0,         186,     117, kPage,
                                      0, "Options", nullptr, 0,   kOptionsItems};

const res::DialogItemTemplate kAttachmentsItems[] = {
    {"SysListView32", CEmailAttachmentsPage::IDC_GRID, "", 7, 7, 172, 81,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_OWNERDRAWFIXED, 0},
};
const res::DialogTemplate kAttachments = {
    0, 0, 186, 95, kPage, 0, "Attachments", nullptr, 0, kAttachmentsItems};

constexpr char kWrapMessageText[] =
    "You have entered an incorrect value for the Wrap Characters field in the Options tab.  The "
    "value must be between 30 and 132.";

// Pixels kept free at the right and bottom edges by the OnSize handlers, wider when the dialog
// font is large.
int Margin() {
    return IsLargeDialogFont() ? 11 : 9;
}

std::string Str(const CText& text) {
    return std::string(ToCString(text).GetString());
}

// The field loses its selection, the caret kept in sight.
void Unselect(CEdit& edit) {
    // Callers pass member controls whose windows may not have been made yet, so a missing handle
    // ends it quietly.
    if (edit.GetSafeHwnd() == nullptr)
        return;
    int start = 0;
    int end = 0;
    edit.GetSel(start, end);
    edit.SetSel(end, end);
    edit.SendMessage(EM_SCROLLCARET);
}

void Unselect(CComboBox& box) {
    // For a combo box a start of -1 removes the selection from its edit part.
    if (box.GetSafeHwnd() != nullptr)
        box.SetEditSel(-1, 0);
}

// Where the selection starts, or the caret if nothing is selected; find begins there. Null and
// other kinds of control give 0.
int EditStart(CWnd* pWnd) {
    if (auto* pEdit = dynamic_cast<CEdit*>(pWnd)) {
        int start = 0;
        int end = 0;
        pEdit->GetSel(start, end);
        return start;
    }
    if (auto* pBox = dynamic_cast<CComboBox*>(pWnd)) {
        // A combo packs both ends in one DWORD, the start in the low word: a selection from 3 to 7
        // comes back as 0x00070003 and gives 3. A value of -1 is the error reply and counts as 0.
        const DWORD sel = pBox->GetEditSel();
        return sel == DWORD(-1) ? 0 : LOWORD(sel);
    }
    return 0;
}

}  // namespace

// --- Page base ---------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CEmailTabPageBase, CPropertyPage)

BEGIN_MESSAGE_MAP(CEmailTabPageBase, CPropertyPage)
ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

CEmailTabPageBase::CEmailTabPageBase(UINT nIDTemplate) : CPropertyPage(nIDTemplate) {}

void CEmailTabPageBase::TrackFocus(CWnd* pControl) {
    m_pCurrentControl = pControl;
    // The upper pane's commands (Save, Insert Meta Tag) belong to the editor again.
    if (CEmailSplitter* pEditor = dynamic_cast<CEmailSplitter*>(FindParentActionWindow(this))) {
        CFrameWnd* pFrame = pEditor->GetParentFrame();
        // The check for the present view avoids activating the editor anew on each move between
        // fields. FALSE asks for no activation notice to the view, since the focus is to stay in
        // the field that just got it.
        if (pFrame != nullptr && pFrame->GetActiveView() != pEditor)
            pFrame->SetActiveView(pEditor, FALSE);
    }
}

void CEmailTabPageBase::NotifyChanged() {
    // Filling a control raises the same change message as typing. Without the m_bFilling test,
    // merely showing an action would mark it as changed.
    if (!m_bFilling && m_pSpecification != nullptr)
        CObjectActionView::NotifyControlChanged(*this);
}

BOOL CEmailTabPageBase::PreTranslateMessage(MSG* pMsg) {
    const bool tab = pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB;
    // Tab, a left click and an Alt shortcut can each take the focus out of an edit. Its selection
    // is collapsed beforehand, because ES_NOHIDESEL would leave it painted in a field the user has
    // left.
    if (tab || pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_SYSCHAR) {
        if (auto* pEdit = dynamic_cast<CEdit*>(CWnd::GetFocus()))
            Unselect(*pEdit);
    }
    // GetKeyState is negative while the key is down, so this is Tab without Shift. On the page's
    // last control it goes to the mail body, and TRUE stops the dialog from also moving the focus.
    // Without a body the normal Tab order applies.
    if (tab && ::GetKeyState(VK_SHIFT) >= 0 && IsBoundaryControl(TRUE)) {
        if (auto* pEditor = dynamic_cast<CEmailSplitter*>(FindParentActionWindow(this))) {
            if (pEditor->GetBody() != nullptr) {
                pEditor->GetBody()->FocusBody();
                return TRUE;
            }
        }
    }
    return CPropertyPage::PreTranslateMessage(pMsg);
}

void CEmailTabPageBase::OnRButtonUp(UINT nFlags, CPoint point) {
    // The sheet's own OnRButtonUp forwards the message in the same way, so a right click on a page
    // climbs past the sheet to the window that holds it.
    if (CWnd* pParent = GetParent())
        pParent->SendMessage(WM_RBUTTONUP, nFlags, MAKELPARAM(point.x, point.y));
}

const ed::PropertyRow* CEmailTabPageBase::MatchRow(const CActionMatch& match) const {
    // The table lists properties of the whole mail kind, so a row alone doesn't show that this
    // page owns it. GetDlgItem settles that: a control from another page isn't found here. A null
    // result also covers a page without a window.
    const ed::PropertyRow* pRow = ed::FindEditorRow(kKindMail, match.GetPropertyId());
    if (pRow == nullptr || pRow->control == 0 || GetSafeHwnd() == nullptr ||
        GetDlgItem(static_cast<int>(pRow->control)) == nullptr)
        return nullptr;
    return pRow;
}

// --- General -----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CEmailGeneralPage, CEmailTabPageBase)

BEGIN_MESSAGE_MAP(CEmailGeneralPage, CEmailTabPageBase)
ON_WM_SIZE()
ON_CONTROL_RANGE(EN_SETFOCUS, CEmailGeneralPage::IDC_FROM, CEmailGeneralPage::IDC_SUBJECT,
                 &CEmailGeneralPage::OnFieldFocus)
ON_CONTROL_RANGE(EN_CHANGE, CEmailGeneralPage::IDC_FROM, CEmailGeneralPage::IDC_SUBJECT,
                 &CEmailGeneralPage::OnFieldChange)
END_MESSAGE_MAP()

CEmailGeneralPage::CEmailGeneralPage()
    : CEmailTabPageBase(res::RegisterDialogOnce(kTemplate, &kGeneral)) {}

CEdit* CEmailGeneralPage::Field(int index) {
    // Index 0 to 4 means From, To, Cc, Bcc, Subject, and the caller must stay in that range. Null
    // means the dialog hasn't been made yet.
    return m_edits[index].GetSafeHwnd() != nullptr ? &m_edits[index] : nullptr;
}

BOOL CEmailGeneralPage::OnInitDialog() {
    CEmailTabPageBase::OnInitDialog();
    for (int i = 0; i < 5; ++i) {
        // The ids must run on from IDC_FROM without a gap in the order From, To, Cc, Bcc, Subject.
        // The message map's ranges and OnFieldFocus rely on the same sequence.
        m_edits[i].SubclassDlgItem(IDC_FROM + i, this);
        m_edits[i].LimitText(kTextLimit);
    }
    Fill();
    return TRUE;
}

void CEmailGeneralPage::Fill() {
    // SetWindowText sends EN_CHANGE, which reaches NotifyChanged through OnFieldChange; the flag
    // has to be up during the whole loop.
    m_bFilling = TRUE;
    for (int i = 0; i < 5; ++i) {
        if (CEdit* pEdit = Field(i))
            pEdit->SetWindowText(m_values[i]);
    }
    m_bFilling = FALSE;
}

void CEmailGeneralPage::SetAction(CActionItem* pItem, void*) {
    // A null item, or one whose specification is of another type, leaves the page unbound: the
    // pointer becomes null, the old values stay in the fields, and SaveAction and NotifyChanged
    // then do nothing to an action.
    m_pSpecification =
        pItem != nullptr ? dynamic_cast<TEmailSpecification*>(pItem->GetSpecification()) : nullptr;
    if (m_pSpecification == nullptr)
        return;
    // This order must match m_edits, m_values and the setter calls in SaveAction; a swap in just
    // one place would move a text to another field.
    const CText* texts[] = {&m_pSpecification->from, &m_pSpecification->to, &m_pSpecification->cc,
                            &m_pSpecification->bcc, &m_pSpecification->subject};
    for (int i = 0; i < 5; ++i)
        m_values[i] = ToCString(*texts[i]);
    // Before the dialog exists the values wait in m_values and OnInitDialog fills them in.
    // Afterwards the controls must be refreshed here, as OnInitDialog won't run again for a new
    // action.
    if (GetSafeHwnd() != nullptr) {
        Fill();
        m_edits[0].SetFocus();
    }
}

BOOL CEmailGeneralPage::SaveAction() {
    // A field without a window is skipped, so m_values still holds what SetAction loaded and that
    // text goes to the setter below.
    for (int i = 0; i < 5; ++i) {
        if (CEdit* pEdit = Field(i))
            pEdit->GetWindowText(m_values[i]);
    }
    if (m_pSpecification == nullptr)
        return TRUE;
    m_pSpecification->SetFrom(CText(m_values[0].GetString()));
    m_pSpecification->SetTo(CText(m_values[1].GetString()));
    m_pSpecification->SetCC(CText(m_values[2].GetString()));
    m_pSpecification->SetBCC(CText(m_values[3].GetString()));
    m_pSpecification->SetSubject(CText(m_values[4].GetString()));
    return TRUE;
}

void CEmailGeneralPage::OnFieldFocus(UINT nID) {
    TrackFocus(Field(int(nID - IDC_FROM)));
}

void CEmailGeneralPage::OnFieldChange(UINT) {
    NotifyChanged();
}

void CEmailGeneralPage::FocusLastControl() {
    if (CEdit* pEdit = Field(4))
        pEdit->SetFocus();
}

BOOL CEmailGeneralPage::IsBoundaryControl(BOOL bForward) {
    // Comparing pointers works here because OnFieldFocus records the address of the m_edits member
    // itself. The Options page records the result of GetDlgItem and compares handles instead.
    CWnd* pBoundary = bForward ? Field(4) : Field(0);
    return pBoundary != nullptr && m_pCurrentControl == pBoundary;
}

BOOL CEmailGeneralPage::GetFindStart(CActionMatch& match, BOOL bFromTop) {
    // If no field has had the focus yet, the search starts in From.
    if (m_pCurrentControl == nullptr)
        m_pCurrentControl = Field(0);
    int property = TEmailSpecification::kPropertyFrom;
    int position = 0;
    if (!bFromTop) {
        // The property numbers must follow the field order for this sum to hold. With the caret at
        // 5 in Cc, index 2, the search starts at kPropertyFrom + 2, position 5. From the top it
        // starts at From, position 0.
        for (int i = 0; i < 5; ++i) {
            if (m_pCurrentControl != nullptr && m_pCurrentControl == Field(i))
                property = TEmailSpecification::kPropertyFrom + i;
        }
        position = EditStart(m_pCurrentControl);
    }
    // The -1 stands for no item, as these properties hold a single text and not a list; the
    // attachments page passes a row there.
    match.SetLocation(property, -1);
    match.SetRange(position, 0);
    return TRUE;
}

void CEmailGeneralPage::ShowMatch(const CActionMatch& match) {
    for (CEdit& edit : m_edits)
        Unselect(edit);
    // Kept for the replace, which selects the range again: the user may have moved since.
    m_nMatchStart = match.GetStart();
    // The end is exclusive, as EM_SETSEL wants it: a match at 4 with length 3 is kept as 4 to 7.
    m_nMatchEnd = match.GetStart() + match.GetLength();
    ed::SelectMatchText(*this, MatchRow(match), match);
}

void CEmailGeneralPage::ReplaceMatch(const CActionMatch& match, LPCSTR, LPCSTR lpszReplacement) {
    const ed::PropertyRow* pRow = MatchRow(match);
    if (CWnd* pEdit = ed::MatchTextControl(*this, pRow)) {
        // Selecting must come before ReplaceMatchText, which gets the replacement for the match
        // and not the field's whole new text. The range is the one ShowMatch stored, so ShowMatch
        // has to run first for the same match.
        pEdit->SendMessage(EM_SETSEL, static_cast<WPARAM>(m_nMatchStart), m_nMatchEnd);
        pEdit->SendMessage(EM_SCROLLCARET);
        ed::ReplaceMatchText(*this, pRow, lpszReplacement);
    }
}

void CEmailGeneralPage::OnSize(UINT nType, int cx, int cy) {
    CEmailTabPageBase::OnSize(nType, cx, cy);
    CRect client;
    GetClientRect(&client);
    for (int i = 0; i < 5; ++i) {
        // WM_SIZE can arrive while the dialog is still being made, before OnInitDialog has
        // attached the edits.
        CEdit* pEdit = Field(i);
        if (pEdit == nullptr)
            continue;
        CRect rect;
        pEdit->GetWindowRect(&rect);
        ScreenToClient(&rect);
        // Just the width changes, up to the margin: a client width of 200, a margin of 9 and a
        // left edge at 60 give 131. The floor of 1 keeps a very narrow page from asking for a
        // negative width.
        pEdit->SetWindowPos(nullptr, 0, 0, std::max(1, client.right - Margin() - rect.left),
                            rect.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// --- Options -----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CEmailOptionsPage, CEmailTabPageBase)

BEGIN_MESSAGE_MAP(CEmailOptionsPage, CEmailTabPageBase)
ON_WM_SIZE()
ON_CBN_SELCHANGE(CEmailOptionsPage::IDC_CHARACTER_SET, &CEmailOptionsPage::OnCharacterSetChange)
ON_CBN_EDITCHANGE(CEmailOptionsPage::IDC_CHARACTER_SET, &CEmailOptionsPage::OnCharacterSetTyped)
ON_CBN_SELCHANGE(CEmailOptionsPage::IDC_CONTENT_TYPE, &CEmailOptionsPage::OnFieldChange)
ON_CBN_EDITCHANGE(CEmailOptionsPage::IDC_CONTENT_TYPE, &CEmailOptionsPage::OnFieldChange)
ON_EN_CHANGE(CEmailOptionsPage::IDC_WRAP, &CEmailOptionsPage::OnFieldChange)
ON_EN_CHANGE(CEmailOptionsPage::IDC_HEADER_LINES, &CEmailOptionsPage::OnFieldChange)
ON_CONTROL_RANGE(CBN_SETFOCUS, CEmailOptionsPage::IDC_CONTENT_TYPE,
                 CEmailOptionsPage::IDC_CHARACTER_SET, &CEmailOptionsPage::OnFieldFocus)
ON_CONTROL_RANGE(EN_SETFOCUS, CEmailOptionsPage::IDC_WRAP, CEmailOptionsPage::IDC_WRAP,
                 &CEmailOptionsPage::OnFieldFocus)
ON_CONTROL_RANGE(EN_SETFOCUS, CEmailOptionsPage::IDC_HEADER_LINES,
                 CEmailOptionsPage::IDC_HEADER_LINES, &CEmailOptionsPage::OnFieldFocus)
END_MESSAGE_MAP()

CEmailOptionsPage::CEmailOptionsPage()
    : CEmailTabPageBase(res::RegisterDialogOnce(kTemplate, &kOptions)) {}

BOOL CEmailOptionsPage::OnInitDialog() {
    CEmailTabPageBase::OnInitDialog();
    // Preparing the smart controls makes their windows anew: no change of the user's.
    m_bFilling = TRUE;
    m_contentType.SubclassDlgItem(IDC_CONTENT_TYPE, this);
    m_characterSet.SubclassDlgItem(IDC_CHARACTER_SET, this);
    m_wrap.SubclassDlgItem(IDC_WRAP, this);
    m_headerLines.SubclassDlgItem(IDC_HEADER_LINES, this);
    // Limits and list entries are set after Initialize, because they would be lost with a window
    // that is made anew.
    m_headerLines.Initialize();
    m_headerLines.LimitText(kHeaderLimit);
    // Three digits are enough for the largest accepted width, 132. A number such as 999 can still
    // be typed, so the range test remains necessary.
    m_wrap.LimitText(3);
    m_contentType.Initialize();
    m_characterSet.Initialize();
    m_contentType.LimitText(kBoxLimit);
    m_characterSet.LimitText(kBoxLimit);
    for (const ed::MailCode& row : ed::MailContentTypes())
        m_contentType.AddString(row.display);
    for (const std::string& entry : ed::MailCharacterSetEntries())
        m_characterSet.AddString(entry.c_str());
    m_bFilling = FALSE;
    // Fill raises and drops m_bFilling itself, and it needs the list entries added above to find
    // the values in. On an unbound page it returns without touching the controls.
    Fill();
    m_characterSet.SetFocus();
    return TRUE;
}

void CEmailOptionsPage::SetAction(CActionItem* pItem, void*) {
    m_pSpecification =
        pItem != nullptr ? dynamic_cast<TEmailSpecification*>(pItem->GetSpecification()) : nullptr;
    if (m_pSpecification == nullptr)
        return;
    // The boxes show display names while the specification keeps stored ones; SaveAction
    // translates back with MailStoredName.
    m_strContentType =
        ed::MailDisplayName(ed::MailContentTypes(), Str(m_pSpecification->contentType)).c_str();
    m_strCharacterSet =
        ed::MailDisplayName(ed::MailCharacterSets(), Str(m_pSpecification->characterSet)).c_str();
    m_strHeaderLines = ed::MailLinesForEdit(Str(m_pSpecification->customHeader)).c_str();
    m_nWrap = ed::MailWrapShown(Str(m_pSpecification->wrap));
    // SaveAction compares against these copies to tell which fields the user touched. They hold
    // the shown form, not the stored one, because that is what the controls give back.
    m_strLoadedContentType = m_strContentType;
    m_strLoadedCharacterSet = m_strCharacterSet;
    m_strLoadedHeaderLines = m_strHeaderLines;
    // Formatted just as Fill formats it, so an untouched field compares equal: 72 is kept as "72"
    // and shown as "72".
    m_strLoadedWrap.Format("%u", m_nWrap);
    if (GetSafeHwnd() != nullptr)
        Fill();
}

void CEmailOptionsPage::ShowInBox(CComboBox& box, const CString& text) {
    int index = -1;
    // The search ignores letter case and stops at the first hit, so a value that differs from an
    // entry in case alone selects that entry and isn't added twice.
    for (int i = 0; i < box.GetCount() && index < 0; ++i) {
        CString entry;
        box.GetLBText(i, entry);
        if (entry.CompareNoCase(text) == 0)
            index = i;
    }
    // A value missing from the list is added so that it can be selected like the others. Empty
    // text isn't added; the index stays at -1, the selection is cleared and the edit part is
    // emptied below. A failed AddString also ends there, with the text put straight into the edit
    // part.
    if (index < 0 && !text.IsEmpty())
        index = box.AddString(text);
    box.SetCurSel(index);
    if (index < 0)
        box.SetWindowText(text);
}

CString CEmailOptionsPage::BoxText(CComboBox& box) {
    CString text;
    // Reads the edit part and not the selected entry, so a typed name that isn't in the list
    // counts too.
    box.GetWindowText(text);
    return text;
}

void CEmailOptionsPage::Fill() {
    if (m_pSpecification == nullptr || m_characterSet.GetSafeHwnd() == nullptr)
        return;
    m_bFilling = TRUE;
    ShowInBox(m_characterSet, m_strCharacterSet);
    ShowInBox(m_contentType, m_strContentType);
    CString wrap;
    wrap.Format("%u", m_nWrap);
    m_wrap.SetWindowText(wrap);
    m_headerLines.SetWindowText(m_strHeaderLines);
    // Has to follow ShowInBox for the character set, whose selected entry decides whether the wrap
    // field is enabled.
    UpdateWrapEnabling();
    m_bFilling = FALSE;
}

unsigned CEmailOptionsPage::WrapInField() {
    CString text;
    m_wrap.GetWindowText(text);
    return ed::MailWrapNumber(text.GetString());
}

BOOL CEmailOptionsPage::IsWrapAcceptable() {
    if (m_wrap.GetSafeHwnd() == nullptr)
        return TRUE;
    // A disabled field passes whatever it contains, since the wrap width doesn't apply to the
    // chosen character set. Before the window exists there is nothing the user could have entered,
    // so that passes as well.
    return !m_wrap.IsWindowEnabled() || ed::IsMailWrapValid(WrapInField());
}

BOOL CEmailOptionsPage::ValidateWrap() {
    if (IsWrapAcceptable())
        return TRUE;
    // The text from the string resources is preferred; the built-in one steps in when that
    // resource isn't present.
    if (res::FindString(kWrapMessage) != nullptr)
        AfxMessageBox(kWrapMessage, MB_OK | MB_ICONSTOP);
    else
        AfxMessageBox(kWrapMessageText, MB_OK | MB_ICONSTOP);
    return FALSE;
}

BOOL CEmailOptionsPage::SaveAction() {
    // If the page was never shown, the specification stays untouched. The wrap range isn't tested
    // in this method; a caller that wants it enforced uses the sheet's ValidateInput or
    // IsInputAcceptable first.
    if (m_characterSet.GetSafeHwnd() == nullptr)
        return TRUE;
    m_strCharacterSet = BoxText(m_characterSet);
    m_strContentType = BoxText(m_contentType);
    m_headerLines.GetWindowText(m_strHeaderLines);
    // The raw text is kept beside the number: the text shows whether the field was touched, the
    // number is what gets stored. With "72" loaded and "80" typed the texts differ, and 80 is
    // formatted and stored.
    CString wrapText;
    m_wrap.GetWindowText(wrapText);
    m_nWrap = ed::MailWrapNumber(wrapText.GetString());
    if (m_pSpecification == nullptr)
        return TRUE;
    // A field still as loaded keeps the stored text: its letter case and line ends.
    if (m_strCharacterSet != m_strLoadedCharacterSet)
        m_pSpecification->SetCharacterSet(CText(
            ed::MailStoredName(ed::MailCharacterSets(), m_strCharacterSet.GetString()).c_str()));
    if (m_strContentType != m_strLoadedContentType)
        m_pSpecification->SetContentType(CText(
            ed::MailStoredName(ed::MailContentTypes(), m_strContentType.GetString()).c_str()));
    if (m_strHeaderLines != m_strLoadedHeaderLines)
        m_pSpecification->SetCustomHeader(
            CText(ed::MailHeaderLinesToStore(m_strHeaderLines.GetString()).c_str()));
    if (wrapText != m_strLoadedWrap) {
        CString wrap;
        wrap.Format("%u", m_nWrap);
        m_pSpecification->SetWrap(CText(wrap.GetString()));
    }
    // What was just saved becomes the new baseline, so a second save writes just the fields edited
    // since.
    m_strLoadedCharacterSet = m_strCharacterSet;
    m_strLoadedContentType = m_strContentType;
    m_strLoadedHeaderLines = m_strHeaderLines;
    m_strLoadedWrap = wrapText;
    return TRUE;
}

void CEmailOptionsPage::UpdateWrapEnabling() {
    if (m_characterSet.GetSafeHwnd() == nullptr)
        return;
    // While a typed name has no selected entry the enabled state is left alone;
    // OnCharacterSetTyped has already enabled the field.
    const int index = m_characterSet.GetCurSel();
    if (index < 0)
        return;
    CString entry;
    // The entry is read from the list and not from the edit part, which still shows the old text
    // while CBN_SELCHANGE is being handled.
    m_characterSet.GetLBText(index, entry);
    m_wrap.EnableWindow(ed::MailWrapApplies(entry.GetString()));
}

void CEmailOptionsPage::OnCharacterSetChange() {
    NotifyChanged();
    UpdateWrapEnabling();
}

void CEmailOptionsPage::OnCharacterSetTyped() {
    // Typed text has no list entry to judge by, so the width is open for input. It then also has
    // to be in range, because IsWrapAcceptable skips just a disabled field.
    m_wrap.EnableWindow(TRUE);
    NotifyChanged();
}

void CEmailOptionsPage::OnFieldChange() {
    NotifyChanged();
}

void CEmailOptionsPage::OnFieldFocus(UINT nID) {
    TrackFocus(GetDlgItem(int(nID)));
}

void CEmailOptionsPage::FocusLastControl() {
    if (m_headerLines.GetSafeHwnd() != nullptr)
        m_headerLines.SetFocus();
}

BOOL CEmailOptionsPage::IsBoundaryControl(BOOL bForward) {
    // Going forward the page ends at the header lines, going backward at the content type.
    CWnd* pBoundary = bForward ? static_cast<CWnd*>(&m_headerLines) : &m_contentType;
    return pBoundary->GetSafeHwnd() != nullptr && m_pCurrentControl != nullptr &&
           m_pCurrentControl->GetSafeHwnd() == pBoundary->GetSafeHwnd();
}

BOOL CEmailOptionsPage::GetFindStart(CActionMatch& match, BOOL bFromTop) {
    // Without a recorded control the one that has the focus now is taken. If it is none of the
    // four fields, the search starts at the content type.
    if (m_pCurrentControl == nullptr)
        m_pCurrentControl = CWnd::GetFocus();
    int property = TEmailSpecification::kPropertyContentType;
    int position = 0;
    if (!bFromTop) {
        const HWND current =
            m_pCurrentControl != nullptr ? m_pCurrentControl->GetSafeHwnd() : nullptr;
        CWnd* pControl = &m_contentType;
        if (current != nullptr && current == m_characterSet.GetSafeHwnd()) {
            property = TEmailSpecification::kPropertyCharacterSet;
            pControl = &m_characterSet;
        } else if (current != nullptr && current == m_wrap.GetSafeHwnd()) {
            property = TEmailSpecification::kPropertyWrap;
            pControl = &m_wrap;
        } else if (current != nullptr && current == m_headerLines.GetSafeHwnd()) {
            property = TEmailSpecification::kPropertyCustomHeader;
            pControl = &m_headerLines;
        }
        // The property and the control are switched together above, so the position is the caret
        // of the field named in the match. With the caret at 12 in the header lines the match
        // starts there; from the top it is the content type at 0.
        position = pControl->GetSafeHwnd() != nullptr ? EditStart(pControl) : 0;
    }
    match.SetLocation(property, -1);
    match.SetRange(position, 0);
    return TRUE;
}

void CEmailOptionsPage::ShowMatch(const CActionMatch& match) {
    const ed::PropertyRow* pRow = MatchRow(match);
    if (pRow == nullptr)
        return;
    ed::SelectMatchText(*this, pRow, match);
    // One other box gives up its selection.
    const int32_t other = pRow->property == TEmailSpecification::kPropertyCharacterSet
                              ? TEmailSpecification::kPropertyContentType
                          : pRow->property == TEmailSpecification::kPropertyCustomHeader
                              ? TEmailSpecification::kPropertyCharacterSet
                              : TEmailSpecification::kPropertyCustomHeader;
    // A match in the character set clears the content type, one in the header lines clears the
    // character set, and one in the content type or wrap field clears the header lines. The type
    // decides which Unselect runs, since a combo's selection belongs to its edit part.
    if (const ed::PropertyRow* pOther = ed::FindPropertyRow(kKindMail, other)) {
        CWnd* pControl = GetDlgItem(static_cast<int>(pOther->control));
        if (auto* pBox = dynamic_cast<CComboBox*>(pControl))
            Unselect(*pBox);
        else if (auto* pEdit = dynamic_cast<CEdit*>(pControl))
            Unselect(*pEdit);
    }
}

void CEmailOptionsPage::ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText,
                                     LPCSTR lpszReplacement) {
    const ed::PropertyRow* pRow = MatchRow(match);
    if (pRow == nullptr)
        return;
    // A box takes the whole new text; the edits replace the selected match.
    if (pRow->access == ed::TextAccess::kComboEdit)
        GetDlgItem(static_cast<int>(pRow->control))
            ->SetWindowText(lpszNewText != nullptr ? lpszNewText : "");
    else
        ed::ReplaceMatchText(*this, pRow, lpszReplacement);
}

void CEmailOptionsPage::OnSize(UINT nType, int cx, int cy) {
    CEmailTabPageBase::OnSize(nType, cx, cy);
    // The header lines are the last control attached in OnInitDialog, so once they have a window
    // the two boxes do as well.
    if (m_headerLines.GetSafeHwnd() == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    const int m = Margin();
    for (CWnd* pBox : {static_cast<CWnd*>(&m_contentType), static_cast<CWnd*>(&m_characterSet)}) {
        CRect rect;
        pBox->GetWindowRect(&rect);
        ScreenToClient(&rect);
        pBox->SetWindowPos(nullptr, 0, 0, std::max(1, client.right - m - rect.left), rect.Height(),
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    CRect rect;
    m_headerLines.GetWindowRect(&rect);
    ScreenToClient(&rect);
    // The header lines take the rest of the page in both directions: with a bottom of 200, a
    // margin of 9 and a top at 120 the height is 71. The boxes above change in width alone.
    m_headerLines.SetWindowPos(nullptr, 0, 0, std::max(1, client.right - m - rect.left),
                               std::max(1, client.bottom - m - rect.top),
                               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// --- Attachments -------------------------------------------------------------------------------

BOOL CAttachmentGridCtrl::SetCellText(int row, int column, const CString& text) {
    // Read before the base call overwrites it. Committing a cell with the same text then doesn't
    // mark the action as changed.
    const CString before = GetItemText(row, column);
    const BOOL result = CFilenameGridListCtrl::SetCellText(row, column, text);
    if (text != before)
        CObjectActionView::NotifyControlChanged(*this);
    return result;
}

IMPLEMENT_DYNAMIC(CEmailAttachmentsPage, CEmailTabPageBase)

BEGIN_MESSAGE_MAP(CEmailAttachmentsPage, CEmailTabPageBase)
ON_WM_SIZE()
ON_WM_PAINT()
END_MESSAGE_MAP()

CEmailAttachmentsPage::CEmailAttachmentsPage()
    : CEmailTabPageBase(res::RegisterDialogOnce(kTemplate, &kAttachments)) {
    // The grid works on the page's own list. The page creates and deletes the records, so after
    // the list changes FillRows must run before the grid is used again.
    m_grid.m_pRowRecords = &m_rows;
}

CEmailAttachmentsPage::~CEmailAttachmentsPage() {
    ClearRows();
}

void CEmailAttachmentsPage::ClearRows() {
    // The list holds untyped pointers that went in as CObject*, so they must come out as CObject*
    // before the cast down. Casting straight to CFilenameItem* could give a wrong address.
    while (!m_rows.IsEmpty())
        delete static_cast<CFilenameItem*>(static_cast<CObject*>(m_rows.RemoveHead()));
}

BOOL CEmailAttachmentsPage::OnInitDialog() {
    CEmailTabPageBase::OnInitDialog();
    m_grid.SubclassDlgItem(IDC_GRID, this);
    CStringArray headings;
    headings.Add("Filenames");
    CUIntArray widths;
    widths.Add(10);
    m_grid.SetColumnsWithDefaultFormats(headings, widths);
    // Rows bound by an earlier SetAction appear now; the column has to exist first.
    m_grid.FillRows();
    return TRUE;
}

BOOL CEmailAttachmentsPage::OnSetActive() {
    if (m_grid.GetSafeHwnd() != nullptr) {
        // An open cell edit is ended before the selection moves to the first row, so it can't go
        // on over a row that is no longer selected.
        if (m_grid.IsEditing())
            m_grid.EndEdit(TRUE);
        m_grid.SelectRow(0, 0);
    }
    return CEmailTabPageBase::OnSetActive();
}

void CEmailAttachmentsPage::SetAction(CActionItem* pItem, void*) {
    m_pSpecification =
        pItem != nullptr ? dynamic_cast<TEmailSpecification*>(pItem->GetSpecification()) : nullptr;
    if (m_pSpecification == nullptr)
        return;
    m_pItem = pItem;
    ClearRows();
    // A null name still gets a row, an empty one, so that row numbers equal list indexes. Find
    // relies on this when it passes a row as the match's item.
    for (uint32_t i = 0; i < m_pSpecification->attachments.GetCount(); ++i) {
        const CText* name = m_pSpecification->attachments.GetTextAt(i);
        m_rows.AddTail(static_cast<CObject*>(
            new CFilenameItem(name != nullptr ? ToCString(*name) : CString())));
    }
    // ClearRows has deleted the records the grid was showing, so a grid that exists is rebuilt at
    // once. Otherwise OnInitDialog does it later.
    if (m_grid.GetSafeHwnd() != nullptr) {
        m_bFilling = TRUE;
        m_grid.FillRows();
        m_bFilling = FALSE;
    }
}

BOOL CEmailAttachmentsPage::SaveAction() {
    if (m_grid.GetSafeHwnd() == nullptr)
        return TRUE;
    // Text still being typed in a cell must reach the row records before they are compared and
    // copied below.
    if (m_grid.IsEditing())
        m_grid.CommitCellEdit();
    if (m_pSpecification == nullptr)
        return TRUE;
    CTextArray& list = m_pSpecification->attachments;
    // Rows the user left alone leave the list as it is.
    bool same = list.GetCount() == uint32_t(m_rows.GetCount());
    uint32_t index = 0;
    // Equal counts are required first, so index stays within the stored list. The loop ends at the
    // first name that differs.
    for (POSITION pos = m_rows.GetHeadPosition(); same && pos != nullptr; ++index) {
        auto* row = static_cast<CFilenameItem*>(static_cast<CObject*>(m_rows.GetNext(pos)));
        same = ToCString(*list.GetTextAt(index)) == row->m_strName;
    }
    if (same)
        return TRUE;
    // One difference rebuilds the whole list in row order, which covers renamed, added, removed
    // and moved rows alike.
    list.DeleteAll();
    for (POSITION pos = m_rows.GetHeadPosition(); pos != nullptr;) {
        auto* row = static_cast<CFilenameItem*>(static_cast<CObject*>(m_rows.GetNext(pos)));
        auto* text = new CText(row->m_strName.GetString());
        // A negative result means the list didn't take the text, so it is deleted here; otherwise
        // the list owns it.
        if (list.AddObject(text) < 0)
            delete text;
    }
    return TRUE;
}

void CEmailAttachmentsPage::FocusLastControl() {
    if (m_grid.GetSafeHwnd() != nullptr)
        m_grid.SetFocus();
}

BOOL CEmailAttachmentsPage::GetFindStart(CActionMatch& match, BOOL bFromTop) {
    int row = 0;
    if (!bFromTop && m_grid.GetSafeHwnd() != nullptr) {
        // No selected row is reported as a negative number and counts as the first row. The
        // position is 0 in both cases, so the search covers the row's name from its start.
        m_grid.GetSelectedRow(&row, nullptr);
        if (row < 0)
            row = 0;
    }
    match.SetLocation(TEmailSpecification::kPropertyAttachment, row);
    match.SetRange(0, 0);
    return TRUE;
}

const corvane::editors::PropertyRow* CEmailAttachmentsPage::GridRow(const CActionMatch& match) {
    namespace ed = corvane::editors;
    const ed::PropertyRow* pRow = ed::FindPropertyRow(kKindMail, match.GetPropertyId());
    if (pRow == nullptr || pRow->control != IDC_GRID || m_grid.GetSafeHwnd() == nullptr)
        return nullptr;
    return pRow;
}

void CEmailAttachmentsPage::ShowMatch(const CActionMatch& match) {
    // The cell is selected as a whole; the match's start and length aren't used, unlike on the
    // text pages.
    if (const corvane::editors::PropertyRow* pRow = GridRow(match))
        m_grid.SelectRow(match.GetItem(), pRow->column);
}

void CEmailAttachmentsPage::ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText, LPCSTR) {
    // The cell takes the complete new text, not the replacement for the match. The grid's own
    // SetCellText runs, so a changed name also tells the editor.
    if (const corvane::editors::PropertyRow* pRow = GridRow(match))
        m_grid.SetCellText(match.GetItem(), pRow->column,
                           lpszNewText != nullptr ? lpszNewText : "");
}

void CEmailAttachmentsPage::OnSize(UINT nType, int cx, int cy) {
    CEmailTabPageBase::OnSize(nType, cx, cy);
    if (m_grid.GetSafeHwnd() == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    const int m = Margin();
    // The margin goes off each side: with 9, a client area of 200 by 100 leaves a grid of 182 by
    // 82 and a column of 173. A page too small for both margins keeps the grid's last place.
    client.DeflateRect(m, m);
    if (client.Width() <= 0 || client.Height() <= 0)
        return;
    m_grid.MoveWindow(&client);
    m_grid.SetColumnWidth(0, std::max(5, client.Width() - m));
}

void CEmailAttachmentsPage::OnPaint() {
    // Default does the normal painting first; the focus frame drawn afterwards would otherwise be
    // painted over.
    Default();
    if (m_grid.GetSafeHwnd() != nullptr && CWnd::GetFocus() == &m_grid)
        m_grid.PaintFrame();
}

// --- Sheet -------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CEmailTabSheet, CPropertySheet)

BEGIN_MESSAGE_MAP(CEmailTabSheet, CPropertySheet)
ON_WM_SIZE()
ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

CEmailTabSheet::CEmailTabSheet() : CPropertySheet("") {
    AddPage(&m_general);
    AddPage(&m_options);
    AddPage(&m_attachments);
}

CEmailTabSheet::~CEmailTabSheet() {
    // The pages are members, gone before the base sheet's destructor would let them go.
    while (GetPageCount() > 0)
        RemovePage(0);
}

CEmailTabPageBase* CEmailTabSheet::ActivePage() const {
    auto* pPage = dynamic_cast<CEmailTabPageBase*>(GetActivePage());
    // A page gets its window when it is first shown, so null covers a page without one, and
    // callers then do nothing.
    return pPage != nullptr && pPage->GetSafeHwnd() != nullptr ? pPage : nullptr;
}

void CEmailTabSheet::SetAction(CActionItem* pItem, void* pItemList) {
    m_general.SetAction(pItem, pItemList);
    m_options.SetAction(pItem, pItemList);
    m_attachments.SetAction(pItem, pItemList);
}

BOOL CEmailTabSheet::SaveAction() {
    // The pages' results aren't looked at, and the answer is TRUE in each case. Refusing bad input
    // is the work of ValidateInput, which must come before this call.
    m_general.SaveAction();
    m_options.SaveAction();
    m_attachments.SaveAction();
    return TRUE;
}

BOOL CEmailTabSheet::IsInputAcceptable() {
    // Of the three pages, Options alone has a field whose content can be refused.
    return m_options.IsWrapAcceptable();
}

BOOL CEmailTabSheet::ValidateInput() {
    if (m_options.ValidateWrap())
        return TRUE;
    // The message has been shown by now. The page is brought forward before the focus is set,
    // because a control on a hidden page can't take it.
    SetActivePage(&m_options);
    CIntegerEdit& wrap = m_options.WrapField();
    if (wrap.GetSafeHwnd() != nullptr) {
        // From 0 to -1 selects the whole text, so the next digit typed replaces the wrong value.
        wrap.SetSel(0, -1);
        wrap.SendMessage(EM_SCROLLCARET);
        wrap.SetFocus();
    }
    return FALSE;
}

void CEmailTabSheet::SelectPageForProperty(int propertyId) {
    switch (ed::MailPaneOf(propertyId)) {
        case ed::MailPane::kOptions:
            SetActivePage(&m_options);
            break;
        case ed::MailPane::kAttachments:
            SetActivePage(&m_attachments);
            break;
        default:
            SetActivePage(&m_general);
            break;
    }
}

BOOL CEmailTabSheet::GetFindStart(CActionMatch& match, BOOL bFromTop) {
    // From the top the search begins on the General page; otherwise it goes on at the page of the
    // property already in the match. Activating comes first because ActivePage needs a page with a
    // window. The page then overwrites the match with its own starting point.
    SelectPageForProperty(bFromTop ? TEmailSpecification::kPropertyFrom : match.GetPropertyId());
    CEmailTabPageBase* pPage = ActivePage();
    return pPage != nullptr ? pPage->GetFindStart(match, bFromTop) : FALSE;
}

void CEmailTabSheet::ShowMatch(const CActionMatch& match) {
    // The match may lie on another tab than the one in front, and selecting text needs that page's
    // controls.
    SelectPageForProperty(match.GetPropertyId());
    if (CEmailTabPageBase* pPage = ActivePage())
        pPage->ShowMatch(match);
}

void CEmailTabSheet::ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText,
                                  LPCSTR lpszReplacement) {
    SelectPageForProperty(match.GetPropertyId());
    if (CEmailTabPageBase* pPage = ActivePage())
        pPage->ReplaceMatch(match, lpszNewText, lpszReplacement);
}

void CEmailTabSheet::FocusActivePage() {
    // The focus enters at the page's last control, the one from which a forward Tab leads back to
    // the body.
    if (CEmailTabPageBase* pPage = ActivePage())
        pPage->FocusLastControl();
}

BOOL CEmailTabSheet::PreTranslateMessage(MSG* pMsg) {
    CWnd* pTabs = GetTabControl();
    // Shift+Tab on the row of tabs goes to the mail body. It is the counterpart of the pages'
    // forward Tab, so the body sits between the last field and the tabs in the Tab order.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB && ::GetKeyState(VK_SHIFT) < 0 &&
        pTabs != nullptr && pMsg->hwnd == pTabs->GetSafeHwnd()) {
        if (auto* pEditor = dynamic_cast<CEmailSplitter*>(FindParentActionWindow(this))) {
            if (pEditor->GetBody() != nullptr) {
                pEditor->GetBody()->FocusBody();
                return TRUE;
            }
        }
    }
    return CPropertySheet::PreTranslateMessage(pMsg);
}

void CEmailTabSheet::OnSize(UINT nType, int cx, int cy) {
    CPropertySheet::OnSize(nType, cx, cy);
}

void CEmailTabSheet::OnRButtonUp(UINT nFlags, CPoint point) {
    if (CWnd* pParent = GetParent())
        pParent->SendMessage(WM_RBUTTONUP, nFlags, MAKELPARAM(point.x, point.y));
}
