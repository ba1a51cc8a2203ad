/*
 * These tests cover how an action holds its database connection, which of its two sets of fields
 * answers a question, how the connection is stored, and how the engine opens or reuses a data
 * source from it. Most of them fill the descriptor of a DataSourceAction, send it through XML or
 * through binary chunks, and compare what comes back. The engine tests hand fake requests and data
 * sources to the same action and look at what was recorded. ServerMode and TestDataAccess work
 * just by being alive, so a test keeps one on its stack for as long as the action needs it.
 */
#include "model/source_specification.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/settings.h"
#include "model/action_status.h"
#include "model/credential_cipher.h"
#include "support/outside_tools.h"
#include "platform/registry/registry.h"
#include "tests/model/action_harness.h"

namespace source_specification_test {
namespace {

using modeltest::Str;
using modeltest::T;

// A database action as the kinds build on the data-source part: its own element, then the
// part's attributes and elements.
class DataSourceAction : public TSourceSpecification {
public:
    // The kind goes with the BeginTransactionAction element that WriteXML creates below. A plain
    // TSourceSpecification reports kKindResults instead and has no element of its own.
    DataSourceAction() { SetKind(kKindBeginTransaction); }
    TQuerySpecification* Clone(TQuerySpecification* target) override {
        // The most derived class must allocate the copy, or the clone would lack this type. A
        // given target is filled in place; a new one belongs to the caller, who has to delete it.
        if (target == nullptr)
            target = new DataSourceAction;
        return TSourceSpecification::Clone(target);
    }
    dom::Element* WriteXML(dom::Document* document, dom::Element* element, dom::Node* actionParent,
                           dom::Node* outputParent, dom::Node* dataSourceParent,
                           const TNameMangler& mangler) override {
        // A null element means that no class further down has made one yet, so this class does. If
        // creation fails, the write ends here and the data-source part adds nothing.
        if (element == nullptr) {
            element = CreateActionElement(document, actionParent, "BeginTransactionAction");
            if (element == nullptr)
                return nullptr;
        }
        return TSourceSpecification::WriteXML(document, element, actionParent, outputParent,
                                              dataSourceParent, mangler);
    }
    // Tests write the descriptor's fields directly because the setters choose their field by
    // server mode and the flag. A value set through them could land in a different field from the
    // one a test means.
    TSourceDescriptor& D() { return descriptor_; }
};

// An ODBC action with a full development connection.
void Fill(DataSourceAction& action, const char* name, const char* dsn, const char* host) {
    // The flag useDevelopmentDataSource keeps its initial 1 and the deployment fields are left
    // alone, so tests that need a deployment connection must clear the flag and fill those fields
    // themselves.
    action.SetName(T(name));
    TSourceDescriptor& d = action.D();
    d.kind = kSourceODBC;
    d.dataSourceName = dsn;
    d.host = host;
    d.database = "sales";
    d.dbms = "PostgreSQL";
    d.developmentUserName = "dev";
    d.developmentPassword = "Secret1";
}

// Entry i of back and of statuses belongs to the i-th action passed to WriteAndRead. A status of 0
// means that the read succeeded.
struct WrittenFile {
    std::string text;
    std::vector<std::unique_ptr<DataSourceAction>> back;
    std::vector<uint16_t> statuses;
};

// Writes the actions into one file and reads every one back.
WrittenFile WriteAndRead(std::vector<DataSourceAction*> actions) {
    // One writer takes all the actions, because sharing and numbering of DataSource elements can
    // only be seen when they go into the same file.
    modeltest::XmlFileWriter writer;
    for (DataSourceAction* action : actions)
        EXPECT_NE(writer.Write(*action), nullptr);
    WrittenFile file;
    file.text = writer.Text();
    modeltest::XmlFileReader reader;
    EXPECT_TRUE(reader.Parse(file.text));
    for (size_t i = 0; i < actions.size(); ++i) {
        // The new action is stored before it is read into, so back and statuses keep the same
        // length even when a read fails.
        file.back.push_back(std::make_unique<DataSourceAction>());
        file.statuses.push_back(reader.ReadInto(*file.back.back(), i));
    }
    return file;
}

// Returns the IDs in document order, so the callers' expected lists check the order of writing as
// well as the names.
std::vector<std::string> DataSourceIds(const std::string& text) {
    modeltest::XmlFileReader reader;
    EXPECT_TRUE(reader.Parse(text));
    std::vector<std::string> ids;
    TChildElementIterator children(reader.dataSources(), "DataSource");
    for (dom::Element* e = children.First(); e != nullptr; e = children.Next()) {
        ids.push_back(e->getAttribute("ID"));
    }
    return ids;
}

TEST(SourceSpecification, StartsOnTheDefaultDataSource) {
    DataSourceAction action;
    EXPECT_EQ(action.Descriptor().kind, kSourceDefault);
    EXPECT_EQ(action.Descriptor().useDevelopmentDataSource, 1u);
    // The suffix starts with a text so that finding it empty proves GetTraceLabel cleared it.
    CText prefix, suffix("x");
    action.GetTraceLabel(prefix, suffix);
    EXPECT_TRUE(suffix.IsEmpty());
    // Given no element, the bare part returns null and does not touch the null document and
    // parents passed with it. Creating the element is left to the derived class.
    TSourceSpecification plain;
    EXPECT_EQ(plain.GetKind(), kKindResults);
    EXPECT_EQ(plain.WriteXML(nullptr, nullptr, nullptr, nullptr, nullptr,
                             modeltest::ApplicationMangler()),
              nullptr);
}

TEST(SourceSpecification, SelectionRuleFollowsServerModeAndTheFlag) {
    // Outside server mode the flag changes nothing: the host comes from host and the login from
    // userName and password. In server mode both follow the flag: 1 selects host with the
    // development login, 0 selects deploymentHost with userName and password.
    struct {
        bool server;
        uint32_t useDevelopment;
        const char* host;
        const char* user;
    } cases[] = {
        {false, 1, "devhost", "deployuser"},
        {false, 0, "devhost", "deployuser"},
        {true, 1, "devhost", "devuser"},
        {true, 0, "deployhost", "deployuser"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.server) + std::to_string(c.useDevelopment));
        // Server mode has to cover the getters and the setters of one case and end before the
        // next. The pointer lives for one pass of the loop and stays null in the cases that run
        // without it.
        std::unique_ptr<modeltest::ServerMode> server;
        if (c.server)
            server = std::make_unique<modeltest::ServerMode>();
        DataSourceAction action;
        TSourceDescriptor& d = action.D();
        d.kind = kSourceODBC;
        d.host = "devhost";
        d.deploymentHost = "deployhost";
        d.userName = "deployuser";
        d.password = "deploypass";
        d.developmentUserName = "devuser";
        d.developmentPassword = "devpass";
        d.useDevelopmentDataSource = c.useDevelopment;
        CText out;
        action.GetHost(out);
        EXPECT_EQ(Str(out), c.host);
        action.GetUserName(out);
        EXPECT_EQ(Str(out), c.user);
        action.GetPassword(out);
        // The expected password is derived from the user: dropping the last four letters of
        // "devuser" leaves "dev", which gives "devpass", and "deployuser" gives "deploypass" in
        // the same way.
        EXPECT_EQ(Str(out), std::string(c.user).substr(0, std::string(c.user).size() - 4) + "pass");
        // Setters store into the field the getter reads.
        action.SetHost(T("newhost"));
        action.SetUserName(T("newuser"));
        action.GetHost(out);
        EXPECT_EQ(Str(out), "newhost");
        action.GetUserName(out);
        EXPECT_EQ(Str(out), "newuser");
        // Only where GetHost had read the host field may SetHost have changed it. With server mode
        // on and the flag 0 the new text went to deploymentHost, so host still holds "devhost" and
        // both sides are false.
        EXPECT_EQ(Str(d.host) == "newhost", std::string(c.host) == "devhost");
    }
}

TEST(SourceSpecification, DefaultKindAnswersFromTheFile) {
    DataSourceAction action;
    // These own texts must not come out. While the kind is kSourceDefault the getters look to the
    // owner file, and none is set yet.
    action.D().host = "own host";
    action.D().deploymentHost = "own deployment";
    CText out("unchanged");
    // No file: the caller's text stays, deployment texts are empty, the kind stays 'dflt'.
    for (auto get : {&TSourceSpecification::GetDataSourceName, &TSourceSpecification::GetHost,
                     &TSourceSpecification::GetDatabase, &TSourceSpecification::GetDBMS,
                     &TSourceSpecification::GetUserName, &TSourceSpecification::GetPassword}) {
        (action.*get)(out);
        EXPECT_EQ(Str(out), "unchanged");
    }
    action.GetDeploymentHost(out);
    EXPECT_TRUE(out.IsEmpty());
    // Passing true asks for the kind after looking in the file. Without a file there is nothing to
    // resolve to, so the default kind stays.
    EXPECT_EQ(action.GetDataSourceKind(true), kSourceDefault);
    EXPECT_EQ(action.GetUseDevelopmentDataSource(), 1u);

    modeltest::TestActionFile file;
    file.kind = kSourceOracle;
    file.dataSourceName = "filedsn";
    file.host = "filehost";
    file.database = "filedb";
    file.userName = "fileuser";
    file.password = "filepass";
    // The empty text is set against the action's own dbms below, to show that resolving skips
    // empty texts and does not wipe what the action already has.
    file.dbms = "";
    action.SetOwnerFile(&file);
    action.D().dbms = "own dbms";
    action.GetHost(out);
    EXPECT_EQ(Str(out), "filehost");
    action.GetDataSourceName(out);
    EXPECT_EQ(Str(out), "filedsn");
    // With false the answer is the kind stored in the action, with true the one found through the
    // file. Neither call changes the descriptor, since the first still sees the default kind and
    // the resolving comes later.
    EXPECT_EQ(action.GetDataSourceKind(false), kSourceDefault);
    EXPECT_EQ(action.GetDataSourceKind(true), kSourceOracle);

    // Resolving copies the file's non-empty texts (not the name) and its kind.
    TSourceDescriptor* resolved = action.GetSourceDescriptor();
    // The result is the action's own descriptor and not a copy, so resolving alters the action:
    // its kind is kSourceOracle from here on and no longer kSourceDefault.
    ASSERT_EQ(resolved, &action.D());
    EXPECT_EQ(resolved->kind, kSourceOracle);
    EXPECT_EQ(Str(resolved->host), "filehost");
    EXPECT_EQ(Str(resolved->database), "filedb");
    EXPECT_EQ(Str(resolved->userName), "fileuser");
    EXPECT_EQ(Str(resolved->password), "filepass");
    EXPECT_EQ(Str(resolved->dbms), "own dbms");  // the file's was empty
    EXPECT_TRUE(resolved->dataSourceName.IsEmpty());
}

TEST(SourceSpecification, TypeNamesAndIds) {
    // Names match in either case. An unknown name gives 0 and also empties the text passed in,
    // which is why the column after is checked. "Default" counts as unknown here and yields 0, not
    // kSourceDefault.
    struct {
        const char* name;
        uint32_t kind;
        const char* after;
    } names[] = {
        {"FileMaker", kSourceFileMaker, "FileMaker"},
        {"dam", kSourceDAM, "dam"},
        {"Brantwood.SQL", kSourceODBC, "Brantwood.SQL"},
        {"odbc", kSourceODBC, "odbc"},
        {"JDBC", kSourceJDBC, "JDBC"},
        {"ORACLE", kSourceOracle, "ORACLE"},
        {"Default", 0, ""},
        {"Sybase", 0, ""},
        {"", 0, ""},
    };
    for (const auto& n : names) {
        CText name(n.name);
        EXPECT_EQ(KindFromTypeName(name), n.kind) << n.name;
        EXPECT_EQ(Str(name), n.after) << n.name;
    }
    // The two directions are not inverse: kSourceBrantwoodSQL gives this name, but
    // KindFromTypeName turns the name into kSourceODBC.
    EXPECT_STREQ(DataSourceTypeName(kSourceBrantwoodSQL), "Brantwood.SQL");
    EXPECT_STREQ(DataSourceTypeName(kSourceDefault), "Default");
    // A kind without a name gives null, so a caller must be ready to put another text in its
    // place.
    EXPECT_EQ(DataSourceTypeName(MakeKind("xxxx")), nullptr);
    // The characters <, @, > and / are dropped, while letters, the blank and = remain. What was a
    // tag followed by a path becomes one run of plain text usable as an ID.
    EXPECT_EQ(Str(MakeDataSourceId(T("<@VAR name=host>/db@x"))), "VAR name=hostdbx");
}

TEST(SourceSpecificationXml, EqualConnectionsShareOneElement) {
    DataSourceAction a, b, c;
    Fill(a, "A", "Sales", "host1");
    Fill(b, "B", "Sales", "host1");
    Fill(c, "C", "Sales", "host2");
    WrittenFile file = WriteAndRead({&a, &b, &c});
    // B finds A's element equal and refers to it. C has the same name but another host, so it gets
    // its own element with a number after the name: three actions, two elements.
    EXPECT_EQ(DataSourceIds(file.text), (std::vector<std::string>{"Sales", "Sales.1"}));
    DataSourceAction* actions[] = {&a, &b, &c};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(file.statuses[i], 0);
        EXPECT_TRUE(file.back[i]->IsEqual(actions[i])) << i;
        EXPECT_EQ(Str(file.back[i]->Descriptor().developmentPassword), "Secret1");
    }
    EXPECT_EQ(Str(file.back[2]->Descriptor().host), "host2");
}

