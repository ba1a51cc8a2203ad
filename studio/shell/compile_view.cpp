/*
 * Runs a build inside a form window and turns its text output into a filterable list of messages.
 * StartBuild readies a cloned dispatcher and sets the running flag; from then on WindowProc posts
 * a step message whenever the thread's queue is empty, and RunStep executes one step per message.
 * Each step's text is stored in m_stepOutputs, split into rows and message objects, then walked
 * again to tie plain lines to the warning or error before them. m_messages owns the messages while
 * the list rows hold bare pointers to them, so rows have to be cleared before their messages are
 * deleted.
 */
#include "studio/shell/compile_view.h"

#include <algorithm>
#include <cstring>

#include "platform/afx/ddx.h"
#include "platform/afx/document.h"
#include "platform/afx/frame_wnd.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/messages.h"
#include "studio/services/dialog_layout.h"
#include "studio/shell/child_frames.h"
#include "studio/shell/core/build_dispatcher.h"
#include "studio/shell/core/build_summary.h"
#include "studio/shell/core/compile_info.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/rich_print.h"

namespace {

// Has to equal the grey that FilterStrip paints behind its marks. The image list makes exactly
// this colour transparent, so changing one side alone leaves squares around the marks.
constexpr COLORREF kFilterMask = RGB(192, 192, 192);
constexpr int kFilterImageSize = 16;
constexpr int kButtonIconOffset = 10;
constexpr int kButtonTextOffset = -10;

// One filter button. The order of the array matters: CreateFilterBar gives button i picture i of
// the strip, and the message map handles the commands as one range from information to errors. The
// kind is a bit that RefillList adds to its mask, and the tips name what the next click does.
struct FilterButton {
    UINT command;
    int kind;
    const char* showTip;
    const char* hideTip;
};

// The typo of the information button's checked tip is the program's own text.
constexpr FilterButton kFilters[] = {
    {ID_BUILD_SHOW_INFORMATION, kCompileInfoInformation, "Show Information", "Hide Informatoin"},
    {ID_BUILD_SHOW_WARNINGS, kCompileInfoWarning, "Show Warnings", "Hide Warnings"},
    {ID_BUILD_SHOW_ERRORS, kCompileInfoError, "Show Errors", "Hide Errors"},
};

// Why a step failed, on one row.
CString OneLine(CString text) {
    // The pair goes first so that it yields one blank: "a\r\nb" becomes "a b", where replacing the
    // single characters first would leave two blanks.
    text.Replace("\r\n", " ");
    text.Replace('\n', ' ');
    text.Replace('\r', ' ');
    return text;
}

// The decimal number at the start of a text (after blanks); 0 when there is none.
int LeadingNumber(const CString& text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    long long value = 0;
    // Capping after each digit keeps the 64-bit value from overflowing however many digits follow:
    // "99999999999" ends as 2147483647. The first character that is not a digit ends the number,
    // so " 12)" gives 12.
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min<long long>(value * 10 + (*p - '0'), 0x7FFFFFFF);
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

IMPLEMENT_DYNCREATE(CCompileView, CFormView)
IMPLEMENT_DYNCREATE(CBuildOutputDocument, CDocument)

BEGIN_MESSAGE_MAP(CCompileView, CFormView)
ON_WM_SIZE()
ON_WM_DESTROY()
ON_NOTIFY_RANGE(TTN_NEEDTEXTA, ID_BUILD_SHOW_INFORMATION, ID_BUILD_SHOW_ERRORS,
                &CCompileView::OnFilterTipText)
ON_NOTIFY_RANGE(TTN_NEEDTEXTW, ID_BUILD_SHOW_INFORMATION, ID_BUILD_SHOW_ERRORS,
                &CCompileView::OnFilterTipText)
ON_COMMAND_RANGE(ID_BUILD_SHOW_INFORMATION, ID_BUILD_SHOW_ERRORS, &CCompileView::OnFilter)
ON_BN_CLICKED(IDC_BUILD_START_STOP, &CCompileView::OnStartStop)
ON_BN_CLICKED(IDC_BUILD_PRINT, &CCompileView::OnPrint)
ON_LBN_SELCHANGE(IDC_BUILD_OUTPUT_LIST, &CCompileView::OnSelChangeList)
ON_LBN_DBLCLK(IDC_BUILD_OUTPUT_LIST, &CCompileView::OnDblClkList)
END_MESSAGE_MAP()

CCompileView::CCompileView() : CFormView(IDD_BUILD_OUTPUT) {}

CCompileView::~CCompileView() {
    DeleteMessages();
    m_stepOutputs.RemoveAll();
}

// CObList stores pointers without deleting them, so each message is freed here. m_pCurrentLocated
// points into the same list and would dangle if it were kept. Rows hold these pointers too, so a
// caller that goes on using the list empties it first, as StartBuild does.
void CCompileView::DeleteMessages() {
    while (!m_messages.IsEmpty())
        delete m_messages.RemoveHead();
    m_pCurrentLocated = nullptr;
}

// The base class runs this exchange during the initial update, and it gives the three members
// their windows. Until then their m_hWnd is null, which the layout and button code tests for.
void CCompileView::DoDataExchange(CDataExchange* pDX) {
    CFormView::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BUILD_OUTPUT_LIST, m_list);
    DDX_Control(pDX, IDC_BUILD_START_STOP, m_startStop);
    DDX_Control(pDX, IDC_BUILD_PRINT, m_print);
}

// --- What the build commands call -------------------------------------------------------------

void CCompileView::SetDispatcher(TBuildDispatcher* pDispatcher) {
    m_pDispatcher.reset(pDispatcher);
    ShowLocation();
}

void CCompileView::SetBuildTitle(LPCSTR lpszTitle) {
    if (CDocument* pDoc = GetDocument())
        pDoc->SetTitle(lpszTitle);
    // A pane used for a syntax check and then for a compile shows the destination again.
    const BOOL bHasDestination = CString(lpszTitle).CompareNoCase(kSyntaxCheckTitle) != 0;
    for (UINT id : {IDC_BUILD_DESTINATION_LABEL, IDC_BUILD_DESTINATION}) {
        if (CWnd* pWnd = GetDlgItem(id))
            pWnd->EnableWindow(bHasDestination);
    }
}

void CCompileView::SetSummaryInfo(CCompileSummaryInfo* pInfo) {
    m_pSummary.reset(pInfo);
}

// Needs both a dispatcher and a window and otherwise does nothing, so a dispatcher set before the
// window exists is shown only by a later call. The filter buttons take their checked state from
// the configuration here; CreateFilterBar leaves them unchecked.
void CCompileView::ShowLocation() {
    if (m_pDispatcher == nullptr || m_hWnd == nullptr)
        return;
    const TBuildConfig& config = m_pDispatcher->GetConfig();
    SetDlgItemText(IDC_BUILD_SOURCE, ToCString(config.GetSourceDirectory()));
    SetDlgItemText(IDC_BUILD_DESTINATION, ToCString(config.GetDestinationDirectory()));
    SetDlgItemText(IDC_BUILD_CUSTOM_TAGS, ToCString(config.GetCustomTagsDirectory()));
    if (m_filterBar.m_hWnd == nullptr)
        return;
    m_filterBar.CheckButton(ID_BUILD_SHOW_INFORMATION, config.m_bShowInformation);
    m_filterBar.CheckButton(ID_BUILD_SHOW_WARNINGS, config.m_bShowWarnings);
    m_filterBar.CheckButton(ID_BUILD_SHOW_ERRORS, config.m_bShowErrors);
}

// Prepares a run without executing a step: once m_bRunning is set, the next message that reaches
// the window makes WindowProc post the first one. The rows are emptied at the top and the old
// messages deleted further down, so no row is left pointing at a deleted message.
void CCompileView::StartBuild() {
    if (m_pDispatcher == nullptr)
        return;
    // Keeps RunStep out while the dispatcher is being replaced, in case a call made here lets
    // window messages through. Both ways out of the method below clear it again.
    m_bStepGuard = TRUE;
    m_list.ResetContent();
    m_list.Invalidate();
    m_print.EnableWindow(FALSE);
    m_nProcessedOutputs = 0;
    m_pCurrentLocated = nullptr;
    Invalidate();

    // A fresh compiler object for every run.
    m_pDispatcher.reset(m_pDispatcher->Clone());
    if (!m_pDispatcher->IsProduct(kCompilerProductName)) {
        // The run does not start; the user learns why instead of facing an empty list.
        CString text;
        // A dispatcher that is not ready can say why its binding failed; one that is ready but
        // reports another product name gets both names in the text.
        if (!m_pDispatcher->IsReady()) {
            text = ToCString(m_pDispatcher->GetBindFailure());
        } else {
            text.Format("The compiler answers \"%s\" instead of \"%s\"; nothing was run.",
                        static_cast<LPCSTR>(ToCString(m_pDispatcher->GetProductName())),
                        kCompilerProductName);
        }
        AddStudioError(text);
        m_print.EnableWindow(m_list.GetCount() > 0);
        m_bStepGuard = FALSE;
        return;
    }
    SetDlgItemText(IDC_BUILD_PRODUCT, ToCString(m_pDispatcher->GetProductName()) + " " +
                                          ToCString(m_pDispatcher->GetProductVersion()));
    DeleteMessages();
    m_nWarnings = 0;
    m_nErrors = 0;
    m_stepOutputs.RemoveAll();
    m_pDispatcher->Reset();
    m_bRunning = TRUE;
    m_bStepGuard = FALSE;
    UpdateStartButton();
}

// --- The step pump ----------------------------------------------------------------------------

LRESULT CCompileView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Taken before the message is handled, because a view deletes itself during WM_NCDESTROY and
    // its members cannot be read afterwards; for the same reason the test below checks the message
    // before m_hWnd. The copy is still true after the last step, so one surplus step message may
    // follow, which then goes to the base class because m_bRunning is false.
    const BOOL bRunning = m_bRunning;
    LRESULT result = 0;
    // Whichever message was handled, the test that follows may post the next step. The high word
    // of GetQueueStatus holds the kinds of message waiting now, a posted step included, so steps
    // do not pile up and input and painting go first.
    if (bRunning && message == WM_BUILD_STEP)
        RunStep();
    else
        result = CFormView::WindowProc(message, wParam, lParam);
    // The next step waits until the thread has nothing else to do.
    if (bRunning && message != WM_NCDESTROY && m_hWnd != nullptr &&
        HIWORD(::GetQueueStatus(QS_ALLINPUT)) == 0)
        PostMessage(WM_BUILD_STEP);
    return result;
}

