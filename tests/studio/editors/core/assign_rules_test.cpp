#include "studio/editors/core/assign_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/action_kind.h"
#include "model/assign_action.h"
#include "model/loop_actions.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;
namespace ed = corvane::editors;

std::string StringOf(const CString& text) {
    return std::string(text.GetString(), text.GetLength());
}

TEST(AssignRules, ARowShowsTheStoredAssignment) {
    const struct {
        const char* value;
        int secure;
        const char* shownValue;
        bool shownSecure;
    } cases[] = {
        {"", 0, "", false},
        {"20", 1, "20", true},
        {"a\r\nb\r\n", 0, "a\rb\r", false},
        {"a\rb\nc\r\r\n", 2, "a\rb\nc\r\r", false},  // only 1 is secure
        {"<@VAR x> & \"q\"", -1, "<@VAR x> & \"q\"", false},
    };
    for (const auto& c : cases) {
        TAssignItem item;
        std::strcpy(item.name, "pageSize");
        std::strcpy(item.scope, "user");
        std::strcpy(item.expiry, "60");
        std::strcpy(item.path, "/shop");
        std::strcpy(item.domain, "example.test");
        item.value = c.value;
        item.secure = c.secure;
        const ed::AssignRowTexts row = ed::AssignRowOf(item);
        EXPECT_EQ(StringOf(row.value), c.shownValue) << c.value;
        EXPECT_EQ(row.secure, c.shownSecure) << c.secure;
        EXPECT_EQ(StringOf(row.name), "pageSize");
        EXPECT_EQ(StringOf(row.scope), "user");
        EXPECT_EQ(StringOf(row.expiry), "60");
        EXPECT_EQ(StringOf(row.path), "/shop");
        EXPECT_EQ(StringOf(row.domain), "example.test");
    }
}

TEST(AssignRules, ARowIsWrittenWithItsNameTrimmedOrNotAtAll) {
    const struct {
        const char* name;
        const char* value;
        const char* written;  // null: no assignment
        const char* writtenValue;
    } cases[] = {
        {"", "x", nullptr, ""},
        {"   ", "x", nullptr, ""},
        {"  a  ", "1", "a", "1"},
        {"\ta b\t", "", "\ta b\t", ""},  // only spaces are blanks here
        {"n", "a\r\nb\r\n\r\n", "n", "a\rb\r\r"},
        {"n", "a\rb", "n", "a\rb"},
    };
    for (const auto& c : cases) {
        ed::AssignRowTexts row;
        row.name = c.name;
        row.value = c.value;
        row.scope = "Cookie";
        row.expiry = "30";
        row.path = "/";
        row.domain = "d";
        row.secure = true;
        std::unique_ptr<TAssignItem> item = ed::AssignItemOf(row);
        if (c.written == nullptr) {
            EXPECT_EQ(item, nullptr) << '"' << c.name << '"';
            continue;
        }
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_STREQ(item->name, c.written);
        EXPECT_EQ(Str(item->value), c.writtenValue) << c.name;
        EXPECT_STREQ(item->scope, "Cookie");
        EXPECT_STREQ(item->expiry, "30");
        EXPECT_STREQ(item->path, "/");
        EXPECT_STREQ(item->domain, "d");
        EXPECT_EQ(item->secure, 1);
        // The row keeps what the user typed.
        EXPECT_EQ(StringOf(row.name), c.name);
    }
}

TEST(AssignRules, AFieldLongerThanTheModelHoldsIsNamedNeverCut) {
    const std::string at255(255, 'n');
    const std::string at127(127, 's');
    const struct {
        const char* label;
        std::string name, scope, expiry, path, domain;
        const char* overlong;
        int width;
    } cases[] = {
        {"every field at its width", at255, at127, at127, at255, at255, nullptr, 0},
        {"a long name with blanks that go", "  " + at255 + "  ", "", "", "", "", nullptr, 0},
        {"name", at255 + "n", "", "", "", "", "name", 255},
        {"scope", "a", at127 + "s", "", "", "", "scope", 127},
        {"expiry", "a", "", at127 + "1", "", "", "expiry", 127},
        {"path", "a", "", "", at255 + "/", "", "path", 255},
        {"domain", "a", "", "", "", at255 + "d", "domain", 255},
        {"the first of two", at255 + "n", "", "", "", at255 + "d", "name", 255},
    };
    for (const auto& c : cases) {
        ed::AssignRowTexts row;
        row.name = c.name.c_str();
        row.scope = c.scope.c_str();
        row.expiry = c.expiry.c_str();
        row.path = c.path.c_str();
        row.domain = c.domain.c_str();
        const ed::AssignField overlong = ed::OverlongAssignField(row);
        EXPECT_STREQ(overlong.name != nullptr ? overlong.name : "-",
                     c.overlong != nullptr ? c.overlong : "-")
            << c.label;
        EXPECT_EQ(overlong.width, c.width) << c.label;
        if (overlong.name != nullptr)
            continue;
        std::unique_ptr<TAssignItem> item = ed::AssignItemOf(row);
        ASSERT_NE(item, nullptr) << c.label;
        EXPECT_EQ(std::string(item->name), StringOf(ed::AssignNameToWrite(row.name))) << c.label;
        EXPECT_EQ(std::string(item->scope), c.scope) << c.label;
        EXPECT_EQ(std::string(item->path), c.path) << c.label;
        EXPECT_EQ(std::string(item->domain), c.domain) << c.label;
    }
}

// The actions of one small file.
struct AssignedFile {
    std::vector<std::unique_ptr<TQuerySpecification>> owned;
    std::vector<ed::FileAction> actions;

    void Assign(std::initializer_list<const char*> names) {
        auto spec = std::make_unique<TAssignSpecification>();
        for (const char* name : names) {
            auto* item = new TAssignItem;
            std::strcpy(item->name, name);
            spec->AssignItems()->AppendItem(item);
        }
        actions.push_back({GetActionTypeOfKind(kKindAssign), spec.get()});
        owned.push_back(std::move(spec));
    }
};

TEST(AssignRules, DocumentVariablesAreEachNameOnceAtMost32) {
    AssignedFile small;
    small.Assign({"total", "Total", "", "count"});
    small.Assign({"total", "count", "page"});
    small.actions.push_back({GetActionTypeOfKind(kKindAssign), nullptr});
    TForSpecification loop;
    loop.SetLoopVariable(CText("counter"));
    small.actions.push_back({GetActionTypeOfKind(kKindFor), &loop});
    AssignedFile many;
    for (int i = 0; i < 40; ++i)
        many.Assign({("v" + std::to_string(i)).c_str(), ("v" + std::to_string(i % 3)).c_str()});
    AssignedFile none;

    const struct {
        const char* label;
        AssignedFile* file;
        size_t count;
        std::vector<std::string> names;  // sorted; empty: only the count is known
    } cases[] = {
        {"case counts, other actions and empty names not",
         &small,
         4,
         {"Total", "count", "page", "total"}},
        {"40 names", &many, 32, {}},
        {"no actions", &none, 0, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names = ed::CollectDocumentVariables(c.file->actions);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names.size(), c.count) << c.label;
        EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << c.label;
        if (!c.names.empty()) {
            EXPECT_EQ(names, c.names) << c.label;
        }
    }
}

}  // namespace
