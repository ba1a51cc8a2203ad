#pragma once
// The read-mostly pages of the properties window for the project view's other items: a file that
// is no application file (text, HTML and class files and the like), a folder, the project root
// and the project's Advanced page. They show facts and keep only texts, never the items. The one
// change a file page makes, its Presentation Page mark, goes to the project view as broadcast
// 0x1021; the Advanced page changes the signature through the project view's Modify Project AST
// Signature command and shows the new one when the view announces it (0x1014).
//
// Each page loads the project view's selection when its window is made.
//
// GUI thread only.

#include <memory>

#include "platform/afx/wnd.h"
#include "studio/dialogs/property_page.h"

class CProjectView;
class TFXDataTip;

// What every page here shares: it loads the project view's selection once its window is made,
// follows the selection after that, and shows its texts again each time it comes to the front.
class CProjectSelectionPage : public CSelectionFollowingPage {
    DECLARE_DYNAMIC(CProjectSelectionPage)
public:
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;

protected:
    CProjectSelectionPage(UINT nIDTemplate, const UINT* codes);

    virtual void MoveToControls() = 0;
};

class CPropertyNonZafFilePage : public CProjectSelectionPage {
    DECLARE_DYNCREATE(CPropertyNonZafFilePage)
public:
    static constexpr UINT kTemplate = 10025;
    static constexpr UINT IDC_NAME = 1420;
    static constexpr UINT IDC_MODIFIED = 1421;
    static constexpr UINT IDC_LOCATION = 1422;
    static constexpr UINT IDC_OPEN_WITH = 1423;
    static constexpr UINT IDC_SIZE = 1665;
    static constexpr UINT IDC_PRESENTATION = 1822;
    // The longest tool-tip text, without its terminator.
    static constexpr int kTipTextLength = 79;

    CPropertyNonZafFilePage();
    ~CPropertyNonZafFilePage() override;

    // One file that is no application file; FALSE, the page left as it was, for anything else.
    // A file whose status cannot be read shows neither size nor date.
    BOOL SetItems(CProjectItemList* pItems) override;
    BOOL OnInitDialog() override;
    // Moves over the page's texts reach the location's tip too.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    TFXDataTip* GetDataTip() const { return m_pTip.get(); }

    CString m_strName;
    CString m_strLocation;
    CString m_strModified;
    CString m_strOpenWith;
    CString m_strSize;
    int m_nPresentationPage = 0;
    // Class files are never presentation pages: their check box is hidden.
    BOOL m_bClassFile = FALSE;

protected:
    void MoveToControls() override;
    void OnPresentationClicked();
    void OnMouseMove(UINT nFlags, CPoint point);
    // Every move over the page anchors the tip; entering the location anchors it there once more.
    void TrackPointer(CPoint point);
    void OnNeedTipText(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<TFXDataTip> m_pTip;
    // Where the pointer entered the location text, until it moves off both of its coordinates.
    CPoint m_ptEntered{0, 0};
    BOOL m_bEntered = FALSE;
};

class CPropertyFolderItemPage : public CProjectSelectionPage {
    DECLARE_DYNCREATE(CPropertyFolderItemPage)
public:
    static constexpr UINT kTemplate = 10026;
    static constexpr UINT IDC_FOLDER_NAME = 1666;
    static constexpr UINT IDC_COUNT = 1667;

    CPropertyFolderItemPage();

    // One folder; FALSE, the page left as it was, for anything else.
    BOOL SetItems(CProjectItemList* pItems) override;

    CString m_strCount;
    CString m_strFolderName;

protected:
    void MoveToControls() override;
};

// What the Root and Advanced pages share: they show the project of the project view whatever one
// item is selected, and load it anew when a selection or their own broadcast arrives. Without a
// project view the texts stay as they are.
class CProjectWidePage : public CProjectSelectionPage {
    DECLARE_DYNAMIC(CProjectWidePage)
public:
    // Any one item: the page shows the project of the project view.
    BOOL SetItems(CProjectItemList* pItems) override;

protected:
    // The page's broadcast codes (ending in 0) and the one after which it loads the project anew.
    CProjectWidePage(UINT nTemplate, const UINT* codes, UINT reloadCode);

    LRESULT OnBroadcast(UINT code, LPARAM data) override;
    virtual void LoadFromProject() = 0;

private:
    UINT m_reloadCode;
};

class CPropertyRootItemPage : public CProjectWidePage {
    DECLARE_DYNCREATE(CPropertyRootItemPage)
public:
    static constexpr UINT kTemplate = 10027;
    static constexpr UINT IDC_MODIFIED = 1421;
    static constexpr UINT IDC_COUNT = 1667;
    static constexpr UINT IDC_PROJECT_NAME = 1668;

    CPropertyRootItemPage();

    CString m_strModified;
    CString m_strProjectName;
    CString m_strCount;

protected:
    // Reloaded when the project is saved.
    void LoadFromProject() override;
    void MoveToControls() override;
};

class CPropertyProjectAdvPage : public CProjectWidePage {
    DECLARE_DYNCREATE(CPropertyProjectAdvPage)
public:
    static constexpr UINT kTemplate = 736;
    static constexpr UINT IDC_PROJECT_NAME = 1420;
    static constexpr UINT IDC_SIGNATURE = 1727;
    static constexpr UINT IDC_MODIFY = 1728;

    CPropertyProjectAdvPage();

    // Modify... goes as far as the project view's command does: the button is enabled while the
    // view can ask for a signature.
    void UpdateControlStates() override;

    CString m_strProjectName;
    CString m_strSignature;

protected:
    // Reloaded when the project view announces a new signature.
    void LoadFromProject() override;
    void MoveToControls() override;
    void OnModify();
    DECLARE_MESSAGE_MAP()
};
