/*
 * Moves values between a window's controls and program variables, in both directions, and checks
 * their ranges. CWnd::UpdateData builds a CDataExchange and runs DoDataExchange, where DDX_
 * functions copy values and DDV_ functions check them; m_bSaveAndValidate is true from control to
 * variable and false the other way. The exchange remembers the last prepared control, so a DDV_
 * call must directly follow the DDX_ call for its value, or Fail would focus the wrong control. A
 * failure travels as an exception that skips the rest of DoDataExchange and makes UpdateData
 * answer FALSE. Variables copied before that point keep their new values.
 */
#include "platform/afx/ddx.h"

#include <QWidget>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/afx/afx_message_box.h"
#include "platform/core/afx_exception.h"
#include "platform/core/afx_res.h"
#include "platform/win32/message_box.h"
#include "platform/win32/modal_service.h"

namespace {

// The buffer size includes the terminator, hence n + 1: five characters need room for six.
// ReleaseBuffer must follow, because it sets the string's length from what was written.
CString ControlText(HWND control) {
    CString text;
    const int n = ::GetWindowTextLength(control);
    ::GetWindowText(control, text.GetBuffer(n + 1), n + 1);
    text.ReleaseBuffer();
    return text;
}

// Shows a framework prompt with its %1 / %2 filled in.
void Prompt(UINT id, const char* arg1 = nullptr, const char* arg2 = nullptr) {
    CString format;
    format.LoadString(id);
    // Both slots are passed even when a prompt has no placeholders; the unused ones are null.
    const char* args[] = {arg1, arg2};
    CString text;
    AfxFormatStrings(text, format, args, 2);
    // The prompt's string id also serves as its help context id.
    AfxMessageBox(text.GetString(), MB_ICONEXCLAMATION, id);
}

// Whole-text integer parsing: blanks around the number are allowed, anything else is not.
bool ParseSigned(const CString& text, long long minValue, long long maxValue, long long* out) {
    const char* begin = text.GetString();
    char* end = nullptr;
    // A successful strtoll does not clear errno, so an ERANGE left by an earlier call would reject
    // a good number.
    errno = 0;
    const long long v = std::strtoll(begin, &end, 10);
    // If end has not moved, no digits were found, so empty text is refused and not read as 0.
    if (end == begin || errno == ERANGE) {
        return false;
    }
    // Leading blanks are skipped by strtoll itself, so only trailing ones are handled here. "12 "
    // passes, while "12x" and "1 2" stop before the terminator and are refused below.
    while (*end == ' ' || *end == '\t') {
        ++end;
    }
    if (*end != 0 || v < minValue || v > maxValue) {
        return false;
    }
    *out = v;
    return true;
}

bool ParseUnsigned(const CString& text, unsigned long long maxValue, unsigned long long* out) {
    const char* begin = text.GetString();
    while (*begin == ' ' || *begin == '\t') {
        ++begin;
    }
    // strtoull accepts a minus sign and wraps the result, so "-18446744073709551615" would come
    // out as 1 and pass the range check. The blanks are skipped first so that the sign is also
    // found behind them.
    if (*begin == '-') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(begin, &end, 10);
    if (end == begin || errno == ERANGE) {
        return false;
    }
    while (*end == ' ' || *end == '\t') {
        ++end;
    }
    if (*end != 0 || v > maxValue) {
        return false;
    }
    *out = v;
    return true;
}

// Common body for the signed types. T supplies the limits, so a short takes -32768 to 32767, and
// the prompt is the caller's to match its type.
template <class T>
void TextSigned(CDataExchange* pDX, int nIDC, T& value, UINT prompt) {
    const HWND control = pDX->PrepareEditCtrl(nIDC);
    if (!pDX->m_bSaveAndValidate) {
        ::SetWindowText(control, std::to_string(static_cast<long long>(value)).c_str());
        return;
    }
    long long parsed = 0;
    if (!ParseSigned(ControlText(control), std::numeric_limits<T>::min(),
                     std::numeric_limits<T>::max(), &parsed)) {
        Prompt(prompt);
        // Fail throws, so the assignment below runs only for a parsed number, and a refused text
        // leaves value as it was.
        pDX->Fail();
    }
    value = static_cast<T>(parsed);
}

// The unsigned counterpart. The limit is T's maximum, so a BYTE takes 255 and refuses 256, and the
// final cast cannot cut anything off.
template <class T>
void TextUnsigned(CDataExchange* pDX, int nIDC, T& value, UINT prompt) {
    const HWND control = pDX->PrepareEditCtrl(nIDC);
    if (!pDX->m_bSaveAndValidate) {
        ::SetWindowText(control, std::to_string(static_cast<unsigned long long>(value)).c_str());
        return;
    }
    unsigned long long parsed = 0;
    if (!ParseUnsigned(ControlText(control), std::numeric_limits<T>::max(), &parsed)) {
        Prompt(prompt);
        pDX->Fail();
    }
    value = static_cast<T>(parsed);
}

template <class T>
std::string ToText(T value) {
    return std::to_string(value);
}

// Preferred over the template for a double, so a prompt shows 0.5 and not 0.500000. It must stay
// above CheckRange: a double has no argument-dependent lookup, and a later declaration would not
// be found there.
std::string ToText(double value) {
    CString text;
    text.Format("%g", value);
    return text.GetString();
}

// Both bounds are inclusive. When loading controls nothing is checked, so a variable outside its
// range can still be shown.
template <class T>
void CheckRange(CDataExchange* pDX, T value, T minVal, T maxVal, UINT prompt) {
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) {
        return;
    }
    const std::string low = ToText(minVal);
    const std::string high = ToText(maxVal);
    Prompt(prompt, low.c_str(), high.c_str());
    pDX->Fail();
}

