/*
 * Runs a rich edit view that colours markup while it is edited and keeps its own undo history in
 * place of the control's. Typing, deleting, pasting, dropping and template inserts go through
 * CUndoHistory, which reaches the control through Bridge; the control's change notice then arrives
 * in OnChange, which recolours from the edit. Bridge also hands the colourer its text and applies
 * its formats. Positions count a line break as one character, and lines are paragraphs whatever
 * the wrapping. Formats are set by moving the selection, so the recolouring methods save and
 * restore it.
 */
#include "studio/texteditor/syntax_color_edit_view.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/tag_handlers.h"
#include "model/property_search.h"
#include "platform/afx/cmd_target.h"
#include "platform/afx/dc.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/menu.h"
#include "platform/afx/win_app.h"
#include "platform/core/file_api.h"
#include "platform/core/global_memory.h"
#include "platform/win32/caret.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/rich_edit_control.h"
#include "studio/controls/edits/line_info.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/dialogs/options_text_page.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/editor_font.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/shell_menus.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/program_paths.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/texteditor/core/edit_rules.h"
#include "studio/texteditor/text_printer.h"

namespace cc = corvane::controls;
namespace sh = corvane::shell;
namespace te = corvane::texteditor;

namespace {

// Counted by position, not command id, in the popup after PrepareContextMenu has removed the
// placeholder entry where it does not apply. Adding or removing a menu entry above it moves the
// target.
constexpr int kFormatSelectionPosition = 10;
constexpr DWORD kEventMask = 0x280007;
const UINT kBroadcastCodes[] = {kBroadcastWordWrap, 0};
// Its top byte is 1, which no plain RGB colour has, so it cannot be mistaken for a chosen colour.
// As the background it makes LoadTextOptions ask the control for the system window colour.
constexpr COLORREF kAutomaticColor = 0x01FFFFFF;

// The value names of the colour classes, in index order; the variable reference reads the meta
// tag's values.
const char* const kColorNames[] = {"CommentCRF",         "HTMKeywordCRF",    "MetaTagKeywordCRF",
                                   "UnrecognizedTagCRF", "AttributeNameCRF", "AttributeValueCRF",
                                   "DefaultTextCRF",     "MetaTagKeywordCRF"};
// Runs parallel to kColorNames and kDefaultColors: one index k picks the colour value, the bold
// value and the default of the same class. A new class needs an entry in all three, at the same
// place.
const char* const kBoldNames[] = {"CommentBold",         "HTMKeywordBold",    "MetaTagKeywordBold",
                                  "UnrecognizedTagBold", "AttributeNameBold", "AttributeValueBold",
                                  "DefaultTextBold",     "MetaTagKeywordBold"};
// A COLORREF is laid out as 0x00BBGGRR, so 0xFF0000 is blue and 0x0000FF is red, the reverse of
// the HTML order.
constexpr COLORREF kDefaultColors[] = {0x808080, 0xFF0000, 0x008000, 0xFF00FF,
                                       0x800080, 0x0000FF, 0x000000, 0x008000};
constexpr char kTextOptions[] = "TextOptions";

// The selection the position pane shows, shared by every editor view: the pane's text is made
// again only when it moved.
long g_nShownStart = -1;
// Both start at -1, which a caret position does not match, so the first update writes the pane.
// After that a selection with the same two numbers counts as already shown, whichever view it
// belongs to.
long g_nShownEnd = -1;

// The high bit of GetKeyState says the key is down as of the message being handled, so a modifier
// released since then still counts for the key it was pressed with.
bool HeldDown(int vk) {
    return (GetKeyState(vk) & 0x8000) != 0;
}

// The length is passed along with the pointer, so a zero byte inside the text does not cut it
// short.
std::string StdString(const CString& text) {
    return std::string(text.GetString(), static_cast<size_t>(text.GetLength()));
}

CString AfxText(const std::string& text) {
    return CString(text.data(), static_cast<int>(text.size()));
}

// The clipboard's text as UTF-8, every character kept, without changing the clipboard; false
// when it has none.
bool ReadClipboardText(CWnd* owner, std::string* text) {
    // The order of the two tests matters: when the clipboard has no text it is not opened, and
    // when opening fails there is nothing to close. Past this point every path reaches
    // CloseClipboard.
    if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(owner->GetSafeHwnd()))
        return false;
    const bool read = GetClipboardTextUtf8(text);
    CloseClipboard();
    return read;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The colourer's source and sink and the history's target. Lines are paragraphs: the colouring
// and the undo merging count line breaks, whatever the control's wrapping shows.

class CSyntaxColorEditView::Bridge : public ISyntaxTextSource,
                                     public ISyntaxFormatSink,
                                     public IUndoTarget {
public:
    explicit Bridge(CSyntaxColorEditView& view) : view_(view) {}

    // Asked from the view on each call and not stored: the bridge is built in the view's
    // constructor, before the window exists.
    HWND Hwnd() const { return view_.GetSafeHwnd(); }

    int32_t GetTextLength() const override {
        return static_cast<int32_t>(view_.CRichEditView::GetTextLength());
    }
    // Fills exactly to - from bytes of the caller's buffer. When the control returns less, the
    // rest becomes spaces: asked for 10 and given 7, bytes 7 to 9 are blanks, so the colourer does
    // not read uninitialised bytes.
    void GetTextRange(int32_t from, int32_t to, char* out) const override {
        CString text;
        view_.GetRichEditCtrl().GetTextRange(from, to, text);
        const int n = std::min(text.GetLength(), to - from);
        std::memcpy(out, text.GetString(), static_cast<size_t>(std::max(0, n)));
        if (n < to - from)
            std::memset(out + std::max(0, n), ' ', static_cast<size_t>(to - from - std::max(0, n)));
    }
    int32_t LineFromChar(int32_t position) const override {
        return static_cast<int32_t>(corvane::win::RichEditParagraphFromChar(Hwnd(), position));
    }
    int32_t LineIndex(int32_t line) const override {
        // A negative index means there is no such line. The text's length is returned for it, so a
        // caller asking for the line after the last one gets the end of the text and not -1.
        const long index = corvane::win::RichEditParagraphIndex(Hwnd(), line);
        return index < 0 ? GetTextLength() : static_cast<int32_t>(index);
    }
    void ApplyCharFormat(int32_t from, int32_t to, int32_t colorClass, bool force) override {
        (void)force;
        view_.ApplyCharFormat(from, to, colorClass, force);
    }

    bool RequestEdit() override { return view_.RequestEdit() != FALSE; }
    std::string GetTextRange(int32_t from, int32_t to) const override {
        CString text;
        view_.GetRichEditCtrl().GetTextRange(from, to, text);
        return StdString(text);
    }
    void GetSel(int32_t& start, int32_t& end) const override {
        long s = 0;
        long e = 0;
        view_.GetRichEditCtrl().GetSel(s, e);
        start = static_cast<int32_t>(s);
        end = static_cast<int32_t>(e);
    }
    void SetSel(int32_t start, int32_t end) override { view_.GetRichEditCtrl().SetSel(start, end); }
    // The FALSE sent with EM_REPLACESEL matters: the message comes back through OnReplaceSel,
    // which passes FALSE on to the control but turns TRUE into a recorded insert. With TRUE the
    // history's own write would be recorded again. An empty text is sent as WM_CLEAR, which just
    // removes the selection.
    void ReplaceSel(const std::string& text) override {
        if (text.empty())
            view_.SendMessage(WM_CLEAR, 0, 0);
        else
            view_.SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    }
    std::string GetExactRange(int32_t from, int32_t to) const override {
        const std::string shown = GetTextRange(from, to);
        if (shown.find(corvane::win::kRichEditStandIn) == std::string::npos)
            return std::string();
        return corvane::win::RichEditUtf8Range(Hwnd(), from, to);
    }
    void ReplaceSelExact(const std::string& text, const std::string& exact) override {
        if (exact.empty())
            ReplaceSel(text);
        else
            corvane::win::ReplaceRichEditSelUtf8(Hwnd(), exact);
    }
    void RecolorAfterEdit(int32_t position) override { view_.RecolorAfterEdit(position); }

private:
    CSyntaxColorEditView& view_;
};

// ---------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CSyntaxColorEditView, CRichEditView)

BEGIN_MESSAGE_MAP(CSyntaxColorEditView, CRichEditView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_CHAR()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONUP()
ON_WM_CONTEXTMENU()
ON_CONTROL_REFLECT_EX(EN_CHANGE, &CSyntaxColorEditView::OnChange)
ON_MESSAGE(BroadcastMessage, &CSyntaxColorEditView::OnBroadcast)
ON_MESSAGE(kGotoLineMessage, &CSyntaxColorEditView::OnGotoLine)
ON_MESSAGE(WM_UNICHAR, &CSyntaxColorEditView::OnUniChar)
ON_MESSAGE(EM_REPLACESEL, &CSyntaxColorEditView::OnReplaceSel)
ON_MESSAGE(WM_IME_STARTCOMPOSITION, &CSyntaxColorEditView::OnImeStartComposition)
ON_MESSAGE(WM_IME_ENDCOMPOSITION, &CSyntaxColorEditView::OnImeEndComposition)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_BLANK, &CSyntaxColorEditView::OnUpdateIndicatorPosition)
ON_COMMAND(ID_EDIT_SELECT_ALL_ITEMS, &CSyntaxColorEditView::OnEditSelectAll)
ON_UPDATE_COMMAND_UI(ID_EDIT_SELECT_ALL_ITEMS, &CSyntaxColorEditView::OnUpdateEditSelectAll)
ON_COMMAND(ID_EDIT_CUT, &CSyntaxColorEditView::OnEditCut)
ON_COMMAND(ID_EDIT_COPY, &CSyntaxColorEditView::OnEditCopy)
ON_COMMAND(ID_EDIT_CLEAR, &CSyntaxColorEditView::OnEditClear)
ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, &CSyntaxColorEditView::OnUpdateEditClear)
ON_COMMAND(ID_EDIT_PASTE, &CSyntaxColorEditView::OnEditPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, &CSyntaxColorEditView::OnUpdateEditPaste)
ON_COMMAND(ID_EDIT_UNDO, &CSyntaxColorEditView::OnEditUndo)
ON_COMMAND(ID_EDIT_REDO, &CSyntaxColorEditView::OnEditRedo)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, &CSyntaxColorEditView::OnUpdateEditUndo)
ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, &CSyntaxColorEditView::OnUpdateEditRedo)
ON_COMMAND(ID_EDIT_FIND, &CSyntaxColorEditView::OnEditFind)
ON_UPDATE_COMMAND_UI(ID_EDIT_FIND, &CSyntaxColorEditView::OnUpdateEditFind)
ON_COMMAND(ID_EDIT_REPLACE, &CSyntaxColorEditView::OnEditReplace)
ON_UPDATE_COMMAND_UI(ID_EDIT_REPLACE, &CSyntaxColorEditView::OnUpdateEditFind)
ON_COMMAND(ID_EDIT_GOTO, &CSyntaxColorEditView::OnEditGoto)
ON_UPDATE_COMMAND_UI(ID_EDIT_GOTO, &CSyntaxColorEditView::OnUpdateEditGoto)
ON_COMMAND(ID_PRINT_SQL_TEXT, &CSyntaxColorEditView::OnFilePrint)
ON_COMMAND(ID_PRINT_TEXT, &CSyntaxColorEditView::OnFilePrint)
// File > Print prints the text in front, as the view's own Print does.
ON_COMMAND(ID_FILE_PRINT, &CSyntaxColorEditView::OnFilePrint)
ON_COMMAND(ID_EDIT_INSERT, &CSyntaxColorEditView::OnInsertToggle)
END_MESSAGE_MAP()

