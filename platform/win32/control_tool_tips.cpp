// The "tooltips_class32" control class, and how a tool's text is asked for.

#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/internal/window_record.h"
#include "platform/win32/resources.h"
#include "platform/win32/tool_tips_control.h"

namespace corvane::win {
namespace {

// Keeps the tools of a tooltip control and shows their text through Qt's application-wide tip.
// Messages add, change and query tools; an event filter on the tools' windows catches Qt's tool
// tip requests and finds the tool under the point. Its text is a stored copy, a string resource,
// or the answer to a notification sent to the tool's window and on up its owners and parents. That
// notification can run any code, so showing a tip looks the control and tool up again afterwards.
// What was shown is remembered for queries and for taking it down.
std::string StringResource(LPCSTR id, HINSTANCE module) {
    const char* text =
        corvane::res::FindString(static_cast<UINT>(reinterpret_cast<uintptr_t>(id)), module);
    // A missing resource gives an empty text; a std::string must not be built from null.
    return text != nullptr ? text : "";
}

// Turns the reply to TTN_NEEDTEXTW into code page 1252, the form tool texts are kept in.
std::string WideAnswer(const TOOLTIPTEXTW& request) {
    if (request.lpszText == nullptr)
        return std::string();
    // A resource id travels in the pointer itself, so this test has to come before anything reads
    // through it.
    if (IS_INTRESOURCE(reinterpret_cast<LPCSTR>(request.lpszText)))
        return StringResource(reinterpret_cast<LPCSTR>(request.lpszText), request.hinst);
    const char16_t* text = request.lpszText;
    qsizetype length = 0;
    if (text == request.szText) {
        // A handler may fill all 80 characters; the tip never reads past them.
        while (length < static_cast<qsizetype>(std::size(request.szText)) && text[length] != 0)
            ++length;
    } else {
        // A buffer of the handler's own has no known size, so its text must end with a null
        // character.
        while (text[length] != 0)
            ++length;
    }
    return Cp1252FromQString(QString::fromUtf16(text, length));
}

}  // namespace

// Asks one window for a tool's text, first with the ANSI notification, then with the wide one.
// True means the window answered, even if with an empty text; false leaves the caller's string
// untouched.
bool AskToolText(HWND hwndAsk, HWND hwndFrom, UINT_PTR id, UINT flags, LPARAM lParam,
                 std::string* text) {
    if (!::IsWindow(hwndAsk))
        return false;
    TOOLTIPTEXTA request{};
    request.hdr.hwndFrom = hwndFrom;
    request.hdr.idFrom = id;
    request.hdr.code = TTN_NEEDTEXTA;
    // The pointer starts at the request's own empty buffer, so a handler that does nothing can be
    // told from one that answers.
    request.lpszText = request.szText;
    request.uFlags = flags;
    request.lParam = lParam;
    ::SendMessage(hwndAsk, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&request));
    // Either sign counts as an answer: the pointer was changed, or something was written to the
    // buffer. With neither, the wide form is tried.
    if (request.lpszText != request.szText || request.szText[0] != '\0') {
        // The order of these tests matters: null and the callback marker first, then resource ids,
        // as none of them may be read as a string. The request's own buffer is read with a limit,
        // since a handler may fill it without a terminating null.
        if (request.lpszText == nullptr || request.lpszText == LPSTR_TEXTCALLBACK)
            text->clear();
        else if (IS_INTRESOURCE(request.lpszText))
            *text = StringResource(request.lpszText, request.hinst);
        else if (request.lpszText == request.szText)
            text->assign(request.szText, strnlen(request.szText, sizeof request.szText));
        else
            *text = request.lpszText;
        return true;
    }
    // The first handler may have destroyed the window, so it is checked again before the second
    // message.
    if (!::IsWindow(hwndAsk))
        return false;
    TOOLTIPTEXTW wide{};
    wide.hdr = request.hdr;
    wide.hdr.code = TTN_NEEDTEXTW;
    wide.lpszText = wide.szText;
    wide.uFlags = flags;
    wide.lParam = lParam;
    ::SendMessage(hwndAsk, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&wide));
    if (wide.lpszText == wide.szText && wide.szText[0] == 0)
        return false;
    *text = WideAnswer(wide);
    return true;
}

