/*
 * Carries OLE-style clipboard and drag-and-drop transfers over Qt. COleDataSource keeps global
 * memory blocks by format and either becomes the clipboard owner or is offered in a drag.
 * COleDataObject is the receiving side: it copies the bytes out of Qt mime data or straight from a
 * source of this program, so it does not depend on them afterwards. COleDropTarget hooks a
 * window's client widget with an event filter that turns Qt drag events into Enter, Over, Leave
 * and Drop; Enter must come first, since the other steps do nothing without its data. Two globals
 * link the sides: the source that owns the clipboard and the source being dragged.
 */
#include "platform/afx/ole_data.h"
#include "platform/com/com.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>

#include "base/paths.h"
#include "platform/afx/wnd.h"
#include "platform/com/com.h"
#include "platform/core/codepage.h"
#include "platform/core/global_memory.h"
#include "platform/core/shared_file.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/window_api.h"

IMPLEMENT_DYNAMIC(COleDropSource, CCmdTarget)
IMPLEMENT_DYNAMIC(COleDataSource, CCmdTarget)
IMPLEMENT_DYNAMIC(COleDropTarget, CCmdTarget)

namespace {

// Atomic, so locks may be taken and released on any thread; AfxOleCanExitApp answers TRUE while it
// is 0.
std::atomic<int> g_lockCount{0};
std::atomic<bool> g_userCtrl{true};

// Never deleted at exit: the memory blocks it holds may outlive the block table.
COleDataSource* g_clipboardOwner = nullptr;
// The source of the drag this program runs, recognised again when dropped here.
const COleDataSource* g_dragging = nullptr;

// Names this program's drags so a drop here reads the source itself (every format, also
// none): the process and the source's address.
const QString kSourceMime = QStringLiteral("application/x-corvane-ole-source");

// Process id and address in decimal: process 4120 with a source at 0x1000 gives "4120:4096". The
// process id keeps apart equal addresses in two running programs.
QByteArray SourceTag(const COleDataSource* source) {
    return QByteArray::number(QCoreApplication::applicationPid()) + ':' +
           QByteArray::number(reinterpret_cast<quintptr>(source));
}

// Adds a CR just where a LF has none, so text that already has CR LF passes unchanged: "a\nb\r\nc"
// becomes "a\r\nb\r\nc".
std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

// Drops a CR that is directly followed by a LF; a lone CR is kept as content.
std::string WithoutCr(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

// The caller owns the returned block. An empty string still gets a block, but nothing is copied
// into it.
HGLOBAL BlockOf(const std::string& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size());
    if (block == nullptr)
        return nullptr;
    if (!bytes.empty()) {
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    return block;
}

// Copies the whole block, including any NUL and what follows it; TextOf does the cutting. A block
// that cannot be locked gives an empty string.
std::string BytesOf(HGLOBAL block) {
    const SIZE_T size = GlobalSize(block);
    const auto* bytes = static_cast<const char*>(GlobalLock(block));
    if (bytes == nullptr)
        return {};
    std::string out(bytes, size);
    GlobalUnlock(block);
    return out;
}

// The text of a CF_TEXT block: its bytes up to the first NUL.
std::string TextOf(const std::string& bytes) {
    // Without a NUL, find returns npos and min turns that into the full size, so unterminated text
    // is taken whole.
    return bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
}

// Other programs get just the text. The further formats are reachable through the tag, which
// AttachMimeData recognises when the drop lands in this process. The caller owns the result until
// it hands it to a QDrag.
QMimeData* MimeDataOf(const COleDataSource& source) {
    auto* mime = new QMimeData;
    if (const std::string* text = source.CachedBytes(CF_TEXT))
        mime->setText(QStringFromCp1252(WithoutCr(TextOf(*text))));
    mime->setData(kSourceMime, SourceTag(&source));
    return mime;
}

Qt::DropActions ActionsOf(DROPEFFECT effects) {
    Qt::DropActions actions;
    if (effects & DROPEFFECT_COPY)
        actions |= Qt::CopyAction;
    if (effects & DROPEFFECT_MOVE)
        actions |= Qt::MoveAction;
    if (effects & DROPEFFECT_LINK)
        actions |= Qt::LinkAction;
    return actions;
}

DROPEFFECT EffectsOf(Qt::DropActions actions) {
    DROPEFFECT effects = DROPEFFECT_NONE;
    if (actions & Qt::CopyAction)
        effects |= DROPEFFECT_COPY;
    if (actions & Qt::MoveAction)
        effects |= DROPEFFECT_MOVE;
    if (actions & Qt::LinkAction)
        effects |= DROPEFFECT_LINK;
    return effects;
}

// The one action an effect stands for (a target answers one; move wins, as on Windows).
Qt::DropAction ActionOf(DROPEFFECT effect) {
    if (effect & DROPEFFECT_MOVE)
        return Qt::MoveAction;
    if (effect & DROPEFFECT_COPY)
        return Qt::CopyAction;
    if (effect & DROPEFFECT_LINK)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

// Allocated once and not freed, so a drop target destroyed during program exit can still take
// itself out of the map.
std::map<HWND, COleDropTarget*>& Targets() {
    static auto* targets = new std::map<HWND, COleDropTarget*>;
    return *targets;
}

}  // namespace

// =============================================================================================
// Application lock

// The application's thread joins a single-threaded apartment, so the COM objects it creates
// (the source-control server) can be reached from it.
BOOL AfxOleInit() {
    // SUCCEEDED also accepts S_FALSE, COM's answer for a thread that was already initialised in
    // this mode.
    return SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) ? TRUE : FALSE;
}

void AfxOleLockApp() {
    ++g_lockCount;
}

void AfxOleUnlockApp() {
    int count = g_lockCount.load();
    // Lowers the count but stops at 0, so an extra unlock has no effect. When another thread
    // changes the count in between, the exchange fails, reloads count and the loop tests it again.
    while (count > 0 && !g_lockCount.compare_exchange_weak(count, count - 1)) {
    }
}

BOOL AfxOleCanExitApp() {
    return g_lockCount.load() == 0 ? TRUE : FALSE;
}

void AfxOleSetUserCtrl(BOOL userCtrl) {
    g_userCtrl = userCtrl != FALSE;
}

BOOL AfxOleGetUserCtrl() {
    return g_userCtrl.load() ? TRUE : FALSE;
}

// =============================================================================================
// COleDataSource

COleDataSource::~COleDataSource() {
    // Both globals hold plain pointers, so a source that dies must withdraw itself from them
    // before anyone reads them again.
    if (g_clipboardOwner == this)
        g_clipboardOwner = nullptr;
    if (g_dragging == this)
        g_dragging = nullptr;
    Empty();
}

// Takes ownership of the block: it is freed when another block replaces it, in Empty or in the
// destructor. Caching the same handle again must not free it, hence the comparison. A null block
// leaves the old entry in place.
void COleDataSource::CacheGlobalData(CLIPFORMAT format, HGLOBAL block, LPFORMATETC) {
    if (block == nullptr)
        return;
    auto it = cache_.find(format);
    if (it != cache_.end() && it->second != block)
        GlobalFree(it->second);
    cache_[format] = block;
    // Blocks are read through CachedBytes; keep a copy of the bytes beside the handle.
    bytes_[format] = BytesOf(block);
}

// Takes over global memory blocks alone; a medium of another kind is ignored and stays with the
// caller.
void COleDataSource::CacheData(CLIPFORMAT format, LPSTGMEDIUM medium, LPFORMATETC formatEtc) {
    if (medium != nullptr && medium->tymed == TYMED_HGLOBAL)
        CacheGlobalData(format, medium->hGlobal, formatEtc);
}

void COleDataSource::Empty() {
    for (auto& [format, block] : cache_)
        GlobalFree(block);
    cache_.clear();
    bytes_.clear();
}

// Null when the format is not cached. The pointer leads into bytes_, and the next call for the
// same format rewrites that string, so copy it if it must last.
const std::string* COleDataSource::CachedBytes(CLIPFORMAT format) const {
    auto it = cache_.find(format);
    if (it == cache_.end())
        return nullptr;
    // The block may have been written since it was cached (it is the caller's to change).
    bytes_[format] = BytesOf(it->second);
    return &bytes_[format];
}

std::vector<CLIPFORMAT> COleDataSource::CachedFormats() const {
    std::vector<CLIPFORMAT> formats;
    for (const auto& entry : cache_)
        formats.push_back(entry.first);
    return formats;
}

// Puts a separate copy of the text on the system clipboard; the other formats stay with this
// object, found through GetClipboardOwner. The object itself is handed over: a later SetClipboard
// from another source or FlushClipboard deletes it, so it must come from new and the caller must
// not delete it afterwards.
void COleDataSource::SetClipboard() {
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        if (const std::string* text = CachedBytes(CF_TEXT))
            SetClipboardData(CF_TEXT, BlockOf(*text + '\0'));
        // The previous owner is deleted below, but not when this object is set a second time,
        // which would delete itself.
        CloseClipboard();
    }
    if (g_clipboardOwner != this) {
        delete g_clipboardOwner;
        g_clipboardOwner = this;
    }
}