CSyntaxColorEditView::CSyntaxColorEditView() {
    m_pEdit = &GetRichEditCtrl();
    for (int k = 0; k < kColorClassCount; ++k)
        m_colors[k].color = kDefaultColors[k];
    // The bridge comes first because the colourer gets it as source and sink and the history gets
    // it as target. The history also gets the colourer, so it is made last.
    m_bridge = std::make_unique<Bridge>(*this);
    m_colorizer = std::make_unique<CSyntaxColorizer>(&GetTagHandlerMap());
    m_colorizer->SetSource(m_bridge.get());
    m_colorizer->SetSink(m_bridge.get());
    m_history = std::make_unique<CUndoHistory>(*m_bridge, m_colorizer.get());
    RegisterEditViewResources();
    CBitmap pattern;
    if (pattern.LoadBitmap(IDB_MARGIN_PATTERN))
        m_marginBrush.CreatePatternBrush(&pattern);
}

CSyntaxColorEditView::~CSyntaxColorEditView() {
    // OnDestroy only revokes the target while the window is still there; the object itself stays
    // owned by the view and is freed here.
    if (m_pDropTarget != nullptr) {
        m_pDropTarget->Revoke();
        delete m_pDropTarget;
        m_pDropTarget = nullptr;
    }
}

// ---- Overridables ----

BOOL CSyntaxColorEditView::RequestEdit() {
    // The plain view grants every edit. An override that refuses stops typing, deleting,
    // indenting, pasting and dropping, and the key methods then swallow the key so that the
    // control does not carry it out by itself.
    return TRUE;
}

SnippetRecord* CSyntaxColorEditView::GetEditedSnippet() {
    return nullptr;
}

void CSyntaxColorEditView::SetLeftMargin(int width) {
    m_nLeftMargin = width;
}

void CSyntaxColorEditView::UpdateModifiedMark() {}

void CSyntaxColorEditView::NotifyTextModified() {}

// ---- Set-up ----

int CSyntaxColorEditView::OnCreate(LPCREATESTRUCT lpcs) {
    if (CRichEditView::OnCreate(lpcs) == -1)
        return -1;
    // A markup file of any size may be typed into.
    GetRichEditCtrl().LimitText(0x7FFFFFFE);
    return 0;
}

void CSyntaxColorEditView::OnInitialUpdate() {
    CRichEditView::OnInitialUpdate();
    // The drop target and the broadcast registration are each guarded, so a second initial update
    // neither makes another target nor registers the view twice.
    if (m_pDropTarget == nullptr) {
        m_pDropTarget = new CSyntaxColorEditViewDropTarget(this);
        m_pDropTarget->Register(this);
    }
    InitSyntaxDefaults();
    GetRichEditCtrl().SetEventMask(kEventMask);
    // Keeps the selection visible while another window has the focus, so that text selected from a
    // dialog, such as a found match, can still be seen.
    GetRichEditCtrl().HideSelection(FALSE, TRUE);
    GetRichEditCtrl().SetOptions(ECOOP_XOR, ECO_AUTOWORDSELECTION);
    if (!m_bRegistered) {
        if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
            pBroadcast->RegisterCodes(this, kBroadcastCodes);
        m_bRegistered = TRUE;
    }
}

// Sets the built-in values first and reads the user's options last. LoadTextOptions leaves a
// colour alone when it has no stored value, so the defaults set here are what remains for it.
void CSyntaxColorEditView::InitSyntaxDefaults() {
    m_nWordWrap = cc::GetSmartEditHost().GetWordWrap() == 1 ? WrapToWindow : WrapNone;
    WrapChanged();
    // The two lists pair up by index: an opening text at k is closed by the closing text at k, so
    // \"<@!\" ends at a plain \">\".
    const char* const opens[] = {"<!--", "<@COMMENT>", "<@!"};
    const char* const closes[] = {"-->", "</@COMMENT>", ">"};
    for (int k = 0; k < 3; ++k) {
        std::strncpy(m_szCommentOpen[k], opens[k], sizeof m_szCommentOpen[k] - 1);
        std::strncpy(m_szCommentClose[k], closes[k], sizeof m_szCommentClose[k] - 1);
    }
    for (int k = 0; k < kColorClassCount; ++k)
        m_colors[k].color = kDefaultColors[k];
    m_crBackground = 0xFFFFFF;
    // The keyword file is read only while the colourer has no keywords, so setting the defaults
    // again does not load it a second time.
    if (m_colorizer->GetKeywordCount() == 0)
        m_colorizer->LoadKeywords(corvane::win::NativePathOf(ProgramFilePath("html.ini")));
    LoadTextOptions(FALSE);
}

// Everything outside the view that holds a pointer to it is told before the window goes: the
// broadcaster, the main frame's search target and the drop registration. The base class comes last
// because the earlier steps still need the window.
void CSyntaxColorEditView::OnDestroy() {
    if (m_bRegistered) {
        if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
            pBroadcast->Unregister(this);
        m_bRegistered = FALSE;
    }
    if (sh::CMainFrameServices* pMain = sh::MainFrameServices())
        pMain->ForgetSearchTarget(this);
    if (m_pDropTarget != nullptr)
        m_pDropTarget->Revoke();
    CRichEditView::OnDestroy();
}

// ---- Text options ----