// Runs one step, or closes the run when RunNextStep returns false. Each step's text is processed
// at once, so rows of every kind appear while the build goes on. The closing RefillList applies
// the filter and rebuilds the list from m_messages, which also drops rows without a message, such
// as plain text before the first warning or error.
void CCompileView::RunStep() {
    // A compiler call may run a nested message loop: no second step or start inside it.
    if (m_bStepGuard)
        return;
    m_bStepGuard = TRUE;
    if (m_pDispatcher != nullptr && m_bRunning) {
        if (m_pDispatcher->RunNextStep()) {
            CString output = ToCString(m_pDispatcher->GetOutput());
            // A step that did not run or broke is an error of the run, not an empty step.
            if (m_pDispatcher->StepFailed())
                output += "ERROR: " + OneLine(ToCString(m_pDispatcher->GetFailure())) + "\n";
            m_stepOutputs.Add(output);
            ProcessNewOutput();
        } else {
            m_pDispatcher->Stop();
            m_bRunning = FALSE;
            UpdateStartButton();
            ProcessNewOutput();
            // The summary uses the final counts, so the output is processed before it. It also has
            // to be in m_messages before RefillList, which shows only what it finds there.
            AddSummary();
            RefillList();
        }
    }
    m_print.EnableWindow(m_list.GetCount() > 0);
    m_bStepGuard = FALSE;
}

