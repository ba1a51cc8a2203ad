#pragma once
// CCheckTreeCtrl: the drag tree with a check box in front of each item. Every item carries a
// CCheckTreeCtrlData record (its users' data word and its check-box state) that the tree makes
// at insertion and frees with the item; the record decides the item's state image. A click on
// an enabled check box toggles it and tells the parent, then the tree itself, with
// WM_TREEDLX_ENDEDIT (the tree's window, the item).
//
// GUI thread only.

#include "platform/core/afx_collections.h"
#include "studio/controls/trees/drag_tree_ctrl.h"

namespace corvane::controls {

// Bits of the check tree's style word.
constexpr DWORD kCheckTreeDraggable = 0x1;
constexpr DWORD kCheckTreeInsertDisabled = 0x2;
constexpr DWORD kCheckTreeInsertChecked = 0x4;
constexpr DWORD kCheckTreeInsertNoBox = 0x8;

// The state image of an item: 5 without a box; 1 unchecked, 2 checked, 2 more when disabled;
// with the alternate images, shifted to the strip that starts at alternateBase.
int CheckStateImage(bool hasCheckBox, bool checked, bool enabled, bool alternateImages,
                    int alternateBase);

}  // namespace corvane::controls

class CCheckTreeCtrlData {
public:
    virtual ~CCheckTreeCtrlData() = default;

    DWORD m_dwUserData = 0;
    BOOL m_bEnabled = TRUE;
    // 0 unchecked, any other value checked.
    DWORD m_dwCheck = 0;
    BOOL m_bHasCheckBox = TRUE;
    BOOL m_bAlternateImages = FALSE;
};

class CCheckTreeCtrl : public CDragTreeCtrl {
    DECLARE_DYNAMIC(CCheckTreeCtrl)
public:
    CCheckTreeCtrl();
    explicit CCheckTreeCtrl(DWORD dwStyle);
    ~CCheckTreeCtrl() override;

    // bApplyState: the style word's state goes into the new item while the boxes are shown.
    // The caller's record gets back the mask and state it came with.
    HTREEITEM InsertItem(LPTVINSERTSTRUCT lpInsert, BOOL bApplyState);
    HTREEITEM InsertItem(LPCSTR lpszItem, int nImage, int nSelectedImage,
                         HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST,
                         BOOL bApplyState = TRUE);

    // The users' data word (the kit's own item data holds the record).
    DWORD GetItemData(HTREEITEM hItem) const;
    BOOL SetItemData(HTREEITEM hItem, DWORD dwData);
    DWORD GetCheck(HTREEITEM hItem) const;
    // The previous word; the value is stored only when its truth differs.
    DWORD SetCheck(HTREEITEM hItem, DWORD dwCheck);
    void SetItemEnabled(HTREEITEM hItem, BOOL bEnabled);
    void SetItemHasCheckBox(HTREEITEM hItem, BOOL bHasCheckBox);
    void SetItemAlternateImages(HTREEITEM hItem, BOOL bAlternate);
    BOOL UpdateCheckImage(HTREEITEM hItem);
    CCheckTreeCtrlData* GetItemRecord(HTREEITEM hItem) const;

    // The previous setting.
    BOOL SetCheckBoxes(BOOL bShow);
    BOOL GetCheckBoxes() const { return m_bCheckBoxesShown; }
    // Appends a strip of alternate unchecked, checked, unchecked disabled and checked disabled
    // images; the index of the first (0 for id 0, or when the bitmap is missing, keeping the
    // old base then).
    int AddStateImages(UINT nBitmapID, COLORREF crTransparent);
    int GetAlternateImageBase() const { return m_nAlternateBase; }

    BOOL DeleteItem(HTREEITEM hItem);
    BOOL DeleteAllItems();
    void FreeItemRecords();

    int m_nAlternateBase = 0;
    DWORD m_dwStyle = 0;
    CImageList m_stateImages;
    BOOL m_bCheckBoxesShown = FALSE;
    CPtrList m_records{10};

protected:
    // Whether no message-map entry of this object's classes takes the message, so that the
    // control's own handling may be called without the round trip: the tree is filled with an
    // insertion and a cell text per item, tens of thousands of them.
    BOOL ReachesControl(UINT message) const;

    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    BOOL OnClickNotify(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnDblClkNotify(NMHDR* pNMHDR, LRESULT* pResult);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    // The item whose state icon lies under the point of the click being handled, or null.
    HTREEITEM StateIconUnderMessage() const;
    DECLARE_MESSAGE_MAP()
};