TEST(SourceSpecificationXml, NewIdsNeverRepeatAnExistingOne) {
    // "x.2" is written first under its own name; the second "x" would get "x.2" by the count.
    DataSourceAction first, second, third;
    Fill(first, "First", "x.2", "h0");
    Fill(second, "Second", "x", "h1");
    Fill(third, "Third", "x", "h2");
    WrittenFile file = WriteAndRead({&first, &second, &third});
    const std::vector<std::string> ids = DataSourceIds(file.text);
    // The number starts from the count of elements already present. The second action finds one
    // and becomes "x.1", although a plain "x" is free. The third finds two, but "x.2" is taken, so
    // it moves on to "x.3".
    EXPECT_EQ(ids, (std::vector<std::string>{"x.2", "x.1", "x.3"}));
    // Different hosts show that each reference leads to its own element; a repeated ID would make
    // two actions read the same host.
    const char* hosts[] = {"h0", "h1", "h2"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(file.statuses[i], 0);
        EXPECT_EQ(Str(file.back[i]->Descriptor().host), hosts[i]) << i;
    }
}

TEST(SourceSpecificationXml, LoginsThatDifferInCaseGetTheirOwnElements) {
    DataSourceAction upper, lower, otherCase;
    Fill(upper, "Upper", "Sales", "h");
    Fill(lower, "Lower", "Sales", "h");
    // The case of one letter is the sole difference from the first action's connection. If the two
    // shared an element, one of them would read back a wrong password.
    lower.D().developmentPassword = "secret1";
    Fill(otherCase, "Host", "Sales", "H");  // other texts compare ignoring case: shared
    WrittenFile file = WriteAndRead({&upper, &lower, &otherCase});
    // The third action goes to the first element because its login equals that one exactly, while
    // the second element's password differs in case.
    EXPECT_EQ(DataSourceIds(file.text), (std::vector<std::string>{"Sales", "Sales.1"}));
    EXPECT_EQ(Str(file.back[1]->Descriptor().developmentPassword), "secret1");
    EXPECT_EQ(Str(file.back[0]->Descriptor().developmentPassword), "Secret1");
    EXPECT_EQ(Str(file.back[2]->Descriptor().host), "h");  // the shared element's host
}

