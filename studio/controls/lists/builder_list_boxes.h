#pragma once
// The Search Builder's column lists: CColsListBox, the generated search's columns in the order
// the user arranges by dragging (columns can also be dragged from it onto the other builder
// pages), and COrderbyListBox, the sort list, which shows and toggles each column's direction.
// Both hold plain entries whose item data is the key of a column of the builder's column model;
// after every reordering they hand the new order to the model.
//
// The builder's Record List page and its column model live in a library above the controls and
// implement the interfaces below (the page is the lists' parent window).
//
// GUI thread only.

#include <vector>

#include "studio/controls/lists/bitmap_list_box.h"
#include "studio/controls/lists/drag_list_box.h"

class CColumnInfo;
class CDSPref;

namespace corvane::controls {

// The sort record's directions.
constexpr int kSortAscending = 1;
constexpr int kSortDescending = 2;

// The builder's column model as the lists use it. Keys are the lists' item data.
class IBuilderColumnModel {
public:
    enum class Order { kColumns, kSort };
    virtual ~IBuilderColumnModel() = default;
    // Copies the column of the key (table name, owner, text, kind and the further values) into
    // a catalogue column; FALSE when the model has no such column.
    virtual BOOL GetColumn(DWORD_PTR key, CColumnInfo& column) = 0;
    // The direction of the key's sort record; FALSE when it has none.
    virtual BOOL GetSortDirection(DWORD_PTR key, int* direction) = 0;
    virtual void SetSortDirection(DWORD_PTR key, int direction) = 0;
    // Rebuilds one of the order lists from keys in list order.
    virtual void SetOrder(Order which, const std::vector<DWORD_PTR>& keys) = 0;
    // The data-source definition of the builder; null when it has none.
    virtual const CDSPref* GetDataSource() = 0;
};

// The Search Builder's "Record List" page.
class IRecordsPage {
public:
    virtual ~IRecordsPage() = default;
    virtual IBuilderColumnModel* GetColumnModel() = 0;
};

}  // namespace corvane::controls

class CColsListBox : public CDragandDropListBox {
    DECLARE_DYNCREATE(CColsListBox)
public:
    CColsListBox();
    ~CColsListBox() override;

    void MoveSelectionTo(int index) override;
    // The selected columns on the data-source clipboard, when the list is on the Record List
    // page; 0 otherwise.
    DWORD_PTR PrepareDragData(CPoint screenPoint, BOOL copy) override;

    corvane::controls::IBuilderColumnModel* m_pModel = nullptr;

protected:
    LRESULT OnBuilderDragEnter(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

class COrderbyListBox : public CBitmapListBox {
    DECLARE_DYNCREATE(COrderbyListBox)
public:
    COrderbyListBox();
    ~COrderbyListBox() override;

    void MoveSelectionTo(int index) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    corvane::controls::IBuilderColumnModel* m_pSortModel = nullptr;

protected:
    LRESULT OnBuilderDragEnter(WPARAM wParam, LPARAM lParam);
    void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};
