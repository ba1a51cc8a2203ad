// The JDBC properties text read into pairs and written back, and the pairs that cannot be
// written so that they read back the same.

#include "studio/dialogs/core/jdbc_properties.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dlg = corvane::dialogs;

namespace {

std::string Shown(const std::vector<dlg::JDBCProperty>& properties) {
    std::string out;
    for (const auto& p : properties)
        out += "[" + std::string(p.name) + "|" + std::string(p.value) + "]";
    return out;
}

TEST(JDBCProperties, ReadAndWrittenBack) {
    const struct {
        const char* text;
        const char* pairs;
        const char* back;
    } cases[] = {
        {"", "", ""},
        {"a:1;b:2", "[a|1][b|2]", "a:1;b:2"},
        {"a:1;b", "[a|1]", "a:1"},
        {"x;a:1", "[|x][a|1]", "a:1"},
        {"url:jdbc:x", "[url|jdbc:x]", "url:jdbc:x"},
        {"a:1;", "[a|1]", "a:1"},
        {"a:1;;b:", "[a|1][|][b|]", "a:1;b:"},
        {":v;a:", "[|v][a|]", "a:"},
        {"p1:1;p2:2;p3:3;p4:4;p5:5;p6:6", "[p1|1][p2|2][p3|3][p4|4][p5|5][p6|6]",
         "p1:1;p2:2;p3:3;p4:4;p5:5;p6:6"},
    };
    for (const auto& c : cases) {
        const auto pairs = dlg::ParseJDBCProperties(c.text);
        EXPECT_EQ(Shown(pairs), c.pairs) << c.text;
        EXPECT_EQ(std::string(dlg::JoinJDBCProperties(pairs)), c.back) << c.text;
    }
}

TEST(JDBCProperties, PairsThatCannotBeWrittenAreNamed) {
    const struct {
        const char* name;
        const char* value;
        const char* problem;  // a part of the message, "" when the pair can be written
    } cases[] = {
        {"user", "scott", ""},
        {"url", "jdbc:sqlite:/tmp/a", ""},
        {"", "a;b", ""},
        {"a:b", "1", "\"a:b\" cannot hold \":\" or \";\""},
        {"a;b", "1", "\"a;b\" cannot hold \":\" or \";\""},
        {"user", "sc;ott", "value of the property \"user\" cannot hold \";\""},
    };
    for (const auto& c : cases) {
        const std::string problem(dlg::JDBCPropertyProblem({c.name, c.value}));
        if (*c.problem == '\0')
            EXPECT_EQ(problem, "") << c.name;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        // Whatever passes the check reads back as it was written.
        if (problem.empty() && *c.name != '\0') {
            const auto back =
                dlg::ParseJDBCProperties(dlg::JoinJDBCProperties({{c.name, c.value}}));
            EXPECT_EQ(Shown(back), Shown({{c.name, c.value}}));
        }
    }
}

}  // namespace