void COleDataSource::FlushClipboard() {
    delete g_clipboardOwner;
    g_clipboardOwner = nullptr;
}

COleDataSource* COleDataSource::GetClipboardOwner() {
    return g_clipboardOwner;
}

// Runs the drag to its end and returns the effect that took place, limited to allowedEffects. The
// modal service is asked first; if it answers, no real drag happens.
DROPEFFECT COleDataSource::DoDragDrop(DWORD allowedEffects, LPCRECT, COleDropSource*) {
    corvane::modal::Request request;
    request.kind = corvane::modal::Kind::kDragDrop;
    if (const std::string* text = CachedBytes(CF_TEXT))
        request.text = TextOf(*text);
    request.flags = allowedEffects;
    request.cancelResult = static_cast<int>(DROPEFFECT_NONE);
    request.object = this;
    // Saved and put back at the end, so a drag started while another is running leaves the outer
    // one recognisable.
    const COleDataSource* outer = g_dragging;
    g_dragging = this;
    DROPEFFECT effect = DROPEFFECT_NONE;
    if (auto answer = corvane::modal::Consult(request)) {
        // A callback is used just when the answer matched this request; otherwise the stored
        // result counts. Either way the mask drops effects the caller did not allow.
        const int result =
            answer->callback && answer->matched ? answer->callback(request) : answer->result;
        effect = static_cast<DROPEFFECT>(result) & allowedEffects;
        corvane::modal::SetLastResult(static_cast<int>(effect));
    } else {
        // Qt needs a widget to start a drag: the one under the cursor, or else the active window.
        // With neither, the result stays DROPEFFECT_NONE.
        QWidget* origin = QApplication::widgetAt(QCursor::pos());
        if (origin == nullptr)
            origin = QApplication::activeWindow();
        if (origin != nullptr) {
            // The drag takes the mouse, as the system's drag loop does.
            if (GetCapture() != nullptr)
                ReleaseCapture();
            QDrag drag(origin);
            drag.setMimeData(MimeDataOf(*this));
            const Qt::DropActions actions = ActionsOf(allowedEffects);
            // When several effects are allowed, the preferred action follows ActionOf: copy and
            // move together prefer move.
            const Qt::DropAction preferred = ActionOf(allowedEffects);
            effect = EffectsOf(drag.exec(actions, preferred)) & allowedEffects;
        }
        corvane::modal::SetLastResult(static_cast<int>(effect));
    }
    g_dragging = outer;
    return effect;
}

