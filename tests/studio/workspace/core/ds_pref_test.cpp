/*
 * Pins down how a data-source record behaves: when it counts as defined, what copying and
 * comparing take into account, how it is converted to and from a source specification, and its
 * exact archived bytes. Most tests start from one fully filled record, change a single thing and
 * look at the result through the getters or the archive. The archive holds just part of the
 * fields, so equal bytes alone don't prove equal records. The closing tests cover the derived
 * record that owns a list of tables and the array that deletes its elements.
 */
#include "studio/workspace/core/ds_pref.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/source_specification.h"
#include "studio/workspace/core/archive_bytes.h"
#include "studio/workspace/core/table_column_info.h"

namespace {

using corvane::test::ArchivedBytes;
using corvane::test::LoadArchivedBytes;

// Answers an empty text without asking for its pointer, since building a std::string from a null
// pointer is undefined.
std::string Text(const CText& text) {
    return text.IsEmpty() ? std::string() : std::string(text.GetString());
}

// Each text differs from the others, so two fields swapped in a copy or conversion show up as a
// wrong value. Keep them distinct when adding a field.
CDSPref FullRecord() {
    CDSPref p;
    p.m_dwKind = kSourceODBC;
    p.m_strName = "Sales";
    p.m_strHost = "salesdsn";
    p.m_strUID = "dev";
    p.m_strPWD = "devpw";
    p.m_strDatabase = "salesdb";
    p.m_strDBUID = "dbu";
    p.m_strDBPWD = "dbp";
    p.m_strDBMSName = "pg";
    p.m_strDBMSUID = "mu";
    p.m_strDBMSPWD = "mp";
    p.m_strSrvUID = "srv";
    p.m_strSrvPWD = "srvpw";
    p.m_strSrvDBUID = "sdu";
    p.m_strSrvDBPWD = "sdp";
    p.m_strSrvDBMSUID = "smu";
    p.m_strSrvDBMSPWD = "smp";
    p.m_strDeployName = "livedsn";
    p.m_strDeployDatabase = "livedb";
    p.m_strDeployType = "ODBC";
    // Both flags are the opposite of what a fresh record holds; a copy that forgot them would be
    // noticed.
    p.m_bAskEachTime = FALSE;
    p.m_bSameAsDevelopment = FALSE;
    return p;
}

}  // namespace

TEST(DataSourceDefinitions, DefinedOnlyWithKindAndHost) {
    CDSPref fresh;
    EXPECT_EQ(fresh.m_dwKind, 0u);
    EXPECT_TRUE(fresh.m_bAskEachTime);
    EXPECT_TRUE(fresh.m_bSameAsDevelopment);
    EXPECT_FALSE(fresh.m_bRequestCatalog);

    struct Case {
        DWORD kind;
        const char* host;
        BOOL undefined;
    };
    // The four combinations of kind and host: only the last, with both present, is a defined
    // source.
    const Case cases[] = {
        {0, "", TRUE}, {0, "dsn", TRUE}, {kSourceODBC, "", TRUE}, {kSourceODBC, "dsn", FALSE}};
    for (const Case& c : cases) {
        CDSPref p;
        p.m_dwKind = c.kind;
        p.m_strHost = c.host;
        EXPECT_EQ(p.IsUndefined(), c.undefined) << c.kind << " " << c.host;
    }
}

