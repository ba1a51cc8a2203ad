#include "engine/scopes.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/query_thread.h"
#include "engine/variable.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;

TEST(ScopeNames, IdsFromScopeTexts) {
    const struct {
        const char* defaultScope;
        const char* text;
        int32_t id;
    } cases[] = {
        {"local", "app$x", kScopeApplication},
        {"local", "x", kScopeLocal},
        {"", "x", 0},
        {"", "nosuch$x", kScopeUnknown},
        {"SYS", "x", kScopeSystem},
        {"sys", "x", kScopeSystem},
        {"", "System$x", kScopeSystem},
        {"", "USR$x", kScopeUser},
        {"", "immed$x", kScopeImmediate},
        {"", "Method$", kScopeMethod},
        {"", "$x", 0},
        {"user", "cookie$a$b", kScopeCookie},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetScopeIdByName(CText(c.defaultScope), CText(c.text)), c.id)
            << c.defaultScope << " / " << c.text;
    }
}

TEST(ScopeNames, TableEntriesAndCanonicalNames) {
    const struct {
        int32_t id;
        const char* name;
    } cases[] = {
        {kScopeUser, "user"},
        {kScopeLocal, "local"},
        {kScopeSystem, "system"},
        {kScopeDomain, "domain"},
        {kScopeApplication, "application"},
        {kScopeCookie, "cookie"},
        {kScopeInstance, "instance"},
        {kScopeMethod, "method"},
        {kScopeImmediate, "immediate"},
        {0, nullptr},
        {kScopeUnknown, nullptr},
        {42, nullptr},
    };
    for (const auto& c : cases) {
        const char* name = GetScopeName(c.id);
        EXPECT_EQ(std::string(name != nullptr ? name : "(none)"),
                  std::string(c.name != nullptr ? c.name : "(none)"))
            << c.id;
    }
    EXPECT_EQ(GetScopeEntry(42), nullptr);
    ASSERT_NE(GetScopeEntry(0), nullptr) << "no scope has an entry of its own";

    const struct {
        const char* in;
        const char* out;
    } canonical[] = {{"sys", "system"},
                     {"USR", "user"},
                     {"App", "application"},
                     {"system", "system"},
                     {"immed", "immed"},
                     {"mine", "mine"},
                     {"", ""}};
    for (const auto& c : canonical) {
        CText scope(c.in);
        CanonicalizeScopeName(&scope);
        EXPECT_EQ(Str(scope), c.out) << c.in;
    }
}

TEST(ScopeNames, SplittingScopedNames) {
    const struct {
        const char* defaultScope;
        const char* text;
        bool split;
        const char* scope;
        const char* name;
    } cases[] = {
        {"", "user$x", true, "user", "x"}, {"local", "x", true, "local", "x"},
        {"", "x", false, "", ""},          {"local", "a$b$c", true, "a", "b$c"},
        {"", "$x", true, "", "x"},         {"", "x$", true, "x", ""},
    };
    for (const auto& c : cases) {
        CText scope;
        CText name;
        EXPECT_EQ(SplitScopedName(CText(c.defaultScope), CText(c.text), &scope, &name), c.split)
            << c.text;
        EXPECT_EQ(Str(scope), c.scope) << c.text;
        EXPECT_EQ(Str(name), c.name) << c.text;
    }
    EXPECT_TRUE(SplitScopedName(CText(""), CText("a$b"), nullptr, nullptr));

    EXPECT_EQ(StripScopePrefix(nullptr), nullptr);
    EXPECT_STREQ(StripScopePrefix(""), "");
    EXPECT_STREQ(StripScopePrefix("x"), "x");
    EXPECT_STREQ(StripScopePrefix("app$x$y"), "x$y");
}

TEST(ScopeNames, ReferenceTextsKeepTheirBounds) {
    const struct {
        std::string name;
        std::string key;
        std::string text;
    } cases[] = {
        {"list", "USR@7", "<@__REF name=list userref=USR@7>"},
        {std::string(39, 'n'), "k", "<@__REF name=" + std::string(39, 'n') + " userref=k>"},
        {std::string(40, 'n'), "k", "<@__REF name= userref=k>"},
        {"a", std::string(128, 'k'), "<@__REF name=a userref=>"},
    };
    for (const auto& c : cases) {
        Scalar variable(c.name.c_str(), c.key.c_str(), nullptr);
        CText text;
        MakeReferenceText(&text, variable);
        EXPECT_EQ(Str(text), c.text);
        EXPECT_TRUE(IsObjectReference(text));
    }
    EXPECT_FALSE(IsObjectReference(CText("plain @__REF text")));
    EXPECT_FALSE(IsObjectReference(CText("")));
    EXPECT_TRUE(IsObjectReference(CText("before <@__REF NAME=x USERREF=y> after")));
}

}  // namespace