// =============================================================================================
// COleDataObject

BOOL COleDataObject::AttachClipboard() {
    Release();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr)
        return FALSE;
    AttachMimeData(data);
    return formats_.empty() && files_.empty() ? FALSE : TRUE;
}

// Three cases: a drag of this program copies every cached format from the source itself; otherwise
// local files and text are taken, both when both are present; null data leaves the object attached
// but empty.
void COleDataObject::AttachMimeData(const QMimeData* data) {
    Release();
    attached_ = true;
    if (data == nullptr)
        return;
    // The tag is compared with the running drag instead of being turned back into a pointer, so a
    // tag from another process or an earlier drag falls through to the plain formats.
    if (data->hasFormat(kSourceMime) && g_dragging != nullptr &&
        data->data(kSourceMime) == SourceTag(g_dragging)) {
        AttachSource(g_dragging);
        return;
    }
    if (data->hasUrls()) {
        // A name the code page cannot hold is left out rather than offered with a look-alike.
        for (const QUrl& url : data->urls()) {
            if (!url.isLocalFile())
                continue;
            if (std::optional<std::string> stored = StoredNameOf(url.toLocalFile().toStdString()))
                files_.push_back(std::move(*stored));
        }
    }
    if (data->hasText()) {
        // Stored as Windows would deliver CF_TEXT: "a\nb" becomes the five bytes a, CR, LF, b,
        // NUL.
        formats_[CF_TEXT] = WithCrLf(Cp1252FromQString(data->text())) + '\0';
        // Kept beside the code page version because Windows-1252 cannot hold every character;
        // GetTextUtf8 prefers this copy.
        textUtf8_ = WithCrLf(data->text().toStdString());
    }
}

