#pragma once
// The report of a crash: a modal dialog with the date, product, version, system, exception code
// and address, run by the program started again as "--crash-report <record>" after a fatal
// signal (a signal handler cannot show a window). Without a display the report goes to stderr.
//
// GUI thread only.

#include "platform/afx/dialog.h"
#include "platform/core/afx_string.h"
#include "studio/dialogs/core/exception_report.h"

class CExceptionDialog : public CDialog {
public:
    static constexpr UINT IDD = 653;
    static constexpr UINT IDC_REPORT = 1521;

    CExceptionDialog(const corvane::dialogs::CrashFacts& facts, const CString& version,
                     CWnd* parent);

    void OnOK() override;
    const CString& GetReport() const { return m_strReport; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CString m_strReport;
};

namespace corvane::dialogs {
// Reports the crash of the record: the dialog with a display, stderr without one. Answers the
// exit code the crashed process ends with (the exception code's low byte); 1 when the record
// cannot be read.
int RunCrashReport(const char* recordPath, const CString& version, int argc, char** argv);
}  // namespace corvane::dialogs