// --- Rows and messages ------------------------------------------------------------------------

void CCompileView::ProcessNewOutput() {
    // The waiting outputs are all split before any row is examined, because ParseLocation reads up
    // to four rows past a warning or error. Rows before firstRow were dealt with by earlier calls.
    const int firstRow = m_list.GetCount();
    for (INT_PTR i = m_nProcessedOutputs; i < m_stepOutputs.GetSize(); ++i)
        SplitOutputLines(m_stepOutputs[i]);
    const int endRow = m_list.GetCount();
    for (int row = firstRow; row < endRow; ++row) {
        auto* pInfo = static_cast<CCompileInfo*>(m_list.GetItemDataPtr(row));
        if (pInfo != nullptr) {
            if (pInfo->m_nKind == kCompileInfoWarning || pInfo->m_nKind == kCompileInfoError) {
                m_pCurrentLocated = static_cast<CWarningInfo*>(pInfo);
                ParseLocation(row);
            }
            continue;
        }
        // Plain text before the first warning or error has no message to join and stays a row
        // without one.
        if (m_pCurrentLocated == nullptr)
            continue;
        // Each continuation becomes the current message, so the next plain line is inserted behind
        // it: a warning W followed by lines a and b is stored as W, a, b, while inserting both
        // behind W would give W, b, a. An information row does not end the chain, so the current
        // message need not be the tail and has to be searched for.
        std::unique_ptr<CWarningInfo> pContinuation = m_pCurrentLocated->Duplicate();
        m_list.GetText(row, pContinuation->m_strText);
        // The located message is near the end of the list: look for it from there.
        POSITION pos = m_messages.GetTailPosition();
        while (pos != nullptr && m_messages.GetAt(pos) != m_pCurrentLocated)
            m_messages.GetPrev(pos);
        if (pos != nullptr)
            m_messages.InsertAfter(pos, pContinuation.get());
        else
            m_messages.AddTail(pContinuation.get());
        // Released only after the list has taken the pointer, so the copy is still freed if the
        // insertion throws.
        m_pCurrentLocated = pContinuation.release();
        m_list.SetItemDataPtr(row, m_pCurrentLocated);
    }
    m_nProcessedOutputs = static_cast<int>(m_stepOutputs.GetSize());
}