// Copies the bytes now, so later changes to the source or its deletion do not reach this object.
// textUtf8_ stays empty here, since the source has just its cached blocks.
void COleDataObject::AttachSource(const COleDataSource* source) {
    Release();
    attached_ = true;
    if (source == nullptr)
        return;
    for (CLIPFORMAT format : source->CachedFormats()) {
        if (const std::string* bytes = source->CachedBytes(format))
            formats_[format] = *bytes;
    }
}

void COleDataObject::Release() {
    attached_ = false;
    formats_.clear();
    files_.clear();
    textUtf8_.clear();
}

// Files are kept apart from formats_, so CF_HDROP needs its own test. CF_OEMTEXT is answered with
// the CF_TEXT bytes, here and in the two getters below, without conversion.
BOOL COleDataObject::IsDataAvailable(CLIPFORMAT format, LPFORMATETC) const {
    if (format == CF_HDROP && !files_.empty())
        return TRUE;
    if (format == CF_OEMTEXT)
        format = CF_TEXT;
    return formats_.count(format) != 0 ? TRUE : FALSE;
}

// Builds a new block at each call and passes it to the caller, so changes to it do not affect this
// object.
HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT format, LPFORMATETC) const {
    if (format == CF_HDROP && !files_.empty())
        return reinterpret_cast<HGLOBAL>(corvane::win::MakeDrop(files_, POINT{0, 0}));
    if (format == CF_OEMTEXT)
        format = CF_TEXT;
    auto it = formats_.find(format);
    return it == formats_.end() ? nullptr : BlockOf(it->second);
}

// After AttachSource there is no UTF-8 copy, and the text is converted from the CF_TEXT bytes up
// to their first NUL. Fails for a null argument or when no text is held; an empty text still
// succeeds.
BOOL COleDataObject::GetTextUtf8(std::string* text) const {
    auto it = formats_.find(CF_TEXT);
    if (text == nullptr || it == formats_.end())
        return FALSE;
    *text = !textUtf8_.empty() ? textUtf8_
                               : QStringFromCp1252(TextOf(it->second)).toStdString();
    return TRUE;
}

// The returned CSharedFile works on its own copy of the bytes and must be deleted by the caller.
CFile* COleDataObject::GetFileData(CLIPFORMAT format, LPFORMATETC) const {
    if (format == CF_OEMTEXT)
        format = CF_TEXT;
    auto it = formats_.find(format);
    if (it == formats_.end())
        return nullptr;
    HGLOBAL block = BlockOf(it->second);
    if (block == nullptr)
        return nullptr;
    auto* file = new CSharedFile;
    file->SetHandle(block, FALSE);
    return file;
}

// =============================================================================================
// COleDropTarget

// Turns the Qt drag events of the window's client widget into the target's steps.
class COleDropTarget::EventFilter : public QObject {
public:
    explicit EventFilter(COleDropTarget* owner) : owner_(owner) {}

