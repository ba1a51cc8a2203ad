#pragma once
// The three pages of the Direct DBMS editor's sheet: the SQL text, the Results (row limit and
// start row) and the Output (the result variable's name, shared with the Search editor's Output
// page). Each keeps the action's specification by pointer and holds its values until its window
// exists. A read-only page shows placeholders (an empty start row, "ResultSet") and writes
// nothing back, so the stored values survive.
//
// GUI thread only.

#include <string>

#include "studio/dbeditors/core/results_rules.h"
#include "studio/dbeditors/results_pages.h"
#include "studio/dbeditors/sql_edit.h"
#include "studio/editors/core/property_tables.h"
#include "studio/services/editor_sheets.h"

class CActionMatch;
class TCustomSpecification;

// The base of the three pages: loading, saving and find and replace on a Direct DBMS action.
class CSQLActionPage : public corvane::shell::CSqlActionPageBase {
    DECLARE_DYNAMIC(CSQLActionPage)
public:
    explicit CSQLActionPage(UINT nIDTemplate) : CSqlActionPageBase(nIDTemplate) {}

    BOOL OnSetActive() override;

    virtual void LoadFromSpecification(TCustomSpecification* pSpecification) = 0;
    virtual void SaveToSpecification() = 0;
    // Where a find starts on the page; TRUE.
    virtual BOOL GetFindStart(CActionMatch& match, BOOL bFromStart) = 0;
    virtual void ShowMatch(const CActionMatch& match) = 0;
    virtual void ReplaceMatch(const CActionMatch& match, LPCSTR lpszReplacement) = 0;
};

class CSQLActionSQLTextPage : public CSQLActionPage {
    DECLARE_DYNAMIC(CSQLActionSQLTextPage)
public:
    static constexpr UINT kTemplate = 395;
    static constexpr UINT IDC_SQL = corvane::editors::controls::SqlText::kSql;

    CSQLActionSQLTextPage();

    BOOL OnInitDialog() override;
    void EnableControls() override;
    void LoadFromSpecification(TCustomSpecification* pSpecification) override;
    // The text with every CR LF stored as CR.
    void SaveToSpecification() override;
    BOOL GetFindStart(CActionMatch& match, BOOL bFromStart) override;
    void ShowMatch(const CActionMatch& match) override;
    void ReplaceMatch(const CActionMatch& match, LPCSTR lpszReplacement) override;
    // Puts the text at the screen point, as one with the edit before it (no undo step of its own).
    void InsertTextAtPoint(int x, int y, LPCSTR lpszText);

    CSQLEdit& GetEdit() { return m_edit; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    // Stored CR line ends, shown as lines.
    void ShowText();

    CSQLEdit m_edit;
    TCustomSpecification* m_pSpecification = nullptr;
    BOOL m_bInitialized = FALSE;
};

class CSQLActionResultsPage : public CSQLActionPage {
    DECLARE_DYNAMIC(CSQLActionResultsPage)
public:
    static constexpr UINT kTemplate = 396;
    static constexpr UINT IDC_GROUP = CRowLimitsBox::IDC_GROUP;
    static constexpr UINT IDC_NO_MAXIMUM = CRowLimitsBox::IDC_NO_MAXIMUM;
    static constexpr UINT IDC_LIMIT_TO = CRowLimitsBox::IDC_LIMIT_TO;
    static constexpr UINT IDC_LIMIT = CRowLimitsBox::IDC_LIMIT;
    static constexpr UINT IDC_START_LABEL = CRowLimitsBox::IDC_START_LABEL;
    static constexpr UINT IDC_START_ROW = CRowLimitsBox::IDC_START_ROW;

    CSQLActionResultsPage();

    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    void EnableControls() override;
    // Every value replaced: an empty stored MaxRows selects "No Maximum" even where the page held
    // a limit, since another editor of the action reloads on every edit and must not save an old
    // limit back.
    void LoadFromSpecification(TCustomSpecification* pSpecification) override;
    void SaveToSpecification() override;
    BOOL GetFindStart(CActionMatch& match, BOOL bFromStart) override;
    void ShowMatch(const CActionMatch& match) override;
    void ReplaceMatch(const CActionMatch& match, LPCSTR lpszReplacement) override;
    void RefreshControls();

    CSmartEdit& GetLimitEdit() { return m_box.GetLimitEdit(); }
    CSmartEdit& GetStartRowEdit() { return m_box.GetStartRowEdit(); }
    const corvane::dbeditors::ResultsValues& GetValues() const { return m_box.Values(); }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    CRowLimitsBox m_box{kKindDirectDBMS};
    TCustomSpecification* m_pSpecification = nullptr;
    BOOL m_bInitialized = FALSE;
};

class CSQLActionOutputPage : public CSQLActionPage {
    DECLARE_DYNAMIC(CSQLActionOutputPage)
public:
    CSQLActionOutputPage();

    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    void EnableControls() override;
    void LoadFromSpecification(TCustomSpecification* pSpecification) override;
    void SaveToSpecification() override;
    BOOL GetFindStart(CActionMatch& match, BOOL bFromStart) override;
    void ShowMatch(const CActionMatch& match) override;
    void ReplaceMatch(const CActionMatch& match, LPCSTR lpszReplacement) override;

    CSmartEdit& GetNameEdit() { return m_box.GetEdit(); }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    COutputNameBox m_box;
    TCustomSpecification* m_pSpecification = nullptr;
};

namespace corvane::dbeditors {

// The Direct DBMS sheet's page of that kind.
std::unique_ptr<corvane::shell::CSqlActionPageBase> CreateSqlActionPage(
    corvane::shell::SqlActionPageKind kind);

}  // namespace corvane::dbeditors