TEST(DataSourceDefinitions, CopiesEverythingButTheCatalogueRequest) {
    CDSPref source = FullRecord();
    source.m_bRequestCatalog = TRUE;

    CDSPref target;
    target.CopyFrom(&source);
    EXPECT_TRUE(target.IsSameDataSource(&source));
    // The bytes cover the archived fields only. Server logins, deployment and the flags are
    // outside both the archive and the identity check, hence the separate expectations that
    // follow.
    EXPECT_EQ(ArchivedBytes(target), ArchivedBytes(source));
    EXPECT_EQ(target.GetSrvDBMSPWD(), "smp");
    EXPECT_EQ(target.GetDeployType(), "ODBC");
    EXPECT_FALSE(target.m_bAskEachTime);
    EXPECT_FALSE(target.m_bSameAsDevelopment);
    EXPECT_FALSE(target.m_bRequestCatalog);

    // Starts with the request set, like the source, and the copy above started without it: in both
    // cases the target's own value survives, so neither way of copying touches it.
    CDSPref assigned;
    assigned.m_bRequestCatalog = TRUE;
    assigned = source;
    EXPECT_TRUE(assigned.m_bRequestCatalog);  // the target keeps its own request
    EXPECT_EQ(assigned.GetSrvUID(), "srv");

    // Copying from null changes nothing; the record keeps what it took before.
    target.CopyFrom(nullptr);
    EXPECT_EQ(target.GetName(), "Sales");
    EXPECT_EQ(target.m_dwKind, kSourceODBC);
}

TEST(DataSourceDefinitions, SameDataSourceComparesIdentityFieldsExactly) {
    const CDSPref base = FullRecord();
    EXPECT_FALSE(base.IsSameDataSource(nullptr));

    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(CDSPref&);
        BOOL same;
    };
    // The TRUE rows name fields that don't belong to the identity: the database login and the
    // deployment. The FALSE rows each change one field that does, and the name differs by case
    // alone.
    const Case cases[] = {
        {"identical", [](CDSPref&) {}, TRUE},
        {"database login", [](CDSPref& p) { p.m_strDBUID = "other"; }, TRUE},
        {"deployment", [](CDSPref& p) { p.m_strDeployName = "other"; }, TRUE},
        {"name case", [](CDSPref& p) { p.m_strName = "SALES"; }, FALSE},
        {"kind", [](CDSPref& p) { p.m_dwKind = kSourceOracle; }, FALSE},
        {"host", [](CDSPref& p) { p.m_strHost = "x"; }, FALSE},
        {"database", [](CDSPref& p) { p.m_strDatabase = "x"; }, FALSE},
        {"development user", [](CDSPref& p) { p.m_strUID = "x"; }, FALSE},
        {"development password", [](CDSPref& p) { p.m_strPWD = "x"; }, FALSE},
    };
    for (const Case& c : cases) {
        // A new copy for each row keeps one change from leaking into the next.
        CDSPref other = base;
        c.change(other);
        EXPECT_EQ(base.IsSameDataSource(&other), c.same) << c.what;
    }
}

TEST(DataSourceDefinitions, FromActionNamesTheRecord) {
    struct Case {
        DWORD kind;
        const char* dsid;
        const char* host;
        const char* database;
        const char* name;
    };
    // A given name is taken as it is. Without one, Oracle uses the database and falls back to the
    // host when that is empty too, so host H with database D gives D. The ODBC, SQL and JDBC rows
    // use the host, and FileMaker stays unnamed.
    const Case cases[] = {
        {kSourceODBC, "", "H", "D", "H"},       {kSourceBrantwoodSQL, "", "H", "", "H"},
        {kSourceJDBC, "", "H", "", "H"},        {kSourceOracle, "", "H", "D", "D"},
        {kSourceOracle, "", "H", "", "H"},      {kSourceOracle, "N", "H", "D", "N"},
        {kSourceODBC, "N", "H", "D", "N"},      {kSourceFileMaker, "", "H", "D", ""},
        {kSourceFileMaker, "N", "H", "D", "N"},
    };
    for (const Case& c : cases) {
        TSourceSpecification spec;
        spec.SetDataSourceKind(c.kind);
        spec.SetDataSourceName(CText(c.dsid));
        spec.SetHost(CText(c.host));
        spec.SetDatabase(CText(c.database));
        // The conversion hands out a new record that the caller must delete.
        std::unique_ptr<CDSPref> p(CDSPref::FromSourceSpecification(&spec));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_dwKind, c.kind);
        EXPECT_STREQ(p->GetName(), c.name) << c.kind << " " << c.dsid << " " << c.database;
    }
}

