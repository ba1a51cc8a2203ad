// The Java side set up again after the Data Sources tab rewrote jdbc.ini: the JDBC environment
// is marked uninitialised and initialised anew, and connections go by the rewritten list, on the
// SQLite JDBC driver.

#include <gtest/gtest.h>

#include <string>

#include "data/jdbc_data_source.h"
#include "data/jdbc_definitions.h"
#include "jvm/jvm_test_environment.h"
#include "platform/registry/locations.h"
#include "studio/workspace/core/data_source_catalog.h"
#include "support/corvane_home.h"

namespace {

// Replaces jdbc.ini by one definition of an SQLite database of its own.
void WriteList(const char* name) {
    ASSERT_TRUE(corvane::EnsureDirectory(corvane::ConfigDir()));
    JDBCCache cache;
    cache.filePath = JDBCDefinitionsPath().c_str();
    auto* definition = new JDBCObject();
    definition->name = name;
    definition->driverClass = "org.sqlite.JDBC";
    definition->url =
        ("jdbc:sqlite:" + corvane::test::MakeTempDir("jdbcview") + "/" + name + ".db").c_str();
    cache.AddDefinition(definition);
    ASSERT_TRUE(cache.Save());
}

int16_t ConnectTo(const char* name) {
    CDSPref definition;
    definition.m_dwKind = kDataSourceKindJDBC;
    definition.m_strName = name;
    definition.m_strHost = name;
    CDataSourceInfo catalog(definition);
    const int16_t result = catalog.Connect();
    if (result == 0)
        catalog.Disconnect();
    return result;
}

TEST(DataSourceViewJava, TheJavaSideIsInitialisedAgainWithTheRewrittenList) {
    WriteList("jdbc_view_first");
    ASSERT_TRUE(EnsureJDBCEnvironment());
    EXPECT_EQ(ConnectTo("jdbc_view_first"), 0);

    WriteList("jdbc_view_second");
    ResetJDBCEnvironment();
    ASSERT_TRUE(EnsureJDBCEnvironment());
    EXPECT_EQ(ConnectTo("jdbc_view_second"), 0);
    EXPECT_NE(ConnectTo("jdbc_view_first"), 0);

    // Resetting again while nothing changed keeps every connection working.
    ResetJDBCEnvironment();
    EXPECT_EQ(ConnectTo("jdbc_view_second"), 0);
    EXPECT_TRUE(EnsureJDBCEnvironment());
}

}  // namespace
