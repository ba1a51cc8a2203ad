#pragma once
// The texts of the build output pane's rows, top to bottom.

#include <string>
#include <vector>

#include "studio/shell/compile_view.h"

inline std::vector<std::string> BuildOutputRows(CCompileView* view) {
    std::vector<std::string> rows;
    for (int i = 0; i < view->GetList().GetCount(); ++i) {
        CString text;
        view->GetList().GetText(i, text);
        rows.emplace_back(static_cast<LPCSTR>(text));
    }
    return rows;
}
