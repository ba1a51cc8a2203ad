#pragma once
// CResultsPage and COutputPage: the Search editor's Results tab (row limit, start row, distinct
// rows, total count) and Output tab (the name of the result variable). Their values wait in the
// page until the dialog exists. A read-only page shows placeholders (an empty start row, the name
// "ResultSet") and writes nothing back, so the stored values survive.
//
// GUI thread only.

#include <string>

#include "studio/controls/edits/smart_edit.h"
#include "studio/dbeditors/core/results_rules.h"
#include "studio/dbeditors/search_action_page.h"

class CResultsPage : public CSearchActionPage {
    DECLARE_DYNAMIC(CResultsPage)
public:
    static constexpr UINT kTemplate = 254;
    static constexpr UINT IDC_GROUP = 1284;
    static constexpr UINT IDC_NO_MAXIMUM = 1140;
    static constexpr UINT IDC_LIMIT_TO = 1135;
    static constexpr UINT IDC_LIMIT = 393;
    static constexpr UINT IDC_START_LABEL = 1679;
    static constexpr UINT IDC_START_ROW = 394;
    static constexpr UINT IDC_DISTINCT = 1433;
    static constexpr UINT IDC_TOTAL = 1113;

    CResultsPage();

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    void EnableControls() override;
    void LoadFromSpecification(TSearchSpecification* pSpecification) override;
    BOOL SaveToSpecification() override;
    BOOL GetFindStart(CActionMatch& match, BOOL bFromStart) override;
    void ShowMatch(const CActionMatch& match) override;
    void ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText,
                      LPCSTR lpszReplacement) override;

    // The Select page's select type and number of selected columns: distinct rows and the total
    // count mean something only in the Normal type (0).
    void SetSelectState(int selectType, int selectedColumnCount) {
        m_nSelectType = selectType;
        m_nSelectedColumns = selectedColumnCount;
    }
    // Shows the limit and start row in the controls.
    void UpdateLimitControls();

    CSmartEdit& GetLimitEdit() { return m_limit; }
    CSmartEdit& GetStartRowEdit() { return m_startRow; }
    const corvane::dbeditors::ResultsValues& GetValues() const { return m_values; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSize(UINT nType, int cx, int cy);
    void OnLimitTo();
    void OnNoMaximum();
    void OnOptionClicked();
    void OnLimitFocus();
    void OnStartRowFocus();
    void OnLimitKillFocus();
    void OnStartRowKillFocus();
    void OnLimitChange();
    void OnStartRowChange();
    DECLARE_MESSAGE_MAP()

    void ReadControls();
    void Modified();
    CSmartEdit* EditFor(int propertyId);

    CSmartEdit m_limit;
    CSmartEdit m_startRow;
    TSearchSpecification* m_pSpecification = nullptr;
    corvane::dbeditors::ResultsValues m_values;
    BOOL m_bLimitOn = FALSE;
    BOOL m_bInitialized = FALSE;
    corvane::dbeditors::CFilledEditChanges m_limitChanges;
    corvane::dbeditors::CFilledEditChanges m_startRowChanges;
    int m_nSelectType = 0;
    int m_nSelectedColumns = 0;
    CSmartEdit* m_pLastFocused = nullptr;
};

class COutputPage : public CSearchActionPage {
    DECLARE_DYNAMIC(COutputPage)
public:
    static constexpr UINT kTemplate = 872;
    static constexpr UINT IDC_NAME = 1274;
    static constexpr UINT IDC_ARRAY = 1854;

    COutputPage();

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    void EnableControls() override;
    void LoadFromSpecification(TSearchSpecification* pSpecification) override;
    BOOL SaveToSpecification() override;
    BOOL GetFindStart(CActionMatch& match, BOOL bFromStart) override;
    void ShowMatch(const CActionMatch& match) override;
    void ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText,
                      LPCSTR lpszReplacement) override;

    // Shows the name (or the read-only placeholder) in the name edit.
    void RefreshNameBox();
    CSmartEdit& GetNameEdit() { return m_name; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnNameFocus();
    void OnNameKillFocus();
    void OnNameChange();
    DECLARE_MESSAGE_MAP()

    CSmartEdit m_name;
    TSearchSpecification* m_pSpecification = nullptr;
    std::string m_strName;
    BOOL m_bInitialized = FALSE;
    corvane::dbeditors::CFilledEditChanges m_changes;
    BOOL m_bNameFocused = FALSE;
};