TEST(DataSourceDefinitions, FromActionTakesBothConnections) {
    TSourceSpecification spec;
    spec.SetDataSourceKind(kSourceODBC);
    spec.SetDataSourceName(CText("Sales"));
    spec.SetHost(CText("dsn"));
    spec.SetDatabase(CText("db"));
    spec.SetDBMS(CText("pg"));
    // The plain user name and password land in the server login of the record (SrvUID, SrvPWD),
    // while the development pair becomes UID and PWD. Mixing up the two pairs is the easy mistake
    // here.
    spec.SetUserName(CText("srv"));
    spec.SetPassword(CText("srvpw"));
    spec.SetDevelopmentUserName(CText("dev"));
    spec.SetDevelopmentPassword(CText("devpw"));
    spec.SetDeploymentKindName(CText("Oracle"));
    spec.SetDeploymentHost(CText("live"));
    spec.SetDeploymentDBMS(CText("livedb"));
    spec.SetUseDevelopmentDataSource(0);

    std::unique_ptr<CDSPref> p(CDSPref::FromSourceSpecification(&spec));
    EXPECT_EQ(p->GetHost(), "dsn");
    EXPECT_EQ(p->GetDatabase(), "db");
    EXPECT_EQ(p->GetDBMSName(), "pg");
    EXPECT_EQ(p->GetSrvUID(), "srv");
    EXPECT_EQ(p->GetSrvPWD(), "srvpw");
    EXPECT_EQ(p->GetUID(), "dev");
    EXPECT_EQ(p->GetPWD(), "devpw");
    EXPECT_EQ(p->GetDeployType(), "Oracle");
    EXPECT_EQ(p->GetDeployName(), "live");
    EXPECT_EQ(p->GetDeployDatabase(), "livedb");
    EXPECT_FALSE(p->m_bSameAsDevelopment);

    // Round trip through the action keeps what an action can hold.
    TSourceSpecification back;
    // Starts from an empty specification, so whatever makes the descriptors equal must have come
    // through the record.
    CDSPref::ToSourceSpecification(p.get(), &back);
    EXPECT_TRUE(back.Descriptor().IsEqual(spec.Descriptor()));
    EXPECT_EQ(back.Descriptor().useDevelopmentDataSource, 0u);

    // The number becomes a flag: 7 reads as TRUE just as 1 would, so the exact number isn't kept
    // by the record.
    spec.SetUseDevelopmentDataSource(7);
    p.reset(CDSPref::FromSourceSpecification(&spec));
    EXPECT_TRUE(p->m_bSameAsDevelopment);

    EXPECT_EQ(CDSPref::FromSourceSpecification(nullptr), nullptr);
}

TEST(DataSourceDefinitions, DefaultKindActionGivesAnUndefinedRecord) {
    TSourceSpecification spec;
    // The default kind carries no connection of its own: name and host are set here, yet neither
    // reaches the record, and its kind is 0 and not the default kind.
    spec.SetDataSourceKind(kSourceDefault);
    spec.SetDataSourceName(CText("Sales"));
    spec.SetHost(CText("dsn"));
    std::unique_ptr<CDSPref> p(CDSPref::FromSourceSpecification(&spec));
    EXPECT_EQ(p->m_dwKind, 0u);
    EXPECT_TRUE(p->IsUndefined());
    EXPECT_TRUE(p->GetName().IsEmpty());
}