void CSyntaxColorEditView::LoadTextOptions(BOOL recolor) {
    // Reads the stored options and applies them to the control: font, line and character size,
    // margin and background. It can run again on a filled view, so it frees the old font and puts
    // the selection back. The caller decides through recolor whether the colouring is redone.
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    DWORD value = 0;
    profile.GetDword(kTextOptions, "AutoIndent", 1, &value);
    m_bAutoIndent = value == 1;
    value = 4;
    profile.GetDword(kTextOptions, "TabSize", 4, &value);
    // A stored tab size of 0 is ignored and the present size stays; 4 is the value when nothing is
    // stored.
    if (value != 0)
        m_nTabSize = static_cast<int>(value);
    if (profile.GetDword(kTextOptions, "EnableColor", 1, &value))
        m_bEnableColor = value != 0;
    // The result of GetDword is tested here, unlike for the indent, so a class without a stored
    // colour keeps the one it has instead of turning black from the 0 passed as default.
    for (int k = 0; k < kColorClassCount; ++k) {
        if (profile.GetDword(kTextOptions, kColorNames[k], 0, &value))
            m_colors[k].color = value;
    }
    if (profile.GetDword(kTextOptions, "BackgroundCRF", 0, &value))
        m_crBackground = value;
    for (int k = 0; k < kColorClassCount; ++k) {
        if (profile.GetDword(kTextOptions, kBoldNames[k], 0, &value))
            m_colors[k].bold = value != 0;
    }
    const sh::EditorFont editorFont = sh::ReadEditorFont();
    CString face = editorFont.face;
    LONG size = editorFont.size;

    CHARFORMAT2 defaults{};
    defaults.cbSize = sizeof defaults;
    GetRichEditCtrl().GetDefaultCharFormat(defaults);
    // Without a chosen face, both face and size come from the control's default format. Its height
    // is in twips, 20 to a point, so 200 becomes size 10.
    if (face.IsEmpty()) {
        face = defaults.szFaceName;
        size = defaults.yHeight / 20;
    }
    if (size == 0)
        size = 10;
    CClientDC dc(this);
    m_font.DeleteObject();
    // A size of -40 or below is read as negative twips and any other as points. So -200 and 10
    // both give a font height of 10 here and a yHeight of 200 twips in the format below.
    m_font.CreateFont(-std::abs(static_cast<int>(size <= -40 ? -size / 20 : size)), 0, 0, 0,
                      FW_NORMAL, FALSE, FALSE, FALSE, static_cast<BYTE>(dc.GetTextCharset()),
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH, face);

    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    CHARFORMAT2 cf{};
    cf.cbSize = sizeof cf;
    // CFM_BOLD is in the mask while no effect is set, so formatting the whole text removes the
    // bold that the colour classes gave. Colours are outside the mask and stay. The bold returns
    // with the next recolouring.
    cf.dwMask = CFM_BOLD | CFM_FACE | CFM_SIZE | CFM_CHARSET;
    cf.yHeight = size <= -40 ? -size : size * 20;
    cf.bCharSet = static_cast<BYTE>(dc.GetTextCharset());
    cf.bPitchAndFamily = FIXED_PITCH | FF_MODERN;
    std::strncpy(cf.szFaceName, face.GetString(), sizeof cf.szFaceName - 1);
    // Typed text and the text there is both take the face and size.
    GetRichEditCtrl().SetDefaultCharFormat(cf);
    // The formatting below works on a selection, so the whole text is selected for a moment. The
    // user's selection was saved above and is put back near the end of the method.
    if (GetTextLength() > 0) {
        GetRichEditCtrl().SetSel(0, -1);
        GetRichEditCtrl().SetSelectionCharFormat(cf);
    }

    CFont* old = dc.SelectObject(&m_font);
    TEXTMETRIC metrics{};
    // These measurements feed other methods: the line height sizes the caret shown while dragging,
    // and the character width spaces the tab stops. The width is kept at 1 or more, so the stops
    // cannot all fall on zero for want of a width.
    if (dc.GetTextMetrics(&metrics)) {
        m_nLineHeight = metrics.tmHeight + metrics.tmExternalLeading;
        m_nCharWidth = std::max<int>(1, metrics.tmAveCharWidth);
    }
    // The font has to leave the device context before the next call can delete it, since GDI does
    // not delete an object that is still selected.
    dc.SelectObject(old);
    SetLeftMargin(6);
    KeepTextRightOfMargin();
    GetRichEditCtrl().SetBackgroundColor(m_crBackground == kAutomaticColor, m_crBackground);
    GetRichEditCtrl().SetSel(start, end);
    Invalidate();
    if (recolor)
        RecolorAll();
}

// The control applies a paragraph format to the paragraphs of the current selection, so what is
// selected on entry decides which lines get the stops. The stops use m_nCharWidth, so the font
// must have been measured by LoadTextOptions beforehand.
void CSyntaxColorEditView::SetTabStops(int tabSize) {
    PARAFORMAT pf{};
    pf.cbSize = sizeof pf;
    GetRichEditCtrl().GetParaFormat(pf);
    // Set after the read, because reading fills the mask with everything the control reports.
    // Narrowed to the tab stops, the write leaves indents and alignment as they are.
    pf.dwMask = PFM_TABSTOPS;
    pf.cTabCount = MAX_TAB_STOPS;
    for (int k = 0; k < MAX_TAB_STOPS; ++k)
        pf.rgxTabs[k] = (k + 1) * m_nCharWidth * (tabSize - 1) * 20;
    GetRichEditCtrl().SetParaFormat(pf);
}

// ---- Painting and size ----

void CSyntaxColorEditView::OnSize(UINT nType, int cx, int cy) {
    CRichEditView::OnSize(nType, cx, cy);
    m_bWasVisible = IsWindowVisible();
    // A new window size makes the control work out its text area again, so the room for the strip
    // is checked after the base class has handled the size.
    KeepTextRightOfMargin();
}

// Moves the left edge of the text area to the right but not back. With a margin of 6 the text
// starts at 8 or beyond; an edge already there is left alone, which spares the control a new
// layout. A negative margin switches this off, and so does a missing window.
void CSyntaxColorEditView::KeepTextRightOfMargin() {
    if (GetSafeHwnd() == nullptr || m_nLeftMargin < 0)
        return;
    // A gap of two pixels keeps the first character off the strip.
    constexpr int kGap = 2;
    CRect format;
    GetRichEditCtrl().GetRect(&format);
    if (format.left >= m_nLeftMargin + kGap)
        return;
    format.left = m_nLeftMargin + kGap;
    GetRichEditCtrl().SetRect(&format);
}

void CSyntaxColorEditView::OnPaint() {
    if (m_bPassingKey) {
        Default();
        return;
    }
    // The control paints first; the strip then goes over its left edge in the same paint.
    Default();
    if (m_nLeftMargin <= 0 || m_marginBrush.GetSafeHandle() == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    const CRect strip(0, 0, m_nLeftMargin, client.bottom + 2);
    CPaintDC dc(this);
    const COLORREF oldText = dc.SetTextColor(::GetSysColor(COLOR_SCROLLBAR));
    dc.FillRect(&strip, &m_marginBrush);
    dc.SetTextColor(oldText);
}

LRESULT CSyntaxColorEditView::OnBroadcast(WPARAM wParam, LPARAM lParam) {
    // The sender's lParam is read as a yes or no: any value but 0 wraps to the window. The mode is
    // stored before WrapChanged, which works from the stored value.
    if (wParam == kBroadcastWordWrap) {
        m_nWordWrap = lParam != 0 ? WrapToWindow : WrapNone;
        WrapChanged();
    }
    return 0;
}

// ---- Text and colouring ----

CString CSyntaxColorEditView::GetViewText() const {
    CString text;
    GetRichEditCtrl().GetTextRange(0, -1, text);
    return text;
}

void CSyntaxColorEditView::SetViewText(const CString& text) {
    // The old flag is kept and put back, not simply cleared, so a load inside another suppressed
    // stretch does not switch the notices on too early.
    const BOOL suppress = m_bSuppressChange;
    m_bSuppressChange = TRUE;
    SetWindowText(text);
    m_bSuppressChange = suppress;
    // The records hold positions in the text that was just replaced, so they are dropped before
    // anything can be undone. The recolouring follows by hand because OnChange was suppressed
    // during the load.
    m_history->Reset();
    RecolorAll();
    SetSel(0L, 0L);
}

// The counterpart of SetViewText for text with characters the control's bytes cannot hold. It
// takes the same steps: quiet load, empty history, full recolouring, caret at the start.
void CSyntaxColorEditView::SetViewTextUtf8(const std::string& utf8) {
    const BOOL suppress = m_bSuppressChange;
    m_bSuppressChange = TRUE;
    corvane::win::SetRichEditUtf8Text(GetSafeHwnd(), utf8);
    m_bSuppressChange = suppress;
    m_history->Reset();
    RecolorAll();
    SetSel(0L, 0L);
}

std::string CSyntaxColorEditView::GetViewTextUtf8() const {
    return corvane::win::RichEditUtf8Text(GetSafeHwnd());
}

void CSyntaxColorEditView::RecolorAll() {
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    // Formats set while the control does not draw are laid out once, when it draws again.
    SetRedraw(FALSE);
    m_colorizer->Reset();
    m_colorizer->RecolorAll();
    // The selection goes back before the tab stops are set, since applying the formats left it on
    // the last coloured stretch.
    GetRichEditCtrl().SetSel(start, end);
    SetTabStops(m_nTabSize);
    SetRedraw(TRUE);
    Invalidate();
}

void CSyntaxColorEditView::RecolorAfterEdit(int32_t position) {
    (void)position;
    // The position is not used: the colourer itself knows whether an edit waits and where. A
    // second call for the same edit, one from the change notice and one from the code that made
    // it, therefore costs nothing.
    if (!m_colorizer->HasPendingEdit())
        return;
    const auto began = std::chrono::steady_clock::now();
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    // Recolours from the edit on, not the whole text, and leaves the selection on the last stretch
    // it formatted. The time spent is kept in m_nLastRecolorNanos.
    m_colorizer->RecolorFromEdit();
    GetRichEditCtrl().SetSel(start, end);
    m_nLastRecolorNanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now() - began)
                              .count();
}