// The button type is a number in the low style bits, not a set of flags, so it is masked and
// compared whole. Testing single bits would confuse types: BS_GROUPBOX, 7, contains the bit of
// BS_RADIOBUTTON, 4.
bool IsRadio(HWND control) {
    const DWORD type = static_cast<DWORD>(::GetWindowLong(control, GWL_STYLE)) & BS_TYPEMASK;
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

}  // namespace

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

// Does not answer null: a missing control ends in an exception that UpdateData catches, so callers
// use the handle without testing it.
HWND CDataExchange::PrepareCtrl(int nIDC) {
    HWND control = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC) : nullptr;
    if (!control) {
        // A missing control is a programming error: said aloud, and the exchange stops here.
        corvane::modal::ReportFault("data exchange with control " + std::to_string(nIDC) +
                                    ", which the window does not have");
        AfxThrowNotSupportedException();
    }
    m_hWndLastControl = control;
    // Cleared because the previous control may have been an edit control.
    m_bEditLastControl = FALSE;
    m_idLastControl = static_cast<UINT>(nIDC);
    return control;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    HWND control = PrepareCtrl(nIDC);
    // Has to come after PrepareCtrl, which clears the flag.
    m_bEditLastControl = TRUE;
    return control;
}

// Ends the exchange in both directions, but moves the focus only when saving, when the user has an
// entry to correct. The window test covers a control destroyed since it was prepared.
void CDataExchange::Fail() {
    if (!m_bSaveAndValidate) {
        AfxThrowUserException();
    }
    if (m_hWndLastControl && ::IsWindow(m_hWndLastControl)) {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl) {
            if (CWnd* edit = CWnd::FromHandle(m_hWndLastControl)) {
                // With the text selected, the next key typed replaces the refused entry. The slot
                // is called by name through Qt's meta-object system, so a misspelt name would show
                // up at run time and not when compiling.
                if (QWidget* widget = edit->GetWidget(); widget && widget->inherits("QLineEdit")) {
                    QMetaObject::invokeMethod(widget, "selectAll");
                }
            }
        }
    }
    AfxThrowUserException();
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CUserException* e) {
        // These exceptions are caught by pointer and must be released with Delete. Other exception
        // types pass through to the caller of UpdateData.
        e->Delete();
        return FALSE;
    } catch (CNotSupportedException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // Attaches once: on later exchanges the object already has its window and nothing happens, in
    // either direction. The remembered last control then stays the one before it.
    if (rControl.m_hWnd) {
        return;
    }
    const HWND control = pDX->PrepareCtrl(nIDC);
    rControl.SubclassWindow(control);
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    const HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = ControlText(control);
    } else {
        ::SetWindowText(control, value.GetString());
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    TextSigned(pDX, nIDC, value, AFX_IDP_PARSE_INT);
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
    TextUnsigned(pDX, nIDC, value, AFX_IDP_PARSE_UINT);
}

void DDX_Text(CDataExchange* pDX, int nIDC, short& value) {
    TextSigned(pDX, nIDC, value, AFX_IDP_PARSE_INT);
}

void DDX_Text(CDataExchange* pDX, int nIDC, long& value) {
    // The Windows version's long was 32 bits; the range check keeps that.
    int32_t narrow = static_cast<int32_t>(value);
    // The limits come from int32_t, so 2147483648 is refused even where long has 64 bits.
    TextSigned(pDX, nIDC, narrow, AFX_IDP_PARSE_INT);
    value = narrow;
}

void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) {
    TextUnsigned(pDX, nIDC, value, AFX_IDP_PARSE_BYTE);
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
    const HWND control = pDX->PrepareEditCtrl(nIDC);
    if (!pDX->m_bSaveAndValidate) {
        CString text;
        // Fifteen significant digits keep 0.1 as "0.1"; seventeen would show 0.10000000000000001.
        text.Format("%.15g", value);
        ::SetWindowText(control, text.GetString());
        return;
    }
    const CString text = ControlText(control);
    char* end = nullptr;
    const double parsed = std::strtod(text.GetString(), &end);
    while (end && (*end == ' ' || *end == '\t')) {
        ++end;
    }
    // strtod also reads "inf" and "nan" and turns 1e999 into infinity, so the result must be
    // tested for being finite as well.
    if (end == text.GetString() || !end || *end != 0 || !std::isfinite(parsed)) {
        Prompt(AFX_IDP_PARSE_REAL);
        pDX->Fail();
    }
    value = parsed;
}