// Only text ended by a newline becomes a row, which is why RunStep ends its failure text with one.
// Empty lines and LINE2 lines are dropped and LINE1 is renamed, so "ERROR: a\nLINE1: 5\nLINE2:
// 7\n" leaves the two lines "ERROR: a" and "LINE: 5". ParseLocation relies on that single LINE
// row.
void CCompileView::SplitOutputLines(const CString& text) {
    int start = 0;
    for (int end = text.Find('\n'); end >= 0; end = text.Find('\n', start)) {
        CString line = text.Mid(start, end - start);
        start = end + 1;
        if (line.IsEmpty() || line.Find("LINE2:") >= 0)
            continue;
        line.Replace("LINE1:", "LINE:");
        AddOutputLine(line);
    }
    if (!text.IsEmpty())
        Invalidate();
}

// The tests run in a fixed order, so a line that holds several tags takes the first match:
// information, error, warning, then text. The number given to Mid is the length of the tag with
// its blank, for example 7 for "ERROR: ".
void CCompileView::AddOutputLine(const CString& line) {
    if (line.Find("INFO: ") >= 0) {
        AddMessage(new CCompileInfo, line.Mid(6), kCompileImageInformation, "INFO: ");
    } else if (line.Find("ERROR: ") >= 0) {
        AddMessage(new CErrorInfo, line.Mid(7), kCompileImageError, "ERROR: ");
        ++m_nErrors;
    } else if (line.Find("WARNING: ") >= 0) {
        AddMessage(new CWarningInfo, line.Mid(9), kCompileImageWarning, "WARNING: ");
        ++m_nWarnings;
    } else {
        // Item data 0 marks the row as plain text; ProcessNewOutput later turns it into a
        // continuation if a warning or error came before it.
        m_list.AddItem(line.Find("TEXT: ") >= 0 ? line.Mid(6) : line, 0);
    }
}

// The message must come from new, since DeleteMessages deletes it. The row keeps the same pointer
// as its item data, so the message has to outlive the row.
void CCompileView::AddMessage(CCompileInfo* pInfo, const CString& text, int image, LPCSTR prefix) {
    pInfo->m_strText = text;
    pInfo->m_nImage = image;
    pInfo->m_strPrefix = prefix;
    m_messages.AddTail(pInfo);
    AddMessageRow(pInfo);
}

void CCompileView::AddMessageRow(CCompileInfo* pInfo) {
    m_list.AddItem(pInfo->m_strText, reinterpret_cast<DWORD_PTR>(pInfo));
}

void CCompileView::AddStudioError(const CString& text) {
    AddMessage(new CErrorInfo, text, kCompileImageError, "ERROR: ");
    ++m_nErrors;
}

