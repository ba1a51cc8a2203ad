#pragma once
// CDataSourceInfo: the studio's live view of one data source. It keeps a copy of a definition,
// makes the connection object of the definition's kind through the type managers, opens and
// closes it, and reads the catalogue into lists of CTableInfo records that own their
// CColumnInfo records. It decides which tables are listed (user tables, or every table with
// the IncludeSystemTables option), when the user picks among them (Select Tables, past
// NumofTables), how a remembered pick (the preferences file's 'mTbl' records) is applied, which
// column becomes the key when the data source names none, and when columns carry their table's
// owner (two tables of one name).
//
// Results are 16-bit: 0 success, -1 failure (no connection, a cancelled choice, an exception
// while reading columns), unless an operation says otherwise. A table list handed out belongs
// to the caller with its records (DeleteObListContents, then delete the list).
//
// While a catalogue call runs the connection fills a scratch array variable of the process
// store: "name" of user key "user" for tables, "name1" of "user1" for columns; neither outlives
// the call. The names are fixed, so calls must not overlap: user-interface thread only.

#include <cstdint>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "studio/workspace/core/ds_pref.h"
#include "studio/workspace/core/table_column_info.h"

class TDataSource;
struct DataSourceDialogs;

// The table filter of the connection layer that asks for user tables only.
extern const char* const kUserTablesFilter;  // "USERTABLES"
// Tables listed without asking the user to choose when NumofTables is not set.
constexpr DWORD kDefaultNumofTables = 25;

// The key of a data source's remembered table choice ('mTbl'): "%s(%s)" of the data-source name
// and the user name. Select Tables writes under it and the catalogue reads under it.
CString TableChoiceKey(const CString& dataSourceName, const CString& user);
// The names of a remembered choice: the text after the key area, up to its NUL and within the
// record, cut at TAB characters. Only a non-empty piece that a TAB ends counts.
void ReadRememberedTableNames(const BYTE* data, SIZE_T size, CStringList& names);

class CDataSourceInfo {
public:
    // Copies the definition and makes its connection; a kind without a manager leaves none,
    // which the operations below answer with -1.
    explicit CDataSourceInfo(const CDSPref& definition);
    CDataSourceInfo(const CDataSourceInfo&) = delete;
    CDataSourceInfo& operator=(const CDataSourceInfo&) = delete;
    // Deletes the connection.
    ~CDataSourceInfo();

    // The connection layer's result of opening the connection; -1 without one.
    virtual int16_t Connect();
    // Closes the connection: 0, or -1 without one.
    virtual int16_t Disconnect();
    // Reads the tables and lets the user choose in the dialogs' Select Tables (always when
    // alwaysAsk, else when there is any table). *tables receives the chosen list, or null when
    // the user cancelled (still 0); the second argument is not used. -1 without a connection (an
    // empty list is handed out then).
    virtual int16_t ChooseTables(CObList** tables, int unused, BOOL alwaysAsk,
                                 const DataSourceDialogs& dialogs);
    // Reads the tables for the data-source view: the dialogs' Select Tables past NumofTables,
    // otherwise the choice remembered for this data source and user; then every table's columns
    // when asked, and owners on the columns when two tables share a name. -1 without a
    // connection, when the user cancels (*tables null) or when reading columns threw.
    virtual int16_t GetTables(const CString& dataSourceName, CObList** tables, BOOL withColumns,
                              const DataSourceDialogs& dialogs);
    // GetColumns for every table in order: the last table's result (0 for none); -1 for a null
    // list or when a call threw.
    virtual int16_t GetColumnsOfTables(CObList* tables);
    // Replaces the table's columns by the catalogue's. When the catalogue flags no primary key,
    // the first column of a default key type becomes the key. -1 without a connection or for
    // a null table.
    virtual int16_t GetColumns(CTableInfo* table);

    // Sets the login the connection uses; nothing without a connection.
    void SetLogin(const CString& user, const CString& password);
    // After Connect answered connectResult (not 0): TRUE when the server refused the login (the
    // kind's bad-login code, an SQLSTATE of class 28, or a driver message about the password or
    // the authentication), FALSE for any other failure. Reads the connection's kept errors.
    BOOL RefusedLogin(int16_t connectResult);
    // When two tables of the list have the same name (letter case counts), every column takes
    // its table's owner; otherwise nothing changes. Nothing for null.
    void QualifyColumnsOnDuplicateNames(CObList* tables);

    TDataSource* GetConnection() const { return m_pConnection; }
    const CDSPref& GetDefinition() const { return m_definition; }

protected:
    void CreateConnection();
    // Stores a new list through *tables first, then fills it from the table catalogue; -1
    // without a connection.
    int16_t ReadTableCatalog(CObList** tables);
    // Select Tables over the list: the new list of chosen tables (the caller's), or null when
    // the user cancelled and the list was left as it was.
    CObList* RunSelectTablesDialog(CObList* tables, const DataSourceDialogs& dialogs);
    // The user name the connection logs in with; empty without a connection.
    CString LoginUser() const;
    // Keeps only the tables remembered for the data source and the connection's user; every
    // table when nothing is remembered or the preferences file cannot be opened.
    void ApplySavedTableSelection(const CString& dataSourceName, CObList* tables);
    // -1 when either is null, else 0.
    int16_t FillTableFromCatalog(CTableInfo* table, const TTableCatalogRec* record);
    int16_t FillColumnFromCatalog(CColumnInfo* column, const TColumnCatalogRec* record);
    // Sets the key flag of the first column (from the head, or from the second element when
    // fromFirst is FALSE) whose type is one of the default key types.
    void MarkDefaultKeyColumn(CObList& columns, BOOL fromFirst);

    TDataSource* m_pConnection = nullptr;  // owned
    CDSPref m_definition;
};

// TRUE for the twelve type codes whose first column becomes a table's key when the catalogue
// flags none: money, float, date, decimal, long text, time, short, timestamp, double, long,
// text and varchar.
BOOL IsDefaultKeyType(DWORD typeCode);