    // Returning true stops the event here, so the widget's own drag handlers do not run while a
    // target is registered; other events pass through.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter: {
                auto* e = static_cast<QDragEnterEvent*>(event);
                auto* data = new COleDataObject;
                // Copied now, because the mime data belongs to Qt's event while the data object
                // has to last until the drag leaves or drops.
                data->AttachMimeData(e->mimeData());
                const DROPEFFECT allowed = EffectsOf(e->possibleActions());
                const DROPEFFECT effect = owner_->Enter(data, KeysOf(e), PointOf(e));
                // Entering must be accepted for the moves to come, whatever the effect.
                e->setDropAction(ActionOf(effect & allowed));
                e->accept();
                return true;
            }
            case QEvent::DragMove: {
                auto* e = static_cast<QDragMoveEvent*>(event);
                const DROPEFFECT effect =
                    owner_->Over(KeysOf(e), PointOf(e), EffectsOf(e->possibleActions()));
                Answer(e, effect);
                return true;
            }
            case QEvent::DragLeave:
                owner_->Leave();
                return true;
            case QEvent::Drop: {
                auto* e = static_cast<QDropEvent*>(event);
                // The final effect goes back through the event's drop action, which is how the
                // source's drag.exec learns what happened.
                Answer(e, owner_->Drop(PointOf(e), EffectsOf(e->possibleActions())));
                return true;
            }
            default:
                return false;
        }
    }

private:
    static DWORD KeysOf(const QDropEvent* e) {
        return corvane::ole::KeyStateOf(e->buttons(), e->modifiers());
    }
    static CPoint PointOf(const QDropEvent* e) {
        const QPoint at = e->position().toPoint();
        return CPoint(at.x(), at.y());
    }
    // The scroll bit alone is no reason to accept: DROPEFFECT_SCROLL is ignored, while
    // DROPEFFECT_COPY | DROPEFFECT_SCROLL is accepted as a copy.
    static void Answer(QDropEvent* e, DROPEFFECT effect) {
        if ((effect & ~DROPEFFECT_SCROLL) == DROPEFFECT_NONE) {
            e->setDropAction(Qt::IgnoreAction);
            e->ignore();
            return;
        }
        e->setDropAction(ActionOf(effect));
        e->accept();
    }

    COleDropTarget* owner_;
};

COleDropTarget::COleDropTarget() = default;

COleDropTarget::~COleDropTarget() {
    Revoke();
}

// One target serves one window and a window has at most one target, so it fails when either side
// is taken, and also for a dead window or one without a client widget. The widget's earlier
// acceptDrops value is remembered for Revoke.
BOOL COleDropTarget::Register(CWnd* wnd) {
    if (wnd == nullptr || !IsWindow(wnd->m_hWnd) || hwnd_ != nullptr ||
        corvane::ole::TargetOf(wnd->m_hWnd) != nullptr)
        return FALSE;
    QWidget* client = wnd->GetClientWidget();
    if (client == nullptr)
        return FALSE;
    hwnd_ = wnd->m_hWnd;
    widget_ = client;
    acceptedDropsBefore_ = client->acceptDrops();
    client->setAcceptDrops(true);
    filter_ = std::make_unique<EventFilter>(this);
    client->installEventFilter(filter_.get());
    Targets()[hwnd_] = this;
    return TRUE;
}

// Harmless when nothing is registered, so the destructor can call it after an explicit Revoke. The
// widget may already be gone with its window; then just the filter and the map entry are cleaned
// up.
void COleDropTarget::Revoke() {
    if (hwnd_ == nullptr)
        return;
    if (!widget_.isNull()) {
        widget_->removeEventFilter(filter_.get());
        widget_->setAcceptDrops(acceptedDropsBefore_);
    }
    filter_.reset();
    auto it = Targets().find(hwnd_);
    // The entry is erased just if it is still this target's, so another target registered under
    // the same handle value stays.
    if (it != Targets().end() && it->second == this)
        Targets().erase(it);
    hwnd_ = nullptr;
    widget_ = nullptr;
    data_.reset();
    lastEffect_ = DROPEFFECT_NONE;
}

// The base class refuses everything: derived targets override the hooks they need, and without an
// override Over yields no effect and Drop ends in Leave.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) {
    return DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) {
    return DROPEFFECT_NONE;
}

void COleDropTarget::OnDragLeave(CWnd*) {}

BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) {
    return FALSE;
}

DROPEFFECT COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) {
    // -1 means not handled, which makes Drop fall back to OnDrop.
    return static_cast<DROPEFFECT>(-1);
}

DROPEFFECT COleDropTarget::OnDragScroll(CWnd*, DWORD, CPoint) {
    return DROPEFFECT_NONE;
}

