// The Insert Meta Tag rules without a window: the tag of every category and option, the format
// entries sampled at a fixed moment (checked against coreutils date), and the assigned names.

#include "studio/dialogs/core/meta_tag_rules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/assign_action.h"
#include "support/cstring_text.h"
#include "support/child_process.h"

namespace dlg = corvane::dialogs;

namespace {

using corvane::test::Str;

struct TagCase {
    const char* label;
    dlg::MetaTagChoice choice;
    const char* tag;
};

dlg::MetaTagChoice Choice(int category) {
    dlg::MetaTagChoice choice;
    choice.category = category;
    return choice;
}

std::vector<TagCase> TagCases() {
    std::vector<TagCase> cases;
    auto add = [&](const char* label, dlg::MetaTagChoice choice, const char* tag) {
        cases.push_back({label, std::move(choice), tag});
    };
    dlg::MetaTagChoice c = Choice(dlg::kMetaArgument);
    c.argumentName = "city";
    add("either", c, "<@ARG city>");
    c.either = FALSE;
    c.formField = TRUE;
    c.arrayOfValues = TRUE;
    add("form field array", c, "<@POSTARG city TYPE=ARRAY>");
    c.formField = FALSE;
    c.arrayOfValues = FALSE;
    c.argumentName = "a b\"";
    add("url argument, typed as is", c, "<@SEARCHARG a b\">");

    c = Choice(dlg::kMetaVariable);
    c.variable = "total";
    add("default scope", c, "<@VAR total>");
    c.scope = "default";
    add("lower-case default is a typed scope", c, "<@VAR total SCOPE=default>");
    c.scope = "";
    c.arrayElement = TRUE;
    add("empty row and column", c, "<@VAR total[*,*]>");
    c.row = "2";
    c.scope = "User";
    add("row only, user scope", c, "<@VAR total[2,*] SCOPE=User>");
    c.column = "3";
    c.scope = "Method";
    add("row and column", c, "<@VAR total[2,3] SCOPE=Method>");

    c = Choice(dlg::kMetaDateTime);
    add("date default", c, "<@CURRENTDATE>");
    c.formatEntry = 5;
    add("date fifth pattern", c, "<@CURRENTDATE FORMAT=\"%d %B %Y\">");
    c.timeKind = dlg::kMetaTime;
    c.formatEntry = 4;
    add("time last pattern", c, "<@CURRENTTIME FORMAT=\"%H:%M\">");
    c.timeKind = dlg::kMetaTimestamp;
    c.formatEntry = -1;
    c.typedFormat = "%Y";
    add("typed format", c, "<@CURRENTTIMESTAMP FORMAT=\"%Y\">");
    c.typedFormat = "";
    add("empty typed format", c, "<@CURRENTTIMESTAMP FORMAT=\"\">");

    c = Choice(dlg::kMetaRequest);
    c.parameterBody = "CGIPARAM CLIENT_IP";
    add("request parameter", c, "<@CGIPARAM CLIENT_IP>");

    c = Choice(dlg::kMetaResult);
    c.action = "Find";
    c.itemNumber = "12";
    add("digits", c, "<@ACTIONRESULT NAME=Find NUM=12>");
    for (const char* bad : {"2a", " ", "-3", "+1"}) {
        c.itemNumber = bad;
        add("non-digit item number", c, "<@ACTIONRESULT NAME=Find NUM=1>");
    }
    c.itemNumber = "";
    add("empty item number", c, "<@ACTIONRESULT NAME=Find NUM=>");
    return cases;
}

TEST(MetaTagRules, BuildsTheTagOfEveryCategoryAndOption) {
    for (const TagCase& c : TagCases())
        EXPECT_EQ(Str(dlg::BuildMetaTag(c.choice)), c.tag) << c.label;
}

TEST(MetaTagRules, RequestParametersAndPatternsAreComplete) {
    EXPECT_EQ(dlg::RequestParameters().size(), 13u);
    EXPECT_EQ(std::string(dlg::RequestParameters()[12].body), "CGIPARAM SCRIPT_NAME");
    EXPECT_EQ(dlg::MetaTagPatterns(dlg::kMetaDate).size() +
                  dlg::MetaTagPatterns(dlg::kMetaTime).size() +
                  dlg::MetaTagPatterns(dlg::kMetaTimestamp).size(),
              29u);
}

// Every pattern's sample equals what coreutils date writes for the same moment, in the C locale
// and in the US English one.
TEST(MetaTagRules, FormatSamplesMatchCoreutilsDate) {
    const std::time_t moment = 1700000000 + 13 * 3600 + 7;  // an afternoon, so %p says PM
    for (const char* locale : {"C", "en_US.UTF-8"}) {
        for (dlg::MetaTagTimeKind kind : {dlg::kMetaDate, dlg::kMetaTime, dlg::kMetaTimestamp}) {
            std::vector<std::string> reports;
            const auto patterns = dlg::MetaTagPatterns(kind);
            const std::vector<CString> entries = dlg::MetaTagFormatEntries(
                patterns, moment, [&](LPCSTR message) { reports.emplace_back(message); });
            EXPECT_TRUE(reports.empty()) << reports.front();
            ASSERT_EQ(entries.size(), patterns.size() + 1);
            EXPECT_EQ(Str(entries[0]), "Default");
            for (size_t i = 0; i < patterns.size(); ++i) {
                std::string expected;
                const std::string command = std::string("LC_ALL=") + locale + " date -d @" +
                                            std::to_string(moment) + " " +
                                            corvane::test::Quoted(std::string("+") + patterns[i]);
                ASSERT_EQ(corvane::test::RunCommand(command, &expected), 0) << command;
                expected.pop_back();  // date's newline
                EXPECT_EQ(Str(entries[i + 1]), std::string(patterns[i]) + " (" + expected + ")")
                    << locale;
            }
        }
    }
}

TAssignSpecification* Assigns(std::initializer_list<const char*> names) {
    auto* spec = new TAssignSpecification;
    for (const char* name : names) {
        auto* item = new TAssignItem;
        std::snprintf(item->name, sizeof item->name, "%s", name);
        spec->AssignItems()->AppendItem(item);
    }
    return spec;
}

TEST(MetaTagRules, AssignedNamesOnceEachAtMost32ThenResultSet) {
    std::unique_ptr<TAssignSpecification> first(Assigns({"total", "", "Total", "total"}));
    std::unique_ptr<TAssignSpecification> second(Assigns({"total", "count"}));
    const std::vector<CString> names = dlg::CollectAssignedNames({first.get(), second.get()});
    std::vector<std::string> got;
    for (const CString& name : names)
        got.push_back(Str(name));
    EXPECT_EQ(got, (std::vector<std::string>{"total", "Total", "count"}));

    std::vector<CString> many;
    for (int i = 0; i < 40; ++i)
        many.emplace_back(("n" + std::to_string(i)).c_str());
    std::vector<CString> entries = dlg::VariableNameEntries(many);
    ASSERT_EQ(entries.size(), 33u);
    EXPECT_EQ(Str(entries[31]), "n31");
    EXPECT_EQ(Str(entries[32]), "resultSet");

    entries = dlg::VariableNameEntries({CString("RESULTSET"), CString("x")});
    ASSERT_EQ(entries.size(), 2u) << "a name equal to it ignoring case stands for resultSet";
    EXPECT_EQ(dlg::VariableNameEntries({}).size(), 1u);
}

}  // namespace
