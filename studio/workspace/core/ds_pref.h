#pragma once
// The studio's data-source definitions: CDSPref names one data source (its kind, the name it is
// kept under, the login the studio develops with and the values a deployed action is to use);
// the data-source dialogs and views assign its fields directly. CDSInfo is the same record as
// the data-source view holds it, with the driver description and the catalogue's tables.
// CDSBasicInfo is what an enumeration of a kind's data sources yields.
//
// Texts are Windows-1252 bytes. GUI thread only.

#include "platform/core/afx_archive.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"

// The data-source view's tree items, held here as opaque handles.
struct _TREEITEM;
using HTREEITEM = _TREEITEM*;

class TSourceSpecification;

class CDSPref : public CObject {
    DECLARE_SERIAL(CDSPref)

public:
    CDSPref();
    CDSPref(const CDSPref& other);
    ~CDSPref() override;

    // Copy the kind, every text and the two preference flags; never the catalogue request.
    CDSPref& operator=(const CDSPref& other);
    // Nothing for null.
    CDSPref& CopyFrom(const CDSPref* other);

    // TRUE when the kind is 0 or the host is empty.
    BOOL IsUndefined() const;
    // FALSE for null; otherwise kind, name, host, database and the development login compared
    // exactly (letter case counts).
    BOOL IsSameDataSource(const CDSPref* other) const;

    CString GetName() const { return m_strName; }
    CString GetHost() const { return m_strHost; }
    CString GetUID() const { return m_strUID; }
    CString GetPWD() const { return m_strPWD; }
    CString GetDatabase() const { return m_strDatabase; }
    CString GetDBUID() const { return m_strDBUID; }
    CString GetDBPWD() const { return m_strDBPWD; }
    CString GetDBMSName() const { return m_strDBMSName; }
    CString GetDBMSUID() const { return m_strDBMSUID; }
    CString GetDBMSPWD() const { return m_strDBMSPWD; }
    CString GetSrvUID() const { return m_strSrvUID; }
    CString GetSrvPWD() const { return m_strSrvPWD; }
    CString GetSrvDBUID() const { return m_strSrvDBUID; }
    CString GetSrvDBPWD() const { return m_strSrvDBPWD; }
    CString GetSrvDBMSUID() const { return m_strSrvDBMSUID; }
    CString GetSrvDBMSPWD() const { return m_strSrvDBMSPWD; }
    CString GetDeployName() const { return m_strDeployName; }
    CString GetDeployDatabase() const { return m_strDeployDatabase; }
    CString GetDeployType() const { return m_strDeployType; }

    // Writes the definition into an action's data-source part. Kind 'dflt' empties the action's
    // name, host, database, login and DBMS and leaves its deployment values. Nothing for null.
    static void ToSourceSpecification(const CDSPref* pref, TSourceSpecification* specification);
    // A new record (the caller deletes it) from an action's data-source part, its kind not
    // resolved: 'dflt' gives an undefined record. Null for a null specification.
    static CDSPref* FromSourceSpecification(const TSourceSpecification* specification);

    // The kind, then ten texts: name, host, database, development password, development user
    // id, database user id and password, DBMS name, DBMS user id and password.
    void Serialize(CArchive& ar) override;

    DWORD m_dwKind = 0;  // four-character code ('odbc', 'oci ', 'jdbc', ...); 0 = none
    CString m_strName;   // the name the definition is kept and listed under
    CString m_strHost;   // what the driver connects to
    CString m_strUID;    // development login
    CString m_strPWD;
    CString m_strDatabase;
    CString m_strDBUID;
    CString m_strDBPWD;
    CString m_strDBMSName;
    CString m_strDBMSUID;  // in memory and archives only
    CString m_strDBMSPWD;
    CString m_strSrvUID;  // deployment login
    CString m_strSrvPWD;
    CString m_strSrvDBUID;
    CString m_strSrvDBPWD;
    CString m_strSrvDBMSUID;
    CString m_strSrvDBMSPWD;
    CString m_strDeployName;  // separate deployment data source
    CString m_strDeployDatabase;
    CString m_strDeployType;  // its kind's display name ("ODBC", "Oracle", ...)
    BOOL m_bAskEachTime = TRUE;
    BOOL m_bSameAsDevelopment = TRUE;
    // Set by the action tree, read and cleared by the data-source view; never copied or stored.
    BOOL m_bRequestCatalog = FALSE;
};

// Reports CDSPref's run-time class: it is archived and tested as one.
class CDSInfo : public CDSPref {
public:
    CDSInfo();
    CDSInfo(const CDSInfo&) = delete;
    CDSInfo& operator=(const CDSInfo&) = delete;
    ~CDSInfo() override;

    // Deletes every table record and the list; the pointer becomes null.
    void ClearTables();
    // ClearTables, then owns the given list (null allowed) and its records.
    void SetTables(CObList* tables);

    CString m_strDescription;         // the driver's description
    CObList* m_pTables = nullptr;     // owned CTableInfo records; null until loaded
    HTREEITEM m_hTreeItem = nullptr;  // the data-source view's item
    DWORD m_dwTablesLoaded = 0;       // data-source view state
    DWORD m_dwConnectFailed = 0;
};

class CDSBasicInfo : public CObject {
public:
    explicit CDSBasicInfo(const char* name = nullptr);  // null gives an empty name
    CString m_strName;
    CString m_strDescription;
};

// Owns its elements.
class CDSBasicInfoArray : public CObArray {
public:
    CDSBasicInfoArray() = default;
    CDSBasicInfoArray(const CDSBasicInfoArray&) = delete;
    CDSBasicInfoArray& operator=(const CDSBasicInfoArray&) = delete;
    ~CDSBasicInfoArray();
    void DeleteAll();
    CDSBasicInfo* GetInfo(INT_PTR index) const { return static_cast<CDSBasicInfo*>(GetAt(index)); }
};