TEST(SourceSpecificationXml, NamesWithAFullStopNeverShare) {
    DataSourceAction a, b;
    Fill(a, "A", "my.db", "h");
    Fill(b, "B", "my.db", "h");
    WrittenFile file = WriteAndRead({&a, &b});
    // The two connections are equal, and with the name "Sales" they would have shared one element.
    // The full stop in the name is what keeps them apart, at the cost of a repeated element.
    EXPECT_EQ(DataSourceIds(file.text), (std::vector<std::string>{"my.db", "my.db.1"}));
    EXPECT_TRUE(file.back[0]->IsEqual(&a));
    EXPECT_TRUE(file.back[1]->IsEqual(&b));
}

TEST(SourceSpecificationXml, NoDataSourceNameWritesNoElement) {
    DataSourceAction action;
    action.SetName(T("None"));
    // Without a dataSourceName there is no element to refer to, so the kind and the host set here
    // do not survive the XML form. Just the flag is still written, as an attribute of the action.
    action.D().kind = kSourceODBC;
    action.D().host = "ignored";
    modeltest::XmlFileWriter writer;
    dom::Element* element = writer.Write(action);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->getAttribute("UseDevelopmentDataSource"), "TRUE");
    // In the DOM getAttribute returns an empty string for an absent attribute too. Asking for the
    // node proves that DSID is really written, though empty.
    ASSERT_NE(element->getAttributeNode("DSID"), nullptr);
    EXPECT_EQ(element->getAttribute("DSID"), "");
    EXPECT_EQ(element->getAttribute("DeploymentDSID"), "");
    EXPECT_FALSE(writer.dataSources()->hasChildNodes());

    modeltest::XmlFileReader reader;
    ASSERT_TRUE(reader.Parse(writer.Text()));
    DataSourceAction back;
    EXPECT_EQ(reader.ReadInto(back, 0), 0);
    EXPECT_EQ(back.Descriptor().kind, kSourceDefault);  // the descriptor is not read
    EXPECT_TRUE(back.Descriptor().host.IsEmpty());
}

TEST(SourceSpecificationXml, DeploymentConnectionRoundTrips) {
    DataSourceAction action;
    Fill(action, "Deploy", "Sales", "devhost");
    TSourceDescriptor& d = action.D();
    // With the flag cleared the action writes a second DataSource element for the deployment
    // fields and refers to it through DeploymentDSID.
    d.useDevelopmentDataSource = 0;
    // The deployment kind is held as a type name, not as a kind code like the development one.
    d.deploymentKindName = "Oracle";
    d.deploymentHost = "<@VAR name=server>/prod";
    d.deploymentDBMS = "orcl";
    d.userName = "app";
    // The markup characters test that such a password survives XML. They also explain the short
    // search for "App&" below: it would find the password even with its ampersand escaped, where a
    // search for the whole text would miss it.
    d.password = "App&Pass<1>";
    WrittenFile file = WriteAndRead({&action});
    // The second ID comes from deploymentHost after MakeDataSourceId has dropped <, @, > and /. It
    // ends in ".1" because one element was already there, not because the name was repeated.
    EXPECT_EQ(DataSourceIds(file.text),
              (std::vector<std::string>{"Sales", "VAR name=serverprod.1"}));
    EXPECT_EQ(file.statuses[0], 0);
    const TSourceDescriptor& back = file.back[0]->Descriptor();
    EXPECT_EQ(back.useDevelopmentDataSource, 0u);
    EXPECT_EQ(Str(back.deploymentHost), "<@VAR name=server>/prod");
    EXPECT_EQ(Str(back.password), "App&Pass<1>");
    EXPECT_TRUE(file.back[0]->IsEqual(&action));
    // Nothing secret is written in clear.
    EXPECT_EQ(file.text.find("App&"), std::string::npos);
    EXPECT_EQ(file.text.find("Secret1"), std::string::npos);
    // Well-formed for xmllint, and what xmllint writes back reads as the same action.
    std::string reformatted;
    // An exit status of 0 means that xmllint accepted the text. Its output may be laid out
    // differently, so reading it again also shows that the reader does not depend on the writer's
    // layout.
    ASSERT_EQ(modeltest::RunXmllint(file.text, &reformatted), 0);
    modeltest::XmlFileReader reader;
    ASSERT_TRUE(reader.Parse(reformatted)) << reformatted;
    DataSourceAction again;
    EXPECT_EQ(reader.ReadInto(again, 0), 0);
    EXPECT_TRUE(again.IsEqual(&action));
    EXPECT_EQ(Str(again.Descriptor().password), "App&Pass<1>");
}

TEST(SourceSpecificationXml, KindsWithoutATypeNameStillReadBack) {
    // Kind 0 and a foreign code (from an older chunk) have no DSType of their own.
    for (const uint32_t kind : {0u, MakeKind("xxxx")}) {
        DataSourceAction action;
        Fill(action, "Odd", "Sales", "h");
        action.D().kind = kind;
        WrittenFile file = WriteAndRead({&action});
        EXPECT_EQ(file.statuses[0], 0) << kind;
        // "Default" takes the place of the missing name because the reader refuses an empty DSType
        // with kActionStructureCorrupt, and then the action could not be loaded at all.
        EXPECT_NE(file.text.find("<DSType>Default</DSType>"), std::string::npos) << file.text;
        // The host shows that the connection texts survive. The kind is not compared, since a
        // foreign code cannot be recovered from the word "Default".
        EXPECT_EQ(Str(file.back[0]->Descriptor().host), "h");
    }
}

