#pragma once
// One object per data-source kind does everything that differs between the kinds: creating,
// editing and removing a definition, listing the defined ones and making connection objects.
// The base keeps definitions in the kind's registry store; the ODBC manager
// (odbc_ds_manager.h) lists the driver manager's data sources instead, and the Oracle and JDBC
// managers add their dialogs (data_source_services.h).
//
// Results: 0 success, -1 cancelled or failed, -3 an unexpected answer of the ODBC installer.
// A store failure is passed up as -1, so that no caller drops a definition that still exists.
//
// What the user is to be told on the way (a name in use, a client that cannot be loaded, the
// installer's refusal) goes through the prompt the caller hands New, Edit and Remove, and the
// kind's dialog is the one of the dialogs the caller hands New and Edit; the managers show no
// box or dialog themselves.
//
// Managers keep no state between calls: callers build a TDSrcTypeManagerList on the stack, use
// it and let it go. GUI thread only.

#include <cstdint>
#include <functional>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "studio/shell/core/user_message.h"
#include "studio/workspace/core/ds_pref.h"
#include "studio/workspace/core/ds_registry_store.h"

class CWnd;
class TDataSource;
class TQueryThread;
struct DataSourceDialogs;

// Display names, also the kinds' registry subkeys.
extern const char* const kJDBCKindDisplayName;    // "JDBC"
extern const char* const kODBCKindDisplayName;    // "ODBC"
extern const char* const kOracleKindDisplayName;  // "Oracle"

class TDSrcTypeManager : public CObject {
public:
    TDSrcTypeManager(DWORD kind, const char* displayName);
    TDSrcTypeManager(const TDSrcTypeManager&) = delete;
    TDSrcTypeManager& operator=(const TDSrcTypeManager&) = delete;
    ~TDSrcTypeManager() override;

    // A new unconnected connection object the caller owns, or null.
    virtual TDataSource* CreateConnection(TQueryThread* request, const CString& name,
                                          const CString& host);
    virtual int16_t NewDataSource(CWnd* parent, const DataSourceDialogs& dialogs,
                                  const CallerPrompt& prompt);
    // A rename is stored under the new name before the old definition goes; a name that another
    // definition of the kind has is refused with a message, nothing changed (-1).
    virtual int16_t EditDataSource(CWnd* parent, CString& name, const DataSourceDialogs& dialogs,
                                   const CallerPrompt& prompt);
    // 0 also for a name that was never stored; -1 when the registry refused.
    virtual int16_t RemoveDataSource(CString& name, const CallerPrompt& prompt);
    // The number of records appended.
    virtual int16_t EnumDataSources(CDSBasicInfoArray* out);
    // -1 when the registry refused (the values written before the failure stay).
    virtual int16_t SaveDataSource(CString& name, CDSPref* definition);
    virtual int16_t AddDataSource(CString& name, CDSPref* definition);
    // The number of records appended.
    virtual int16_t EnumRegisteredDataSources(CDSBasicInfoArray* out);
    // The store's read result (0 when the definition was stored whole); the definition's name
    // becomes `name`.
    virtual int16_t LoadDataSource(CString& name, CDSPref* definition);
    virtual const char* GetDriverName(const CString& name);

    DWORD GetKind() const { return m_dwKind; }
    const CString& GetDisplayName() const { return m_strDisplayName; }
    TDSrcRegistryStore& GetStore() { return m_store; }

protected:
    // TRUE, after telling the user, when newName is taken by another stored definition of the
    // kind (oldName: the definition being renamed, empty for a new one).
    BOOL RefuseNameInUse(const CString& newName, const CString& oldName,
                         const CallerPrompt& prompt);
    static void ShowNameInUse(const CString& name, const CallerPrompt& prompt);
    // Stores the edited definition under newName, runs afterSave (FALSE: failed) and then
    // removes the definition of oldName when the name changed. `original` is the definition as
    // it was, put back when a change of letter case only could not be stored.
    int16_t ReplaceDefinition(const CString& oldName, CString& newName, CDSPref* definition,
                              const CDSPref& original, const std::function<BOOL()>& afterSave,
                              const CallerPrompt& prompt);

    DWORD m_dwKind;
    CString m_strDisplayName;
    TDSrcRegistryStore m_store;
};

class TOCIDSrcManager : public TDSrcTypeManager {
public:
    TOCIDSrcManager();
    ~TOCIDSrcManager() override;
    // Null when the Oracle client cannot be loaded.
    TDataSource* CreateConnection(TQueryThread* request, const CString& name,
                                  const CString& host) override;
    int16_t NewDataSource(CWnd* parent, const DataSourceDialogs& dialogs,
                          const CallerPrompt& prompt) override;
    int16_t EditDataSource(CWnd* parent, CString& name, const DataSourceDialogs& dialogs,
                           const CallerPrompt& prompt) override;
    const char* GetDriverName(const CString& name) override;  // "OCI"
};

// A JDBC data source is a registry definition plus an entry of the JDBC list: the data-source
// view's list while a view is registered (the view writes jdbc.ini), else the manager's own copy
// of jdbc.ini, written back after a change. A name that an entry of the list has is refused too.
class TJDBCDSrcManager : public TDSrcTypeManager {
public:
    TJDBCDSrcManager();
    ~TJDBCDSrcManager() override;
    // Sets the program's JDBC environment up first.
    TDataSource* CreateConnection(TQueryThread* request, const CString& name,
                                  const CString& host) override;
    int16_t NewDataSource(CWnd* parent, const DataSourceDialogs& dialogs,
                          const CallerPrompt& prompt) override;
    int16_t EditDataSource(CWnd* parent, CString& name, const DataSourceDialogs& dialogs,
                           const CallerPrompt& prompt) override;
    const char* GetDriverName(const CString& name) override;  // "JDBC"
};

// The three managers, in the order JDBC, ODBC, Oracle; owns them.
class TDSrcTypeManagerList : public CObArray {
public:
    TDSrcTypeManagerList();
    TDSrcTypeManagerList(const TDSrcTypeManagerList&) = delete;
    TDSrcTypeManagerList& operator=(const TDSrcTypeManagerList&) = delete;
    ~TDSrcTypeManagerList() override;

    TDSrcTypeManager* GetManager(INT_PTR index) const {
        return static_cast<TDSrcTypeManager*>(GetAt(index));
    }
    // The first manager of the kind, or null.
    TDSrcTypeManager* FindByKind(DWORD kind) const;
    // The first manager whose display name equals the text, letter case ignored, or null.
    TDSrcTypeManager* FindByName(const CString& name) const;
    void DeleteAll();
};
