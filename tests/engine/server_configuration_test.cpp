/*
 * Runs the server's configuration code against real files in a temporary folder and checks the
 * settings, system variables, tables and log lines that result. OpenServerConfiguration reads
 * z4server.ini and selects one server's section for the whole process; LoadSettings then copies
 * that section into a context, so the open has to come first. ReloadConfiguration reads the file
 * again by itself. Some sections name further files for data sources, domains, objects and
 * applications, and tests of those loaders often set the file name with SetConfig and call the
 * loader directly.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/paths.h"
#include "engine/server_context.h"
#include "engine/server_string_table.h"
#include "engine/variable.h"
#include "engine/variable_store.h"
#include "foundation/log.h"
#include "platform/registry/registry.h"
#include "support/captured_log.h"
#include "support/corvane_home.h"
#include "support/ini_files.h"
#include "support/test_server_context.h"
#include "support/text_string.h"

namespace server_configuration_test {
namespace {

using corvane::test::MakeTempDir;
using corvane::test::ReadFile;
using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;
using corvane::test::WriteFile;
using Lines = std::vector<std::string>;

// Returns the captured list itself, not a copy, so clear() also empties what WasLogged sees next.
Lines& Logged() {
    return corvane::test::CapturedLog::Lines();
}

bool WasLogged(const std::string& line) {
    return corvane::test::CapturedLog::Has(line);
}

// Every context starts with level 3 and caching on, so that a load that leaves them shows.
std::unique_ptr<TestServerContext> MakeContext() {
    auto context = std::make_unique<TestServerContext>();
    context->loggingLevel = 3;
    context->cachingEnabled = true;
    return context;
}

// A folder of its own for z4server.ini (found through the registry, as the server finds it)
// and the other configuration files, with the log's messages captured.
class ServerConfigurationTest : public ::testing::Test {
protected:
    // Loading the hive drops any configuration folder set before, so the new folder must be
    // registered after it. The log is captured last, which keeps messages from the set-up out of
    // the tests' checks.
    void SetUp() override {
        dir_ = MakeTempDir("server-config");
        ASSERT_FALSE(dir_.empty());
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, ""));
        ASSERT_TRUE(corvane::test::SetConfigurationFolder(dir_));
        InstallServerStringTables();
        log_ = std::make_unique<corvane::test::CapturedLog>();
    }
    void TearDown() override { log_.reset(); }

    std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }
    // z4server.ini as the messages name it.
    std::string StoredServerFile() const { return ToStoredPath(dir_) + "\\z4server.ini"; }

    // Each line is a section, a key and a value parted by tabs; an entry such as "Alpha" with
    // nothing after its last tab is a key with an empty value. The path is returned so that a
    // configuration key can point to the file.
    std::string WriteIni(const std::string& name, const Lines& lines) {
        const std::string path = PathOf(name);
        EXPECT_TRUE(corvane::test::WriteIniFile(path, lines)) << path;
        return path;
    }

    // Gives the same tabbed form, with an extra line holding just the name ahead of each section's
    // keys. A section without keys thus still shows.
    static Lines ReadIni(const std::string& path) { return corvane::test::ReadIniFile(path); }

    // Writes z4server.ini, opens it for the server Alpha and loads the section into the context.
    void Load(TServerContext& context, const Lines& lines) {
        WriteIni("z4server.ini", lines);
        // A failed ASSERT leaves only this helper, so the settings are not loaded but the calling
        // test goes on.
        ASSERT_TRUE(OpenServerConfiguration("z4server.ini", "Alpha"));
        context.LoadSettings();
    }

    // Looks the value up without a request, so that no request variable can answer in its place. A
    // missing variable and one that is not a scalar, such as an array, both give "(none)"; a
    // scalar without data gives an empty text.
    static std::string System(TServerContext& context, const char* name) {
        std::unique_ptr<Variable> found(context.FindVariable(nullptr, name, "system"));
        if (found == nullptr || found->GetKind() != Variable::kKindScalar) {
            return "(none)";
        }
        const auto* scalar = static_cast<const Scalar*>(found.get());
        return std::string(scalar->GetData() != nullptr ? scalar->GetData() : "",
                           scalar->GetLength());
    }

    // Differs for each test, so no test finds files left by another.
    std::string dir_;
    std::unique_ptr<corvane::test::CapturedLog> log_;
};

// An empty file must be treated like a missing one: both get the list of servers and an empty
// section for the server, and both log the creation.
TEST_F(ServerConfigurationTest, AMissingOrEmptyFileIsCreatedWithTheServerSection) {
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty file" : "no file");
        // The result is ignored because the first round has no file to remove. The second round
        // removes the one that the first created.
        unlink(PathOf("z4server.ini").c_str());
        if (empty) {
            ASSERT_TRUE(WriteFile(PathOf("z4server.ini"), ""));
        }
        Logged().clear();
        ASSERT_TRUE(OpenServerConfiguration("z4server.ini", "Alpha"));
        EXPECT_TRUE(WasLogged("INFO: Creating configuration file " + StoredServerFile()));
        EXPECT_TRUE(
            WasLogged("INFO: Adding stanza Alpha in configuration file " + StoredServerFile()));
        EXPECT_EQ(ReadIni(PathOf("z4server.ini")),
                  (Lines{"Zelta Definitions", "Zelta Definitions\tAlpha\t", "Alpha"}));
        CText name;
        // This context never loads any settings. The name still comes out, because it belongs to
        // the section selected by the open call and not to the context.
        TestServerContext context;
        context.GetServerName(&name);
        EXPECT_EQ(Str(name), "Alpha");
    }
}

TEST_F(ServerConfigurationTest, AMissingSectionIsAddedAndTheOthersKept) {
    // Beta is listed and has a section, but nothing in the file mentions Alpha.
    WriteIni("z4server.ini",
             {"Zelta Definitions\tBeta\t", "Beta\tcache\ttrue", "Beta\tdateFormat\t%d.%m.%Y"});
    ASSERT_TRUE(OpenServerConfiguration("z4server.ini", "Alpha"));
    EXPECT_TRUE(WasLogged("INFO: Adding stanza Alpha in configuration file " + StoredServerFile()));
    EXPECT_FALSE(WasLogged("INFO: Creating configuration file " + StoredServerFile()));
    // The new entry stands ahead of Beta in the list of servers, while the new section goes to the
    // end of the file. Beta's keys keep their values, even one with percent signs.
    const Lines withAlpha{"Zelta Definitions",
                          "Zelta Definitions\tAlpha\t",
                          "Zelta Definitions\tBeta\t",
                          "Beta",
                          "Beta\tcache\ttrue",
                          "Beta\tdateFormat\t%d.%m.%Y",
                          "Alpha"};
    EXPECT_EQ(ReadIni(PathOf("z4server.ini")), withAlpha);

    // A present section, named in any case, is selected without a write.
    const std::string before = ReadFile(PathOf("z4server.ini"));
    // Cleared so that the check for an empty log covers the second open alone.
    Logged().clear();
    EXPECT_TRUE(OpenServerConfiguration("z4server.ini", "BETA"));
    EXPECT_TRUE(Logged().empty());
    // The raw bytes are compared, since a rewrite that changed only the layout would still give
    // equal entries through ReadIni.
    EXPECT_EQ(ReadFile(PathOf("z4server.ini")), before);
}

TEST_F(ServerConfigurationTest, AFileThatCannotBeParsedIsLeftAsItWas) {
    auto context = MakeContext();
    Load(*context, {"Zelta Definitions\tAlpha\t", "Alpha\ttimeFormat\t%H.%M"});
    // The list names Alpha and its section is there, but one line has no equals sign. That single
    // line makes the whole file unreadable, and the open must then fail without writing over it.
    const std::string broken =
        "[Zelta Definitions]\r\nAlpha=\r\nBeta=\r\n\r\n[Alpha]\r\nno equals sign\r\n";
    ASSERT_TRUE(WriteFile(PathOf("z4server.ini"), broken));

    EXPECT_FALSE(OpenServerConfiguration("z4server.ini", "Alpha"));
    EXPECT_TRUE(WasLogged("ERROR: Could not read configuration file " + StoredServerFile()));
    EXPECT_EQ(ReadFile(PathOf("z4server.ini")), broken);
    // The section read before stays selected.
    context->SetConfig("timeFormat", "changed");
    // Loads again from the section still held in memory. The value set by hand just before is
    // replaced, which shows that the old format comes from that section and was not merely left in
    // the context.
    context->LoadSettings();
    EXPECT_EQ(System(*context, "timeFormat"), "%H.%M");
}

TEST_F(ServerConfigurationTest, OpenFailsWhenTheFileCannotBeWritten) {
    // A folder in the file's place, then no configuration directory at all.
    ASSERT_EQ(mkdir(PathOf("z4server.ini").c_str(), 0700), 0);
    // With a folder under that name the file can be neither read nor created, so the open has to
    // report failure instead of selecting a section.
    EXPECT_FALSE(OpenServerConfiguration("z4server.ini", "Alpha"));
    EXPECT_TRUE(WasLogged("ERROR: Could not write configuration file."));

    // Loading the hive again drops the folder that SetUp registered, which leaves the server with
    // no place to look for the file.
    ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, ""));
    Logged().clear();
    EXPECT_FALSE(OpenServerConfiguration("z4server.ini", "Alpha"));
    EXPECT_TRUE(WasLogged("ERROR: Could not write configuration file."));
}

TEST_F(ServerConfigurationTest, SectionKeysBecomeSystemVariables) {
    auto context = MakeContext();
    // Values the server's check refuses are stored all the same.
    context->refuseConfiguration = true;
    // The value is 303 characters long, and the different ending makes a cut at any length show in
    // the comparison.
    const std::string longValue = std::string(300, 'v') + "end";
    Load(*context, {"Zelta Definitions\tAlpha\t", "Alpha\tdateFormat\t%d/%m/%Y",
                    "Alpha\thttpHeader\tX-From-File: 1", "Alpha\tdsConfig\tfrom the file",
                    "Alpha\tlongValue\t" + longValue, "Alpha\temptyValue\t"});

    EXPECT_EQ(System(*context, "dateFormat"), "%d/%m/%Y");
    EXPECT_EQ(System(*context, "longValue"), longValue);
    // A key with an empty value creates no variable. If it did, System would return an empty text
    // and not "(none)".
    EXPECT_EQ(System(*context, "emptyValue"), "(none)");
    // The section cannot set dsConfig directly; the variable is filled from the file that
    // dsConfigFile names.
    EXPECT_EQ(System(*context, "dsConfig"), "(none)");
    CText header;
    // The header comes from the server's string table, so the one written in the section has no
    // effect.
    ASSERT_TRUE(LoadServerText(kServerTextHttp, 128, header));
    EXPECT_EQ(System(*context, "httpHeader"), Str(header));
    const std::pair<std::string, std::string> checked{"dateFormat", "%d/%m/%Y"};
    EXPECT_NE(std::find(context->checkedValues.begin(), context->checkedValues.end(), checked),
              context->checkedValues.end());
    // The header in the section is passed over before the check, so the check must not have seen
    // its name.
    for (const auto& [name, value] : context->checkedValues) {
        EXPECT_NE(name, "httpHeader");
    }
}

// Numbers below a minimum are raised to it: a cacheSize of 1000 becomes 250000 and an
// itemBufferSize of 100 becomes 2048, while larger ones stand. variableTimeout is multiplied by
// 60, so 20 gives 1200. Keys and words are matched in any letter case.
TEST_F(ServerConfigurationTest, SettingsFollowTheirKeys) {
    using Read = uint32_t (*)(TServerContext&);
    // Lambdas without captures convert to plain function pointers, so settings of different types
    // fit in one table as unsigned numbers.
    const Read limit = [](TServerContext& c) { return c.cacheLimit.load(); };
    const Read buffer = [](TServerContext& c) { return c.itemBufferSize.load(); };
    const Read level = [](TServerContext& c) { return static_cast<uint32_t>(c.loggingLevel); };
    const Read caching = [](TServerContext& c) { return uint32_t{c.cachingEnabled}; };
    const Read includes = [](TServerContext& c) { return uint32_t{c.includeCachingEnabled}; };
    const Read extended = [](TServerContext& c) { return uint32_t{c.extendedArray}; };
    const Read timeout = [](TServerContext& c) { return c.sharedStore->GetDefaultTimeout(); };
    // The words differ from key to key: cache takes "true" but not "yes", and extendedArray takes
    // "yes" but not "on". LogLevel5 is not a known level and leaves the 3 that MakeContext set,
    // while a cache value other than "true" turns caching off.
    const struct {
        const char* key;
        const char* value;
        Read read;
        uint32_t expected;
    } cases[] = {
        {"cacheSize", "1000", limit, 250000},
        {"cacheSize", "300000", limit, 300000},
        {"itemBufferSize", "100", buffer, 2048},
        {"itemBufferSize", "4096", buffer, 4096},
        {"loggingLevel", "logLEVEL2", level, 2},
        {"loggingLevel", "NoLogging", level, 0},
        {"loggingLevel", "LogLevel4", level, 4},
        {"loggingLevel", "LogLevel5", level, 3},
        {"cache", "TRUE", caching, 1},
        {"cache", "yes", caching, 0},
        {"cacheIncludeFiles", "True", includes, 1},
        {"EXTENDEDARRAY", "Yes", extended, 1},
        {"extendedArray", "on", extended, 0},
        {"variableTimeout", "20", timeout, 1200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // A new context for each row brings back the starting values, so one row's setting cannot
        // pass for the next one's result.
        auto context = MakeContext();
        Load(*context,
             {"Zelta Definitions\tAlpha\t", std::string("Alpha\t") + c.key + "\t" + c.value});
        EXPECT_EQ(c.read(*context), c.expected);
    }
}

// Each data source becomes one column of the array, in the order of the directory section. The
// heading joins type and name with a dot, so a source without a type gives ".local". Missing keys
// get defaults, which the column for "local" shows: only its second setting is in the file, and
// the others come out as 0, 0 and 1.
TEST_F(ServerConfigurationTest, DataSourcesFillDsConfig) {
    const std::string path =
        WriteIni("sources.ini",
                 {"Data Sources\tpubs\t", "Data Sources\tlocal\t", "pubs\tTYPE\tODBC",
                  "pubs\tMAXCONNECTIONS\t5", "pubs\tSINGLETHREADED\t1", "pubs\tSQL92OUTERJOINS\t1",
                  "pubs\tSQLUSECOLUMNALIASES\t0", "local\tSINGLETHREADED\t1"});
    auto context = MakeContext();
    Load(*context, {"Zelta Definitions\tAlpha\t", "Alpha\tdsConfigFile\t" + path});

    std::unique_ptr<Variable> found(context->FindVariable(nullptr, "dsConfig", "system"));
    ASSERT_NE(found, nullptr);
    // The kind must be known before the cast below, which does no check of its own.
    ASSERT_EQ(found->GetKind(), Variable::kKindArray);
    const auto* array = static_cast<const Array*>(found.get());
    EXPECT_EQ(array->GetRows(), 4u);
    EXPECT_EQ(array->GetColumns(), 2u);
    auto column = [&](uint32_t c) {
        Lines cells;
        // Starts at 0 and takes in 4: the heading is in row 0, which GetRows does not count, so
        // the four settings are in rows 1 to 4.
        for (uint32_t row = 0; row <= 4; ++row) {
            const char* data = array->GetElementData(row, c);
            cells.emplace_back(data != nullptr ? std::string(data, array->GetElementLength(row, c))
                                               : "(empty)");
        }
        return cells;
    };
    EXPECT_EQ(column(1), (Lines{"ODBC.pubs", "5", "1", "1", "0"}));
    EXPECT_EQ(column(2), (Lines{".local", "0", "1", "0", "1"}));
}

// Three faults give three messages: a file that cannot be read, a file without the directory
// section, and a directory that lists a section the file lacks.
TEST_F(ServerConfigurationTest, DataSourceFaultsAreLogged) {
    const std::string noDirectory = WriteIni("no-directory.ini", {"pubs\tTYPE\tODBC"});
    const std::string gone =
        WriteIni("gone.ini", {"Data Sources\tpubs\t", "Data Sources\tgone\t", "pubs\tTYPE\tODBC"});
    const std::string missing = PathOf("missing.ini");
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {missing, "WARNING: Could not read dsConfig from file " + missing},
        {noDirectory, "WARNING: Could not read Data Sources from file " + noDirectory},
        {gone, "WARNING: Incorrect format for " + gone +
                   ".  Configuration variable dsConfig could not be loaded."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared for each row, so that a message logged for an earlier file cannot satisfy this
        // check.
        Logged().clear();
        auto context = MakeContext();
        EXPECT_FALSE(context->LoadDataSourceConfiguration(c.path.c_str(), "Data Sources"));
        EXPECT_TRUE(WasLogged(c.message));
    }
    // The columns before the fault are filled.
    auto context = MakeContext();
    // The result is not looked at, because this load fails as it did in the table. What counts is
    // that "pubs", listed before the missing section, already has its column.
    context->LoadDataSourceConfiguration(gone.c_str(), "Data Sources");
    CText cell;
    // Row 0 of column 1 is the heading of the first source.
    context->requestStore->GetArrayElementText("dsConfig", "system", 0, 1, &cell);
    EXPECT_EQ(Str(cell), "ODBC.pubs");
}

// The section's name is the domain and each of its values is a host; the key names "first",
// "second" and "host" do not reach the table. Hosts keep the order of the listed sections and of
// the lines in them, so shop's two hosts stand before blog's.
TEST_F(ServerConfigurationTest, DomainsMapHostsInFileOrderAndAreReplacedOnEachLoad) {
    using Table = std::vector<std::pair<std::string, std::string>>;
    auto table = [](TServerContext& context) {
        Table out;
        // Copied into plain strings in the order given, so the comparisons also check the order.
        for (const auto& [host, domain] : context.GetHostDomains()) {
            out.emplace_back(Str(host), Str(domain));
        }
        return out;
    };
    const std::string domains =
        WriteIni("domains.ini", {"Domains\tshop\t", "Domains\tblog\t", "shop\tfirst\twww.shop.test",
                                 "shop\tsecond\tshop.test", "blog\thost\tblog.test"});
    auto context = MakeContext();
    Load(*context, {"Zelta Definitions\tAlpha\t", "Alpha\tDOMAINCONFIGFILE\t" + domains});
    EXPECT_EQ(table(*context),
              (Table{{"www.shop.test", "shop"}, {"shop.test", "shop"}, {"blog.test", "blog"}}));

    // A listed section that is missing stops the load after the sections before it.
    const std::string gone = WriteIni(
        "gone.ini", {"Domains\tshop\t", "Domains\tgone\t", "shop\tfirst\tother.shop.test"});
    // LoadDomains takes the file name from the system variable, so setting that is enough and
    // z4server.ini need not be written again.
    context->SetConfig("DOMAINCONFIGFILE", gone.c_str());
    context->LoadDomains();
    // The three hosts of the first load are gone, though this load stopped halfway: the old table
    // is not kept when a new file turns out to be faulty.
    EXPECT_EQ(table(*context), (Table{{"other.shop.test", "shop"}}));
    EXPECT_TRUE(WasLogged("WARNING: Incorrect format for " + gone +
                          ". Domain Configuration variable could not be loaded."));

    const std::string noDirectory = WriteIni("no-directory.ini", {"shop\tfirst\tx.test"});
    context->SetConfig("DOMAINCONFIGFILE", noDirectory.c_str());
    context->LoadDomains();
    // The host loaded just before must be gone as well, although this file supplied nothing to
    // replace it.
    EXPECT_TRUE(table(*context).empty());
    EXPECT_TRUE(WasLogged("WARNING: Could not read Hosts from file " + noDirectory));

    // A file that cannot be read empties the table without a message.
    context->SetConfig("DOMAINCONFIGFILE", domains.c_str());
    context->LoadDomains();
    // The table is filled again first; otherwise it would be empty already and the next check
    // would prove nothing.
    ASSERT_EQ(table(*context).size(), 3u);
    Logged().clear();
    context->SetConfig("DOMAINCONFIGFILE", PathOf("missing.ini").c_str());
    context->LoadDomains();
    EXPECT_TRUE(table(*context).empty());
    for (const std::string& line : Logged()) {
        // rfind with position 0 looks only at the start of the line, so a result of 0 means that
        // the line begins with WARNING.
        EXPECT_NE(line.rfind("WARNING", 0), 0u) << line;
    }
}

// Each listed section gives one rule, with the section's name as its handler key. The Object value
// is split at the semicolons, so the two names here become two entries.
TEST_F(ServerConfigurationTest, ObjectRulesComeFromTheObjectsFile) {
    const std::string objects = WriteIni(
        "objects.ini",
        {"Objects\tCOM\t", "COM\tRule\tOnly", "COM\tObject\tExcel.Application;Word.Application"});
    auto context = MakeContext();
    Load(*context, {"Zelta Definitions\tAlpha\t", "Alpha\tOBJECTCONFIGFILE\t" + objects});
    const std::vector<MetaObj::CObjectSecurityRecord> rules = context->GetObjectSecurityRules();
    // Stops the test if the count is wrong, since the lines below index into the list.
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(Str(rules[0].handlerKey), "COM");
    EXPECT_EQ(Str(rules[0].rule), "Only");
    ASSERT_EQ(rules[0].objectNames.size(), 2u);
    EXPECT_EQ(Str(rules[0].objectNames[1]), "Word.Application");

    const std::string noDirectory = WriteIni("no-directory.ini", {"COM\tRule\tNone"});
    context->SetConfig("OBJECTCONFIGFILE", noDirectory.c_str());
    context->LoadObjectSecurity();
    // The rule loaded before is dropped when the new file has no directory section; a failed load
    // does not leave the old rules in force.
    EXPECT_TRUE(context->GetObjectSecurityRules().empty());
    EXPECT_TRUE(WasLogged("WARNING: Could not read Objects from file " + noDirectory));
}

// Applications are enabled only when the switch is "on", in any letter case, and the named file
// can be read. A missing file or an empty file name leaves them off even with the switch on.
TEST_F(ServerConfigurationTest, ApplicationsFollowTheSectionSwitch) {
    const std::string applications =
        WriteIni("applications.ini", {"Applications\tshop\t", "shop\tPath\t/srv/shop"});
    const struct {
        const char* applicationSwitch;
        std::string file;
        bool enabled;
    } cases[] = {
        {"On", applications, true},
        {"off", applications, false},
        {"on", PathOf("missing.ini"), false},
        {"on", "", false},
    };
    // All rows share one context and run in this order. The first turns applications on, so the
    // rows after it show that a later load can turn them off again.
    auto context = MakeContext();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.applicationSwitch) + " " + c.file);
        Load(*context, {"Zelta Definitions\tAlpha\t",
                        std::string("Alpha\tAPPLICATIONSWITCH\t") + c.applicationSwitch,
                        "Alpha\tAPPCONFIGFILE\t" + c.file, "Alpha\tCONFIGPASSWD\tSecret"});
        EXPECT_EQ(context->applicationsEnabled.load(), c.enabled);
        if (c.enabled) {
            ApplicationRecord record;
            ASSERT_TRUE(context->applications.FindApplicationByName(CText("shop"), &record));
            // The shop section gives no password of its own, so the record takes the server's
            // CONFIGPASSWD.
            EXPECT_EQ(Str(record.password), "Secret");
        }
    }
}

TEST_F(ServerConfigurationTest, ReloadReadsTheFileAgainAndKeepsWhatItNoLongerNames) {
    auto context = MakeContext();
    Load(*context,
         {"Zelta Definitions\tAlpha\t", "Alpha\tdateFormat\t%Y", "Alpha\tdataSourceLife\t15",
          "Alpha\tEXTENDEDARRAY\tyes", "Alpha\tloggingLevel\tLogLevel1"});
    // The new file changes dateFormat, leaves dataSourceLife out, and gives the other two keys
    // values that do not take effect.
    WriteIni("z4server.ini", {"Zelta Definitions\tAlpha\t", "Alpha\tdateFormat\t%d",
                              "Alpha\tEXTENDEDARRAY\tno", "Alpha\tloggingLevel\tverbose"});

    // The file is read again without another open call, and the section selected earlier stays the
    // one in use, as the server name below confirms.
    EXPECT_TRUE(context->ReloadConfiguration(nullptr));
    EXPECT_EQ(System(*context, "dateFormat"), "%d");
    // The new file has no such key, yet the 15 stays: a reload overwrites the values it finds but
    // does not remove the others.
    EXPECT_EQ(context->GetDataSourceLife(), 15u);
    // "yes" turns the setting on, but a later "no" does not turn it off again.
    EXPECT_TRUE(context->extendedArray);
    // "verbose" is not a known level, so the 1 from the first load stays.
    EXPECT_EQ(context->loggingLevel, 1);
    CText name;
    context->GetServerName(&name);
    EXPECT_EQ(Str(name), "Alpha");
}

TEST_F(ServerConfigurationTest, ReloadWithCachingOffEmptiesTheCaches) {
    ASSERT_TRUE(WriteFile(PathOf("header.inc"), "<p>header</p>"));
    auto context = MakeContext();
    Load(*context,
         {"Zelta Definitions\tAlpha\t", "Alpha\tcache\ttrue", "Alpha\tcacheIncludeFiles\ttrue"});
    CText name(PathOf("header.inc").c_str());
    CText text;
    // Reading the file once puts it in the cache, and the count below confirms that there is
    // something to lose.
    ASSERT_EQ(context->GetIncludeFile(&name, &text, nullptr), 0);
    ASSERT_EQ(context->CountCachedIncludes(), 1u);

    // A reload with caching still on keeps the cached file, so the loss further down is due to the
    // changed key and not to the reload itself.
    context->ReloadConfiguration(nullptr);
    EXPECT_EQ(context->CountCachedIncludes(), 1u);
    // Only the general cache key changes. Include caching stays on in the file, yet its entries
    // are dropped too.
    WriteIni("z4server.ini", {"Zelta Definitions\tAlpha\t", "Alpha\tcache\tFALSE",
                              "Alpha\tcacheIncludeFiles\ttrue"});
    context->ReloadConfiguration(nullptr);
    EXPECT_EQ(context->CountCachedIncludes(), 0u);
    EXPECT_FALSE(context->cachingEnabled);
}

TEST_F(ServerConfigurationTest, FormatsAndDataSourceLifeAreSystemValues) {
    TestServerContext context;
    TestRequest request(&context);
    // A request's own variable does not hide the system value here.
    context.AssignVariableText(&request, "dateFormat", "local", CText("%Y"));
    context.SetConfig("dateFormat", "%d.%m.%Y");
    context.SetConfig("timeFormat", "%H.%M");
    context.SetConfig("timestampFormat", "%d.%m.%Y %H.%M");
    CText out;
    // The format getters take no request, so they can read only the system value. The same text
    // object is used for each call, and each result replaces the one before.
    context.GetDateFormat(&out);
    EXPECT_EQ(Str(out), "%d.%m.%Y");
    context.GetTimeFormat(&out);
    EXPECT_EQ(Str(out), "%H.%M");
    context.GetTimestampFormat(&out);
    EXPECT_EQ(Str(out), "%d.%m.%Y %H.%M");

    // Nothing has been set yet, which gives 0, just as an empty value and the word "soon" do
    // below.
    EXPECT_EQ(context.GetDataSourceLife(), 0u);
    for (const auto& [value, minutes] :
         std::vector<std::pair<const char*, uint32_t>>{{"15", 15}, {"", 0}, {"soon", 0}}) {
        context.SetConfig("dataSourceLife", value);
        EXPECT_EQ(context.GetDataSourceLife(), minutes) << value;
    }
}

// ForceOn gives 1, ForceOff gives -1, and an empty or unknown word gives 0, in any letter case.
// Without a request the system value decides alone; with one, the request's own variable comes
// first if it has one.
TEST_F(ServerConfigurationTest, DebugModeLetsTheRequestsOwnVariableWin) {
    const struct {
        const char* system;
        const char* local;  // null: the request has none
        int32_t withoutRequest;
        int32_t withRequest;
        int32_t loggingLevel;
    } cases[] = {
        {"ForceOn", nullptr, 1, 1, 3},
        {"forceoff", nullptr, -1, -1, 2},
        {"", nullptr, 0, 0, 2},
        {"sometimes", nullptr, 0, 0, 2},
        {"ForceOn", "ForceOff", 1, -1, 3},
        {"ForceOff", "FORCEON", -1, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.system) + " / " + (c.local != nullptr ? c.local : "none"));
        TestServerContext context;
        TestRequest request(&context);
        // Set below 3 so that a raised level can be told from the stored one.
        context.loggingLevel = 2;
        context.SetConfig("debugMode", c.system);
        if (c.local != nullptr) {
            context.AssignVariableText(&request, "debugMode", "local", CText(c.local));
        }
        EXPECT_EQ(context.GetDebugMode(nullptr), c.withoutRequest);
        EXPECT_EQ(context.GetDebugMode(&request), c.withRequest);
        // Only the system value counts here: ForceOn raises the level from 2 to 3 even when the
        // request says ForceOff, and a request's own ForceOn leaves it at 2.
        EXPECT_EQ(context.GetLoggingLevel(), c.loggingLevel);
    }
}

TEST_F(ServerConfigurationTest, ClientIdentityDefaultsToTheServersVersion) {
    TestServerContext context;
    TestRequest request(&context);
    context.SetConfig("mailDefaultFrom", "server@example.org");
    CText agent;
    CText sender;
    // No userAgent is set yet, so the agent falls back to a text built from the server's name,
    // version and platform. The sender has been set and is taken from the system value.
    context.GetClientIdentity(nullptr, &agent, &sender);
    EXPECT_EQ(Str(agent), "Zelta Application Server/4.1 (Linux)");
    EXPECT_EQ(Str(sender), "server@example.org");

    context.SetConfig("userAgent", "Crawler/2");
    context.AssignVariableText(&request, "mailDefaultFrom", "local", CText("page@example.org"));
    // Each value is looked up separately. The request has a sender of its own, which wins over the
    // system's, but no userAgent, so that one comes from the system.
    context.GetClientIdentity(&request, &agent, &sender);
    EXPECT_EQ(Str(agent), "Crawler/2");
    EXPECT_EQ(Str(sender), "page@example.org");
}

TEST_F(ServerConfigurationTest, TheServersTagPackagesLoadWithTheSettings) {
    const std::string folder = dir_ + "/tags";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // The package defines one object and one tag. The tag's objectid "cart" refers to the object's
    // id, which ties addtocart to the method Add of that object.
    ASSERT_TRUE(WriteFile(
        folder + "/shop.xml",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n"
        "<!DOCTYPE TAGPACKAGES SYSTEM \"ctags.dtd\" >\n<tagpackages><packagedef id=\"shop\">"
        "<objects><objectdef id=\"cart\" type=\"zcf\"><name>shop.zcf?Class=Cart</name>"
        "</objectdef></objects><tags><tagdef name=\"addtocart\" objectid=\"cart\">"
        "<method>Add</method></tagdef></tags></packagedef></tagpackages>\n"));
    TestServerContext context;
    // The folder is written in the stored form of a path, as the configuration expects it. Loading
    // the settings is enough to read the packages in it; no further call is made.
    Load(context, {"Zelta Definitions\tAlpha\t", "Alpha\tcustomTagsPath\t" + ToStoredPath(folder)});
    EXPECT_NE(context.FindTagDefinition(CText("addtocart"), CText()), nullptr);
    // A tag that no package defines gives null, so callers must test the result before using it.
    EXPECT_EQ(context.FindTagDefinition(CText("removefromcart"), CText()), nullptr);
}

}  // namespace
}  // namespace server_configuration_test
