#pragma once
// TSearchBuilder: the document of a Search Builder editor frame. It holds the working models of
// the builder's three pages (Search, Record List with at most 100 rows at first, Record Detail)
// and the data source of the generated actions while the editor is open; the action itself
// keeps them (the view loads and saves them). A new document gets the search form's Find and
// Reset Values buttons and the detail page's Save, Reset Values and Delete buttons.
//
// It is also the column model of the Record List page's lists (keys of that page's columns).
// The shell creates it by its run-time class name. GUI thread only.

#include "studio/builders/core/page_models.h"
#include "studio/controls/lists/builder_list_boxes.h"
#include "studio/editors/action_window_doc.h"
#include "studio/workspace/core/ds_pref.h"

class TSearchBuilder : public CActionWindowDoc, public corvane::controls::IBuilderColumnModel {
    DECLARE_DYNCREATE(TSearchBuilder)
public:
    TSearchBuilder();
    ~TSearchBuilder() override;

    BOOL OnNewDocument() override;

    // The data source of the generated actions.
    CDSPref& GetDefinition() { return m_source; }
    TSearchInfo& GetSearchInfo() { return m_search; }
    TRecordsInfo& GetRecordsInfo() { return m_records; }
    TDetailsInfo& GetDetailsInfo() { return m_details; }

    // --- IBuilderColumnModel (the Record List page's columns and Order By entries) ---
    BOOL GetColumn(DWORD_PTR key, CColumnInfo& column) override;
    BOOL GetSortDirection(DWORD_PTR key, int* direction) override;
    void SetSortDirection(DWORD_PTR key, int direction) override;
    void SetOrder(Order which, const std::vector<DWORD_PTR>& keys) override;
    const CDSPref* GetDataSource() override;

private:
    CDSPref m_source;
    TSearchInfo m_search;
    TRecordsInfo m_records;
    TDetailsInfo m_details;
};