TEST(SourceSpecificationXml, ReaderStatusesAndFlagRules) {
    // UserInfo has no Encrypted attribute here, so the reader takes the login as plain text.
    const std::string dev =
        "<DataSource ID=\"D\"><DSType>Brantwood.SQL</DSType><DSN>n</DSN><Host>h</Host>"
        "<UserInfo><UserName>plain</UserName><Password>pw</Password></UserInfo></DataSource>";
    const std::string deploy =
        "<DataSource ID=\"P\"><DSType>JDBC</DSType><Host>ph</Host><Database>pd</Database>"
        "</DataSource>";
    // An attribute that is present decides the flag: "true" in either case gives 1, another text
    // gives 0. When it is missing, the flag is 1 for an action with a development element alone,
    // and 0 when there is a deployment element or no DSID. A DSID or DeploymentDSID that names no
    // element makes the read fail.
    struct {
        const char* what;
        std::string attributes;
        std::string sources;
        uint16_t status;
        uint32_t useDevelopment;
    } cases[] = {
        {"no DSID, attribute missing", "DSID=\"\"", "", 0, 0},
        {"no DSID, attribute set", "DSID=\"\" UseDevelopmentDataSource=\"TRUE\"", "", 0, 1},
        {"missing development element", "DSID=\"Q\"", dev, kActionStructureCorrupt, 0},
        {"empty DSType", "DSID=\"E\"", "<DataSource ID=\"E\"><DSType/></DataSource>",
         kActionStructureCorrupt, 0},
        {"development only, attribute missing", "DSID=\"D\"", dev, 0, 1},
        {"development only, attribute other", "DSID=\"D\" UseDevelopmentDataSource=\"no\"", dev, 0,
         0},
        {"deployment, attribute missing", "DSID=\"D\" DeploymentDSID=\"P\"", dev + deploy, 0, 0},
        {"deployment, attribute true",
         "DSID=\"D\" DeploymentDSID=\"P\" UseDevelopmentDataSource=\"true\"", dev + deploy, 0, 1},
        {"missing deployment element", "DSID=\"D\" DeploymentDSID=\"Z\"", dev,
         kActionStructureCorrupt, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text =
            "<ZAF Version=\"0x02000002\"><Actions><BeginTransactionAction "
            "ID=\"A\" Sig=\"bgnt\" " +
            c.attributes + "/></Actions><DataSources>" + c.sources +
            "</DataSources><Outputs/></ZAF>";
        modeltest::XmlFileReader reader;
        ASSERT_TRUE(reader.Parse(text));
        DataSourceAction back;
        // Starting from a kind that no case expects makes sure that the kind checked below was set
        // by the read and is not left over.
        back.D().kind = MakeKind("none");
        EXPECT_EQ(reader.ReadInto(back, 0), c.status);
        // After a failed read nothing in the descriptor is checked, so the useDevelopment column
        // has meaning only in the rows with status 0.
        if (c.status != 0)
            continue;
        EXPECT_EQ(back.Descriptor().useDevelopmentDataSource, c.useDevelopment);
        // The quotes are part of the search, so it finds the attribute value D and not the letter
        // in the name DSID.
        if (c.attributes.find("\"D\"") != std::string::npos) {
            EXPECT_EQ(back.Descriptor().kind, kSourceODBC);  // Brantwood.SQL reads as ODBC
            EXPECT_EQ(Str(back.Descriptor().developmentUserName), "plain");  // not enciphered
        }
        // A deployment element fills the deployment fields. Its DSType is kept as text, and its
        // Database goes to deploymentDBMS.
        if (c.attributes.find("\"P\"") != std::string::npos) {
            EXPECT_EQ(Str(back.Descriptor().deploymentKindName), "JDBC");
            EXPECT_EQ(Str(back.Descriptor().deploymentHost), "ph");
            EXPECT_EQ(Str(back.Descriptor().deploymentDBMS), "pd");
        }
    }
}

TEST(CredentialCipher, StoredFormLengthsAndLineFeeds) {
    const TCredentialKey key = DataSourceCredentialKey();
    // The cipher works on blocks of 8 bytes and fills the last one up: 9 characters take 16 bytes,
    // 8 take exactly 8 with no extra block, and an empty text takes none. The filler is the line
    // feed, so line feeds at the end of a text cannot be told from it.
    struct {
        const char* plain;
        size_t bytes;
        const char* back;
    } cases[] = {
        {"", 0, ""},
        {"12345678", 8, "12345678"},
        {"123456789", 16, "123456789"},
        {"pass\n\n", 8, "pass"},  // trailing line feeds are lost
        {"\xE9t\xE9", 8, "\xE9t\xE9"},
    };
    for (const auto& c : cases) {
        // The old text shows that the output is replaced, even for an empty credential.
        CText stored("old");
        ASSERT_TRUE(EncipherCredential(T(c.plain), key, stored));
        const std::string decoded = DecodeUrlText(Str(stored));
        EXPECT_EQ(decoded.size(), c.bytes) << c.plain;
        // With only letters, digits and % in it, the stored form needs no escaping in XML.
        for (char ch : Str(stored)) {
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '%') << c.plain;
        }
        CText back("old");
        ASSERT_TRUE(DecipherCredential(stored, key, back));
        EXPECT_EQ(Str(back), c.back);
    }
    // A stored form that is not whole blocks is refused, never read past.
    for (const char* damaged : {"%41%42", "abcdefghi", "%4"}) {
        // The first two damaged forms decode to 2 and 9 bytes, neither a multiple of 8. On refusal
        // the output is emptied, so a caller that ignores the result gets no stale text.
        CText back("old");
        EXPECT_FALSE(DecipherCredential(T(damaged), key, back)) << damaged;
        EXPECT_TRUE(back.IsEmpty());
    }
    // The encoder writes a blank as %20 and uses capital hex digits.
    EXPECT_EQ(EncodeUrlText("a b/\xFF"), "a%20b%2F%FF");
    // The decoder accepts more than the encoder writes: + as a blank, small hex digits, and broken
    // escapes, which it leaves as they stand.
    EXPECT_EQ(DecodeUrlText("a+b%2f%zz%"), "a b/%zz%");
}

// An independent Blowfish-CBC (python3-cryptography) deciphers the stored form with the MD5
// digest of the phrase as key.
TEST(CredentialCipher, StoredFormIsBlowfishCbcOfTheKeyPhrasesDigest) {
    const TCredentialKey key = DataSourceCredentialKey();
    // The phrase may have a length like this because it is not the Blowfish key itself; its MD5
    // digest gives a key of 16 bytes.
    EXPECT_EQ(key.phrase.size(), 45u);
    CText stored;
    ASSERT_TRUE(EncipherCredential(T("Pa55 w0rd!"), key, stored));
    const std::string dir = corvane::test::MakeTempDir("bf");
    // The script expects raw cipher bytes, so the URL encoding is taken off first.
    ASSERT_TRUE(corvane::test::WriteFile(dir + "/cipher", DecodeUrlText(Str(stored))));
    ASSERT_TRUE(corvane::test::WriteFile(dir + "/phrase", key.phrase));
    // The vector is one Blowfish block of 8 raw bytes. The explicit length stops the string
    // constructor from looking for a terminating zero.
    ASSERT_TRUE(corvane::test::WriteFile(
        dir + "/vector", std::string(reinterpret_cast<const char*>(key.vector), 8)));
    // The script strips no padding, so its output shows the filler bytes that DecipherCredential
    // would have removed.
    ASSERT_TRUE(corvane::test::WriteFile(
        dir + "/check.py",
        std::string("import hashlib, sys\n") + corvane::test::kPythonImportBlowfish +
        "from cryptography.hazmat.primitives.ciphers import Cipher, modes\n"
        "d = sys.argv[1]\n"
        "read = lambda n: open(d + '/' + n, 'rb').read()\n"
        "key = hashlib.md5(read('phrase')).digest()\n"
        "c = Cipher(Blowfish(key), modes.CBC(read('vector'))).decryptor()\n"
        "open(d + '/plain', 'wb').write(c.update(read('cipher')) + c.finalize())\n"));
    // The single quotes keep a path with blanks in one piece, and 2>&1 puts Python's error
    // messages into the test's output.
    const std::string command =
        std::string(corvane::test::kPython) + " '" + dir + "/check.py' '" + dir + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // Ten characters plus six line feeds make 16 bytes, which is two full blocks.
    EXPECT_EQ(corvane::test::ReadFile(dir + "/plain"), "Pa55 w0rd!\n\n\n\n\n\n");
}