// Reads the rows after a warning or error in a fixed order: FILE, ACTION, OUTPUT, LINE. It stops
// where the list ends, and fields not reached keep their values. The cast is unchecked, so the row
// must belong to a warning or an error.
void CCompileView::ParseLocation(int row) {
    auto* pInfo = static_cast<CWarningInfo*>(m_list.GetItemDataPtr(row));
    if (pInfo == nullptr)
        return;
    const int count = m_list.GetCount();
    CString text;
    if (row + 1 >= count)
        return;
    m_list.GetText(row + 1, text);
    if (text.Find("FILE: ") >= 0)
        pInfo->m_strFilePath = text.Mid(6);

    if (row + 2 >= count)
        return;
    m_list.GetText(row + 2, text);
    if (text.Find("ACTION: ") >= 0) {
        // The part up to the first ": " is dropped: "ACTION: Main: Show" gives "Main: Show" and
        // then "Show". Without a second separator the whole text is kept.
        CString location = text.Mid(8);
        const int colon = location.Find(": ");
        if (colon >= 0)
            location = location.Mid(colon + 2);
        pInfo->m_strLocation = location;
    }

    if (row + 3 >= count)
        return;
    m_list.GetText(row + 3, text);
    // No OUTPUT row means that the message refers to the action itself, and then no line number is
    // read.
    if (text.Find("OUTPUT: ") < 0) {
        pInfo->m_nOutputKind = kCompileOutputAction;
        return;
    }
    const CString output = text.Mid(8);
    // The comparison ignores case. A text that matches none of the three leaves the output kind
    // unchanged, but the line number is still read.
    if (output.CompareNoCase("Results HTML") == 0)
        pInfo->m_nOutputKind = kCompileOutputResults;
    else if (output.CompareNoCase("No Results HTML") == 0)
        pInfo->m_nOutputKind = kCompileOutputNoResults;
    else if (output.CompareNoCase("Error HTML") == 0)
        pInfo->m_nOutputKind = kCompileOutputError;
    if (row + 4 >= count)
        return;
    m_list.GetText(row + 4, text);
    pInfo->m_nLine = text.Find("LINE: ") >= 0 ? LeadingNumber(text.Mid(6)) : 0;
}

// Does nothing without a formatter. As with step output, only lines ended by a newline are added,
// and empty ones are skipped.
void CCompileView::AddSummary() {
    if (m_pSummary == nullptr)
        return;
    const CString summary = m_pSummary->Format(m_nWarnings, m_nErrors);
    int start = 0;
    for (int end = summary.Find('\n'); end >= 0; end = summary.Find('\n', start)) {
        const CString line = summary.Mid(start, end - start);
        start = end + 1;
        if (!line.IsEmpty())
            AddSummaryLine(line);
    }
}

void CCompileView::AddSummaryLine(const CString& line) {
    auto* pInfo = new CSummaryInfo;
    pInfo->m_strText = line;
    m_messages.AddTail(pInfo);
    AddMessageRow(pInfo);
}

// Without a filter bar each kind counts as unchecked, and RefillList then shows the summary alone.
BOOL CCompileView::IsFilterChecked(UINT nID) {
    return m_filterBar.m_hWnd != nullptr && m_filterBar.IsButtonChecked(static_cast<int>(nID));
}

// Rebuilds the rows from m_messages in stored order, leaving the messages untouched, so a hidden
// kind comes back when its button is checked again. The summary bit is always in the mask: with
// only the error button checked, the mask is summary plus error.
void CCompileView::RefillList() {
    m_list.ResetContent();
    m_list.Invalidate();
    int mask = kCompileInfoSummary;
    for (const FilterButton& filter : kFilters) {
        if (IsFilterChecked(filter.command))
            mask |= filter.kind;
    }
    for (POSITION pos = m_messages.GetHeadPosition(); pos != nullptr;) {
        auto* pInfo = static_cast<CCompileInfo*>(m_messages.GetNext(pos));
        if ((pInfo->m_nKind & mask) != 0)
            AddMessageRow(pInfo);
    }
}

