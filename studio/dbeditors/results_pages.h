#pragma once
// CResultsPage and COutputPage: the Search editor's Results tab (row limit, start row, distinct
// rows, total count) and Output tab (the name of the result variable). Their values wait in the
// page until the dialog exists. A read-only page shows placeholders (an empty start row, the name
// "ResultSet") and writes nothing back, so the stored values survive.
//
// GUI thread only.

#include <string>

#include "foundation/text.h"
#include "model/action_kind.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/dbeditors/core/results_rules.h"
#include "studio/dbeditors/search_action_page.h"
#include "studio/editors/core/property_tables.h"

// The row limit and the start row, as the Results pages of the Search and the Direct DBMS editors
// share them (one layout of controls): the values wait here until the page's window exists; a
// read-only page shows an empty start row and keeps the stored one; the first change after
// filling is the program's own; finds work on the edit that the property table of the owning
// editor's kind names.
class CRowLimitsBox {
public:
    static constexpr UINT IDC_GROUP = 1284;
    static constexpr UINT IDC_NO_MAXIMUM = 1140;
    static constexpr UINT IDC_LIMIT_TO = 1135;
    static constexpr UINT IDC_LIMIT = corvane::editors::controls::RowLimits::kLimit;
    static constexpr UINT IDC_START_LABEL = 1679;
    static constexpr UINT IDC_START_ROW = corvane::editors::controls::RowLimits::kStartRow;

    explicit CRowLimitsBox(ActionKind kind) : m_kind(kind) {}

    void Bind(CDataExchange* pDX);
    void InitializeEdits();
    // Shows the values: the limit with its radio button, and the start row (a placeholder while
    // read-only). FALSE while the page has no window.
    BOOL Fill(CWnd* pPage, BOOL bEditable);
    void Enable(CWnd* pPage, BOOL bEditable);
    // On leaving the page: an empty limit leaves "No Maximum" chosen.
    void SettleEmptyLimit(CWnd* pPage);
    // From the page's OnCommand, for what its own map left: the radio buttons' clicks and the
    // edits' notices (each change the user made marks the action modified); TRUE when it was
    // one of them.
    BOOL OnCommand(CWnd* pPage, WPARAM wParam, BOOL bEditable);
    // The edit that had the focus last, while it exists; null otherwise.
    CSmartEdit* LastFocused();
    void ShowMatch(const CActionMatch& match);
    void ReplaceMatch(const CActionMatch& match, LPCSTR lpszReplacement);

    CSmartEdit& GetLimitEdit() { return m_limit; }
    CSmartEdit& GetStartRowEdit() { return m_startRow; }
    corvane::dbeditors::ResultsValues& Values() { return m_values; }
    const corvane::dbeditors::ResultsValues& Values() const { return m_values; }

private:
    void OnLimitTo(CWnd* pPage);
    void OnNoMaximum(CWnd* pPage);
    // The edit of the property, while it exists; null for another property.
    CSmartEdit* EditFor(int propertyId);

    const ActionKind m_kind;
    CSmartEdit m_limit;
    CSmartEdit m_startRow;
    corvane::dbeditors::ResultsValues m_values;
    BOOL m_bLimitOn = FALSE;
    corvane::dbeditors::CFilledEditChanges m_limitChanges;
    corvane::dbeditors::CFilledEditChanges m_startRowChanges;
    CSmartEdit* m_pLastFocused = nullptr;
};

class CResultsPage : public CSearchActionPage {
    DECLARE_DYNAMIC(CResultsPage)
public:
    static constexpr UINT kTemplate = 254;
    static constexpr UINT IDC_GROUP = CRowLimitsBox::IDC_GROUP;
    static constexpr UINT IDC_NO_MAXIMUM = CRowLimitsBox::IDC_NO_MAXIMUM;
    static constexpr UINT IDC_LIMIT_TO = CRowLimitsBox::IDC_LIMIT_TO;
    static constexpr UINT IDC_LIMIT = CRowLimitsBox::IDC_LIMIT;
    static constexpr UINT IDC_START_LABEL = CRowLimitsBox::IDC_START_LABEL;
    static constexpr UINT IDC_START_ROW = CRowLimitsBox::IDC_START_ROW;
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

