#pragma once
// The read-only General and Details pages of an object selected in the Objects tab. Both take
// the object's description from the application's object container, which caches it, and ask
// the object's handler only when the container does not know the object.
//
// GUI thread only.

#include "platform/afx/list_ctrl.h"
#include "studio/dialogs/property_page.h"

namespace MetaObj {
class CObjectInfo;
}

class CPropertyObjectPageBase : public CSelectionFollowingPage {
    DECLARE_DYNAMIC(CPropertyObjectPageBase)
public:
    CPropertyObjectPageBase(UINT nIDTemplate, UINT nIDCaption);

    // The object's description: the container's cached one when it knows the identity, else
    // the handler's (with its attributes when withAttributes). FALSE when neither gave one.
    static BOOL GetObjectInfo(MetaObj::CObjectInfo* info, const CString& identity,
                              BOOL withAttributes);

    void RefreshItems(CProjectItemList& scratch) override;
};

class CPropertyObjectGeneralPage : public CPropertyObjectPageBase {
    DECLARE_DYNCREATE(CPropertyObjectGeneralPage)
public:
    static constexpr UINT kTemplate = 10033;
    static constexpr UINT IDC_ICON = 1732;
    static constexpr UINT IDC_NAME = 1788;
    static constexpr UINT IDC_TYPE = 1803;
    static constexpr UINT IDC_PATH = 1796;
    static constexpr UINT IDC_THREAD_SAFE = 1714;

    CPropertyObjectGeneralPage();

    // Shows one selected object; FALSE, the page left as it was, for anything else.
    BOOL ShowItems(CProjectItemList* pItems);
    BOOL SetItems(CProjectItemList* pItems) override { return ShowItems(pItems); }

protected:
    void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};

class CPropertyObjectDetailsPage : public CPropertyObjectPageBase {
    DECLARE_DYNCREATE(CPropertyObjectDetailsPage)
public:
    static constexpr UINT kTemplate = 10034;
    static constexpr UINT IDC_LIST = 1731;

    CPropertyObjectDetailsPage();

    // One row an attribute of one selected object; the number of rows.
    int ShowItems(CProjectItemList* pItems);
    BOOL SetItems(CProjectItemList* pItems) override { return ShowItems(pItems) >= 0; }
    void RefreshItems(CProjectItemList& scratch) override;
    BOOL OnInitDialog() override;

    CListCtrl& GetList() { return m_list; }

protected:
    // Two columns once, then the list laid out and loaded.
    void SetUpAndRefresh();
    void LayOut();
    void OnSize(UINT nType, int cx, int cy);
    void OnShowWindow(BOOL bShow, UINT nStatus);
    DECLARE_MESSAGE_MAP()

private:
    CListCtrl m_list;
};
