// Reading an assignment out of dropped text: the keywords in their three spellings, quoted and
// bare values, and texts that give only part of an assignment or none.

#include "studio/editors/core/assign_tag.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AssignTag, AttributeValues) {
    struct Case {
        const char* text;
        bool read;
        const char* value;
    };
    const Case cases[] = {
        {"=x", true, "=x"},
        {"  total  ", true, "total"},
        {"total VALUE=1", true, "total"},
        {"a\tb", true, "a"},
        {"a\r\nb", true, "a"},
        {"\"two words\" next", true, "two words"},
        {"\" padded \"", true, "padded"},
        {"\"\"", true, ""},
        {"\"open", false, "open"},
        {"\"", false, ""},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        CString value("stale");
        EXPECT_EQ(ParseAssignAttributeValue(value, c.text) != FALSE, c.read) << c.text;
        EXPECT_EQ(std::string(value), c.value) << c.text;
    }
}

TEST(AssignTag, TagsGiveScopeNameAndValue) {
    struct Case {
        const char* text;
        const char* scope;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"<@ASSIGN NAME=total VALUE=\"0\" SCOPE=Request>", "Request>", "total", "0"},
        {"<@ASSIGN NAME=\"total\" VALUE=\"a b\" SCOPE=\"User\">", "User", "total", "a b"},
        {"Name=x Value=y Scope=Cookie", "Cookie", "x", "y"},
        {"name=x value=y", "", "x", "y"},
        // Capitals are tried first: "NAME" wins over an earlier "name".
        {"name=low NAME=high", "", "high", ""},
        // A plain substring search: "name" inside another word counts.
        {"rename=z", "", "z", ""},
        // Nothing after the keyword and its "=".
        {"NAME=", "", "", ""},
        {"NAME=\"open VALUE=1", "", "", "1"},
        {"no keywords here", "", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        CString scope("s"), name("n"), value("v");
        EXPECT_TRUE(ParseAssignTag(c.text, scope, name, value)) << c.text;
        EXPECT_EQ(std::string(scope), c.scope) << c.text;
        EXPECT_EQ(std::string(name), c.name) << c.text;
        EXPECT_EQ(std::string(value), c.value) << c.text;
    }
}

}  // namespace
