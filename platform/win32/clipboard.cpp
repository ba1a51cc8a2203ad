// The clipboard calls on QClipboard.

#include "platform/win32/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/core/global_memory.h"

namespace {

struct ClipboardState {
    // Needed beside openedBy, because a null owner is allowed and could not be told from a closed
    // clipboard.
    bool open = false;
    HWND openedBy = nullptr;
    std::vector<HGLOBAL> taken;  // blocks given by SetClipboardData, freed on the next empty
    std::vector<HGLOBAL> given;  // blocks answered by GetClipboardData, freed on close
};

ClipboardState& State() {
    static ClipboardState state;
    return state;
}

// Null when there is no application object or only a non-GUI one; the callers then report failure
// instead of using QClipboard.
QClipboard* DesktopClipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
               ? QGuiApplication::clipboard()
               : nullptr;
}

bool IsText(UINT format) {
    return format == CF_TEXT || format == CF_OEMTEXT;
}

void FreeAll(std::vector<HGLOBAL>& blocks) {
    for (HGLOBAL block : blocks)
        GlobalFree(block);
    blocks.clear();
}

// CR LF and lone CR (the rich edit's breaks) become LF.
QString ToDesktopText(const std::string& text) {
    std::string lines;
    lines.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            lines += '\n';
            // Skips the LF of a CR LF pair so that it counts as one break: "a\r\nb\rc" becomes
            // "a\nb\nc".
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            continue;
        }
        lines += text[i];
    }
    return QStringFromCp1252(lines);
}

// The reverse of ToDesktopText for line breaks: "a\nb" becomes "a\r\nb", while an LF that already
// follows a CR gets no second one.
std::string FromDesktopText(const QString& text) {
    const std::string bytes = Cp1252FromQString(text);
    std::string lines;
    // Room for about one added CR per 16 bytes; text with shorter lines just makes the string
    // grow.
    lines.reserve(bytes.size() + bytes.size() / 16);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            lines += '\r';
        lines += bytes[i];
    }
    return lines;
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
    ClipboardState& state = State();
    // The same owner may open again, but opens are not counted: a single CloseClipboard ends them
    // all.
    if (state.open && state.openedBy != owner)
        return FALSE;
    state.open = true;
    state.openedBy = owner;
    return TRUE;
}

BOOL CloseClipboard() {
    ClipboardState& state = State();
    if (!state.open)
        return FALSE;
    // Handles answered by GetClipboardData since the last close are invalid from here on, so
    // callers must copy the text before closing.
    FreeAll(state.given);
    state.open = false;
    state.openedBy = nullptr;
    return TRUE;
}

BOOL EmptyClipboard() {
    ClipboardState& state = State();
    QClipboard* clipboard = DesktopClipboard();
    if (!state.open || clipboard == nullptr)
        return FALSE;
    // The desktop clipboard holds its own converted copy of the text, so freeing these blocks does
    // not depend on what it currently shows.
    FreeAll(state.taken);
    clipboard->clear();
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    ClipboardState& state = State();
    QClipboard* clipboard = DesktopClipboard();
    if (!state.open || clipboard == nullptr || !IsText(format) || data == nullptr)
        return nullptr;
    const auto* bytes = static_cast<const char*>(GlobalLock(data));
    if (bytes == nullptr)
        return nullptr;
    const size_t size = GlobalSize(data);
    // The search is bounded by the block's size, so a block without a NUL is taken whole instead
    // of being read past its end.
    const void* end = std::memchr(bytes, '\0', size);
    const std::string text(bytes, end ? static_cast<const char*>(end) - bytes : size);
    GlobalUnlock(data);
    clipboard->setText(ToDesktopText(text));
    // Ownership passes only here, on success; after any null return above, the caller still has to
    // free the block.
    state.taken.push_back(data);
    return data;
}

HANDLE GetClipboardData(UINT format) {
    ClipboardState& state = State();
    QClipboard* clipboard = DesktopClipboard();
    if (!state.open || clipboard == nullptr || !IsText(format) ||
        !IsClipboardFormatAvailable(format))
        return nullptr;
    const std::string text = FromDesktopText(clipboard->text());
    // The extra byte is for the NUL, so empty text still gives a valid block of one byte.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
    auto* bytes = static_cast<char*>(GlobalLock(block));
    if (bytes == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(bytes, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    // Each call makes a new block, and all of them stay valid until CloseClipboard frees the list.
    state.given.push_back(block);
    return block;
}

// Asks the desktop clipboard directly and does not need OpenClipboard first.
BOOL IsClipboardFormatAvailable(UINT format) {
    QClipboard* clipboard = DesktopClipboard();
    if (clipboard == nullptr)
        return FALSE;
    const QMimeData* data = clipboard->mimeData();
    const bool text = data != nullptr && data->hasText();
    return (IsText(format) || format == CF_UNICODETEXT) && text ? TRUE : FALSE;
}

// On failure the caller's string is left untouched. Scanning byte by byte is sound in UTF-8, since
// the bytes of a multi-byte character are all 0x80 or above and cannot look like a CR or LF.
bool GetClipboardTextUtf8(std::string* text) {
    const ClipboardState& state = State();
    QClipboard* clipboard = DesktopClipboard();
    if (!state.open || clipboard == nullptr || text == nullptr ||
        !IsClipboardFormatAvailable(CF_TEXT))
        return false;
    const std::string lines = clipboard->text().toStdString();
    text->clear();
    text->reserve(lines.size() + lines.size() / 16);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == '\n' && (i == 0 || lines[i - 1] != '\r'))
            *text += '\r';
        *text += lines[i];
    }
    return true;
}

// Null means either that the clipboard is closed or that it was opened with a null owner.
HWND GetOpenClipboardWindow() {
    const ClipboardState& state = State();
    return state.open ? state.openedBy : nullptr;
}