// Works from the rows now in the list rather than from m_messages, so kinds hidden by the filter
// are missing from the report too.
CString CCompileView::BuildPrintText() const {
    CString text;
    if (m_pDispatcher != nullptr) {
        CText description;
        m_pDispatcher->Describe(description);
        text = ToCString(description);
    }
    const int count = m_list.GetCount();
    for (int row = 0; row < count; ++row) {
        const CCompileInfo* pInfo = m_list.RecordOf(row);
        if (pInfo == nullptr)
            continue;
        // The picture decides the prefix. Rows with any other picture print their text bare.
        switch (pInfo->m_nImage) {
            case kCompileImageWarning:
                text += "WARNING: ";
                break;
            case kCompileImageError:
                text += "ERROR: ";
                break;
            case kCompileImageInformation:
                text += "INFO: ";
                break;
            default:
                break;
        }
        text += pInfo->m_strText;
        text += "\n";
    }
    return text;
}

// --- Commands and notifications ---------------------------------------------------------------

void CCompileView::OnFilter(UINT) {
    // A check-style button has already toggled when its command arrives, so the refill reads the
    // new state.
    RefillList();
}

// Serves both the ANSI and the Unicode form of the request, which differ in structure and
// character type. The id is the command that CreateFilterBar gave to the tool.
void CCompileView::OnFilterTipText(UINT id, NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    for (const FilterButton& filter : kFilters) {
        if (filter.command != id)
            continue;
        const char* tip = IsFilterChecked(id) ? filter.hideTip : filter.showTip;
        if (pNMHDR->code == TTN_NEEDTEXTA) {
            auto* pText = reinterpret_cast<TOOLTIPTEXTA*>(pNMHDR);
            // strncpy adds no terminator when the text fills the space, so the last character is
            // set by hand.
            std::strncpy(pText->szText, tip, sizeof(pText->szText) - 1);
            pText->szText[sizeof(pText->szText) - 1] = '\0';
            pText->lpszText = pText->szText;
        } else {
            auto* pText = reinterpret_cast<TOOLTIPTEXTW*>(pNMHDR);
            size_t i = 0;
            // Going through unsigned char keeps a byte above 127 from being sign-extended into a
            // wrong wide character. The bound leaves room for the terminator.
            for (; tip[i] != '\0' && i + 1 < std::size(pText->szText); ++i)
                pText->szText[i] = static_cast<WCHAR>(static_cast<unsigned char>(tip[i]));
            pText->szText[i] = 0;
            pText->lpszText = pText->szText;
        }
        return;
    }
}

void CCompileView::OnStartStop() {
    if (!m_bRunning) {
        StartBuild();
    } else {
        // Stopping only clears the flag, after which a waiting step message goes to the base class
        // instead of RunStep. The summary and the closing refill belong to the end that RunStep
        // itself reaches.
        m_bRunning = FALSE;
    }
    UpdateStartButton();
}

void CCompileView::OnPrint() {
    CRichPrint print(this);
    CString title;
    if (CDocument* pDoc = GetDocument())
        title = pDoc->GetTitle();
    print.m_strTitle = "Corvane Compile Infomation(" + title + ")";
    print.Print(BuildPrintText());
}

void CCompileView::OnSelChangeList() {
    // A smaller count means that the click deselected a row, so the whole group goes: with three
    // rows selected, clicking one leaves two, and everything is cleared. Clicking an unselected
    // row makes four, and only the new row's group stays selected. SetSel sends no selection
    // notification, so this does not call itself.
    if (m_list.GetSelCount() < m_nPrevSelCount)
        m_list.SetSel(-1, FALSE);
    else
        SelectMessageGroup();
    m_nPrevSelCount = m_list.GetSelCount();
}

// Selects the caret's message with its continuation rows. With a warning in row 4, continuations
// in rows 5 to 7 and the caret on 6, the upward walk takes 5 and 4, the downward walk takes 7, and
// row 6 is selected last.
void CCompileView::SelectMessageGroup() {
    const int caret = m_list.GetCaretIndex();
    m_list.SetSel(-1, FALSE);
    if (caret < 0)
        return;
    auto isContinuation = [this](int row) {
        const CCompileInfo* pInfo = m_list.RecordOf(row);
        return pInfo != nullptr && pInfo->m_nImage == kCompileImageContinuation;
    };
    if (isContinuation(caret)) {
        // The row is selected before the test, so the message that heads the group is included.
        // Rows without a message do not end the walk.
        for (int row = caret - 1; row >= 0; --row) {
            m_list.SetSel(row, TRUE);
            if (m_list.RecordOf(row) != nullptr && !isContinuation(row))
                break;
        }
    }
    const int count = m_list.GetCount();
    for (int row = caret + 1; row < count && isContinuation(row); ++row)
        m_list.SetSel(row, TRUE);
    m_list.SetSel(caret, TRUE);
}

