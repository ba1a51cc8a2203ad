#pragma once
// The pages of one assignment row of the Assign editor: General (name, value, scope) and, for a
// row of scope "Cookie", Cookie (expiry, path, domain, secure). Each change goes into the
// editor's grid row at once and is announced (0x6003); while a page writes it ignores the row
// announcements its own write causes.
//
// GUI thread only.

#include <vector>

#include "platform/afx/combo_box.h"
#include "studio/dialogs/action_pages.h"

class CAssignActionWindow;
class CProjectItemAction;

class CPropertyAssignPageBase : public CPropertyActionPageBase {
    DECLARE_DYNAMIC(CPropertyAssignPageBase)
public:
    enum Field { kName = 0, kValue, kScope, kExpiry, kPath, kDomain, kSecure };

    CPropertyAssignPageBase(UINT nIDTemplate, UINT nIDCaption);

    void RefreshItems(CProjectItemList& scratch) override;
    BOOL OnInitDialog() override;
    // The one way both pages write a field of the shown row.
    void WriteField(int field, const CString& text, BOOL flag);
    BOOL IsWriting() const { return writing; }

    int assignmentRow = -1;

protected:
    LRESULT OnBroadcast(UINT code, LPARAM data) override;
    // The Assign editor that is the selection source; null otherwise.
    CAssignActionWindow* SourceEditor() const;
    // The row of a one-item list; null when it is not one assignment of the page's kind.
    static CProjectItemAction* AssignmentOf(CProjectItemList* pItems, BOOL bCookieOnly);

    BOOL writing = FALSE;
};

class CAssignGeneralPropertyPage : public CPropertyAssignPageBase {
    DECLARE_DYNCREATE(CAssignGeneralPropertyPage)
public:
    static constexpr UINT kTemplate = 151;
    static constexpr UINT IDC_NAME = 1274;
    static constexpr UINT IDC_VALUE = 1275;
    static constexpr UINT IDC_SCOPE = 1590;
    static constexpr UINT IDC_NAME_LABEL = 1693;
    static constexpr UINT IDC_VALUE_LABEL = 1694;
    static constexpr UINT IDC_SCOPE_LABEL = 1695;
    static constexpr int kNameLimit = 255;

    CAssignGeneralPropertyPage();

    BOOL OnInitDialog() override;
    BOOL SetItems(CProjectItemList* pItems) override;
    void UpdateControlStates() override;

    CString name;
    CString value;
    int scopeIndex = -1;
    CString scopeText;

protected:
    void FillScopes(const std::vector<CString>& scopes);
    void SelectScopeText();
    void OnNameChanged();
    void OnValueChanged();
    void OnScopeSelected();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CComboBox m_scope;
    BOOL m_bClassFileScopes = FALSE;
};

class CAssignCookiePropertyPage : public CPropertyAssignPageBase {
    DECLARE_DYNCREATE(CAssignCookiePropertyPage)
public:
    static constexpr UINT kTemplate = 152;
    static constexpr UINT IDC_AT_BROWSER_END = 1577;
    static constexpr UINT IDC_AFTER = 1578;
    static constexpr UINT IDC_NOW = 1701;
    static constexpr UINT IDC_NUMBER = 1579;
    static constexpr UINT IDC_UNIT = 1580;
    static constexpr UINT IDC_SERVER_ROOT = 1581;
    static constexpr UINT IDC_OTHER_PATH = 1487;
    static constexpr UINT IDC_PATH = 1488;
    static constexpr UINT IDC_CURRENT_SERVER = 1585;
    static constexpr UINT IDC_OTHER_DOMAIN = 1586;
    static constexpr UINT IDC_DOMAIN = 1587;
    static constexpr UINT IDC_SECURE = 1584;
    static constexpr UINT IDC_EXPIRY_GROUP = 1696;
    static constexpr UINT IDC_PATH_GROUP = 1697;
    static constexpr UINT IDC_DOMAIN_GROUP = 1698;
    static constexpr int kDomainLimit = 255;

    CAssignCookiePropertyPage();

    BOOL OnInitDialog() override;
    BOOL SetItems(CProjectItemList* pItems) override;
    void UpdateControlStates() override;
    // The controls into the fields, the edits enabled by the choices; with bWrite the choices
    // are written.
    void ApplyChoices(BOOL bWrite);
    void WriteAfterExpiry();

    int expiryChoice = -1;
    CString expiryNumber;
    int expiryUnit = 0;
    int pathChoice = -1;
    CString pathText;
    int domainChoice = -1;
    CString domainText;
    BOOL secure = FALSE;

protected:
    // The fields into the controls, without announcing them as changes.
    void MoveToControls();
    void ReadControls();
    void OnChoiceClicked(UINT nID);
    void OnOtherClicked(UINT nID);
    void OnNumberChanged();
    void OnNumberLeft();
    void OnUnitSelected();
    void OnPathChanged();
    void OnPathLeft();
    void OnDomainChanged();
    void OnSecureClicked();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CComboBox m_unit;
};
