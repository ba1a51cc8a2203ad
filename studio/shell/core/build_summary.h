#pragma once
// The closing text of a build run, worded by the kind of run and the numbers of warnings and
// errors counted. The build output pane shows each line-feed-terminated line of it as a
// summary row: the single leading blank, the banner line and each line of the sentence.

#include "platform/core/afx_string.h"
#include "platform/win32/win_defs.h"

// Sentences of the summaries (string table).
constexpr UINT IDS_COMPILE_DONE = 32900;
constexpr UINT IDS_COMPILE_DONE_WITH_WARNINGS = 32901;
constexpr UINT IDS_COMPILE_UNSUCCESSFUL = 32902;
constexpr UINT IDS_SYNTAX_CHECK_DONE = 32903;
constexpr UINT IDS_SYNTAX_CHECK_DONE_WITH_WARNINGS = 32904;
constexpr UINT IDS_SYNTAX_CHECK_UNSUCCESSFUL = 32905;

// The summary of a compile for J2EE.
class CCompileSummaryInfo {
public:
    CCompileSummaryInfo() = default;
    virtual ~CCompileSummaryInfo() = default;

    // One blank, a banner, a sentence and a line feed. Counts below 0 count as 0.
    virtual CString Format(int warnings, int errors) const;
};

// The summary of a syntax check.
class CSynTaxCheckSummaryInfo : public CCompileSummaryInfo {
public:
    CString Format(int warnings, int errors) const override;
};

// The sentence of a summary id: the string table's text when the program has one, else the
// built-in text; empty for another id.
CString LoadSummarySentence(UINT id);