// Asks the given window, then its owner or parent, and so on, until one answers. An empty answer
// ends the search too; if nobody answers, the text is empty.
std::string RequestToolTextUpChain(HWND hwndAsk, HWND hwndFrom, UINT_PTR id, UINT flags,
                                   LPARAM lParam) {
    std::string text;
    for (HWND hwnd = hwndAsk; hwnd != nullptr;) {
        if (AskToolText(hwnd, hwndFrom, id, flags, lParam, &text))
            return text;
        // A window destroyed while it was asked has no owner or parent to go on to.
        if (!::IsWindow(hwnd))
            break;
        // The owner comes first because a top-level window's next step is its owner; a child
        // window has none and goes on to its parent.
        const HWND owner = ::GetWindow(hwnd, GW_OWNER);
        hwnd = owner != nullptr ? owner : ::GetParent(hwnd);
    }
    return std::string();
}

// Resolves the text straight from a caller's TOOLINFO, without a stored tool. The callback marker
// and resource ids are sorted out before the pointer is read as a string.
std::string ToolInfoText(const TOOLINFO& tool, HWND hwndFrom) {
    if (tool.lpszText == nullptr)
        return std::string();
    if (tool.lpszText == LPSTR_TEXTCALLBACK)
        return RequestToolTextUpChain(tool.hwnd, hwndFrom, tool.uId, tool.uFlags, tool.lParam);
    if (IS_INTRESOURCE(tool.lpszText))
        return StringResource(tool.lpszText, tool.hinst);
    return tool.lpszText;
}

namespace {

// A tool is identified by hwnd and id together. With TTF_IDISHWND the id is itself the handle of
// the window covered, and hwnd is the window asked for the text.
struct Tool {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT flags = 0;
    RECT rect{};
    HINSTANCE hinst = nullptr;
    // Text, textId and callback exclude each other: ReadToolText clears all of them before setting
    // at most one.
    std::string text;
    UINT textId = 0;  // a string resource of hinst
    bool callback = false;
    LPARAM lParam = 0;

    // The window the tool covers (whole or in part).
    HWND Window() const { return (flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(id) : hwnd; }
    // The point is in the window's client coordinates. A tool covering a whole window ignores its
    // rectangle; otherwise right and bottom are outside, so a tool from 0 to 10 contains 9 but not
    // 10.
    bool Contains(HWND window, POINT client) const {
        if (Window() != window)
            return false;
        if (flags & TTF_IDISHWND)
            return true;
        return client.x >= rect.left && client.x < rect.right && client.y >= rect.top &&
               client.y < rect.bottom;
    }
};

// Milliseconds, indexed by the TTDT_ values: automatic, reshow, autopop, initial. They keep the
// ratios TTM_SETDELAYTIME uses: 500 / 5 = 100 and 500 * 10 = 5000.
constexpr int kDefaultDelays[4] = {500, 100, 5000, 500};

class ToolTipState;

// Sees the tool tip requests Qt makes of the tool windows.
class HoverWatcher : public QObject {
public:
    // Holds the control's handle rather than its state, so that each request looks the state up
    // afresh.
    explicit HoverWatcher(HWND control) : control_(control) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HWND control_;
};

class ToolTipState : public ControlState {
public:
    explicit ToolTipState(HWND self) : self(self), watcher(new HoverWatcher(self)) {}
    ~ToolTipState() override {
        // Qt has one tip for the whole application, so it is hidden only if this control put it
        // up.
        if (shown)
            QToolTip::hideText();
    }

    HWND self;
    std::vector<Tool> tools;
    bool active = true;
    int maxWidth = -1;
    int delays[4] = {kDefaultDelays[0], kDefaultDelays[1], kDefaultDelays[2], kDefaultDelays[3]};
    bool shown = false;
    std::string shownText;
    // The shown tool is remembered by window and id, not by pointer: adding or deleting tools can
    // move the entries of the vector.
    HWND shownHwnd = nullptr;
    UINT_PTR shownId = 0;
    // Owned here; when it is destroyed, Qt takes it off the widgets it was installed on, so these
    // may outlive the control.
    std::unique_ptr<HoverWatcher> watcher;

