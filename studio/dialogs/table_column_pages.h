#pragma once
// The General pages of a table and of a column selected in the Data Sources tab. The table page
// shows the catalogue's entry; the column page also edits the column's title, kept per user in
// the preferences file (only once the user edits it), and its primary-key mark, announced so that
// the tab shows and keeps it.
//
// GUI thread only.

#include "studio/dialogs/data_source_pages.h"

class CColumnInfo;

class CPropertyTableGeneralPage : public CPropertyDataSourcePageBase {
    DECLARE_DYNCREATE(CPropertyTableGeneralPage)
public:
    static constexpr UINT kTemplate = 10009;
    static constexpr UINT IDC_NAME = 1473;
    static constexpr UINT IDC_OWNER = 1474;
    static constexpr UINT IDC_TYPE = 1475;

    CPropertyTableGeneralPage();

    BOOL SetItems(CProjectItemList* pItems) override;
};

class CPropertyColumnGeneralPage : public CPropertyDataSourcePageBase {
    DECLARE_DYNCREATE(CPropertyColumnGeneralPage)
public:
    static constexpr UINT kTemplate = 10005;
    static constexpr UINT IDC_NAME = 1006;
    static constexpr UINT IDC_TITLE = 1472;
    static constexpr UINT IDC_LENGTH = 1413;
    static constexpr UINT IDC_TYPE = 1009;
    static constexpr UINT IDC_PRIMARY_KEY = 1415;
    static constexpr UINT IDC_NULLS = 1414;

    CPropertyColumnGeneralPage();

    BOOL SetItems(CProjectItemList* pItems) override;
    void UpdateControlStates() override;

    CColumnInfo* GetColumn() const { return m_pColumn; }

protected:
    void OnTitleChanged();
    void OnPrimaryKeyClicked();
    DECLARE_MESSAGE_MAP()

private:
    CColumnInfo* m_pColumn = nullptr;
};