// Takes ownership of data, replacing any left from an earlier drag. The effect is remembered,
// because Drop goes by the last answer given.
DROPEFFECT COleDropTarget::Enter(COleDataObject* data, DWORD keyState, CPoint point) {
    data_.reset(data);
    lastEffect_ = OnDragEnter(CWnd::FromHandle(hwnd_), data_.get(), keyState, point);
    return lastEffect_;
}

DROPEFFECT COleDropTarget::Over(DWORD keyState, CPoint point, DROPEFFECT allowed) {
    if (data_ == nullptr)
        return DROPEFFECT_NONE;
    CWnd* wnd = CWnd::FromHandle(hwnd_);
    // Scrolling is asked first; when the hook reports DROPEFFECT_SCROLL, OnDragOver is skipped for
    // this move and the scroll answer counts as the effect.
    const DROPEFFECT scroll = OnDragScroll(wnd, keyState, point);
    DROPEFFECT effect =
        (scroll & DROPEFFECT_SCROLL) ? scroll : OnDragOver(wnd, data_.get(), keyState, point);
    // An effect the source does not allow disappears: OnDragOver answering move while just copy is
    // allowed gives DROPEFFECT_NONE. The scroll bit is kept for the next steps.
    effect &= allowed | DROPEFFECT_SCROLL;
    lastEffect_ = effect;
    return effect;
}

void COleDropTarget::Leave() {
    if (data_ == nullptr)
        return;
    OnDragLeave(CWnd::FromHandle(hwnd_));
    data_.reset();
    lastEffect_ = DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::Drop(CPoint point, DROPEFFECT allowed) {
    if (data_ == nullptr)
        return DROPEFFECT_NONE;
    // The last answer from Enter or Over decides. COPY | SCROLL with copy and move allowed gives a
    // plain copy; a pure scroll leaves nothing, and the drop ends as a leave so that the target
    // can undo its feedback.
    const DROPEFFECT effect = lastEffect_ & ~DROPEFFECT_SCROLL & allowed;
    if (effect == DROPEFFECT_NONE) {
        Leave();
        return DROPEFFECT_NONE;
    }
    CWnd* wnd = CWnd::FromHandle(hwnd_);
    DROPEFFECT result = OnDropEx(wnd, data_.get(), effect, allowed, point);
    // Has to be tested before the mask below: -1 has all bits set, so masking it with allowed
    // would look like success with each allowed effect.
    if (result == static_cast<DROPEFFECT>(-1))
        result = OnDrop(wnd, data_.get(), effect, point) ? effect : DROPEFFECT_NONE;
    data_.reset();
    lastEffect_ = DROPEFFECT_NONE;
    return result & allowed;
}

namespace corvane::ole {

COleDropTarget* TargetOf(HWND hWnd) {
    auto it = Targets().find(hWnd);
    if (it == Targets().end())
        return nullptr;
    // A window destroyed without Revoke leaves its entry behind; it is removed here on the next
    // lookup, which also frees the handle value for a new Register.
    if (!IsWindow(hWnd)) {
        Targets().erase(it);
        return nullptr;
    }
    return it->second;
}

// Runs a whole drop without Qt events, in the same order as a real one. The Over step matters: its
// answer, limited to allowed, replaces Enter's and is what Drop goes by. Returns DROPEFFECT_NONE
// when the window has no target.
DROPEFFECT DropOnto(HWND hWnd, const COleDataSource* source, POINT point, DWORD keyState,
                    DROPEFFECT allowed) {
    COleDropTarget* target = TargetOf(hWnd);
    if (target == nullptr)
        return DROPEFFECT_NONE;
    auto* data = new COleDataObject;
    data->AttachSource(source);
    const CPoint at(point.x, point.y);
    target->Enter(data, keyState, at);
    target->Over(keyState, at, allowed);
    return target->Drop(at, allowed);
}

// Combines the buttons and keys into MK_ bits: the left button with Ctrl gives MK_LBUTTON |
// MK_CONTROL, 0x0001 | 0x0008 = 0x0009.
DWORD KeyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    DWORD keys = 0;
    if (buttons & Qt::LeftButton)
        keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        keys |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        keys |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        keys |= MK_CONTROL;
    if (modifiers & Qt::AltModifier)
        keys |= MK_ALT;
    return keys;
}

}  // namespace corvane::ole