TEST(CredentialCipher, KeyPairComesFromTheSettings) {
    ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
    // Taken before this test writes either setting, to be the yardstick for the site's pair and
    // for the fallbacks at the end.
    const TCredentialKey builtIn = DataSourceCredentialKey();
    CText storedWithBuiltIn;
    ASSERT_TRUE(EncipherCredential(T("password"), builtIn, storedWithBuiltIn));

    HKEY settings = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, kSecretSettingsKey, &settings), ERROR_SUCCESS);
    const std::string phrase = "Another phrase of the site's own choosing!!";
    const std::string vector = "Vec-0123";
    // The size of a REG_SZ value includes its terminating zero, hence the + 1.
    RegSetValueExA(settings, kDataSourceKeyPhraseSetting, 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(phrase.c_str()), DWORD(phrase.size() + 1));
    RegSetValueExA(settings, kDataSourceKeyVectorSetting, 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(vector.c_str()), DWORD(vector.size() + 1));
    // The settings are looked up again on a later call and not kept from the first one. The same
    // function gives the site's pair here, the built-in vector after a short one is stored, and
    // the built-in phrase after the values are deleted.
    const TCredentialKey site = DataSourceCredentialKey();
    EXPECT_EQ(site.phrase, phrase);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(site.vector), 8), vector);
    CText storedWithSite;
    ASSERT_TRUE(EncipherCredential(T("password"), site, storedWithSite));
    // The plain text is the same in both, so the difference comes from the key pair alone. A
    // credential stored under one pair therefore needs that same pair to be read.
    EXPECT_NE(Str(storedWithSite), Str(storedWithBuiltIn));
    CText back;
    ASSERT_TRUE(DecipherCredential(storedWithSite, DataSourceCredentialKey(), back));
    EXPECT_EQ(Str(back), "password");

    // A vector setting of the wrong length is not used.
    const std::string shortVector = "short";
    RegSetValueExA(settings, kDataSourceKeyVectorSetting, 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(shortVector.c_str()),
                   DWORD(shortVector.size() + 1));
    EXPECT_EQ(std::memcmp(DataSourceCredentialKey().vector, builtIn.vector, 8), 0);

    // Both values must go again, or later calls in this process would still pick up this test's
    // phrase instead of the built-in one.
    RegDeleteValueA(settings, kDataSourceKeyPhraseSetting);
    RegDeleteValueA(settings, kDataSourceKeyVectorSetting);
    RegCloseKey(settings);
    EXPECT_EQ(DataSourceCredentialKey().phrase, builtIn.phrase);
}

TEST(SourceSpecificationXml, UndecipherableCredentialsReadAsEmpty) {
    const std::string text =
        "<ZAF Version=\"0x02000002\"><Actions><BeginTransactionAction ID=\"A\" Sig=\"bgnt\" "
        "DSID=\"D\"/></Actions><DataSources><DataSource ID=\"D\"><DSType>ODBC</DSType>"
        "<UserInfo Encrypted=\"True\"><UserName>%41%42%43</UserName><Password>abc</Password>"
        "</UserInfo></DataSource></DataSources><Outputs/></ZAF>";
    modeltest::XmlFileReader reader;
    ASSERT_TRUE(reader.Parse(text));
    DataSourceAction back;
    // Both stored texts decode to 3 bytes, which is not a whole block, so DecipherCredential
    // refuses them. The read still succeeds: a login that cannot be recovered costs the login and
    // not the action.
    EXPECT_EQ(reader.ReadInto(back, 0), 0);
    EXPECT_TRUE(back.Descriptor().developmentUserName.IsEmpty());
    EXPECT_TRUE(back.Descriptor().developmentPassword.IsEmpty());
}

TEST(SourceSpecificationChunks, RoundTripWithEncipheredLogins) {
    // The logins can be written to chunks and read back only while this object is alive, because
    // it provides their cipher.
    modeltest::TestDataAccess access;
    DataSourceAction action;
    Fill(action, "Chunky", "Sales", "host");
    action.D().userName = "app";
    action.D().password = "apppass";
    modeltest::MemoryChunkFile file;
    ASSERT_EQ(modeltest::WriteRecordFile(action, file), 0);
    // The stored login is the cipher's output, never the text.
    const std::string bytes(file.bytes.begin(), file.bytes.end());
    EXPECT_EQ(bytes.find("apppass"), std::string::npos);
    // Encoding the same text again gives the same bytes, so the stored login can be looked for in
    // the file by encoding its plain text here.
    CText rolled("apppass");
    access.EncodeStoredCredential(rolled);
    EXPECT_NE(bytes.find(Str(rolled)), std::string::npos);

    DataSourceAction back;
    ASSERT_EQ(modeltest::ReadRecordInto(back, file), 0);
    // The action had no deployment texts and its flag was 1. Reading chunks fills the deployment
    // fields from the development ones, with deploymentHost taking the data source's name and not
    // its host, and works the flag out from the logins.
    const TSourceDescriptor& d = back.Descriptor();
    EXPECT_EQ(d.kind, kSourceODBC);
    EXPECT_EQ(Str(d.password), "apppass");
    EXPECT_EQ(Str(d.developmentPassword), "Secret1");
    EXPECT_EQ(Str(d.deploymentKindName), "ODBC");  // implied by 'htyp'
    EXPECT_EQ(Str(d.deploymentHost), "Sales");     // implied by 'dsrc'
    EXPECT_EQ(Str(d.deploymentDBMS), "PostgreSQL");
    EXPECT_EQ(d.useDevelopmentDataSource, 0u);    // the two logins differ
    EXPECT_TRUE(back.IsEqual(&action) == false);  // the deployment texts were implied
    EXPECT_EQ(Str(back.GetName()), "Chunky");
}

TEST(SourceSpecificationChunks, UseDevelopmentFollowsTheStoredLogins) {
    modeltest::TestDataAccess access;
    // The flag becomes 1 when both logins agree and 0 when they do not. This comparison ignores
    // case for the password too, so u/p and U/P count as one login, while u/p and u/q differ.
    // IsEqual and the sharing of XML elements are stricter about passwords.
    struct {
        const char* user;
        const char* password;
        const char* devUser;
        const char* devPassword;
        uint32_t expected;
    } cases[] = {
        {"u", "p", "", "", 0},
        {"", "", "", "", 1},  // no login chunk at all: the flag keeps its initial 1
        {"u", "p", "U", "P", 1},
        {"u", "p", "u", "q", 0},
    };
    for (const auto& c : cases) {
        DataSourceAction action;
        action.D().kind = kSourceODBC;
        action.D().userName = c.user;
        action.D().password = c.password;
        action.D().developmentUserName = c.devUser;
        action.D().developmentPassword = c.devPassword;
        modeltest::MemoryChunkFile file;
        ASSERT_EQ(modeltest::WriteRecordFile(action, file), 0);
        DataSourceAction back;
        ASSERT_EQ(modeltest::ReadRecordInto(back, file), 0);
        EXPECT_EQ(back.Descriptor().useDevelopmentDataSource, c.expected) << c.user << c.devUser;
    }
}

TEST(SourceSpecificationChunks, LoginsAreNeverStoredWithoutTheCipher) {
    DataSourceAction action;
    action.D().kind = kSourceODBC;
    // No TestDataAccess is alive at this point, so there is no cipher and the write has to fail.
    action.D().password = "secret";
    modeltest::MemoryChunkFile file;
    EXPECT_EQ(modeltest::WriteRecordFile(action, file), kActionFileFailed);
    const std::string bytes(file.bytes.begin(), file.bytes.end());
    // Chunks written before the failure may remain in the file, so the bytes are searched as well
    // as the status.
    EXPECT_EQ(bytes.find("secret"), std::string::npos);

    // And a stored login cannot be read without it.
    modeltest::MemoryChunkFile written;
    {
        // The cipher exists for this block only. The same action can now be written, which shows
        // that its absence caused the failure above, and it is gone again before the read below.
        modeltest::TestDataAccess access;
        ASSERT_EQ(modeltest::WriteRecordFile(action, written), 0);
    }
    DataSourceAction back;
    EXPECT_EQ(modeltest::ReadRecordInto(back, written), kActionFileFailed);
    // A null file is answered with a status of its own, before any attempt to read from it.
    EXPECT_EQ(back.ReadChunk(nullptr, MakeKind("htyp"), 0, 4), kActionNoFile);
}