void CCompileView::OnDblClkList() {
    const int caret = m_list.GetCaretIndex();
    // The caret index need not name an existing row when the list is empty, so both bounds are
    // checked.
    if (caret < 0 || caret >= m_list.GetCount())
        return;
    if (auto* pInfo = static_cast<CCompileInfo*>(m_list.GetItemDataPtr(caret)))
        pInfo->GoToSource();
}

// --- Layout -----------------------------------------------------------------------------------

void CCompileView::OnInitialUpdate() {
    // Only the first update builds the pane: the controls are bound once.
    if (m_list.m_hWnd != nullptr) {
        CFormView::OnInitialUpdate();
        return;
    }
    // Has to come first, because the base call binds the controls that the following lines use.
    // The explicit layout at the end is needed because moving a frame to the size it already has
    // sends no WM_SIZE.
    CFormView::OnInitialUpdate();
    CreateFilterBar();
    SizeFrame();
    for (CSXButton* pButton : {&m_startStop, &m_print}) {
        pButton->SetImageOffset(kButtonIconOffset);
        pButton->SetTextOffset(kButtonTextOffset);
    }
    m_print.SetIcon(IDI_BUILD_PRINT, 16, 16);
    m_print.EnableWindow(FALSE);
    UpdateStartButton();
    m_list.SetFocus();
    CRect client;
    GetClientRect(&client);
    RecalcLayout(client.Width(), client.Height());
}

// Puts a toolbar where the form has a static placeholder. The rectangle is read before the
// placeholder is destroyed, and its id passes to the toolbar. If creation fails, the bar keeps a
// null window, which its users test for.
void CCompileView::CreateFilterBar() {
    CWnd* pPlaceholder = GetDlgItem(IDC_BUILD_FILTER_BAR);
    if (pPlaceholder == nullptr)
        return;
    CRect rect;
    pPlaceholder->GetWindowRect(&rect);
    ScreenToClient(&rect);
    pPlaceholder->DestroyWindow();
    if (!m_filterBar.Create(
            WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, rect, this,
            IDC_BUILD_FILTER_BAR))
        return;
    if (m_filterImages.Create(IDB_BUILD_FILTERS, kFilterImageSize, 0, kFilterMask))
        m_filterBar.SetImageList(&m_filterImages);
    TBBUTTON buttons[std::size(kFilters)] = {};
    for (size_t i = 0; i < std::size(kFilters); ++i) {
        buttons[i].iBitmap = static_cast<int>(i);
        buttons[i].idCommand = static_cast<int>(kFilters[i].command);
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].fsStyle = TBSTYLE_CHECK;
    }
    m_filterBar.AddButtons(static_cast<int>(std::size(kFilters)), buttons);
    if (!m_filterTips.Create(this))
        return;
    // The callback text makes the tip ask each time it is shown, so it can follow the button's
    // state. The rectangles come from the bar and are valid only once the buttons have been added.
    for (size_t i = 0; i < std::size(kFilters); ++i) {
        CRect button;
        m_filterBar.GetItemRect(static_cast<int>(i), &button);
        m_filterTips.AddTool(&m_filterBar, LPSTR_TEXTCALLBACK, &button, kFilters[i].command);
    }
    m_filterBar.SetToolTips(&m_filterTips);
}

