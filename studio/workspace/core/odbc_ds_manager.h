#pragma once
// The ODBC kind's manager: its data sources are those of unixODBC's driver manager (the user's
// and the system odbc.ini); the studio keeps only its own preferences for them in the registry
// store. New and Edit run the studio's ODBC data-source dialog (data_source_services.h) and write
// the chosen odbc.ini with unixODBC's installer calls.
//
// GUI thread only.

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "studio/workspace/core/data_source_services.h"
#include "studio/workspace/core/ds_type_managers.h"

class TODBCDSrcManager : public TDSrcTypeManager {
public:
    TODBCDSrcManager();
    ~TODBCDSrcManager() override;

    TDataSource* CreateConnection(TQueryThread* request, const CString& name,
                                  const CString& host) override;
    // 0 when written or cancelled; -1 (after a message) when the data source could not be
    // written.
    int16_t NewDataSource(CWnd* parent, const DataSourceDialogs& dialogs,
                          const CallerPrompt& prompt) override;
    // 0 when written, and without a dialog for a name the driver manager does not list; -1 when
    // cancelled or not written.
    int16_t EditDataSource(CWnd* parent, CString& name, const DataSourceDialogs& dialogs,
                           const CallerPrompt& prompt) override;
    // 0 when the data source is gone, 0 also for a name the driver manager does not list; -1
    // for an empty name or when it could not be removed (after a message); -3 for an answer of
    // the installer other than TRUE or FALSE. The studio's registry definition stays.
    int16_t RemoveDataSource(CString& name, const CallerPrompt& prompt) override;
    int16_t EnumDataSources(CDSBasicInfoArray* out) override;
    // 0 only for a name the driver manager lists.
    int16_t LoadDataSource(CString& name, CDSPref* definition) override;
    const char* GetDriverName(const CString& name) override;
};

// The driver description the driver manager gives for the data source, or null. One buffer for
// the whole program: each call overwrites it.
const char* GetODBCDriverDescription(const CString& name);
// TRUE for a data source of the system odbc.ini.
BOOL IsSystemDSN(const CString& name);

// The longest "key=value" line unixODBC reads back whole; the rest of a longer line would come
// back as a key of its own.
constexpr int kODBCIniLineMax = 999;

// Which field a check refused.
enum class ODBCFieldProblem { kNone, kDriver, kName, kAttributes };

// Whether the fields can go into odbc.ini as they are: nothing in them may add a section or a
// key of its own. Refused: an empty name, or one holding a line break, "[" or "]"; an empty key,
// one holding a line break or "=", one beginning with "[" or a comment character, a "Driver"
// key, a key given twice (letter case ignored, as the ini files compare), a line beyond
// kODBCIniLineMax; a value holding a line break. Only a new data source needs an installed
// driver (an edited one keeps its own) and a name that the installer accepts and the driver
// manager does not list yet (letter case ignored: the installer would replace that section). On
// refusal *message (when not null) says why and *where (when not null) names the field.
BOOL CheckODBCDataSourceFields(const ODBCDataSourceFields& fields, CString* message,
                               ODBCFieldProblem* where = nullptr);

// The drivers of odbcinst.ini, in the driver manager's order.
void ListODBCDrivers(CStringArray* out);

// The settings of a data source the driver manager lists, as the dialog edits them: its name,
// its Driver value, the file it lives in and its other keys in the file's order. A name in both
// files is the user's, as the driver manager connects to that one. FALSE, with the reason in
// *message, when the section cannot be read.
BOOL ReadODBCDataSourceFields(const CString& name, ODBCDataSourceFields* out, CString* message);

// Writes checked fields into the user's or the system odbc.ini. A new data source becomes a
// section with its driver and the rows (a failed write leaves no part of it behind); an edited
// one gets the rows, loses the keys no row names any more and keeps its Driver key and its
// place in the file. FALSE with the installer's reason in *message.
BOOL WriteODBCDataSource(const ODBCDataSourceFields& fields, CString* message);