void CSyntaxColorEditView::ApplyCharFormat(int32_t from, int32_t to, int32_t colorClass,
                                           bool force) {
    (void)force;
    // A class outside the table is shown as plain text instead of reading past the end of
    // m_colors.
    if (colorClass < 0 || colorClass >= kColorClassCount)
        colorClass = kColorText;
    // With colouring off the classes are still kept; only the text colour shows.
    const SyntaxClassColor& c = m_colors[m_bEnableColor ? colorClass : kColorText];
    CHARFORMAT2 cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_COLOR | CFM_BOLD;
    cf.crTextColor = c.color;
    cf.dwEffects = c.bold ? CFE_BOLD : 0;
    // This moves the user's selection and does not restore it. RecolorAll and RecolorAfterEdit do
    // so once around many calls; a new caller has to do the same.
    GetRichEditCtrl().SetSel(from, to);
    GetRichEditCtrl().SetSelectionCharFormat(cf);
}

uint8_t CSyntaxColorEditView::GetCharClass(int position) const {
    return m_colorizer->GetClassAt(position);
}

// Reduces the class bits at the selection's end to one value, the lowest bit winning: bits 0x06
// give 2, not 4. With none of the three bits set the answer is 0. FlashTagStart acts only on 2 and
// 4.
int CSyntaxColorEditView::GetCaretClass() const {
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    const uint8_t cls = m_colorizer->GetClassAt(static_cast<int32_t>(end));
    if (cls & 0x01)
        return 1;
    if (cls & 0x02)
        return 2;
    if (cls & 0x04)
        return 4;
    return 0;
}

BOOL CSyntaxColorEditView::OnChange() {
    // Code that loads text or replays the history sets this flag and does the marking and
    // colouring itself, so the notices raised meanwhile are dropped.
    if (m_bSuppressChange)
        return FALSE;
    UpdateModifiedMark();
    if (m_bRecolorAllPending) {
        // Cleared before the work starts, so a notice that arrives during the full recolouring
        // takes the cheaper path instead of beginning another full one.
        m_bRecolorAllPending = FALSE;
        RecolorAll();
    } else {
        RecolorAfterEdit(-1);
    }
    // With a reflected handler FALSE means not finished, so the parent window still receives
    // EN_CHANGE.
    return FALSE;
}

// ---- Recorded edits ----

void CSyntaxColorEditView::ReplaceSelectionText(const char* text, BOOL recordUndo) {
    InsertText(CString(text != nullptr ? text : ""), recordUndo);
}

void CSyntaxColorEditView::InsertText(const CString& text, BOOL record) {
    m_history->InsertText(StdString(text), record != FALSE);
}

void CSyntaxColorEditView::InsertTextUtf8(const std::string& utf8) {
    const std::string shown = corvane::win::RichEditBytesOfUtf8(utf8);
    if (shown.find(corvane::win::kRichEditStandIn) == std::string::npos) {
        InsertText(AfxText(shown), TRUE);
        return;
    }
    // The text shows stand-ins; the record keeps the characters.
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    // The removal of the selection and the insert share one group, so a single undo brings the
    // replaced text back.
    m_history->BeginGroup();
    if (start != end)
        m_history->DeleteSelection(true);
    // The record covers the text as shown, one position per shown byte: with the insert at 40 and
    // 3 shown bytes it spans 40 to 43. The start read earlier stays right after the deletion,
    // because a removed selection leaves the caret where it began.
    m_history->PushUndoRecord(kUndoInserted, static_cast<int32_t>(start),
                              static_cast<int32_t>(start + static_cast<long>(shown.size())), 0,
                              shown);
    // Applies to the most recent record, so it must directly follow the push above, with no other
    // edit between the two.
    m_history->SetLastRecordExact(utf8);
    corvane::win::ReplaceRichEditSelUtf8(GetSafeHwnd(), utf8);
    RecolorAfterEdit(-1);
    m_history->EndGroup();
}

BOOL CSyntaxColorEditView::Undo() {
    // The replay may write several pieces, and each write raises a change notice. They are
    // suppressed as a whole, and the modified mark is brought up to date once below.
    const BOOL suppress = m_bSuppressChange;
    m_bSuppressChange = TRUE;
    const bool done = m_history->Undo();
    m_bSuppressChange = suppress;
    m_bIgnoreNextChange = FALSE;
    if (done)
        UpdateModifiedMark();
    return done ? TRUE : FALSE;
}

BOOL CSyntaxColorEditView::Redo() {
    const BOOL suppress = m_bSuppressChange;
    m_bSuppressChange = TRUE;
    const bool done = m_history->Redo();
    m_bSuppressChange = suppress;
    m_bIgnoreNextChange = FALSE;
    return done ? TRUE : FALSE;
}

BOOL CSyntaxColorEditView::CanUndo() const {
    return m_history->CanUndo() ? TRUE : FALSE;
}

BOOL CSyntaxColorEditView::CanRedo() const {
    return m_history->CanRedo() ? TRUE : FALSE;
}

BOOL CSyntaxColorEditView::DeleteForward(BOOL record) {
    // Ctrl+Delete works by first selecting up to the word's end and then letting the ordinary
    // deletion remove it, so it is one recorded step. With text already selected Ctrl changes
    // nothing.
    if (record && HeldDown(VK_CONTROL)) {
        long start = 0;
        long end = 0;
        GetRichEditCtrl().GetSel(start, end);
        if (start == end) {
            // The caret's line and its break are all a word removal can reach.
            const LineSpan line = LineOf(static_cast<int32_t>(start));
            const int32_t last = std::min<int32_t>(line.start + line.length + 1,
                                                   static_cast<int32_t>(GetTextLength()));
            // The helper works in offsets from the line's start. For a line at 100 with the caret
            // at 104 it gets offset 4; an answer of 7 selects 104 to 107.
            const int32_t to = te::CtrlDeleteEnd(m_bridge->GetTextRange(line.start, last),
                                                 static_cast<int32_t>(start) - line.start);
            GetRichEditCtrl().SetSel(start, line.start + to);
        }
    }
    // Refused: the key is swallowed all the same.
    m_history->DeleteForward(record != FALSE);
    return TRUE;
}

BOOL CSyntaxColorEditView::DeleteBackward(BOOL record) {
    if (record && HeldDown(VK_CONTROL)) {
        long start = 0;
        long end = 0;
        GetRichEditCtrl().GetSel(start, end);
        if (start == end) {
            const LineSpan line = LineOf(static_cast<int32_t>(start));
            // Reading begins one character before the line, so at a line's start the previous
            // break can be removed. For a line at 100 with the caret at 105 the text is 99 to 105
            // and the offset 6. On the first line it begins at 0.
            const int32_t first = std::max(0, line.start - 1);
            const int32_t from =
                te::CtrlBackspaceStart(m_bridge->GetTextRange(first, static_cast<int32_t>(start)),
                                       static_cast<int32_t>(start) - first);
            GetRichEditCtrl().SetSel(first + from, start);
        }
    }
    m_history->DeleteBackward(record != FALSE);
    return TRUE;
}

BOOL CSyntaxColorEditView::CutSelection(BOOL record) {
    std::string cut;
    // FALSE from the history means the cut did not take place; the clipboard then keeps what it
    // has.
    if (!m_history->CutSelection(record != FALSE, &cut))
        return FALSE;
    if (!cut.empty() && OpenClipboard(GetSafeHwnd())) {
        // The clipboard holds what was cut, with CR LF line breaks.
        std::string crlf;
        // The control holds a break as a single CR, while CF_TEXT readers expect CR LF. A cut of
        // \"a\", CR, \"b\" goes out as four characters.
        for (const char c : cut) {
            crlf += c;
            if (c == '\r')
                crlf += '\n';
        }
        EmptyClipboard();
        if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, crlf.size() + 1)) {
            if (auto* bytes = static_cast<char*>(GlobalLock(block))) {
                std::memcpy(bytes, crlf.c_str(), crlf.size() + 1);
                GlobalUnlock(block);
                // From here the system owns the block, which is why it is not freed.
                SetClipboardData(CF_TEXT, block);
            }
        }
        CloseClipboard();
    }
    return TRUE;
}