// Gives the frame its starting size, 575 by 525 with large dialog fonts and 460 by 420 otherwise.
// Only a frame of the text editor's type also gets minimum tracking sizes.
void CCompileView::SizeFrame() {
    CFrameWnd* pFrame = GetParentFrame();
    if (pFrame == nullptr)
        return;
    const bool large = IsLargeDialogFont() != FALSE;
    const int minHeight = large ? 525 : 420;
    if (auto* pTextFrame = dynamic_cast<CMDIChildTextEditWnd*>(pFrame)) {
        pTextFrame->m_nMinTrackWidth = 460;
        pTextFrame->m_nMinTrackHeight = minHeight;
    }
    const int width = large ? 575 : 460;
    const int height = minHeight;
    // Centred in the window that holds the frame, never above or left of it.
    CRect area(0, 0, 0, 0);
    if (CWnd* pParent = pFrame->GetParent())
        pParent->GetClientRect(&area);
    // In an area of 1000 by 700 the smaller frame lands at 270, 140. An area narrower than the
    // frame would give a negative offset, which max turns into 0.
    pFrame->MoveWindow(std::max(0, (area.Width() - width) / 2),
                       std::max(0, (area.Height() - height) / 2), width, height);
}

void CCompileView::OnSize(UINT nType, int cx, int cy) {
    CFormView::OnSize(nType, cx, cy);
    RecalcLayout(cx, cy);
}

// Sizes can arrive before the form has its controls, and a minimised window reports a width of 0;
// both cases return early. Controls keep the top and height they have, apart from the list's
// height and the buttons' top, which follow the client height.
void CCompileView::RecalcLayout(int cx, int cy) {
    CWnd* pGroup = GetDlgItem(IDC_BUILD_LOCATION_GROUP);
    if (pGroup == nullptr || cx <= 0)
        return;
    const int margin = IsLargeDialogFont() ? 11 : 9;
    // GetWindowRect answers in screen coordinates while MoveWindow expects those of the parent,
    // hence the conversion.
    auto placeOf = [this](CWnd* pWnd) {
        CRect rect;
        pWnd->GetWindowRect(&rect);
        ScreenToClient(&rect);
        return rect;
    };
    CRect group = placeOf(pGroup);
    pGroup->MoveWindow(margin, margin, cx - 2 * margin, group.Height());
    // The group box ends at cx - margin, so the fields stop one margin inside it: with cx 460 and
    // margin 9, the group ends at 451 and the fields at 442.
    const int fieldRight = cx - 2 * margin;
    for (UINT id : {IDC_BUILD_SOURCE, IDC_BUILD_DESTINATION, IDC_BUILD_CUSTOM_TAGS}) {
        if (CWnd* pField = GetDlgItem(id)) {
            const CRect field = placeOf(pField);
            pField->MoveWindow(field.left, field.top, std::max(0, fieldRight - field.left),
                               field.Height());
        }
    }
    if (m_filterBar.m_hWnd != nullptr) {
        const CRect bar = placeOf(&m_filterBar);
        m_filterBar.MoveWindow(cx - margin - bar.Width(), bar.top, bar.Width(), bar.Height());
    }
    if (m_list.m_hWnd != nullptr) {
        const CRect list = placeOf(&m_list);
        m_list.MoveWindow(list.left, list.top, std::max(0, cx - 3 * margin),
                          std::max(0, cy - 60 - list.top));
    }
    // The two centres mirror each other: with cx 460 they are 135 and 325, each 135 from its side.
    // The list above leaves 60 pixels free at the bottom, and the buttons start 40 from the
    // bottom.
    const struct {
        CSXButton* button;
        int centre;
    } buttons[] = {{&m_startStop, cx / 4 + 20}, {&m_print, cx * 3 / 4 - 20}};
    for (const auto& placed : buttons) {
        if (placed.button->m_hWnd == nullptr)
            continue;
        const CRect button = placeOf(placed.button);
        placed.button->MoveWindow(placed.centre - button.Width() / 2, cy - 40, button.Width(),
                                  button.Height());
    }
}

void CCompileView::UpdateStartButton() {
    if (m_startStop.m_hWnd == nullptr)
        return;
    // A CString built from MAKEINTRESOURCE loads the string resource with that id instead of
    // copying characters.
    m_startStop.SetWindowText(
        CString(MAKEINTRESOURCE(m_bRunning ? IDS_BUILD_STOP : IDS_BUILD_START)));
    m_startStop.SetIcon(m_bRunning ? IDI_BUILD_STOP : IDI_BUILD_START, 16, 16);
}

// Tells the main frame that this view is going away. The cast gives null when there is no main
// window or it has another type, and then nobody is told.
void CCompileView::OnDestroy() {
    CFormView::OnDestroy();
    if (auto* pFrame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        pFrame->ForgetBuildOutputView();
}