// The value is the button state as a number: 0 unchecked, 1 checked, 2 indeterminate. A
// three-state box therefore does not fit a plain true or false.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    const HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessage(control, BM_GETCHECK, 0, 0));
    } else {
        ::SendMessage(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

// nIDC names the first button of the group, and value is a zero-based position among its radio
// buttons. Saving gives -1 when none is checked, and loading -1 unchecks them all.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = -1;
    }
    int index = 0;
    // The group runs from the first button to the next control with WS_GROUP.
    while (control) {
        if (IsRadio(control)) {
            if (pDX->m_bSaveAndValidate) {
                if (::SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED) {
                    value = index;
                }
            } else {
                ::SendMessage(control, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED,
                              0);
            }
            // Counts radio buttons only: with a radio, an edit control and another radio, the
            // second radio has index 1.
            ++index;
        }
        control = ::GetWindow(control, GW_HWNDNEXT);
        // Tested after stepping on, because the first button normally carries WS_GROUP itself and
        // would end the loop at once.
        if (control && (static_cast<DWORD>(::GetWindowLong(control, GWL_STYLE)) & WS_GROUP)) {
            break;
        }
    }
}

// No selection is -1 in both directions: CB_ERR has that value, and CB_SETCURSEL with -1 clears
// the selection.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    const HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        index = static_cast<int>(::SendMessage(control, CB_GETCURSEL, 0, 0));
    } else {
        ::SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
    const HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        // The control's own text comes first. The selected list item is read only when that text
        // is empty, and value ends up empty when nothing is selected either.
        if (::GetWindowTextLength(control) > 0) {
            value = ControlText(control);
            return;
        }
        const LRESULT selected = ::SendMessage(control, CB_GETCURSEL, 0, 0);
        value.Empty();
        if (selected != CB_ERR) {
            const LRESULT n =
                ::SendMessage(control, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0);
            if (n != CB_ERR) {
                ::SendMessage(control, CB_GETLBTEXT, static_cast<WPARAM>(selected),
                              reinterpret_cast<LPARAM>(value.GetBuffer(static_cast<int>(n) + 1)));
                value.ReleaseBuffer();
            }
        }
        return;
    }
    // CB_SELECTSTRING matches the beginning of an item and ignores case, so "Red" can select
    // "Reddish" if that comes first. Text that matches no item is written to the control instead.
    if (::SendMessage(control, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                      reinterpret_cast<LPARAM>(value.GetString())) == CB_ERR) {
        ::SetWindowText(control, value.GetString());
    }
}

// Saving is the same as in DDX_CBString; only the lookup when loading differs. It needs the whole
// item to match, so "Red" no longer selects "Reddish".
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
    if (pDX->m_bSaveAndValidate) {
        DDX_CBString(pDX, nIDC, value);
        return;
    }
    const HWND control = pDX->PrepareCtrl(nIDC);
    const LRESULT found = ::SendMessage(control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(value.GetString()));
    if (found == CB_ERR) {
        ::SetWindowText(control, value.GetString());
    } else {
        ::SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
    }
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
    if (!pDX->m_bSaveAndValidate) {
        // When loading, the limit goes to the control so that it can stop the typing early.
        // EM_LIMITTEXT is an edit control message, so it is sent only after a DDX_ call that used
        // PrepareEditCtrl.
        if (pDX->m_hWndLastControl && pDX->m_bEditLastControl) {
            ::SendMessage(pDX->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
        }
        return;
    }
    if (value.GetLength() > nChars) {
        const std::string limit = std::to_string(nChars);
        Prompt(AFX_IDP_PARSE_STRING_SIZE, limit.c_str());
        pDX->Fail();
    }
}

// Checks the variable that DDX_Text has already filled, not the control. After a refusal the
// variable therefore still holds the out-of-range number.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    CheckRange(pDX, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE);
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
    CheckRange(pDX, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE);
}

void DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal) {
    CheckRange(pDX, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE);
}

void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal) {
    CheckRange(pDX, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE);
}

void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal) {
    CheckRange(pDX, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE);
}

void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal) {
    CheckRange(pDX, static_cast<int>(value), static_cast<int>(minVal), static_cast<int>(maxVal),
               AFX_IDP_PARSE_INT_RANGE);
}

// The comparison uses the full value, but the prompt shows the bounds with six significant digits:
// 1234567 appears as 1.23457e+06.
void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minVal, double maxVal) {
    CheckRange(pDX, value, minVal, maxVal, AFX_IDP_PARSE_REAL_RANGE);
}