BOOL CSyntaxColorEditView::DeleteSelection(BOOL record) {
    return m_history->DeleteSelection(record != FALSE) ? TRUE : FALSE;
}

void CSyntaxColorEditView::ResetUndo() {
    m_history->Reset();
}

// Inserts a template around the selected text. The selection is read first because PrepareTemplate
// puts it in place of the template's marker and the insert then overwrites it. The caller's text
// is changed along the way.
void CSyntaxColorEditView::InsertTemplate(CString& text) {
    if (!RequestEdit())
        return;
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    CString selection = GetRichEditCtrl().GetSelText();
    const int selected = selection.GetLength();
    int caret = 0;
    const BOOL replaced = PrepareTemplate(text, selection, &caret);
    InsertText(text, TRUE);
    // When the marker took the selection, that same text is selected again inside the template: 3
    // selected characters and a caret at 14 give 14 to 17. Without a replacement only the caret is
    // placed.
    SetSel(static_cast<long>(caret), static_cast<long>(caret + (replaced ? selected : 0)));
    NotifyTextModified();
}

// ---- Typing ----

void CSyntaxColorEditView::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    (void)nRepCnt;
    (void)nFlags;
    if (!RequestEdit())
        return;
    // Ctrl with a letter arrives as a control character: 0x03 is Ctrl+C, 0x16 Ctrl+V, 0x18 Ctrl+X,
    // 0x19 Ctrl+Y and 0x1A Ctrl+Z. They are carried out here so that the control's own clipboard
    // and undo do not bypass the recorded history.
    switch (nChar) {
        case '\t':
            // Reached when IndentSelectedLines turned the key down, that is with a bare caret or a
            // selection that is not a block of lines. The tab then replaces the selection.
            InsertText(CString("\t"), TRUE);
            return;
        case '\b':
            DeleteBackward(TRUE);
            return;
        case 0x03:
            OnEditCopy();
            return;
        case 0x16:
            OnEditPaste();
            return;
        case 0x18:
            OnEditCut();
            return;
        case 0x19:
            OnEditRedo();
            return;
        case 0x1A:
            OnEditUndo();
            return;
        default:
            break;
    }
    // Other control characters type nothing.
    if (nChar < 0x20 && nChar != '\r')
        return;
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    const LineSpan line = LineOf(static_cast<int32_t>(start));
    // In overwrite mode the next character is selected first, so the typed one replaces it. The
    // line's start and length go along so that the decision can take the end of the line into
    // account.
    if (te::TypingOverwrites(cc::GetSmartEditHost().GetInsertMode() != 0, start == end, nChar,
                             static_cast<int32_t>(end), line.start, line.length))
        GetRichEditCtrl().SetSel(end, end + 1);
    // Every character is recorded; the overwritten one in the same step as the typed one.
    m_history->TypeCharacter(static_cast<char>(nChar & 0xFF), true);
    // Comes after the character is in the text, since the search runs on the classes and the caret
    // as they are after the \">\".
    FlashTagStart(nChar);
}

LRESULT CSyntaxColorEditView::OnUniChar(WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    if (!RequestEdit())
        return TRUE;
    const auto cp = static_cast<char32_t>(wParam);
    if (cp < 0x20)
        return TRUE;
    // The character has no byte: the text shows stand-ins, the record keeps the character.
    std::string utf8;
    // Encodes the code point as UTF-8 in two, three or four bytes. U+03A9 becomes CE A9: 0xC0 with
    // 0x0E, then 0x80 with 0x29. U+4E2D becomes E4 B8 AD.
    if (cp < 0x800) {
        utf8 += static_cast<char>(0xC0 | (cp >> 6));
        utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        utf8 += static_cast<char>(0xE0 | (cp >> 12));
        utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        utf8 += static_cast<char>(0xF0 | (cp >> 18));
        utf8 += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    }
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    const LineSpan line = LineOf(static_cast<int32_t>(start));
    if (te::TypingOverwrites(cc::GetSmartEditHost().GetInsertMode() != 0, start == end,
                             static_cast<uint32_t>(cp), static_cast<int32_t>(end), line.start,
                             line.length))
        GetRichEditCtrl().SetSel(end, end + 1);
    InsertTextUtf8(utf8);
    return TRUE;
}

LRESULT CSyntaxColorEditView::OnReplaceSel(WPARAM wParam, LPARAM lParam) {
    // The history writes without undo information; a caller outside the view (the Replace
    // dialog) asking for an undoable replacement gets one step of the view's own history.
    if (wParam == FALSE)
        return Default();
    // A null text counts as empty, so such a request removes the selection as a recorded step.
    InsertText(CString(lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : ""), TRUE);
    return 0;
}

LRESULT CSyntaxColorEditView::OnImeStartComposition(WPARAM, LPARAM) {
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    // Doubles as the sign that a composition is open; the end handler tests it against -1.
    m_nImeStart = static_cast<int>(start);
    // The composition's characters are one step; undo waits for its end.
    m_history->BeginGroup();
    m_history->SetComposing(true);
    return 0;
}

LRESULT CSyntaxColorEditView::OnImeEndComposition(WPARAM, LPARAM) {
    // An end without a start must not close a group that something else opened, so nothing is done
    // unless the start handler ran before. Composing ends before the group does.
    if (m_nImeStart >= 0) {
        m_history->SetComposing(false);
        m_history->EndGroup();
        m_nImeStart = -1;
    }
    Invalidate();
    return 0;
}

BOOL CSyntaxColorEditView::PreTranslateMessage(MSG* pMsg) {
    // Only key presses meant for the text window itself are looked at. Returning TRUE below ends
    // the message before it is translated, so no character message follows and OnChar does not
    // handle the key a second time.
    if (pMsg->message != WM_KEYDOWN || pMsg->hwnd != GetSafeHwnd())
        return CRichEditView::PreTranslateMessage(pMsg);
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    switch (pMsg->wParam) {
        case VK_BACK:
            if (!RequestEdit())
                return TRUE;
            return DeleteBackward(TRUE);
        case VK_TAB:
            // Shift+Tab with a bare caret is a movement, not an edit: it steps back one character
            // and needs no edit permission. At position 0 it stays put and the key is still taken.
            if (HeldDown(VK_SHIFT)) {
                if (start == end) {
                    if (start > 0)
                        SetSel(start - 1, start - 1);
                    return TRUE;
                }
                if (IndentSelectedLines(TRUE))
                    return TRUE;
                break;
            }
            if (IndentSelectedLines(FALSE))
                return TRUE;
            break;
        case VK_RETURN:
            // FALSE means that no indent is wanted. The key then goes on, comes back to OnChar as
            // a carriage return and is typed like any other character.
            if (HandleEnterKey(m_bAutoIndent))
                return TRUE;
            break;
        case VK_INSERT:
            // The key is taken here, before the accelerator that would flip the mode again.
            if (!HeldDown(VK_SHIFT) && !HeldDown(VK_CONTROL) && !HeldDown(VK_MENU)) {
                OnInsertToggle();
                return TRUE;
            }
            break;
        case VK_DELETE:
            if (HeldDown(VK_SHIFT))
                break;  // Shift+Delete is Cut
            if (!RequestEdit())
                return TRUE;
            // A selection goes through the backward deletion and a bare caret through the forward
            // one. Both answer TRUE even when nothing was deleted, so the control does not handle
            // the key.
            return start == end ? DeleteForward(TRUE) : DeleteBackward(TRUE);
        default:
            break;
    }
    return CRichEditView::PreTranslateMessage(pMsg);
}

// Answers TRUE when the key is used up. In overwrite mode Enter moves to the next line without
// adding a break; otherwise, with auto indent on, it inserts a break with the indent worked out
// from the current line.
BOOL CSyntaxColorEditView::HandleEnterKey(BOOL autoIndent) {
    if (!RequestEdit())
        return TRUE;
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    const int32_t lineNo = m_bridge->LineFromChar(static_cast<int32_t>(end));
    const int32_t lineCount =
        static_cast<int32_t>(corvane::win::RichEditParagraphCount(GetSafeHwnd()));
    const int32_t lineStart = m_bridge->LineIndex(lineNo);
    if (!cc::GetSmartEditHost().GetInsertMode()) {
        if (lineNo + 1 < lineCount) {
            const int32_t next = m_bridge->LineIndex(lineNo + 1);
            const int32_t nextEnd =
                lineNo + 2 < lineCount ? m_bridge->LineIndex(lineNo + 2) : GetTextLength();
            const std::string text = m_bridge->GetTextRange(next, nextEnd);
            // The caret lands behind the leading tabs of the next line: a line at 40 that begins
            // with two tabs puts it at 42. Leading spaces are not skipped.
            int32_t tabs = 0;
            while (tabs < static_cast<int32_t>(text.size()) &&
                   text[static_cast<size_t>(tabs)] == '\t')
                ++tabs;
            SetSel(static_cast<long>(next + tabs), static_cast<long>(next + tabs));
            return TRUE;
        }
        // On the last line there is nowhere to move to, so Enter does nothing in the middle of it.
        // At the end of the text, or with a selection, it goes on and adds a line even in
        // overwrite mode.
        if (start == end && end != GetTextLength())
            return TRUE;
    }
    if (!autoIndent)
        return FALSE;
    // The character before the next line's start is the break, which must not count as part of the
    // line. The last line has none and ends with the text.
    const int32_t lineEnd =
        lineNo + 1 < lineCount ? m_bridge->LineIndex(lineNo + 1) - 1 : GetTextLength();
    const std::string line = m_bridge->GetTextRange(lineStart, lineEnd);
    InsertText(AfxText(te::EnterIndentText(line, static_cast<int32_t>(start) - lineStart)), TRUE);
    return TRUE;
}