TEST(DataSourceDefinitions, IntoAction) {
    // Every text starts with a value of its own, so what the conversion cleared can be told from
    // what it left alone.
    TSourceSpecification spec;
    spec.SetDataSourceKind(kSourceODBC);
    spec.SetDataSourceName(CText("old"));
    spec.SetHost(CText("oldhost"));
    spec.SetDatabase(CText("olddb"));
    spec.SetDBMS(CText("olddbms"));
    spec.SetUserName(CText("olduser"));
    spec.SetPassword(CText("oldpw"));
    spec.SetDeploymentHost(CText("keep"));
    spec.SetDeploymentKindName(CText("JDBC"));
    spec.SetDevelopmentUserName(CText("keepdev"));
    spec.SetUseDevelopmentDataSource(0);

    CDSPref dflt = FullRecord();
    dflt.m_dwKind = kSourceDefault;
    // Converting a record of the default kind empties the six source fields, although the record
    // has values for them, and leaves the deployment and development fields as they were.
    CDSPref::ToSourceSpecification(&dflt, &spec);
    // Refers to the live descriptor, so the same name shows the effect of the second conversion
    // further down.
    const TSourceDescriptor& d = spec.Descriptor();
    EXPECT_EQ(d.kind, kSourceDefault);
    for (const CText* t :
         {&d.dataSourceName, &d.host, &d.database, &d.dbms, &d.userName, &d.password})
        EXPECT_EQ(Text(*t), "");
    EXPECT_EQ(Text(d.deploymentHost), "keep");
    EXPECT_EQ(Text(d.deploymentKindName), "JDBC");
    EXPECT_EQ(Text(d.developmentUserName), "keepdev");
    EXPECT_EQ(d.useDevelopmentDataSource, 0u);

    CDSPref none = FullRecord();
    // Kind 0 is not handled like the default kind: the fields are written in full, over those just
    // cleared and those just kept.
    none.m_dwKind = 0;
    none.m_bSameAsDevelopment = TRUE;
    CDSPref::ToSourceSpecification(&none, &spec);
    EXPECT_EQ(d.kind, 0u);
    EXPECT_EQ(Text(d.dataSourceName), "Sales");
    EXPECT_EQ(Text(d.host), "salesdsn");
    EXPECT_EQ(Text(d.database), "salesdb");
    EXPECT_EQ(Text(d.dbms), "pg");
    EXPECT_EQ(Text(d.developmentUserName), "dev");
    EXPECT_EQ(Text(d.developmentPassword), "devpw");
    EXPECT_EQ(Text(d.userName), "srv");
    EXPECT_EQ(Text(d.password), "srvpw");
    EXPECT_EQ(Text(d.deploymentKindName), "ODBC");
    EXPECT_EQ(Text(d.deploymentHost), "livedsn");
    EXPECT_EQ(Text(d.deploymentDBMS), "livedb");
    EXPECT_EQ(d.useDevelopmentDataSource, 1u);
}

TEST(DataSourceDefinitions, ArchiveForm) {
    CDSPref p = FullRecord();
    // The first four bytes are the kind, low byte first, so 'odbc' reads backwards. Each text
    // follows as a length byte and its characters, with the password before the user. Some
    // literals are split after the length because a hex escape swallows any hex digits behind it:
    // "\x05devpw" would take the d and e into the number.
    const std::string expected = std::string("cbdo") +
                                 "\x05Sales"
                                 "\x08salesdsn"
                                 "\x07salesdb"
                                 "\x05"
                                 "devpw"
                                 "\x03"
                                 "dev"
                                 "\x03"
                                 "dbu"
                                 "\x03"
                                 "dbp"
                                 "\x02pg"
                                 "\x02mu"
                                 "\x02mp";
    EXPECT_EQ(ArchivedBytes(p), expected);

    CDSPref back;
    LoadArchivedBytes(back, expected);
    EXPECT_EQ(ArchivedBytes(back), expected);
    EXPECT_EQ(back.m_dwKind, kSourceODBC);
    EXPECT_EQ(back.GetDBMSPWD(), "mp");
    EXPECT_EQ(back.GetPWD(), "devpw");
    // Server login, deployment and the two flags aren't in the archive, so a loaded record shows
    // the values of a fresh one there.
    EXPECT_TRUE(back.GetSrvUID().IsEmpty());
    EXPECT_TRUE(back.GetDeployName().IsEmpty());
    EXPECT_TRUE(back.m_bAskEachTime);
    EXPECT_TRUE(back.m_bSameAsDevelopment);

    // A long text takes the three-byte prefix.
    p.m_strName = CString(std::string(300, 'n'));
    const std::string stored = ArchivedBytes(p);
    // The name starts at offset 4, right after the kind. 300 is 0x012C, which gives the marker FF,
    // then 2C and 01, low byte first.
    EXPECT_EQ(stored.substr(4, 3), std::string("\xFF\x2C\x01", 3));

    CDSPref truncated;
    // Stays -1 if nothing is thrown, which makes the expectation below fail instead of passing by
    // accident.
    int cause = -1;
    try {
        // Ten bytes are the kind (4), the length (1) and "Sales" (5). The cut falls exactly
        // between two fields, and reading the host meets the end.
        LoadArchivedBytes(truncated, expected.substr(0, 10));
    } catch (CArchiveException* e) {
        cause = e->m_cause;
        // Library exceptions are caught by pointer and must be released with Delete.
        e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::endOfFile);
}

