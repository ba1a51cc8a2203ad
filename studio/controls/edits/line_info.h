#pragma once
// Where a character position of a rich edit control lies: its line, its display column with
// tabs expanded, the start of its line and that line's text. The text editor's views make one
// for the caret. A plain record; the control must outlive the constructor call only.

#include <cstdint>

#include "platform/core/afx_string.h"

class CRichEditCtrl;

class CLineInfo {
public:
    // Computes everything at once. A tab width below 1 counts as 1.
    CLineInfo(CRichEditCtrl* pEdit, int32_t nPos, int32_t nTabWidth);
    virtual ~CLineInfo() = default;

    // The display column of the character `nRawColumn` characters into `line` when tab stops
    // sit every `nTabWidth` columns (below 1 counts as 1).
    static int32_t ExpandedColumn(const CString& line, int32_t nRawColumn, int32_t nTabWidth);

    CRichEditCtrl* m_pEdit;  // not owned
    int32_t m_nPos;
    int32_t m_nTabWidth;
    int32_t m_nLine = 0;
    int32_t m_nColumn = 0;
    int32_t m_nLineStart = 0;
    CString m_strLine;  // without its line end

private:
    void Compute();
};