// Shifts the lines of a selected block in one recorded replacement. FALSE hands the key back, for
// a bare caret or a selection that is no block of lines; TRUE also covers a refused edit and a
// block in which nothing could change.
BOOL CSyntaxColorEditView::IndentSelectedLines(BOOL outdent) {
    if (!RequestEdit())
        return TRUE;
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    if (start == end)
        return FALSE;
    const int32_t lineCount =
        static_cast<int32_t>(corvane::win::RichEditParagraphCount(GetSafeHwnd()));
    const int32_t firstLine = m_bridge->LineFromChar(static_cast<int32_t>(start));
    const int32_t lastLine = m_bridge->LineFromChar(static_cast<int32_t>(end));
    const auto lineEnd = [&](int32_t n) {
        return n + 1 < lineCount ? m_bridge->LineIndex(n + 1) - 1 : GetTextLength();
    };
    const int32_t lastStart = m_bridge->LineIndex(lastLine);
    // The text length as the system's control counts it: two characters per line break.
    const te::BlockShape shape = te::ShapeOfBlock(
        static_cast<int32_t>(start), static_cast<int32_t>(end), m_bridge->LineIndex(firstLine),
        lastLine, lastStart, lineEnd(lastLine) - lastStart, GetTextLength() + lineCount - 1);
    if (!shape.block) {
        SetSel(start, end);
        return FALSE;
    }
    const int32_t blockLast = shape.dropLastLine ? lastLine - 1 : lastLine;
    std::vector<std::string> lines;
    for (int32_t n = firstLine; n <= blockLast; ++n) {
        // Lines are taken with their breaks, except where there is none to take: on the last line
        // of the text, and on the block's last line when the selection stops right at that line's
        // end.
        const bool withBreak =
            !(n == blockLast && shape.endAtLineEnd && !shape.dropLastLine) && n + 1 < lineCount;
        lines.push_back(m_bridge->GetTextRange(
            m_bridge->LineIndex(n), withBreak ? m_bridge->LineIndex(n + 1) : lineEnd(n)));
    }
    bool changed = false;
    const std::string text = te::IndentLines(lines, outdent != FALSE, &changed);
    // The block's end is found by adding up the lines just read, one byte to a position: lines of
    // 6, 4 and 5 bytes from position 10 end at 25. Selecting exactly that stretch makes the insert
    // below replace what was read, no more and no less.
    const int32_t blockEnd = m_bridge->LineIndex(firstLine) + static_cast<int32_t>([&] {
                                 size_t n = 0;
                                 for (const std::string& l : lines)
                                     n += l.size();
                                 return n;
                             }());
    SetSel(start, static_cast<long>(blockEnd));
    if (changed) {
        InsertText(AfxText(text), TRUE);
        // Selects the shifted lines again, so that repeated Tab presses keep working on the same
        // block. A selection that reached past the text's end does so again, by two characters.
        SetSel(start, static_cast<long>(start + static_cast<long>(text.size()) +
                                        (shape.endPastText ? 2 : 0)));
    }
    return TRUE;
}

// ---- Clipboard and history commands ----

void CSyntaxColorEditView::OnEditPaste() {
    if (!RequestEdit())
        return;
    std::string text;
    // The clipboard is only read: whatever formats it holds stay.
    if (!ReadClipboardText(this, &text))
        return;
    // Goes in through the UTF-8 path so that characters without a byte of their own are kept, and
    // as one recorded step that replaces the selection.
    InsertTextUtf8(text);
}

void CSyntaxColorEditView::OnUpdateEditPaste(CCmdUI* pCmdUI) {
    pCmdUI->Enable(IsClipboardFormatAvailable(CF_TEXT));
}

void CSyntaxColorEditView::OnEditUndo() {
    Undo();
}

void CSyntaxColorEditView::OnEditRedo() {
    Redo();
}

void CSyntaxColorEditView::OnUpdateEditUndo(CCmdUI* pCmdUI) {
    pCmdUI->Enable(CanUndo());
}

void CSyntaxColorEditView::OnUpdateEditRedo(CCmdUI* pCmdUI) {
    pCmdUI->Enable(CanRedo());
}

void CSyntaxColorEditView::OnEditCut() {
    CutSelection(TRUE);
}

void CSyntaxColorEditView::OnEditCopy() {
    CRichEditView::OnEditCopy();
}

void CSyntaxColorEditView::OnEditClear() {
    DeleteSelection(TRUE);
}

void CSyntaxColorEditView::OnUpdateEditClear(CCmdUI* pCmdUI) {
    pCmdUI->Enable(TRUE);
}

void CSyntaxColorEditView::OnEditSelectAll() {
    SetSel(0L, -1L);
}

void CSyntaxColorEditView::OnUpdateEditSelectAll(CCmdUI* pCmdUI) {
    pCmdUI->Enable(GetTextLength() > 0);
}

// Edit > Insert and its toolbar button: the key never gets here (see PreTranslateMessage).
void CSyntaxColorEditView::OnInsertToggle() {
    // The mode belongs to the shared host and not to this view, so it changes for every editor
    // that reads it there.
    cc::GetSmartEditHost().SetInsertMode(!cc::GetSmartEditHost().GetInsertMode());
}

// ---- Find, replace, print, goto ----

void CSyntaxColorEditView::PrepareFind(int* mode, CView** view, CDocument** document) {
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    // A selection becomes the text the find dialog starts with; with a bare caret the previous
    // find text stays. Each of the three results is optional and may be passed as null.
    if (start != end) {
        if (sh::CMainFrameServices* pMain = sh::MainFrameServices())
            pMain->SetFindString(GetRichEditCtrl().GetSelText());
    }
    if (mode != nullptr)
        *mode = 0;
    if (view != nullptr)
        *view = this;
    if (document != nullptr)
        *document = nullptr;
}

void CSyntaxColorEditView::GetFindTarget(CWnd*& editor, CWnd*& textView, CDocument*& document) {
    editor = nullptr;
    textView = this;
    document = nullptr;
}

void CSyntaxColorEditView::OnEditFind() {
    PrepareFind(nullptr, nullptr, nullptr);
    if (sh::CMainFrameServices* pMain = sh::MainFrameServices())
        pMain->ShowFindDialog(0, this, 0);
}

void CSyntaxColorEditView::OnEditReplace() {
    // Asked before the dialog opens, since replacing changes the text; OnEditFind only reads and
    // does not ask.
    if (!RequestEdit())
        return;
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    PrepareFind(nullptr, nullptr, nullptr);
    if (start != end)
        Invalidate();
    if (sh::CMainFrameServices* pMain = sh::MainFrameServices())
        pMain->ShowReplaceDialog(0, this, 0);
}

// The view answers these itself: the frame, asked instead, finds no editor of its own. Each
// only opens a dialog of a later library, so each is offered while that dialog is there.
void CSyntaxColorEditView::OnUpdateEditFind(CCmdUI* pCmdUI) {
    const auto& dialogs = sh::Dialogs();
    pCmdUI->Enable(pCmdUI->m_nID == ID_EDIT_REPLACE
                       ? static_cast<bool>(dialogs.createReplaceDialog)
                       : static_cast<bool>(dialogs.createFindDialog));
}

void CSyntaxColorEditView::OnEditGoto() {
    OnGotoLine(0, 0);
}

void CSyntaxColorEditView::OnUpdateEditGoto(CCmdUI* pCmdUI) {
    pCmdUI->Enable(static_cast<bool>(sh::Dialogs().runGotoLine));
}

void CSyntaxColorEditView::OnFilePrint() {
    CString title;
    if (CDocument* pDocument = CView::GetDocument())
        title = pDocument->GetTitle();
    te::PrintText(this, title, GetViewText());
}

