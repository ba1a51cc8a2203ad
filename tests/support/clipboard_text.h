#pragma once
// The text the clipboard holds in CF_TEXT, put there and read back as the program's edit
// controls see it. Main thread of a test with the platform's GUI running.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/core/global_memory.h"
#include "platform/win32/clipboard.h"

namespace corvane::test {

inline void PutClipboard(const std::string& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    char* bytes = static_cast<char*>(GlobalLock(block));
    std::memcpy(bytes, text.data(), text.size());
    bytes[text.size()] = '\0';
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

// "<none>" when the clipboard holds no text, "<not opened>" when it cannot be opened.
inline std::string ClipboardText() {
    if (!OpenClipboard(nullptr))
        return "<not opened>";
    std::string text = "<none>";
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
        text = static_cast<const char*>(GlobalLock(block));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

}  // namespace corvane::test