// Items of 8 bytes: a 32-bit code and a 32-bit number, stored big-endian, held in host order.
class ArrayAction : public DataSourceAction {
public:
    // Two 32-bit fields leave no gaps, so the size in memory equals the 8 bytes of a stored item.
    // The conversion methods below check for that size.
    struct Item {
        uint32_t code;
        uint32_t number;
    };
    // Counts the calls of UpgradeChunkItem, so a test can tell whether items came in by upgrading
    // or by plain decoding.
    int upgrades = 0;
    void EncodeChunkItem(uint32_t, const void* item, uint32_t itemSize, uint8_t* stored) override {
        ASSERT_EQ(itemSize, sizeof(Item));
        const auto* fields = static_cast<const Item*>(item);
        // In big-endian order the four letters of a code lie in the file in reading order, as the
        // bytes 'i', 's', 'e', 'q' in the test below show.
        PutBigEndian32(stored, fields->code);
        PutBigEndian32(stored + 4, fields->number);
    }
    void DecodeChunkItem(uint32_t, const uint8_t* stored, uint32_t itemSize, void* item) override {
        ASSERT_EQ(itemSize, sizeof(Item));
        auto* fields = static_cast<Item*>(item);
        fields->code = GetBigEndian32(stored);
        fields->number = GetBigEndian32(stored + 4);
    }
    void UpgradeChunkItem(uint32_t, uint32_t oldSize, const void* oldItem, uint32_t newSize,
                          void* newItem) override {
        ++upgrades;
        // The older items had only the code.
        ASSERT_EQ(oldSize, 4u);
        ASSERT_EQ(newSize, 8u);
        auto* fields = static_cast<Item*>(newItem);
        // The old item arrives in its stored byte order, so the upgrade does the conversion to
        // host order itself.
        fields->code = GetBigEndian32(oldItem);
        // A number that no stored item holds, so the test can recognise a field that was filled in
        // by the upgrade.
        fields->number = 99;
    }
};

TEST(SourceSpecificationChunks, ArrayChunksConvertAndUpgradeItems) {
    ArrayAction action;
    CDynamicArray items(sizeof(ArrayAction::Item));
    const ArrayAction::Item first{MakeKind("iseq"), 7}, second{MakeKind("gthn"), 0x01020304};
    items.Add(&first);
    items.Add(&second);
    modeltest::MemoryChunkFile file;
    uint32_t length = 0;
    ASSERT_EQ(action.WriteArrayChunk(&file, 0, &length, MakeKind("crit"), 8, items), 0);
    // The chunk is a 4-byte count followed by the items: 4 + 2 * 8 = 20 bytes.
    EXPECT_EQ(length, 4u + 16u);
    const std::vector<uint8_t> expected = {0, 0, 0,   2,   'i', 's', 'e', 'q', 0, 0,
                                           0, 7, 'g', 't', 'h', 'n', 1,   2,   3, 4};
    EXPECT_EQ(file.bytes, expected);
    ArrayAction::Item check{};
    items.GetAt(1, &check);
    EXPECT_EQ(check.number, 0x01020304u);  // the write leaves the array as it was

    CDynamicArray back(sizeof(ArrayAction::Item));
    ASSERT_EQ(action.ReadArrayChunk(&file, 0, length, MakeKind("crit"), 8, back), 0);
    ASSERT_EQ(back.GetCount(), 2u);
    back.GetAt(1, &check);
    EXPECT_EQ(check.code, MakeKind("gthn"));
    EXPECT_EQ(check.number, 0x01020304u);
    // Items of the expected 8 bytes are decoded directly and do not pass through the upgrade.
    EXPECT_EQ(action.upgrades, 0);

    // Items 4 bytes smaller than the class's pass through UpgradeChunkItem.
    modeltest::MemoryChunkFile old;
    // The size of a stored item follows from the chunk's length and its count: (12 - 4) / 2 = 4
    // bytes, less than the 8 the class expects.
    const std::vector<uint8_t> older = {0, 0, 0, 2, 'i', 's', 'n', 't', 'l', 't', 'h', 'n'};
    old.bytes = older;
    CDynamicArray upgraded(sizeof(ArrayAction::Item));
    ASSERT_EQ(action.ReadArrayChunk(&old, 0, 12, MakeKind("crit"), 8, upgraded), 0);
    EXPECT_EQ(action.upgrades, 2);
    upgraded.GetAt(1, &check);
    EXPECT_EQ(check.code, MakeKind("lthn"));
    EXPECT_EQ(check.number, 99u);

    // A count of 0 or below means an empty array and is no error, even if bytes follow it. A count
    // of 9 with only 4 bytes behind it fails, as does a chunk too short to hold the count. The
    // array stays empty in these cases.
    struct {
        const char* what;
        std::vector<uint8_t> bytes;
        uint16_t status;
    } others[] = {
        {"count 0", {0, 0, 0, 0}, 0},
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}, 0},
        {"count beyond the chunk", {0, 0, 0, 9, 1, 2, 3, 4}, kActionFileFailed},
        {"no count", {0, 0}, kActionFileFailed},
    };
    for (const auto& o : others) {
        modeltest::MemoryChunkFile chunk;
        chunk.bytes = o.bytes;
        CDynamicArray none(sizeof(ArrayAction::Item));
        EXPECT_EQ(action.ReadArrayChunk(&chunk, 0, uint32_t(o.bytes.size()), 0, 8, none), o.status)
            << o.what;
        EXPECT_EQ(none.GetCount(), 0u) << o.what;
    }
}

TEST(SourceSpecification, IsEqualAndClone) {
    DataSourceAction a;
    Fill(a, "A", "Sales", "h");
    // The two spare fields behave differently: Clone copies spareText but leaves spareFlag at 0,
    // and IsEqual ignores spareFlag, so the clone still counts as equal.
    a.D().spareFlag = 1;
    a.D().spareText = "spare";
    std::unique_ptr<TQuerySpecification> copy(a.Clone(nullptr));
    // The cast proves that Clone, called through the override, made a DataSourceAction and not an
    // object of the base class.
    auto* clone = dynamic_cast<DataSourceAction*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->IsEqual(&a));
    EXPECT_EQ(clone->D().spareFlag, 0);
    EXPECT_EQ(Str(clone->D().spareText), "spare");

    // Each row makes one change to an exact copy. IsEqual respects case even in the host, unlike
    // the sharing of XML elements. A different deployment host does not count here because the
    // flag is set, so those fields are not in use.
    struct {
        const char* what;
        void (*change)(TSourceDescriptor&);
        bool equal;
    } cases[] = {
        {"kind", [](TSourceDescriptor& d) { d.kind = kSourceOracle; }, false},
        {"password case", [](TSourceDescriptor& d) { d.developmentPassword = "secret1"; }, false},
        {"host case", [](TSourceDescriptor& d) { d.host = "H"; }, false},
        {"flag", [](TSourceDescriptor& d) { d.useDevelopmentDataSource = 0; }, false},
        {"deployment while the flag is set",
         [](TSourceDescriptor& d) { d.deploymentHost = "other"; }, true},
        {"spare text", [](TSourceDescriptor& d) { d.spareText = "x"; }, false},
    };
    for (const auto& c : cases) {
        DataSourceAction b;
        a.Clone(&b);
        c.change(b.D());
        EXPECT_EQ(b.IsEqual(&a), c.equal) << c.what;
    }
    DataSourceAction zero, dflt;
    zero.D().kind = 0;
    // Kind 0 and kSourceDefault count as the same kind when actions are compared.
    EXPECT_TRUE(zero.IsEqual(&dflt));
    // The counterpart to the table row above: with the flag clear the deployment host is in use,
    // so a difference there makes the actions unequal.
    DataSourceAction flagClear, flagClearOther;
    flagClear.D().useDevelopmentDataSource = 0;
    flagClear.Clone(&flagClearOther);
    flagClearOther.D().deploymentHost = "other";
    EXPECT_FALSE(flagClearOther.IsEqual(&flagClear));
    // An object without a data-source part is unequal; IsEqual must find that out before it looks
    // at a descriptor.
    TQuerySpecification plain;
    EXPECT_FALSE(a.IsEqual(&plain));
}

