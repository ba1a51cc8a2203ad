#pragma once
// Static splitter windows: a grid of panes (rows x columns) on QSplitters. Each pane holds one
// window with the id IdFromRowCol(row, col); a pane's view can be replaced at run time with
// DeleteView followed by CreateView. A splitter created static with another splitter as parent
// and the id of one of its panes fills that pane. Sizes set with SetRowInfo/SetColumnInfo take
// effect at RecalcLayout; the minimum sizes hold while the user drags.
//
// GUI thread only.

#include <vector>

#include "platform/afx/view.h"

class QSplitter;

class CSplitterWnd : public CWnd {
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    CSplitterWnd() = default;
    ~CSplitterWnd() override;

    BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                      UINT nID = 0xE900);
    // Creates a window of the class in the pane (with the context's document for views).
    virtual BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit,
                            CCreateContext* pContext);
    virtual void DeleteView(int row, int col);
    CWnd* GetPane(int row, int col) const;
    int IdFromRowCol(int row, int col) const;
    BOOL IsChildPane(CWnd* pWnd, int* pRow, int* pCol);
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void SetColumnInfo(int col, int cxIdeal, int cxMin);
    // Current size (the laid-out one once shown) and minimum.
    void GetRowInfo(int row, int& cyCur, int& cyMin) const;
    void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
    virtual void RecalcLayout();
    CWnd* GetActivePane(int* pRow = nullptr, int* pCol = nullptr);
    void SetActivePane(int row, int col, CWnd* pWnd = nullptr);

    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parent) override;

protected:
    // A command sent to the splitter (a pane's popup menu names it as owner) that it does not
    // handle goes on to its frame, which routes it to the active view.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    QWidget* Cell(int row, int col) const;
    QSplitter* RowSplitter(int row) const;

    int m_nRows = 0;
    int m_nCols = 0;
    std::vector<QWidget*> m_cells;
    std::vector<QSplitter*> m_rowSplitters;
    struct Info {
        int ideal;
        int minimum;
    };
    std::vector<Info> m_rowInfo;
    std::vector<Info> m_colInfo;
};
