// The home every test process gets: the studio's files and the driver manager's go below it, so
// that no test reads or writes the account's own (unixODBC's user file is otherwise the
// account's ~/.odbc.ini, whatever CORVANE_HOME and HOME say).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/corvane_home.h"

namespace {

using corvane::test::Home;
using corvane::test::ReadFile;

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

TEST(TestProcessHome, TheDriverManagersFilesAreBelowIt) {
    ASSERT_FALSE(Home().empty());
    EXPECT_EQ(Variable("CORVANE_HOME"), Home());
    for (const char* name : {"ODBCINI", "ODBCSYSINI"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Variable(name).rfind(Home() + "/", 0), 0u) << Variable(name);
    }
    // The installed drivers stay; the data sources are the test's own.
    EXPECT_NE(ReadFile(Variable("ODBCSYSINI") + "/odbcinst.ini").find("Driver"), std::string::npos);
    EXPECT_EQ(ReadFile(Variable("ODBCSYSINI") + "/odbc.ini"), "");
    EXPECT_EQ(ReadFile(Variable("ODBCINI")), "");
}

}  // namespace
