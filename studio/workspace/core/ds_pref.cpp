/*
 * Copies, compares, archives and converts data-source definitions, and manages the table list that
 * the data-source view hangs on one. ToSourceSpecification and FromSourceSpecification map the
 * same fields in opposite directions, so a change to one needs the matching change in the other.
 * Serialize has the same tie between its storing and loading halves. CDSInfo and CDSBasicInfoArray
 * own the records behind their plain pointers and delete them themselves.
 */
#include "studio/workspace/core/ds_pref.h"

#include "model/source_specification.h"
#include "studio/workspace/core/table_column_info.h"

IMPLEMENT_SERIAL(CDSPref, CObject, 0)

namespace {

CText ToText(const CString& text) {
    return CText(text.GetString());
}

// The character count is passed along, so the length comes from the CText and not from a search
// for a terminator.
CString FromText(const CText& text) {
    return text.IsEmpty() ? CString() : CString(text.GetString(), int(text.GetCharCount()));
}

}  // namespace

CDSPref::CDSPref() = default;

CDSPref::CDSPref(const CDSPref& other) : CObject() {
    *this = other;
}

CDSPref::~CDSPref() = default;

CDSPref& CDSPref::operator=(const CDSPref& other) {
    if (this == &other)
        return *this;
    // Fields are copied one by one, so a new member has to be added here or copies silently lose
    // it. The copy constructor goes through here too: a fresh copy has m_bRequestCatalog FALSE,
    // while an assigned record keeps the value it had.
    m_dwKind = other.m_dwKind;
    m_strName = other.m_strName;
    m_strHost = other.m_strHost;
    m_strUID = other.m_strUID;
    m_strPWD = other.m_strPWD;
    m_strDatabase = other.m_strDatabase;
    m_strDBUID = other.m_strDBUID;
    m_strDBPWD = other.m_strDBPWD;
    m_strDBMSName = other.m_strDBMSName;
    m_strDBMSUID = other.m_strDBMSUID;
    m_strDBMSPWD = other.m_strDBMSPWD;
    m_strSrvUID = other.m_strSrvUID;
    m_strSrvPWD = other.m_strSrvPWD;
    m_strSrvDBUID = other.m_strSrvDBUID;
    m_strSrvDBPWD = other.m_strSrvDBPWD;
    m_strSrvDBMSUID = other.m_strSrvDBMSUID;
    m_strSrvDBMSPWD = other.m_strSrvDBMSPWD;
    m_strDeployName = other.m_strDeployName;
    m_strDeployDatabase = other.m_strDeployDatabase;
    m_strDeployType = other.m_strDeployType;
    m_bAskEachTime = other.m_bAskEachTime;
    m_bSameAsDevelopment = other.m_bSameAsDevelopment;
    return *this;
}

CDSPref& CDSPref::CopyFrom(const CDSPref* other) {
    if (other != nullptr)
        *this = *other;
    return *this;
}

BOOL CDSPref::IsUndefined() const {
    return m_dwKind == 0 || m_strHost.IsEmpty();
}

BOOL CDSPref::IsSameDataSource(const CDSPref* other) const {
    if (other == nullptr)
        return FALSE;
    // DBMS and deployment values do not count: two records that differ only in m_strSrvUID are the
    // same data source.
    return m_dwKind == other->m_dwKind && m_strName.Str() == other->m_strName.Str() &&
           m_strHost.Str() == other->m_strHost.Str() &&
           m_strDatabase.Str() == other->m_strDatabase.Str() &&
           m_strUID.Str() == other->m_strUID.Str() && m_strPWD.Str() == other->m_strPWD.Str();
}

void CDSPref::ToSourceSpecification(const CDSPref* pref, TSourceSpecification* specification) {
    if (pref == nullptr || specification == nullptr)
        return;
    if (pref->m_dwKind == kSourceDefault) {
        // The file's default answers for the action; its own connection texts must not linger.
        specification->SetDataSourceKind(kSourceDefault);
        specification->SetDataSourceName(CText(""));
        specification->SetHost(CText(""));
        specification->SetDatabase(CText(""));
        specification->SetUserName(CText(""));
        specification->SetPassword(CText(""));
        specification->SetDBMS(CText(""));
        return;
    }
    // The kind is written as it stands, even 0. m_bAskEachTime has no place in the specification
    // and is not passed on.
    specification->SetDataSourceKind(pref->m_dwKind);
    specification->SetUseDevelopmentDataSource(pref->m_bSameAsDevelopment ? 1 : 0);
    specification->SetDataSourceName(ToText(pref->m_strName));
    specification->SetHost(ToText(pref->m_strHost));
    specification->SetDBMS(ToText(pref->m_strDBMSName));
    specification->SetDatabase(ToText(pref->m_strDatabase));
    specification->SetDevelopmentUserName(ToText(pref->m_strUID));
    specification->SetDevelopmentPassword(ToText(pref->m_strPWD));
    specification->SetDeploymentKindName(ToText(pref->m_strDeployType));
    // The deployment name travels as the specification's host and the deployment database as its
    // DBMS; FromSourceSpecification reads them back the same way round.
    specification->SetDeploymentHost(ToText(pref->m_strDeployName));
    specification->SetDeploymentDBMS(ToText(pref->m_strDeployDatabase));
    // The specification's plain user name and password carry the deployment login, since the
    // development login has setters of its own above.
    specification->SetUserName(ToText(pref->m_strSrvUID));
    specification->SetPassword(ToText(pref->m_strSrvPWD));
}