TEST(DataSourceDefinitions, ArchivedAsObjectUnderItsOwnClass) {
    CDSInfo info;
    info.m_dwKind = kSourceOracle;
    info.m_strName = "ora";
    // The derived record has no runtime class of its own; it reports the base class, so an archive
    // names CDSPref and reading gives a plain CDSPref.
    EXPECT_EQ(info.GetRuntimeClass(), RUNTIME_CLASS(CDSPref));
    EXPECT_STREQ(RUNTIME_CLASS(CDSPref)->m_lpszClassName, "CDSPref");
    EXPECT_EQ(RUNTIME_CLASS(CDSPref)->m_wSchema, 0u);

    CMemFile mem;
    {
        // The inner scope destroys the archive, which flushes it into the memory file before that
        // is read.
        CArchive ar(&mem, CArchive::store);
        // Going through a CObject pointer picks the insertion that writes the class along with the
        // object, unlike the direct Serialize calls of the other tests.
        ar << static_cast<const CObject*>(&info);
    }
    // Writing left the position at the end of the file.
    mem.SeekToBegin();
    CArchive in(&mem, CArchive::load);
    CDSPref* back = nullptr;
    in >> back;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetName(), "ora");
    EXPECT_EQ(back->m_dwKind, kSourceOracle);
    delete back;
}

TEST(DataSourceDefinitionsInfo, OwnsItsTables) {
    auto* first = new CObList(10);
    first->AddTail(new CTableInfo);
    first->AddTail(new CTableInfo);
    CDSInfo info;
    EXPECT_EQ(info.m_pTables, nullptr);
    info.SetTables(first);
    info.SetTables(first);  // handing over the owned list again must not free it
    ASSERT_EQ(info.m_pTables, first);
    EXPECT_EQ(first->GetCount(), 2);

    auto* second = new CObList(10);
    second->AddTail(new CTableInfo);
    // Replacing the list ends the record's ownership of the first one, so that pointer must not be
    // used after this call.
    info.SetTables(second);
    EXPECT_EQ(info.m_pTables, second);
    info.ClearTables();
    EXPECT_EQ(info.m_pTables, nullptr);
    // Clearing with no list held is allowed.
    info.ClearTables();
    info.SetTables(new CObList(10));  // released by the destructor
}

TEST(DataSourceDefinitionsBasicInfo, DeletesItsElements) {
    // A null name becomes an empty one.
    CDSBasicInfo unnamed(nullptr);
    EXPECT_TRUE(unnamed.m_strName.IsEmpty());

    CDSBasicInfoArray list;
    list.Add(new CDSBasicInfo("one"));
    // DeleteAll has to cope with a null element between two real ones.
    list.Add(nullptr);
    list.Add(new CDSBasicInfo("two"));
    EXPECT_EQ(list.GetInfo(2)->m_strName, "two");
    list.DeleteAll();
    EXPECT_EQ(list.GetSize(), 0);
    list.Add(new CDSBasicInfo("three"));  // released by the destructor
}
