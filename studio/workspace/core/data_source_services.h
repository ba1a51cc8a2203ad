#pragma once
// What the data-source managers and the catalogue need of the windows above them: the dialogs in
// which the user defines a data source or picks tables, which the calling window hands to each
// call that may ask (the window libraries keep the process's set, studio/services/
// data_source_dialogs.h; tests hand small dialogs of their own), and the data-source view's
// selection and JDBC list. An empty dialog entry behaves as a dialog the user cancelled.
//
// GUI thread only.

#include <functional>
#include <utility>
#include <vector>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "platform/win32/win_types.h"

class CDataSourceInfo;
class CWnd;
class JDBCCache;

// "Oracle Data Source": the texts are set before the dialog runs and read after OK.
struct OracleDataSourceFields {
    CString name;           // "Data Source &Name:"
    CString connectString;  // "SQL Connect &String:"
};

// "JDBC Configuration".
struct JDBCConfigurationFields {
    CString name;
    CString driverClass;
    CString url;
    CString properties;  // "name:value" pairs joined by ";"
};

// The ODBC data-source dialog: a new data source (empty name) or the settings of an existing
// one. The dialog checks the fields (CheckODBCDataSourceFields) before it accepts them.
struct ODBCDataSourceFields {
    BOOL editing = FALSE;  // the name and the driver are fixed
    CString name;
    CString driver;       // a driver of odbcinst.ini
    BOOL system = FALSE;  // the system odbc.ini rather than the user's
    std::vector<std::pair<CString, CString>> attributes;  // key and value rows, in order
};

struct DataSourceDialogs {
    // IDOK or IDCANCEL.
    std::function<INT_PTR(CWnd* parent, OracleDataSourceFields& fields)> runOracleDataSource;
    std::function<INT_PTR(CWnd* parent, JDBCConfigurationFields& fields)> runJDBCConfiguration;
    std::function<INT_PTR(CWnd* parent, ODBCDataSourceFields& fields)> runODBCDataSource;
    // "Select Tables" over a list of CTableInfo records: on OK the chosen tables are moved out of
    // the given list into a new list, which the caller owns, and the choice is remembered in the
    // preferences file (tag 'mTbl', key "%s(%s)" of the display name and the user name); null on
    // cancel, the given list untouched.
    std::function<CObList*(const CString& displayName, const CString& user, const CString& password,
                           CObList* tables)>
        runSelectTables;
    // The data-source login: sets the typed login on the data source and connects it; IDOK only
    // once connected. The entered values come back for the caller to store.
    std::function<INT_PTR(const CString& dataSourceName, CDataSourceInfo* info, CString* user,
                          CString* password, BOOL* remember)>
        runDataSourceLogin;
};

// What the data-source view lends the JDBC manager.
class CDataSourceViewAccess {
public:
    virtual ~CDataSourceViewAccess() = default;
    // The text of the data-source item that is selected or under which the selected table or
    // column lies, of whatever kind; empty when nothing is selected.
    virtual CString GetSelectedDataSourceName() = 0;
    // The view's JDBC data-source list; the view owns it and writes jdbc.ini after a change.
    virtual JDBCCache* GetJDBCList() = 0;
};

// The view registers itself while it exists; null takes it away.
void SetDataSourceViewAccess(CDataSourceViewAccess* access);
CDataSourceViewAccess* GetDataSourceViewAccess();