LRESULT CSyntaxColorEditView::OnGotoLine(WPARAM, LPARAM) {
    int line = 0;
    const auto& run = sh::Dialogs().runGotoLine;
    // Three cases leave the caret alone: no such dialog is installed, the dialog reports no
    // choice, or the number is below 1.
    if (!run || !run(this, &line) || line < 1)
        return 0;
    GoToLine(line);
    return 0;
}

void CSyntaxColorEditView::GoToLine(int line) {
    if (line < 1)
        return;
    const int32_t count = static_cast<int32_t>(corvane::win::RichEditParagraphCount(GetSafeHwnd()));
    // Past the last line the caret stays inside the text, at the last line's start.
    const int32_t target = std::min<int32_t>(line - 1, std::max<int32_t>(0, count - 1));
    const long at = m_bridge->LineIndex(target);
    SetSel(at, at);
    SetFocus();
}

void CSyntaxColorEditView::GoToLineStart(int line) {
    if (line > 0)
        GoToLine(line);
}

// ---- Selection ----

void CSyntaxColorEditView::GetSel(long& start, long& end) const {
    GetRichEditCtrl().GetSel(start, end);
}

void CSyntaxColorEditView::SetSel(long start, long end) {
    GetRichEditCtrl().SetSel(start, end);
}

void CSyntaxColorEditView::SelectMatch(CTextMatch* match) {
    if (match != nullptr)
        SelectMatch(match->GetStart(), match->GetLength());
}

void CSyntaxColorEditView::SelectMatch(long start, long length) {
    SetSel(start, start + length);
}

// Gives the character under the pointer. The control returns the nearest position, so a click on
// the right half of character 5 gives 6; its left edge lies right of the point, and the result
// steps back to 5. It does not step across a line break.
int CSyntaxColorEditView::CharFromPoint(POINT* point) {
    const CPoint at(point->x, point->y);
    int c = GetRichEditCtrl().CharFromPos(at);
    const CPoint left = GetRichEditCtrl().PosFromChar(static_cast<UINT>(c));
    if (left.x > at.x && c > 0 && m_bridge->LineFromChar(c - 1) == m_bridge->LineFromChar(c))
        --c;
    return c;
}

// Line numbers start at 0, and one outside the text gives an empty string. The break is left out:
// a line from 10 with the next at 16 is read as 10 to 15.
void CSyntaxColorEditView::GetLineText(CString& out, int line) {
    const int32_t count = static_cast<int32_t>(corvane::win::RichEditParagraphCount(GetSafeHwnd()));
    if (line < 0 || line >= count) {
        out.Empty();
        return;
    }
    const int32_t from = m_bridge->LineIndex(line);
    const int32_t to = line + 1 < count ? m_bridge->LineIndex(line + 1) - 1 : GetTextLength();
    out = AfxText(m_bridge->GetTextRange(from, to));
}

CString CSyntaxColorEditView::GetPositionText() const {
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    return AfxText(PositionAt(static_cast<int32_t>(end)));
}

CSyntaxColorEditView::LineSpan CSyntaxColorEditView::LineOf(int32_t position) const {
    LineSpan span;
    span.line = m_bridge->LineFromChar(position);
    span.start = m_bridge->LineIndex(span.line);
    const long next = corvane::win::RichEditParagraphIndex(GetSafeHwnd(), span.line + 1);
    // The length leaves out the break. A line at 10 followed by one at 16 has length 5. The last
    // line has no break, so the text length is raised by 1 to balance the subtraction: start 16 in
    // a text of 20 gives 4.
    span.length =
        (next < 0 ? m_bridge->GetTextLength() + 1 : static_cast<int32_t>(next)) - 1 - span.start;
    return span;
}

std::string CSyntaxColorEditView::PositionAt(int32_t position) const {
    // Only the position's own line is read: the text may be long.
    const LineSpan span = LineOf(position);
    const CString line = AfxText(m_bridge->GetTextRange(span.start, span.start + span.length));
    // The column counts a tab as the columns it fills at the current tab size, so it can be larger
    // than the offset in the line.
    return te::PositionText(span.line,
                            CLineInfo::ExpandedColumn(line, position - span.start, m_nTabSize));
}

void CSyntaxColorEditView::OnUpdateIndicatorPosition(CCmdUI* pCmdUI) {
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    if (start == g_nShownStart && end == g_nShownEnd)
        return;
    // Shows the end of the selection that moved. Extending 5..5 back to 2..5 leaves the end alone,
    // so the pane follows the start, position 2.
    const long position = end != g_nShownEnd ? end : start;
    pCmdUI->SetText(AfxText(PositionAt(static_cast<int32_t>(position))));
    pCmdUI->Enable(TRUE);
    g_nShownStart = start;
    g_nShownEnd = end;
}

int CSyntaxColorEditView::FindEnclosingTagStart(int kind, int position) {
    (void)kind;
    // The walk back reads nothing before its answer, so a stretch before the caret that holds
    // the answer gives the same one as the whole text; the stretch grows until it does.
    for (int32_t reach = 4096;; reach *= 4) {
        const int32_t from = std::max<int32_t>(0, position - reach);
        const int32_t found =
            te::FindEnclosingTagStart(m_bridge->GetTextRange(from, position), position - from);
        if (found >= 0)
            return from + found;
        if (from == 0)
            return -1;
    }
}

// Selects the opening character of the tag just closed for 150 ms and then puts the caret back.
// The thread waits meanwhile, so input is held up that long for each \">\" that finds its tag.
void CSyntaxColorEditView::FlashTagStart(UINT ch) {
    if (ch != '>')
        return;
    const int kind = GetCaretClass();
    if (kind != 2 && kind != 4)
        return;
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    const int open = FindEnclosingTagStart(kind, static_cast<int>(start));
    if (open < 0)
        return;
    SetSel(static_cast<long>(open), static_cast<long>(open + 1));
    // Paints the selection at once; without it the wait would be over before the pending paint
    // ran, and nothing would be seen.
    UpdateWindow();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    SetSel(start, end);
}

int CSyntaxColorEditView::FindNonIdentifierChar(const CString& text) {
    return te::FindNonIdentifierChar(StdString(text));
}

BOOL CSyntaxColorEditView::SubstituteMarker(CString& text, CString& selection) {
    std::string t = StdString(text);
    std::string s = StdString(selection);
    const bool replaced = te::SubstituteMarker(t, s);
    text = AfxText(t);
    selection = AfxText(s);
    return replaced ? TRUE : FALSE;
}

// Passes the call to the rules on plain strings, adding the current selection's start and whether
// it is empty. The caret result follows from these, so the selection must already be where the
// text will go. The caret pointer must not be null.
BOOL CSyntaxColorEditView::PrepareTemplate(CString& text, CString& selection, int* caret) {
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    std::string t = StdString(text);
    std::string s = StdString(selection);
    int32_t at = 0;
    const bool replaced = te::PrepareTemplate(t, s, static_cast<int32_t>(start), start == end, &at);
    text = AfxText(t);
    selection = AfxText(s);
    *caret = at;
    return replaced ? TRUE : FALSE;
}

// ---- Mouse and context menu ----

void CSyntaxColorEditView::OnLButtonDown(UINT nFlags, CPoint point) {
    POINT at = point;
    const int p = CharFromPoint(&at);
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    // A press outside the selected text or on the margin strip is the control's business. Inside
    // it, p lies from start up to but not including end, and the press may begin a drag.
    if (start == end || p < start || p >= end || point.x < m_nLeftMargin) {
        Default();
        return;
    }
    // A move within the view is a deletion and an insert, both made by OnDrop while DoDragDrop
    // runs. This outer group joins them into one undo step; InsertTextUtf8 may open another inside
    // it. No path may leave before EndGroup.
    m_history->BeginGroup();
    // Tells OnDrop that the dropped text comes from this same view, so that it removes the source
    // itself and refuses a drop onto the selection.
    m_bDragging = TRUE;
    const CString selected = GetRichEditCtrl().GetSelText();
    COleDataSource source;
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE,
                                    static_cast<SIZE_T>(selected.GetLength()) + 1)) {
        if (auto* bytes = static_cast<char*>(GlobalLock(block))) {
            std::memcpy(bytes, selected.GetString(), static_cast<size_t>(selected.GetLength()) + 1);
            GlobalUnlock(block);
        }
        source.CacheGlobalData(CF_TEXT, block);
    }
    // The drag starts once the pointer leaves this 8 by 8 pixel square, so a slight movement
    // during a click does not count.
    const CRect startRect(point.x - 4, point.y - 4, point.x + 4, point.y + 4);
    const DROPEFFECT effect =
        source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &startRect);
    // After a move to another window the source is still selected and is removed here. After a
    // move inside the view OnDrop has already removed it and left a bare caret. Without a copy or
    // move the press was a plain click, so the caret goes to the character pressed.
    if (effect == DROPEFFECT_MOVE)
        DeleteSelection(TRUE);
    else if (effect != DROPEFFECT_COPY)
        SetSel(static_cast<long>(p), static_cast<long>(p));
    (void)nFlags;
    m_bDragging = FALSE;
    m_history->EndGroup();
}

