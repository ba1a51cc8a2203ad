#pragma once
// What the source-control tests script: the folder provider's next result and the srcctl
// server's file-list dialogs.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/afx/dialog.h"
#include "platform/afx/list_box.h"
#include "platform/registry/registry.h"
#include "platform/scc/provider_registration.h"
#include "srcctl/scc_dialog_classes.h"

namespace corvane::test {

// The folder provider answers its next call with the result, once.
inline void ScriptProviderResult(LONG result) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, corvane::scc::kFolderProviderKey, &key),
              ERROR_SUCCESS);
    const DWORD value = static_cast<DWORD>(result);
    RegSetValueExA(key, "NextResult", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof(value));
    RegCloseKey(key);
}

// The server's file-list dialog: its files as shown, then the answer.
inline void ExpectFileDialog(UINT templateId, std::vector<std::string> shown, int answer = IDOK,
                             std::function<void(CDialog&)> fill = {}) {
    corvane::afx::ExpectDialog(templateId, [=](CDialog& dialog) {
        auto* list = static_cast<CListBox*>(dialog.GetDlgItem(srcctl::kFileList));
        std::vector<std::string> texts;
        for (int i = 0; i < list->GetCount(); ++i) {
            CString text;
            list->GetText(i, text);
            texts.emplace_back(text.GetString());
        }
        EXPECT_EQ(texts, shown);
        if (fill) {
            fill(dialog);
        }
        return answer;
    });
}

}  // namespace corvane::test
