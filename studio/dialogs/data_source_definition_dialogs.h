#pragma once
// The dialogs in which the user defines a data source of the JDBC and Oracle type managers:
// "JDBC Configuration" (name, driver class, URL and connection properties) and "Oracle Data
// Source" (name and SQL connect string). They only edit values; the managers store them.
//
// GUI thread only.

#include "platform/afx/button_ctrl.h"
#include "platform/afx/dialog.h"
#include "platform/core/afx_string.h"
#include "studio/controls/grids/grid_ctrl.h"
#include "studio/dialogs/core/jdbc_properties.h"

constexpr UINT IDD_JDBC_CONFIGURATION = 874;
constexpr UINT IDD_ORACLE_DATA_SOURCE = 344;
// "Untitled", the name an Oracle data source starts with.
constexpr UINT IDS_UNTITLED_DATA_SOURCE = 63458;

class CJDBCConfiguration : public CDialog {
public:
    enum : UINT {
        IDC_NAME_LABEL = 1856,
        IDC_NAME = 1786,
        IDC_DRIVER_LABEL = 1857,
        IDC_DRIVER = 1858,
        IDC_URL_LABEL = 1859,
        IDC_URL = 1787,
        IDC_PROPERTIES_LABEL = 1862,
        IDC_PROPERTIES = 1861,
    };
    // The file of driver class names, one a line, offered in the driver list.
    static constexpr char kDriverClassFile[] = "JDBCDriverClass.ini";

    explicit CJDBCConfiguration(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    // Refuses, with a message, a property that cannot be written so that it reads back.
    void OnOK() override;

    void SetProperties(const CString& text) { m_strProperties = text; }
    CString GetProperties() const { return m_strProperties; }
    CString GetDataSourceName() const { return m_strName; }
    CString GetDriverClass() const { return m_strDriverClass; }
    CString GetURL() const { return m_strURL; }

    // Set before the dialog runs.
    CString m_strName;
    CString m_strDriverClass;
    CString m_strURL;

    // The driver list file: in the installation folder when one is set and the file is there,
    // else the shipped one.
    static CString DriverClassFilePath();
    CGridCtrl& GetGrid() { return m_grid; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnNameChanged();
    DECLARE_MESSAGE_MAP()

private:
    void FillDriverList();
    void PlaceGrid();
    void ShowProperties();
    // Keeps one empty row below the last filled one, so a new pair always has a row.
    void KeepEmptyLastRow();
    std::vector<corvane::dialogs::JDBCProperty> GridProperties() const;

    CGridCtrl m_grid;
    CString m_strProperties;
    // The controls send change notices while the fields are first shown; the fields not yet
    // shown must not be read back then.
    BOOL m_bShown = FALSE;
    CButton m_ok;
};

class COCIDataSourceDlg : public CDialog {
public:
    enum : UINT { IDC_NAME = 1393, IDC_CONNECT = 1326 };
    static constexpr int kConnectLimit = 255;

    explicit COCIDataSourceDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    CString m_strConnect;
    CString m_strName;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnFieldChanged();
    DECLARE_MESSAGE_MAP()

private:
    BOOL m_bShown = FALSE;  // as in CJDBCConfiguration
};

namespace corvane::dialogs {
// Fills the data-source managers' entries for these dialogs.
void RegisterDataSourceDefinitionDialogs();
}  // namespace corvane::dialogs