    // The pointer is good only until the tool list changes, so it must not be kept across a call
    // that may run other code.
    Tool* Find(HWND hwnd, UINT_PTR id) {
        auto it = std::find_if(tools.begin(), tools.end(),
                               [&](const Tool& t) { return t.hwnd == hwnd && t.id == id; });
        return it == tools.end() ? nullptr : &*it;
    }
    // Where tools overlap, the one added first wins.
    const Tool* At(HWND window, POINT client) const {
        auto it = std::find_if(tools.begin(), tools.end(),
                               [&](const Tool& t) { return t.Contains(window, client); });
        return it == tools.end() ? nullptr : &*it;
    }
};

ToolTipState* TipOf(HWND hwnd) {
    return StateOf<ToolTipState>(hwnd);
}

// Watches both the window's widget and its client widget, as Qt may send the request to either.
// Calling it again for the same window is harmless, since Qt does not install the same filter
// twice. The filter stays after a tool is deleted; ShowAt then finds no tool.
void Watch(ToolTipState* s, HWND window) {
    QWidget* widget = WidgetOf(window);
    QWidget* client = corvane::gdi::ClientWidgetOf(window);
    if (widget != nullptr)
        widget->installEventFilter(s->watcher.get());
    if (client != nullptr && client != widget)
        client->installEventFilter(s->watcher.get());
}

// Can be called with nothing shown: the record is cleared again, and Qt's tip, perhaps put up by
// someone else, is left alone.
void Pop(ToolTipState* s) {
    if (s->shown)
        QToolTip::hideText();
    s->shown = false;
    s->shownText.clear();
    s->shownHwnd = nullptr;
    s->shownId = 0;
}

std::string TextOf(HWND self, const Tool& tool) {
    // This branch sends messages, and a handler may change the tool list. The values are passed on
    // as copies, and the tool is not read again afterwards.
    if (tool.callback)
        return RequestToolTextUpChain(tool.hwnd, self, tool.id, tool.flags, tool.lParam);
    if (tool.textId != 0)
        return StringResource(MAKEINTRESOURCE(tool.textId), tool.hinst);
    return tool.text;
}

// Windows' tips take CR LF as a line break.
QString TipText(const std::string& text) {
    QString s = QStringFromCp1252(text);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return s;
}

// Shows the tip for the tool at a point given in the window's client coordinates. Returns true
// only when a tip was put up; hovering and ToolTipShowAt both come through here.
bool ShowAt(HWND self, HWND window, POINT point) {
    ToolTipState* s = TipOf(self);
    if (s == nullptr || !s->active)
        return false;
    const Tool* tool = s->At(window, point);
    if (tool == nullptr)
        return false;
    // Asking may run any code; the control and the tool are looked up again afterwards.
    const HWND hwnd = tool->hwnd;
    const UINT_PTR id = tool->id;
    const std::string text = TextOf(self, *tool);
    s = TipOf(self);
    if (s == nullptr)
        return false;
    // Looked up by identity rather than by position, so the text goes with the tool that was asked
    // about even if the list has changed.
    tool = s->Find(hwnd, id);
    QWidget* client = corvane::gdi::ClientWidgetOf(window);
    // With no tool, no widget or no text, a tip left from before is taken down too.
    if (tool == nullptr || client == nullptr || text.empty()) {
        Pop(s);
        return false;
    }
    // Qt hides the tip when the mouse leaves this area. QRect's two corners are both inside,
    // RECT's right and bottom are not, hence the - 1: a tool from 0 to 10 gives an area 10 wide.
    const QRect area = (tool->flags & TTF_IDISHWND)
                           ? client->rect()
                           : QRect(QPoint(tool->rect.left, tool->rect.top),
                                   QPoint(tool->rect.right - 1, tool->rect.bottom - 1));
    s->shown = true;
    s->shownText = text;
    s->shownHwnd = hwnd;
    s->shownId = id;
    QToolTip::showText(client->mapToGlobal(QPoint(point.x, point.y)), TipText(text), client, area,
                       s->delays[TTDT_AUTOPOP]);
    return true;
}

// Looks only at tool tip requests and lets the rest through. Returning false leaves the request to
// Qt's usual handling.
bool HoverWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The client widget of a scrolling window has no handle of its own.
    const HWND window = HandleOfWidget(widget);
    QWidget* client = corvane::gdi::ClientWidgetOf(window);
    if (window == nullptr || client == nullptr)
        return false;
    // The widget watched may be the frame or the client, so the position is taken from the screen
    // and converted to client coordinates, which the tools' rectangles use.
    const QPoint local = client->mapFromGlobal(static_cast<QHelpEvent*>(event)->globalPos());
    // Asking for the text may destroy the control and this watcher with it, so no member is used
    // after this call.
    if (!ShowAt(control_, window, POINT{local.x(), local.y()}))
        return false;
    event->accept();
    return true;
}

// What a caller's TOOLINFO says about a tool, kept as the control's own copy.
void ReadToolInfo(const TOOLINFO& info, Tool* tool) {
    tool->hwnd = info.hwnd;
    tool->id = info.uId;
    tool->flags = info.uFlags;
    tool->rect = info.rect;
    tool->hinst = info.hinst;
    // A caller built for the older, shorter structure has no lParam, and reading it would go past
    // the end. The tool then keeps the value it had, which is 0 for a new one.
    if (info.cbSize >= sizeof(TOOLINFO))
        tool->lParam = info.lParam;
}

// Takes the text in one of its three forms and drops whatever form was stored before; null leaves
// the tool without text.
void ReadToolText(LPCSTR text, HINSTANCE hinst, Tool* tool) {
    tool->callback = text == LPSTR_TEXTCALLBACK;
    tool->text.clear();
    tool->textId = 0;
    if (tool->callback || text == nullptr)
        return;
    if (IS_INTRESOURCE(text)) {
        tool->textId = static_cast<UINT>(reinterpret_cast<uintptr_t>(text));
        // TTM_UPDATETIPTEXT comes here without ReadToolInfo, so the module has to be stored
        // together with the id.
        tool->hinst = hinst;
    } else {
        tool->text = text;
    }
}

// The oldest structure size is accepted, so fields added later need a size check of their own
// before use.
bool ValidInfo(LPARAM lParam) {
    const auto* info = reinterpret_cast<const TOOLINFO*>(lParam);
    return info != nullptr && info->cbSize >= TTTOOLINFOA_V1_SIZE;
}

// Fills a caller's TOOLINFO from a tool; the text goes into the caller's buffer (80 bytes, as
// the system assumes) when it gave one.
void WriteToolInfo(HWND self, const Tool& tool, TOOLINFO* info) {
    info->uFlags = tool.flags;
    info->hwnd = tool.hwnd;
    info->uId = tool.id;
    info->rect = tool.rect;
    info->hinst = tool.hinst;
    if (info->cbSize >= sizeof(TOOLINFO))
        info->lParam = tool.lParam;
    // A callback tool is reported as such, without asking for its text.
    if (tool.callback) {
        info->lpszText = LPSTR_TEXTCALLBACK;
    } else if (info->lpszText != nullptr && info->lpszText != LPSTR_TEXTCALLBACK &&
               !IS_INTRESOURCE(info->lpszText)) {
        // Only tools with a stored text or a resource get here, so no message is sent and the
        // reference to the tool stays good.
        CopyTextOut(TextOf(self, tool), 80, reinterpret_cast<LPARAM>(info->lpszText));
    }
}

QWidget* CreateToolTips(const CREATESTRUCT&, QWidget* parent) {
    // Only a handle to talk to; the tip shown is Qt's.
    auto* widget = new QWidget(parent);
    widget->hide();
    return widget;
}

void AttachToolTips(WindowRecord* rec, const CREATESTRUCT&) {
    SetControlState(rec, std::make_unique<ToolTipState>(rec->hwnd));
}

// Returns true when the message is answered, with the answer in result, and false for what it
// leaves alone.
bool ToolTipsProcedure(WindowRecord* rec, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT* result) {
    const HWND self = rec->hwnd;
    ToolTipState* s = TipOf(self);
    if (s == nullptr)
        return false;
    LRESULT& r = *result;
    // Cast for every message, though some carry something else in lParam. It may be read only
    // after ValidInfo has accepted it.
    auto* info = reinterpret_cast<TOOLINFO*>(lParam);
    switch (message) {
        case TTM_ADDTOOLA: {
            r = FALSE;
            if (!ValidInfo(lParam) || !::IsWindow(info->hwnd))
                return true;
            Tool tool;
            ReadToolInfo(*info, &tool);
            ReadToolText(info->lpszText, info->hinst, &tool);
            // Adding a tool again replaces it in place, so a window and id pair occurs once in the
            // list and Find has a single answer.
            if (Tool* existing = s->Find(tool.hwnd, tool.id))
                *existing = tool;
            else
                s->tools.push_back(tool);
            // Uses the local copy, since push_back may have moved the stored tools.
            Watch(s, tool.Window());
            r = TRUE;
            return true;
        }
        case TTM_DELTOOLA:
            if (ValidInfo(lParam)) {
                // The tip is taken down along with its tool, so it does not stay on the screen for
                // a tool that no longer exists.
                if (s->shown && s->shownHwnd == info->hwnd && s->shownId == info->uId)
                    Pop(s);
                std::erase_if(s->tools, [&](const Tool& t) {
                    return t.hwnd == info->hwnd && t.id == info->uId;
                });
            }
            r = 0;
            return true;
        case TTM_NEWTOOLRECTA:
            if (ValidInfo(lParam)) {
                if (Tool* tool = s->Find(info->hwnd, info->uId))
                    tool->rect = info->rect;
            }
            r = 0;
            return true;
        case TTM_GETTOOLINFOA: {
            r = FALSE;
            const Tool* tool = ValidInfo(lParam) ? s->Find(info->hwnd, info->uId) : nullptr;
            if (tool != nullptr) {
                WriteToolInfo(self, *tool, info);
                r = TRUE;
            }
            return true;
        }
        case TTM_SETTOOLINFOA:
            if (ValidInfo(lParam)) {
                if (Tool* tool = s->Find(info->hwnd, info->uId)) {
                    // The window and id are those the tool was found by, so its identity stays the
                    // same.
                    ReadToolInfo(*info, tool);
                    ReadToolText(info->lpszText, info->hinst, tool);
                    // New flags can change which window the tool covers, so that window has to be
                    // watched as well.
                    Watch(s, tool->Window());
                }
            }
            r = 0;
            return true;
        case TTM_UPDATETIPTEXTA:
            if (ValidInfo(lParam)) {
                if (Tool* tool = s->Find(info->hwnd, info->uId))
                    ReadToolText(info->lpszText, info->hinst, tool);
            }
            r = 0;
            return true;
        case TTM_GETTEXTA: {
            // wParam: the buffer's size in bytes (0: the 80 the first forms assumed).
            r = 0;
            if (!ValidInfo(lParam) || info->lpszText == nullptr ||
                info->lpszText == LPSTR_TEXTCALLBACK || IS_INTRESOURCE(info->lpszText))
                return true;
            const WPARAM size = wParam != 0 ? wParam : 80;
            // Emptied before the lookup, so an unknown tool leaves the caller an empty string
            // rather than what was in the buffer.
            info->lpszText[0] = '\0';
            const Tool* tool = s->Find(info->hwnd, info->uId);
            if (tool == nullptr)
                return true;
            // Getting the text may run a handler that changes the list, which could leave a
            // pointer into it dangling; the copy stays good.
            const Tool copy = *tool;
            const std::string text = TextOf(self, copy);
            r = CopyTextOut(text, size, reinterpret_cast<LPARAM>(info->lpszText));
            return true;
        }
        case TTM_HITTESTA: {
            auto* hit = reinterpret_cast<TTHITTESTINFOA*>(lParam);
            r = FALSE;
            if (hit == nullptr)
                return true;
            const Tool* tool = s->At(hit->hwnd, hit->pt);
            if (tool != nullptr) {
                // The tool is reported as hit even when the caller's structure is too small to be
                // filled.
                if (hit->ti.cbSize >= TTTOOLINFOA_V1_SIZE)
                    WriteToolInfo(self, *tool, &hit->ti);
                r = TRUE;
            }
            return true;
        }
        case TTM_GETTOOLCOUNT:
            r = static_cast<LRESULT>(s->tools.size());
            return true;
        case TTM_ENUMTOOLSA: {
            r = FALSE;
            // Tools are numbered in the order they were added; deleting one moves the later ones
            // down, so numbers do not hold across a change. An index of size() or more fails.
            if (ValidInfo(lParam) && wParam < s->tools.size()) {
                WriteToolInfo(self, s->tools[wParam], info);
                r = TRUE;
            }
            return true;
        }
        case TTM_GETCURRENTTOOLA: {
            const Tool* tool = s->shown ? s->Find(s->shownHwnd, s->shownId) : nullptr;
            // Tells whether a tool is current even when no valid structure is given to fill.
            r = tool != nullptr ? TRUE : FALSE;
            if (tool != nullptr && ValidInfo(lParam))
                WriteToolInfo(self, *tool, info);
            return true;
        }
        case TTM_ACTIVATE:
            s->active = wParam != 0;
            // Deactivating takes the tip down but keeps the tools, so activating again needs no
            // new setup.
            if (!s->active)
                Pop(s);
            r = 0;
            return true;
        case TTM_POP:
            Pop(s);
            r = 0;
            return true;
        case TTM_RELAYEVENT: {
            const auto* msg = reinterpret_cast<const MSG*>(lParam);
            r = 0;
            // Relayed messages only take a tip down here; putting one up is left to Qt's tool tip
            // requests. With nothing shown there is nothing to do.
            if (msg == nullptr || !s->shown)
                return true;
            switch (msg->message) {
                case WM_LBUTTONDOWN:
                case WM_RBUTTONDOWN:
                case WM_MBUTTONDOWN:
                case WM_LBUTTONUP:
                case WM_RBUTTONUP:
                case WM_MBUTTONUP:
                    Pop(s);
                    break;
                case WM_MOUSEMOVE: {
                    const POINT pt{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
                    const Tool* tool = s->At(msg->hwnd, pt);
                    // Moving within the same tool keeps the tip; moving onto another tool or off
                    // them all removes it.
                    if (tool == nullptr || tool->hwnd != s->shownHwnd || tool->id != s->shownId)
                        Pop(s);
                    break;
                }
                default:
                    break;
            }
            return true;
        }
        case TTM_SETMAXTIPWIDTH:
            r = s->maxWidth;
            s->maxWidth = static_cast<int>(static_cast<intptr_t>(lParam));
            return true;
        case TTM_GETMAXTIPWIDTH:
            r = s->maxWidth;
            return true;
        case TTM_SETDELAYTIME: {
            // The time is read as a signed 16-bit number, so a low word of 0xFFFF means -1.
            const int time = static_cast<SHORT>(LOWORD(lParam));
            if (wParam == TTDT_AUTOMATIC) {
                // The others follow the initial delay; -1 brings the defaults back.
                const int initial = time < 0 ? kDefaultDelays[TTDT_INITIAL] : time;
                // An initial delay of 1000 gives a reshow delay of 200 and an autopop delay of
                // 10000.
                s->delays[TTDT_INITIAL] = initial;
                s->delays[TTDT_RESHOW] = initial / 5;
                s->delays[TTDT_AUTOPOP] = initial * 10;
            } else if (wParam <= TTDT_INITIAL) {
                // Sets one delay and leaves the others; a negative time restores that delay's
                // default. The test above keeps the index within the array.
                s->delays[wParam] = time < 0 ? kDefaultDelays[wParam] : time;
            }
            r = 0;
            return true;
        }
        case TTM_GETDELAYTIME:
            r = wParam <= TTDT_INITIAL ? s->delays[wParam] : 0;
            return true;
        case TTM_UPDATE:
            r = 0;
            return true;
        case WM_DESTROY:
            // The tip goes with the control, but the message is not claimed, so the rest of the
            // destruction handling still sees it.
            Pop(s);
            return false;
        default:
            return false;
    }
}

const ControlClass kToolTipsClass{TOOLTIPS_CLASS, CreateToolTips, AttachToolTips,
                                  ToolTipsProcedure};
const ControlClassRegistrar kRegisterToolTips(&kToolTipsClass);

}  // namespace

// Gives the text as stored, before line breaks are converted for Qt; empty if nothing is shown or
// the handle is not a tooltip control's.
std::string ToolTipShownText(HWND toolTip) {
    const ToolTipState* s = TipOf(toolTip);
    return s != nullptr && s->shown ? s->shownText : std::string();
}

bool ToolTipIsActive(HWND toolTip) {
    const ToolTipState* s = TipOf(toolTip);
    return s != nullptr && s->active;
}

// Takes the same path as a hover, so an inactive control or a point without a tool gives false.
bool ToolTipShowAt(HWND toolTip, HWND window, POINT client) {
    return ShowAt(toolTip, window, client);
}

}  // namespace corvane::win