TEST(SourceSpecification, PropertyWalkVisitsTheDeploymentTextsButNeverThePassword) {
    DataSourceAction action;
    action.D().kind = kSourceODBC;
    std::vector<int32_t> visited;
    int32_t id = 0, index = 0;
    // A result of 0 means that id and index hold another property, and another value ends the
    // walk. Both variables carry the position from one call to the next and must not be changed in
    // between.
    for (int32_t r = action.FirstPropertyId(id, index); r == 0;
         r = action.NextPropertyId(id, index)) {
        visited.push_back(id);
    }
    // The deployment texts 20 to 23 come between 2 and 3, so the walk is not in numeric order. The
    // password, 24, is left out although IsValidPropertyId accepts it.
    EXPECT_EQ(visited, (std::vector<int32_t>{1, 2, 20, 21, 22, 23, 3, 4, 5}));
    for (int32_t valid : {1, 5, 20, 24})
        EXPECT_TRUE(action.IsValidPropertyId(valid, 0));
    EXPECT_FALSE(action.IsValidPropertyId(25, 0));
    const char* texts[] = {"ODBC", "server", "dbms", "user", "pw"};
    for (int32_t p = 20; p <= 24; ++p) {
        // The -2 does not mean that the text was refused: the read right after it returns the new
        // text. Property p takes entry p - 20, so 20 is the kind name and 24 the password.
        EXPECT_EQ(action.SetPropertyText(T(texts[p - 20]), p, 0), -2);
        CText out;
        EXPECT_EQ(action.GetPropertyText(out, p, 0), 0);
        EXPECT_EQ(Str(out), texts[p - 20]);
    }
    EXPECT_EQ(Str(action.Descriptor().password), "pw");

    // Find and replace never sees the password, even when asked to start on it.
    action.D().password = "needle";
    action.D().deploymentHost = "needle host";
    // The engine keeps a list of the texts it was given, which lets the test see what was searched
    // and not just what was found. It has to outlive the calls made through the action.
    modeltest::SubstringSearchEngine engine("needle", "pin");
    action.SetSearchEngine(&engine);
    // A find that starts on the password goes on with the output blocks after it.
    const struct {
        int32_t start;
        std::vector<int32_t> found;
    } finds[] = {{0, {21}}, {24, {}}};
    for (const auto& f : finds) {
        CActionMatch match;
        std::vector<int32_t> found;
        for (int32_t r = action.FindInProperties(match, f.start, 0, 0); r == 0;
             r = action.FindNextInProperties(match, 0)) {
            found.push_back(match.GetPropertyId());
        }
        EXPECT_EQ(found, f.found) << f.start;
    }
    CActionMatch match;
    // Replacing works on a match, so a new find has to set one first; the loops above ran until
    // nothing was left.
    ASSERT_EQ(action.FindInProperties(match, 0, 0, 0), 0);
    action.ReplaceInProperties(match);
    EXPECT_EQ(Str(action.Descriptor().password), "needle");
    EXPECT_EQ(Str(action.Descriptor().deploymentHost), "pin host");
    // The password is exactly "needle" while the host is "needle host", so comparing whole texts
    // shows that the password was never handed to the engine.
    for (const std::string& subject : engine.subjects) {
        EXPECT_NE(subject, "needle");
    }
}

TEST(SourceSpecification, Dependencies) {
    TDependencyList list;
    DataSourceAction a, b, c, d, lower, noName;
    for (DataSourceAction* action : {&a, &b, &c})
        Fill(*action, "S", "Sales", "h");
    Fill(d, "O", "Sales", "h");
    d.D().kind = kSourceOracle;
    Fill(lower, "L", "SALES", "h");
    noName.D().kind = kSourceODBC;
    // The result is the number of new entries. The first action adds one; later ones with the same
    // kind and name, compared ignoring case, only raise its reference count. That makes 4 for a,
    // b, c and lower. A different kind gets its own entry, and an action without a name adds none.
    EXPECT_EQ(a.AddDependencies(list), 1);
    EXPECT_EQ(b.AddDependencies(list), 0);
    EXPECT_EQ(c.AddDependencies(list), 0);
    EXPECT_EQ(lower.AddDependencies(list), 0);
    EXPECT_EQ(d.AddDependencies(list), 1);
    EXPECT_EQ(noName.AddDependencies(list), 0);
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ((*list.begin())->GetReferenceCount(), 4u);

    // The file's default data source counts for actions of kind 'dflt'.
    modeltest::TestActionFile file;
    DataSourceAction byDefault;
    byDefault.SetOwnerFile(&file);
    EXPECT_EQ(byDefault.AddDependencies(list), 0);  // the file's default is 'dflt' too
    file.kind = kSourceJDBC;
    EXPECT_EQ(byDefault.AddDependencies(list), 0);  // ... and has no name
    file.dataSourceName = "Warehouse";
    EXPECT_EQ(byDefault.AddDependencies(list), 1);
    ASSERT_EQ(list.Count(), 3u);
    // New entries go to the end of the list, so the last one is the entry just added for the
    // file's data source.
    auto last = *std::prev(list.end());
    ASSERT_TRUE(last->IsDataSource());
    EXPECT_EQ(static_cast<TDataSourceDependency*>(last)->GetKind(), kSourceJDBC);

    // The set works differently from the list: a call returns 1 even if an equal element is
    // already there, the kind does not separate elements, and the reference count stays at 1.
    TDependencySet set;
    EXPECT_EQ(a.CollectDependencies(set), 1);
    EXPECT_EQ(lower.CollectDependencies(set), 1);
    EXPECT_EQ(d.CollectDependencies(set), 1);  // same name, other kind: one element
    EXPECT_EQ(noName.CollectDependencies(set), 0);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set.begin()->Get()->GetReferenceCount(), 1u);
}