void CSyntaxColorEditView::OnLButtonDblClk(UINT nFlags, CPoint point) {
    (void)nFlags;
    POINT at = point;
    const int p = CharFromPoint(&at);
    const int32_t lineNo = m_bridge->LineFromChar(p);
    const int32_t lineStart = m_bridge->LineIndex(lineNo);
    CString line;
    GetLineText(line, lineNo);
    // The rules work on one line with an offset in it, so the line's start is subtracted here and
    // added again for the selection. A negative first means there is no word at that place.
    const auto [first, last] = te::WordRangeInLine(StdString(line), p - lineStart);
    if (first < 0)
        return;
    SetSel(static_cast<long>(lineStart + first), static_cast<long>(lineStart + last));
}

void CSyntaxColorEditView::OnRButtonUp(UINT nFlags, CPoint point) {
    (void)nFlags;
    Default();
    CPoint screen = point;
    ClientToScreen(&screen);
    ShowContextMenu(screen);
}

void CSyntaxColorEditView::OnContextMenu(CWnd* pWnd, CPoint point) {
    (void)pWnd;
    // Both coordinates are -1 when the menu was called from the keyboard. It then opens near the
    // view's upper left corner.
    if (point.x == -1 && point.y == -1) {
        CPoint corner(5, 5);
        ClientToScreen(&corner);
        point = corner;
    }
    ShowContextMenu(point);
}

CMenu* CSyntaxColorEditView::PrepareContextMenu(CMenu& menu) {
    // The result is not used, but the call has to come before m_bEditNotGranted is read below, so
    // that an override can settle the permission the menu entries depend on.
    RequestEdit();
    CMenu* popup = LoadContextMenu(kContextMenuHtmlEdit, &menu);
    if (popup == nullptr)
        return nullptr;
    long start = 0;
    long end = 0;
    GetRichEditCtrl().GetSel(start, end);
    const te::EditMenuState state = te::EditMenuEnables(
        CanUndo() != FALSE, CanRedo() != FALSE, start != end,
        IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(CF_OEMTEXT),
        m_bEditNotGranted != 0, GetTextLength() == 0, GetEditedSnippet() != nullptr);
    // Removed, not greyed, so the entries below it move up. This happens before the entry that is
    // found by its position is set.
    if (!state.insertPlaceholder)
        popup->DeleteMenu(ID_INSERT_PLACEHOLDER, MF_BYCOMMAND);
    const auto enable = [popup](UINT id, bool on) {
        popup->EnableMenuItem(id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    enable(ID_EDIT_UNDO, state.undo);
    enable(ID_EDIT_REDO, state.redo);
    enable(ID_EDIT_CUT, state.cut);
    enable(ID_EDIT_COPY, state.copy);
    enable(ID_EDIT_CLEAR, state.del);
    enable(ID_EDIT_PASTE, state.paste);
    enable(ID_EDIT_SELECT_ALL_ITEMS, state.selectAll);
    enable(ID_INSERT_META_TAG, true);
    popup->EnableMenuItem(kFormatSelectionPosition,
                          MF_BYPOSITION | (state.formatSelection ? MF_ENABLED : MF_GRAYED));
    return popup;
}

// The menu object lives on this stack frame and the popup is used only inside it; TrackPopupMenu
// returns when the menu has closed.
void CSyntaxColorEditView::ShowContextMenu(CPoint screenPoint) {
    CMenu menu;
    if (CMenu* popup = PrepareContextMenu(menu))
        popup->TrackPopupMenu(TPM_RIGHTBUTTON, screenPoint.x, screenPoint.y, this);
}

// ---------------------------------------------------------------------------------------------
// Drops.

DROPEFFECT CSyntaxColorEditViewDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject,
                                                       DWORD keyState, CPoint point) {
    (void)pWnd;
    (void)keyState;
    (void)point;
    if (!pDataObject->IsDataAvailable(CF_TEXT))
        return DROPEFFECT_NONE;
    // The caret of a drag is made here with the font's line height and moved by OnDragOver.
    // OnDragLeave and OnDrop each destroy it, since a drag ends in one or the other.
    m_pView->CreateSolidCaret(2, m_pView->m_nLineHeight);
    m_pView->ShowCaret();
    return DROPEFFECT_MOVE;
}

DROPEFFECT CSyntaxColorEditViewDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject,
                                                      DWORD keyState, CPoint point) {
    (void)pWnd;
    if (!pDataObject->IsDataAvailable(CF_TEXT))
        return DROPEFFECT_NONE;
    // Ctrl turns the move into a copy. The effect is worked out again on each movement, so the key
    // can be pressed or let go in the middle of a drag.
    const DROPEFFECT effect = (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    POINT at = point;
    const int p = m_pView->CharFromPoint(&at);
    if (p >= 0)
        CWnd::SetCaretPos(m_pView->GetRichEditCtrl().PosFromChar(static_cast<UINT>(p)));
    return effect;
}

void CSyntaxColorEditViewDropTarget::OnDragLeave(CWnd* pWnd) {
    (void)pWnd;
    DestroyCaret();
}

BOOL CSyntaxColorEditViewDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject,
                                            DROPEFFECT dropEffect, CPoint point) {
    (void)pWnd;
    CSyntaxColorEditView& view = *m_pView;
    DestroyCaret();
    // The dragging caret is gone by now whatever the answer, and a refusal leaves text and
    // selection untouched.
    if (!view.RequestEdit())
        return FALSE;
    // An effect such as a link is reported as handled without inserting anything.
    if (dropEffect != DROPEFFECT_COPY && dropEffect != DROPEFFECT_MOVE)
        return TRUE;
    // As UTF-8: characters without a Windows-1252 byte go in as typed ones do.
    std::string text;
    if (!pDataObject->GetTextUtf8(&text))
        text.clear();
    // A shared memory block can be larger than its text, so what follows the first zero byte is
    // dropped.
    text = text.substr(0, strnlen(text.c_str(), text.size()));
    if (CFrameWnd* frame = view.GetParentFrame())
        frame->BringWindowToTop();
    POINT at = point;
    long pos = view.CharFromPoint(&at);
    long start = 0;
    long end = 0;
    view.GetSel(start, end);
    // A rich edit selection can reach one past the text, over the final paragraph mark. Cut back
    // to the length, it does not spoil the position arithmetic below.
    end = std::min<long>(end, view.GetTextLength());
    CString value;
    // Strictly inside the selection, text from elsewhere replaces the selected text and receives
    // it as the marker's value, so a snippet can be dropped around it. The view's own text dropped
    // onto itself only places the caret. At either edge the drop counts as outside.
    if (start != end && pos > start && pos < end) {
        if (view.m_bDragging) {
            view.SetSel(pos, pos);
            return FALSE;
        }
        value = view.GetRichEditCtrl().GetSelText();
    } else {
        // The source goes first, so a target behind it moves forward by its length: selection 10
        // to 20 dropped at 30 lands at 20, while a drop at 5 stays at 5.
        if (view.m_bDragging && dropEffect == DROPEFFECT_MOVE) {
            view.DeleteSelection(TRUE);
            if (pos >= end)
                pos -= end - start;
        }
        view.SetSel(pos, pos);
    }
    if (!text.empty()) {
        // The caret comes of the text as the view shows it, the placeholder's value of the
        // characters themselves.
        CString shown = AfxText(corvane::win::RichEditBytesOfUtf8(text));
        int caret = 0;
        CString shownValue = value;
        // Only the caret is kept from this call; the prepared text itself is thrown away. The
        // selection must already be set, because the call reads it to work out the caret.
        view.PrepareTemplate(shown, shownValue, &caret);
        long selStart = 0;
        long selEnd = 0;
        view.GetSel(selStart, selEnd);
        std::string exactValue =
            corvane::win::RichEditUtf8Range(view.GetSafeHwnd(), selStart, selEnd);
        // Without replaced text the marker gets an empty value, in step with the shown value.
        if (value.IsEmpty())
            exactValue.clear();
        std::string dropped = te::WithSingleLineBreaks(text);
        te::SubstituteMarkerUtf8(dropped, exactValue);
        // Replaces the current selection, whose text is by now part of what is inserted if there
        // was a marker. The caret found before the insert is set afterwards, since inserting moves
        // it.
        view.InsertTextUtf8(dropped);
        view.SetSel(static_cast<long>(caret), static_cast<long>(caret));
    }
    if (CWnd::GetFocus() != &view)
        view.SetFocus();
    view.Invalidate();
    view.UpdateWindow();
    if (CDocument* pDocument = view.CView::GetDocument())
        pDocument->UpdateAllViews(nullptr);
    return TRUE;
}
