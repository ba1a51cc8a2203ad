#include "studio/controls/edits/line_info.h"

#include <algorithm>

#include "platform/afx/rich_edit_ctrl.h"

namespace {

// The rich edit control ends each paragraph with a single carriage return.
constexpr char kLineEnd = '\r';

}  // namespace

CLineInfo::CLineInfo(CRichEditCtrl* pEdit, int32_t nPos, int32_t nTabWidth)
    : m_pEdit(pEdit), m_nPos(nPos), m_nTabWidth(std::max<int32_t>(nTabWidth, 1)) {
    Compute();
}

int32_t CLineInfo::ExpandedColumn(const CString& line, int32_t nRawColumn, int32_t nTabWidth) {
    const int32_t tabWidth = std::max<int32_t>(nTabWidth, 1);
    const int32_t count = std::min<int32_t>(nRawColumn, line.GetLength());
    int32_t extra = 0;
    for (int32_t i = 1; i <= count; ++i) {
        if (line[i - 1] != '\t')
            continue;
        const int32_t r = (i + extra) % tabWidth;
        if (r != 0)
            extra += tabWidth - r;
    }
    return nRawColumn + extra;
}

void CLineInfo::Compute() {
    if (m_nPos <= 0 || m_pEdit == nullptr || !::IsWindow(m_pEdit->GetSafeHwnd()))
        return;
    const int32_t length = static_cast<int32_t>(m_pEdit->GetTextLength());
    // A position past the end describes the end of the text.
    const int32_t pos = std::min(m_nPos, length);

    CString before;
    m_pEdit->GetTextRange(0, pos, before);
    const int32_t beforeLength = before.GetLength();
    while (m_nLineStart < beforeLength && m_nLineStart <= pos) {
        const int found = before.Find(kLineEnd, m_nLineStart);
        if (found < 0)
            break;
        ++m_nLine;
        m_nLineStart = found + 1;
    }

    // Searched to the very end so that a line ending in the last character never keeps it.
    CString after;
    m_pEdit->GetTextRange(pos, length, after);
    const int lineEnd = after.Find(kLineEnd);
    m_pEdit->GetTextRange(m_nLineStart, lineEnd >= 0 ? pos + lineEnd : length, m_strLine);

    m_nColumn = ExpandedColumn(m_strLine, pos - m_nLineStart, m_nTabWidth);
}