TEST(SourceSpecificationEngine, CreateDataSource) {
    modeltest::TestDataAccess access;
    modeltest::TestRequest request;
    request.tags["<@user>"] = "expandeduser";
    // With the flag 0 the kind comes from deploymentKindName, and an empty or unknown name is
    // reported as an error. The host in that case is still "host", in line with the selection rule
    // outside server mode. kSourceDAM yields no data source and no error either. The login keeps
    // its tags unless pass-through is on.
    struct {
        const char* what;
        uint32_t kind;
        uint32_t useDevelopment;
        const char* deploymentKind;
        bool oracleLoaded;
        const char* passThrough;
        const char* created;  // null: none
        int32_t error;        // 0: none
        const char* user;
    } cases[] = {
        {"odbc", kSourceODBC, 1, "", true, "", "odbc:host:db", 0, "<@user>"},
        {"bsql made as odbc", kSourceBrantwoodSQL, 1, "", true, "", "odbc:host:db", 0, "<@user>"},
        {"jdbc", kSourceJDBC, 1, "", true, "", "jdbc:host:db", 0, "<@user>"},
        {"oracle loaded", kSourceOracle, 1, "", true, "", "oci :host:db", 0, "<@user>"},
        {"oracle not loaded", kSourceOracle, 1, "", false, "", nullptr, -100, nullptr},
        {"deployment kind", kSourceODBC, 0, "JDBC", true, "", "jdbc:host:db", 0, "<@user>"},
        {"no deployment kind", kSourceODBC, 0, "", true, "", nullptr, -117, nullptr},
        {"unknown deployment kind", kSourceODBC, 0, "Sybase", true, "", nullptr, -117, nullptr},
        {"dam", kSourceDAM, 1, "", true, "", nullptr, 0, nullptr},
        {"pass-through", kSourceODBC, 1, "", true, "ON", "odbc:host:db", 0, "expandeduser"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The access object and the request serve all the cases, so their records are cleared
        // before each one.
        access.created.clear();
        access.oracleLoaded = c.oracleLoaded;
        request.errors.clear();
        request.switches["passThroughSwitch"] = c.passThrough;
        DataSourceAction action;
        action.D().kind = c.kind;
        action.D().useDevelopmentDataSource = c.useDevelopment;
        action.D().deploymentKindName = c.deploymentKind;
        action.D().host = "host";
        action.D().database = "db";
        action.D().userName = "<@user>";
        action.D().password = "pw";
        // Data sources from earlier cases are gone by now, so the count taken here is not
        // disturbed by them.
        const int deletionsBefore = access.deletions;
        // The caller owns the new data source and has to delete it.
        std::unique_ptr<IDataSource> source(action.CreateDataSource(&request));
        EXPECT_EQ(source != nullptr, c.created != nullptr);
        if (c.created != nullptr) {
            ASSERT_EQ(access.created.size(), 1u);
            EXPECT_EQ(access.created[0], c.created);
            CText user, password;
            source->GetLogin(user, password);
            EXPECT_EQ(Str(user), c.user);
            EXPECT_EQ(Str(password), "pw");
        }
        if (c.error != 0) {
            ASSERT_EQ(request.errors.size(), 1u);
            EXPECT_EQ(request.errors[0].first, c.error);
        } else {
            EXPECT_TRUE(request.errors.empty());
        }
        if (!c.oracleLoaded) {
            // The returned pointer is null in this case, so the single deletion must have happened
            // inside CreateDataSource, which discards the object it could not use.
            EXPECT_EQ(access.deletions, deletionsBefore + 1);
        }
    }
    DataSourceAction action;
    action.D().kind = kSourceODBC;
    EXPECT_EQ(action.CreateDataSource(nullptr), nullptr);
}

TEST(SourceSpecificationEngine, MatchingOpenDataSources) {
    modeltest::TestRequest request;
    request.tags["<@h>"] = "server1";
    request.tags["<@u>"] = "user";
    // Builds a fake open connection. A temporary one lives to the end of the full expression, long
    // enough for the match call that gets its raw pointer.
    auto source = [](uint32_t kind, const char* name, const char* host, const char* user,
                     const char* password) {
        auto s = std::make_unique<modeltest::TestDataSource>();
        s->kind = kind;
        s->name = name;
        s->host = host;
        s->userName = user;
        s->password = password;
        return s;
    };
    DataSourceAction odbc;
    odbc.D().kind = kSourceODBC;
    odbc.D().host = "<@h>";
    odbc.D().userName = "User";
    odbc.D().password = "Pw";
    DataSourceAction bsql;
    bsql.D().kind = kSourceBrantwoodSQL;
    bsql.D().host = "server1";
    DataSourceAction fileMaker;
    fileMaker.D().kind = kSourceFileMaker;
    fileMaker.D().host = "server1";
    fileMaker.D().database = "db";

    EXPECT_FALSE(odbc.MatchesServer(nullptr, &request));
    // The action's host is expanded first, from a tag to "server1", and then compared with the
    // open source's name, ignoring case.
    EXPECT_TRUE(odbc.MatchesServer(source(kSourceODBC, "SERVER1", "", "", "").get(), &request));
    EXPECT_FALSE(odbc.MatchesServer(source(kSourceODBC, "server2", "", "", "").get(), &request));
    EXPECT_FALSE(
        odbc.MatchesServer(source(kSourceBrantwoodSQL, "server1", "", "", "").get(), &request));
    // The match works in one direction only. An action of kSourceBrantwoodSQL accepts an open ODBC
    // source, as CreateDataSource opens one for it, but the ODBC action above does not accept a
    // source of the other kind.
    EXPECT_TRUE(bsql.MatchesServer(source(kSourceODBC, "server1", "", "", "").get(), &request));
    // For FileMaker the database has to match too. The helper's third argument, the source's host,
    // is what the action's database is compared with, ignoring case.
    EXPECT_TRUE(
        fileMaker.MatchesServer(source(kSourceFileMaker, "server1", "DB", "", "").get(), &request));
    EXPECT_FALSE(fileMaker.MatchesServer(source(kSourceFileMaker, "server1", "other", "", "").get(),
                                         &request));

    EXPECT_FALSE(odbc.MatchesDataSource(nullptr, &request));
    // The user names "User" and "user" match, since case counts only in the password.
    EXPECT_TRUE(
        odbc.MatchesDataSource(source(kSourceODBC, "server1", "", "user", "Pw").get(), &request));
    // The password must match exactly before a connection is shared.
    EXPECT_FALSE(
        odbc.MatchesDataSource(source(kSourceODBC, "server1", "", "user", "pw").get(), &request));
    // A login that expansion changed matches only with pass-through on.
    DataSourceAction tagged;
    tagged.D().kind = kSourceODBC;
    tagged.D().host = "server1";
    tagged.D().userName = "<@u>";
    auto open = source(kSourceODBC, "server1", "", "user", "");
    // Expanded, the login equals the open one, but it is refused while pass-through is off. The
    // switch is then given in small letters, whereas the creation test uses capitals; both work.
    EXPECT_FALSE(tagged.MatchesDataSource(open.get(), &request));
    request.switches["passThroughSwitch"] = "on";
    EXPECT_TRUE(tagged.MatchesDataSource(open.get(), &request));
}

TEST(SourceSpecificationEngine, PrepareDataSourceReportsTheDatabaseStatus) {
    modeltest::TestRequest request;
    modeltest::TestDataSource source;
    DataSourceAction action;
    action.D().kind = kSourceODBC;
    action.D().database = "orders";
    action.PrepareDataSource(&source, &request);
    EXPECT_EQ(Str(source.database), "orders");
    EXPECT_TRUE(request.errors.empty());
    // Read as a signed 16-bit number, 0xFF9C is 65436 - 65536 = -100, the code expected in the
    // report.
    source.setDatabaseStatus = 0xFF9C;
    action.PrepareDataSource(&source, &request);
    ASSERT_EQ(request.errors.size(), 1u);
    EXPECT_EQ(request.errors[0].first, -100);
    EXPECT_EQ(request.errors[0].second, "orders");
    // With either argument null nothing is reported, although the source would still answer with
    // the failing status. The count of errors therefore stays at 1.
    action.PrepareDataSource(nullptr, &request);
    action.PrepareDataSource(&source, nullptr);
    EXPECT_EQ(request.errors.size(), 1u);
}

}  // namespace
}  // namespace source_specification_test
