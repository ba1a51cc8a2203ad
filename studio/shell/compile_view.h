#pragma once
// The build output pane: the window in which a syntax check or a compile for J2EE runs and
// reports. It drives its dispatcher one step at a time on the user-interface thread (a step
// message posted to itself whenever the thread's queue is empty), splits each step's output
// into rows and build messages, attaches the lines that follow a warning or an error to it,
// filters the rows by kind, selects a message with its continuation lines, takes the user from
// a message to its action, and prints the whole report.
//
// The main frame makes one pane on demand through the build output template and hands it the
// dispatcher and the run's title; the build command then gives it the summary formatter and
// starts the run.
//
// GUI thread only.

#include <memory>

#include "platform/afx/document.h"
#include "platform/afx/edit_ctrl.h"
#include "platform/afx/form_view.h"
#include "platform/afx/image_list.h"
#include "platform/afx/tool_bar.h"
#include "platform/afx/tool_tip_ctrl.h"
#include "platform/core/afx_collections.h"
#include "studio/controls/edits/build_output_list.h"
#include "studio/controls/painted/icon_button.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/window_messages.h"

class CCompileInfo;
class CCompileSummaryInfo;
class CWarningInfo;
class TBuildDispatcher;

// The pane's form and its controls.
constexpr UINT IDD_BUILD_OUTPUT = 899;
constexpr UINT IDC_BUILD_LOCATION_GROUP = 1799;
constexpr UINT IDC_BUILD_SOURCE_LABEL = 1911;
constexpr UINT IDC_BUILD_DESTINATION_LABEL = 1912;
constexpr UINT IDC_BUILD_CUSTOM_TAGS_LABEL = 1913;
constexpr UINT IDC_BUILD_SOURCE = 1786;
constexpr UINT IDC_BUILD_DESTINATION = 1787;
constexpr UINT IDC_BUILD_CUSTOM_TAGS = 1788;
constexpr UINT IDC_BUILD_PRODUCT = 1914;
constexpr UINT IDC_BUILD_FILTER_BAR = 1737;
constexpr UINT IDC_BUILD_OUTPUT_LIST = 1863;
constexpr UINT IDC_BUILD_START_STOP = 1872;
constexpr UINT IDC_BUILD_PRINT = 1873;

// Pictures: the filter strip (16 pixels per image), the Start/Stop and Print icons.
constexpr UINT IDB_BUILD_FILTERS = 912;
constexpr UINT IDI_BUILD_START = 905;
constexpr UINT IDI_BUILD_STOP = 906;
constexpr UINT IDI_BUILD_PRINT = 908;
constexpr UINT IDS_BUILD_STOP = 889;
constexpr UINT IDS_BUILD_START = 890;

// The run titles the build commands give.
inline constexpr const char kSyntaxCheckTitle[] = "Syntax check";
inline constexpr const char kCompileTitle[] = "Compile for J2EE";

class CCompileView : public CFormView {
    DECLARE_DYNCREATE(CCompileView)
public:
    CCompileView();
    ~CCompileView() override;

    // Takes ownership (the previous dispatcher is deleted) and shows its directories.
    void SetDispatcher(TBuildDispatcher* pDispatcher);
    // The document's title; a syntax check greys the destination.
    void SetBuildTitle(LPCSTR lpszTitle);
    // Takes ownership (the previous formatter is deleted).
    void SetSummaryInfo(CCompileSummaryInfo* pInfo);
    void StartBuild();
    void ShowLocation();

    // One step of the run (what a step message does while running).
    void RunStep();
    // Splits the step outputs not yet split into rows and attaches them.
    void ProcessNewOutput();
    void SplitOutputLines(const CString& text);
    void AddSummary();
    // Refills the list with the messages of the kinds the filter buttons show.
    void RefillList();
    // The report: the dispatcher's description, then each row that has a message.
    CString BuildPrintText() const;

    void OnStartStop();
    void OnPrint();
    void OnFilter(UINT nID);
    void OnSelChangeList();
    void OnDblClkList();
    void SelectMessageGroup();

    BOOL IsRunning() const { return m_bRunning; }
    int GetWarningCount() const { return m_nWarnings; }
    int GetErrorCount() const { return m_nErrors; }
    CObList& GetMessages() { return m_messages; }
    CStringArray& GetStepOutputs() { return m_stepOutputs; }
    CListBoxEx& GetList() { return m_list; }
    CSXButton& GetStartStopButton() { return m_startStop; }
    CSXButton& GetPrintButton() { return m_print; }
    CToolBarCtrl& GetFilterBar() { return m_filterBar; }
    CToolTipCtrl& GetFilterTips() { return m_filterTips; }
    TBuildDispatcher* GetDispatcher() const { return m_pDispatcher.get(); }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnInitialUpdate() override;

    void OnSize(UINT nType, int cx, int cy);
    void OnDestroy();
    void OnFilterTipText(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    void AddOutputLine(const CString& line);
    void ParseLocation(int row);
    void AddSummaryLine(const CString& line);
    // Fills the message (taken into the message list) and adds its row.
    void AddMessage(CCompileInfo* pInfo, const CString& text, int image, LPCSTR prefix);
    void AddMessageRow(CCompileInfo* pInfo);
    // An error row of the studio's own (a failed step, a compiler of another name), counted.
    void AddStudioError(const CString& text);
    void DeleteMessages();
    void SizeFrame();
    void RecalcLayout(int cx, int cy);
    void UpdateStartButton();
    void CreateFilterBar();
    BOOL IsFilterChecked(UINT nID);

    BOOL m_bRunning = FALSE;
    CObList m_messages{10};
    CStringArray m_stepOutputs;
    CWarningInfo* m_pCurrentLocated = nullptr;
    CListBoxEx m_list;
    std::unique_ptr<TBuildDispatcher> m_pDispatcher;
    CSXButton m_startStop;
    CSXButton m_print;
    CToolBarCtrl m_filterBar;
    CImageList m_filterImages;
    CToolTipCtrl m_filterTips;
    std::unique_ptr<CCompileSummaryInfo> m_pSummary;
    BOOL m_bStepGuard = FALSE;
    int m_nWarnings = 0;
    int m_nErrors = 0;
    int m_nPrevSelCount = 0;
    int m_nProcessedOutputs = 0;
};

// The build output's document when the editors' window document is not in the program: the
// pane only sets and reads its title.
class CBuildOutputDocument : public CDocument {
    DECLARE_DYNCREATE(CBuildOutputDocument)
public:
    CBuildOutputDocument() = default;
};

namespace corvane::shell {
// The pane's form, strings and pictures.
void RegisterCompileViewResources();
}  // namespace corvane::shell