    CSmartEdit& GetLimitEdit() { return m_box.GetLimitEdit(); }
    CSmartEdit& GetStartRowEdit() { return m_box.GetStartRowEdit(); }
    const corvane::dbeditors::ResultsValues& GetValues() const { return m_box.Values(); }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT nType, int cx, int cy);
    void OnOptionClicked();
    DECLARE_MESSAGE_MAP()

    void ReadControls();
    void Modified();

    CRowLimitsBox m_box{kKindSearch};
    TSearchSpecification* m_pSpecification = nullptr;
    BOOL m_bInitialized = FALSE;
    int m_nSelectType = 0;
    int m_nSelectedColumns = 0;
};

// The Output page's name box and its routines, as the Search and the Direct DBMS editors share
// them (the same dialog template): the name waits here until the page's window exists; a
// read-only page shows "ResultSet" and keeps the stored name; the first change after filling is
// the program's own; finds work on the property id the owning editor gives the name.
class COutputNameBox {
public:
    static constexpr UINT kTemplate = 872;
    static constexpr UINT IDC_NAME = corvane::editors::controls::Output::kName;
    static constexpr UINT IDC_ARRAY = 1854;
    // Registers the page's dialog template once; answers its id.
    static UINT RegisterTemplate();

    explicit COutputNameBox(int propertyId) : m_nPropertyId(propertyId) {}

    void Bind(CDataExchange* pDX);
    // From the page's OnInitDialog: the smart edit made ready and the name shown.
    void Initialize(CWnd* pPage, BOOL bEditable);
    // Shows the name (or the read-only placeholder) and selects "Array".
    void Refresh(CWnd* pPage, BOOL bEditable);
    void Enable(CWnd* pPage, BOOL bEditable);
    // Takes the specification's name, shown at once once the box is initialized.
    template <class Specification>
    void LoadFrom(CWnd* pPage, BOOL bEditable, const Specification& specification) {
        CText name;
        specification.GetResultSetName(name);
        Load(name);
        if (m_bInitialized)
            Refresh(pPage, bEditable);
    }
    template <class Specification>
    void SaveTo(BOOL bEditable, Specification& specification) {
        corvane::dbeditors::SaveResultSetName(ReadName(bEditable), bEditable != FALSE,
                                              specification);
    }
    // From the page's OnCommand, for what its own map left: the name edit's notices (every
    // change but the one filling the box marks the action modified); TRUE when it was one.
    BOOL OnCommand(CWnd* pPage, WPARAM wParam, BOOL bEditable);
    BOOL GetFindStart(CActionMatch& match);
    void ShowMatch(const CActionMatch& match);
    void ReplaceMatch(const CActionMatch& match, LPCSTR lpszReplacement);

    CSmartEdit& GetEdit() { return m_name; }

private:
    void Load(const CText& name);
    // The name to store: what the box holds while the page is editable.
    const std::string& ReadName(BOOL bEditable);

    int m_nPropertyId;
    CSmartEdit m_name;
    std::string m_strName;
    BOOL m_bInitialized = FALSE;
    corvane::dbeditors::CFilledEditChanges m_changes;
    BOOL m_bFocused = FALSE;
};

class COutputPage : public CSearchActionPage {
    DECLARE_DYNAMIC(COutputPage)
public:
    static constexpr UINT kTemplate = COutputNameBox::kTemplate;
    static constexpr UINT IDC_NAME = COutputNameBox::IDC_NAME;
    static constexpr UINT IDC_ARRAY = COutputNameBox::IDC_ARRAY;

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
    void RefreshNameBox() { m_box.Refresh(this, m_bEditable); }
    CSmartEdit& GetNameEdit() { return m_box.GetEdit(); }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    COutputNameBox m_box;
    TSearchSpecification* m_pSpecification = nullptr;
};