CDSPref* CDSPref::FromSourceSpecification(const TSourceSpecification* specification) {
    if (specification == nullptr)
        return nullptr;
    auto* pref = new CDSPref;
    const uint32_t kind = specification->GetDataSourceKind(false);
    // The record returned here keeps kind 0 rather than 'dflt', which is what makes IsUndefined
    // answer TRUE for it.
    if (kind == kSourceDefault)
        return pref;
    // The action's own texts: the getters would answer some of them from elsewhere.
    const TSourceDescriptor& source = specification->Descriptor();
    pref->m_dwKind = kind;
    pref->m_bSameAsDevelopment = source.useDevelopmentDataSource != 0 ? TRUE : FALSE;
    pref->m_strName = FromText(source.dataSourceName);
    pref->m_strHost = FromText(source.host);
    pref->m_strDBMSName = FromText(source.dbms);
    pref->m_strDatabase = FromText(source.database);
    pref->m_strSrvUID = FromText(source.userName);
    pref->m_strSrvPWD = FromText(source.password);
    pref->m_strDeployDatabase = FromText(source.deploymentDBMS);
    pref->m_strDeployType = FromText(source.deploymentKindName);
    pref->m_strDeployName = FromText(source.deploymentHost);
    pref->m_strUID = FromText(source.developmentUserName);
    pref->m_strPWD = FromText(source.developmentPassword);
    // These four kinds get a name from the connection values when the action stores none; other
    // kinds keep the empty name. With host "db1" and database "sales", an Oracle source is named
    // "sales" and an ODBC source "db1"; with no database, Oracle also falls back to "db1".
    if (pref->m_strName.IsEmpty() && (kind == kSourceBrantwoodSQL || kind == kSourceODBC ||
                                      kind == kSourceJDBC || kind == kSourceOracle)) {
        pref->m_strName = pref->m_strHost;
        if (kind == kSourceOracle && !pref->m_strDatabase.IsEmpty())
            pref->m_strName = pref->m_strDatabase;
    }
    return pref;
}

// The archive holds bare values without tags, so both halves must keep the same order and the same
// number of texts. The password goes before the user id here, unlike the order of the members.
// Deployment values and the two preference flags are not archived; loading leaves them as they
// were.
void CDSPref::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_dwKind);
        ar << m_strName << m_strHost << m_strDatabase << m_strPWD << m_strUID << m_strDBUID
           << m_strDBPWD << m_strDBMSName << m_strDBMSUID << m_strDBMSPWD;
    } else {
        ar >> m_dwKind;
        ar >> m_strName >> m_strHost >> m_strDatabase >> m_strPWD >> m_strUID >> m_strDBUID >>
            m_strDBPWD >> m_strDBMSName >> m_strDBMSUID >> m_strDBMSPWD;
    }
}

CDSInfo::CDSInfo() = default;

CDSInfo::~CDSInfo() {
    ClearTables();
    m_hTreeItem = nullptr;
}

void CDSInfo::ClearTables() {
    if (m_pTables == nullptr)
        return;
    // The member is set to null before anything is deleted, so it never points at a list that is
    // being taken apart.
    CObList* tables = m_pTables;
    m_pTables = nullptr;
    // Deleting the list would not delete the records it points to, so they go first.
    POSITION pos = tables->GetHeadPosition();
    while (pos != nullptr)
        delete tables->GetNext(pos);
    tables->RemoveAll();
    delete tables;
}

void CDSInfo::SetTables(CObList* tables) {
    if (tables == m_pTables)
        return;  // already owned: clearing first would free what is being handed over
    // The previous list and its records are freed here, so pointers to the old tables are dead
    // once a different list has been set.
    ClearTables();
    m_pTables = tables;
}

CDSBasicInfo::CDSBasicInfo(const char* name) : m_strName(name != nullptr ? name : "") {}

CDSBasicInfoArray::~CDSBasicInfoArray() {
    DeleteAll();
}

void CDSBasicInfoArray::DeleteAll() {
    for (INT_PTR i = 0; i < GetSize(); ++i)
        delete GetAt(i);
    // The size drops to 0 so that no deleted pointer stays behind; the destructor calls DeleteAll
    // again and would otherwise free the elements twice.
    SetSize(0);
}
