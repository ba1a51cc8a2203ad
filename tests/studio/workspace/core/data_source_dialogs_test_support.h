#pragma once
// Small real dialogs standing in for the window library's "Oracle Data Source" and "JDBC
// Configuration" dialogs, behind the data-source dialog seam: each is a CDialog of an in-memory
// template whose edit controls exchange the fields, so the managers' tests answer them through
// the modal script as a user would fill them in. GUI thread only.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/afx/ddx.h"
#include "platform/afx/dialog.h"
#include "platform/gui_test_env.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/resources.h"
#include "studio/workspace/core/data_source_services.h"

namespace corvane::test {

inline constexpr UINT kTestOracleDialog = 31601;
inline constexpr UINT kTestJDBCDialog = 31602;
// Edit controls, in field order.
inline constexpr int kFieldName = 1001;
inline constexpr int kFieldConnectString = 1002;
inline constexpr int kFieldDriverClass = 1002;
inline constexpr int kFieldURL = 1003;
inline constexpr int kFieldProperties = 1004;

namespace dialogs_detail {

constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE;
constexpr DWORD kEdit = kTab | WS_BORDER | ES_AUTOHSCROLL;

inline const res::DialogItemTemplate kOracleItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Data Source &Name:", 7, 9, 70, 8, kLabel, 0},
    {"EDIT", kFieldName, "", 80, 7, 120, 12, kEdit, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "SQL Connect &String:", 7, 27, 70, 8, kLabel, 0},
    {"EDIT", kFieldConnectString, "", 80, 25, 120, 12, kEdit, 0},
    {"BUTTON", IDOK, "OK", 95, 45, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 150, 45, 50, 14, kTab, 0},
};
inline const res::DialogTemplate kOracleTemplate = {
    0,
    0,
    207,
    66,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    "Oracle Data Source",
    nullptr,
    0,
    kOracleItems};

inline const res::DialogItemTemplate kJDBCItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Data Source Name:", 7, 9, 60, 8, kLabel, 0},
    {"EDIT", kFieldName, "", 70, 7, 150, 12, kEdit, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Driver Class:", 7, 27, 60, 8, kLabel, 0},
    {"EDIT", kFieldDriverClass, "", 70, 25, 150, 12, kEdit, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "URL:", 7, 45, 60, 8, kLabel, 0},
    {"EDIT", kFieldURL, "", 70, 43, 150, 12, kEdit, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Properties:", 7, 63, 60, 8, kLabel, 0},
    {"EDIT", kFieldProperties, "", 70, 61, 150, 12, kEdit, 0},
    {"BUTTON", IDOK, "OK", 115, 81, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 170, 81, 50, 14, kTab, 0},
};
inline const res::DialogTemplate kJDBCTemplate = {
    0,
    0,
    227,
    102,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    "JDBC Configuration",
    nullptr,
    0,
    kJDBCItems};

}  // namespace dialogs_detail

class CTestOracleDataSourceDlg : public CDialog {
public:
    CTestOracleDataSourceDlg() : CDialog(kTestOracleDialog) {}
    CString m_strName;
    CString m_strConnectString;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, kFieldName, m_strName);
        DDX_Text(pDX, kFieldConnectString, m_strConnectString);
    }
};

class CTestJDBCConfigurationDlg : public CDialog {
public:
    CTestJDBCConfigurationDlg() : CDialog(kTestJDBCDialog) {}
    CString m_strName;
    CString m_strDriverClass;
    CString m_strURL;
    CString m_strProperties;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, kFieldName, m_strName);
        DDX_Text(pDX, kFieldDriverClass, m_strDriverClass);
        DDX_Text(pDX, kFieldURL, m_strURL);
        DDX_Text(pDX, kFieldProperties, m_strProperties);
    }
};

// Registers the templates and puts the two dialogs behind the seam.
inline void InstallTestDataSourceDialogs(DataSourceDialogs& dialogs) {
    res::RegisterDialog(kTestOracleDialog, &dialogs_detail::kOracleTemplate);
    res::RegisterDialog(kTestJDBCDialog, &dialogs_detail::kJDBCTemplate);
    dialogs.runOracleDataSource = [](CWnd*, OracleDataSourceFields& fields) -> INT_PTR {
        CTestOracleDataSourceDlg dialog;
        dialog.m_strName = fields.name;
        dialog.m_strConnectString = fields.connectString;
        const INT_PTR result = dialog.DoModal();
        if (result == IDOK) {
            fields.name = dialog.m_strName;
            fields.connectString = dialog.m_strConnectString;
        }
        return result;
    };
    dialogs.runJDBCConfiguration = [](CWnd*, JDBCConfigurationFields& fields) -> INT_PTR {
        CTestJDBCConfigurationDlg dialog;
        dialog.m_strName = fields.name;
        dialog.m_strDriverClass = fields.driverClass;
        dialog.m_strURL = fields.url;
        dialog.m_strProperties = fields.properties;
        const INT_PTR result = dialog.DoModal();
        if (result == IDOK) {
            fields.name = dialog.m_strName;
            fields.driverClass = dialog.m_strDriverClass;
            fields.url = dialog.m_strURL;
            fields.properties = dialog.m_strProperties;
        }
        return result;
    };
}

inline void RemoveTestDataSourceDialogs(DataSourceDialogs& dialogs) {
    dialogs.runOracleDataSource = nullptr;
    dialogs.runJDBCConfiguration = nullptr;
}

inline CString DialogItemText(CDialog& dialog, int id) {
    CString text;
    dialog.GetDlgItemText(id, text);
    return text;
}

// What a scripted dialog showed when it opened, in control order.
struct ShownFields {
    std::vector<std::string> texts;
    bool shown = false;
};

// Queues the user's answer to the next data-source dialog: the texts the user types (in control
// order from the name on; a null leaves a control as it was shown) and the button; what the
// dialog showed goes to *shown.
inline void AnswerDataSourceDialog(UINT dialogId, std::vector<const char*> typed, int button,
                                   ShownFields* shown = nullptr) {
    // Copied now: the caller's texts may be temporaries.
    std::vector<std::optional<std::string>> texts;
    for (const char* text : typed)
        texts.push_back(text != nullptr ? std::optional<std::string>(text) : std::nullopt);
    afx::ExpectDialog(dialogId, [texts, button, shown](CDialog& dialog) {
        const int count = dialog.GetTemplateID() == kTestOracleDialog ? 2 : 4;
        if (shown != nullptr) {
            shown->shown = true;
            shown->texts.clear();
            for (int i = 0; i < count; ++i)
                shown->texts.push_back(DialogItemText(dialog, kFieldName + i).Str());
        }
        for (size_t i = 0; i < texts.size(); ++i) {
            if (texts[i].has_value())
                dialog.SetDlgItemText(kFieldName + static_cast<int>(i), texts[i]->c_str());
        }
        return button;
    });
}

// The fixture of tests that run the managers' dialogs.
class DataSourceDialogTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        InstallTestDataSourceDialogs(dialogs);
    }
    void TearDown() override {
        RemoveTestDataSourceDialogs(dialogs);
        GuiTest::TearDown();
    }

    // What the test hands the managers.
    DataSourceDialogs dialogs;
};

}  // namespace corvane::test
