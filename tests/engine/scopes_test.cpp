/*
 * Checks how scope prefixes in variable names are recognised, split and stripped, and how the
 * texts and keys that go with scopes are built. Most tests walk a table, pass each row to free
 * functions and print the row's input when a check fails. The instance key tests fix the clock
 * where exact words are expected, and look only at the shape of the suffix made without one. The
 * last test leaves names aside and follows cookie attribute records, whose copies share their
 * values.
 */
#include "engine/scopes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/query_thread.h"
#include "engine/variable.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;

// A prefix in the text wins over the default scope, so "cookie$a$b" under "user" gives the cookie
// scope. No scope at all, or an empty one before the $, gives 0, while a name that matches no
// scope gives kScopeUnknown. Letter case does not matter, and short forms such as "USR" and
// "immed" are accepted.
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

// Scope 0 is the odd one: it has a table entry but no name, while 42 has neither. A caller must
// therefore test the name for null even after the entry was found.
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
        // A null name is turned into "(none)" on both sides, because a std::string must not be
        // built from a null pointer.
        EXPECT_EQ(std::string(name != nullptr ? name : "(none)"),
                  std::string(c.name != nullptr ? c.name : "(none)"))
            << c.id;
    }
    EXPECT_EQ(GetScopeEntry(42), nullptr);
    ASSERT_NE(GetScopeEntry(0), nullptr) << "no scope has an entry of its own";

    // Rewriting covers fewer spellings than the lookup: "immed" stays as it is, although
    // GetScopeIdByName accepts it. Unknown names also pass through unchanged.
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

// The split is at the first $, so "a$b$c" gives "a" and "b$c" and the default "local" is ignored.
// A text without $ takes the default scope; when that is empty too, the result is false and both
// outputs stay empty. "$x" still counts as split, with an empty scope.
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
    // Both outputs may be null when only the answer is wanted.
    EXPECT_TRUE(SplitScopedName(CText(""), CText("a$b"), nullptr, nullptr));

    // A null pointer comes back as null, so a caller may pass on a missing name without a test of
    // its own.
    EXPECT_EQ(StripScopePrefix(nullptr), nullptr);
    EXPECT_STREQ(StripScopePrefix(""), "");
    EXPECT_STREQ(StripScopePrefix("x"), "x");
    EXPECT_STREQ(StripScopePrefix("app$x$y"), "x$y");
}

// A part that is too long is left out whole, not cut: a name of 39 characters is kept and one of
// 40 is dropped, as is a key of 128. The other part is still written, and the result still counts
// as a reference.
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
    // The word alone is not enough without its opening "<@". The tag may stand anywhere in the
    // text and in any letter case.
    EXPECT_FALSE(IsObjectReference(CText("plain @__REF text")));
    EXPECT_FALSE(IsObjectReference(CText("")));
    EXPECT_TRUE(IsObjectReference(CText("before <@__REF NAME=x USERREF=y> after")));
}

TEST(ApplicationKeys, DigestWordsAreWrittenLittleEndian) {
    const struct {
        const char* path;
        const char* password;
        const char* domain;
        const char* key;
    } cases[] = {
        {"", "", "", "APP@D98C1DD404B2008F980980E97E42F8EC"},
        {"\\srv\\app\\", "pw", "example.org", "APP@AA166F5969671C77F65350BB09BC6A42"},
        // Empty parts add nothing: a password moved into the domain gives the same key.
        {"\\srv\\app\\", "pw", "", "APP@850B3572EB93EA47521BA916E790E16B"},
        {"\\srv\\app\\", "", "pw", "APP@850B3572EB93EA47521BA916E790E16B"},
    };
    // The same three parts must give the same key each time, as the expected texts are fixed: the
    // prefix APP@ and 32 hexadecimal digits.
    for (const auto& c : cases) {
        CText key;
        MakeApplicationKey(&key, CText(c.path), CText(c.password), CText(c.domain));
        EXPECT_EQ(Str(key), c.key) << c.path << " " << c.password << " " << c.domain;
        EXPECT_TRUE(IsApplicationKey(key));
    }
    // Only the start of the text is examined, in any letter case. "APP@" with nothing after it
    // passes, while "xAPP@" fails because the prefix is not at the front.
    const struct {
        const char* text;
        bool isKey;
    } texts[] = {{"app@x", true}, {"APP@", true},   {"xAPP@", false},
                 {"APP", false},  {"USR@x", false}, {"", false}};
    for (const auto& t : texts) {
        EXPECT_EQ(IsApplicationKey(CText(t.text)), t.isKey) << t.text;
    }
}

// Expected words come from an independent model of the two registers.
TEST(InstanceKeys, ShiftRegistersSeededFromTheClock) {
    // Each row fixes the clock, and with it the seed, then lists the first three words and the two
    // register states left after the third.
    const struct {
        InstanceKeyGenerator::Clock clock;
        const char* words[3];
        uint32_t a;
        uint32_t b;
    } cases[] = {
        {[]() -> int64_t { return 0; },
         {"55DA9100", "4DF36FF8", "75C61E5D"},
         0x9B7212A3,
         0x18B4E49B},
        {[]() -> int64_t { return 1700000000; },
         {"0194E0D8", "69189A5B", "6EAC702E"},
         0x61ABC8EB,
         0x54C92671},
    };
    for (const auto& c : cases) {
        // Every row needs a new generator, since each word moves the registers on and the expected
        // words count from the seed.
        InstanceKeyGenerator generator(c.clock);
        for (const char* expected : c.words) {
            // Eight digits and the terminating zero.
            char text[9];
            std::snprintf(text, sizeof text, "%08X", generator.NextWord());
            EXPECT_STREQ(text, expected);
        }
        EXPECT_EQ(generator.StateA(), c.a);
        EXPECT_EQ(generator.StateB(), c.b);
    }
}

TEST(InstanceKeys, SuffixesAreHexWordsAndTheTime) {
    CText first;
    CText second;
    MakeInstanceKeySuffix(&first);
    MakeInstanceKeySuffix(&second);
    const std::string text = Str(first);
    // The first 16 characters hold the words, and at least one more must follow for the time.
    ASSERT_GE(text.size(), 17u);
    EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos) << text;
    // Only the first 16 characters are compared, since two calls made close together may write the
    // same time.
    EXPECT_NE(text.substr(0, 16), Str(second).substr(0, 16)) << "the registers run on";
}

// Clone and AssignFrom hand over the value holders themselves, so a change through one record
// shows in the other. CreateEmpty gives a record of the same kind with holders of its own.
TEST(CookieAttributes, CopiesShareTheirValues) {
    CookieVariableAttributes original;
    original.Path().AssignString("/shop");
    std::unique_ptr<VariableAttributes> clone(original.Clone());
    // The kind is checked first because the static_cast below does no check itself.
    ASSERT_EQ(clone->GetKind(), 1);
    auto& copy = static_cast<CookieVariableAttributes&>(*clone);
    copy.Domain().AssignString("example.org");
    copy.Secure() = true;
    EXPECT_EQ(Str(original.Domain()), "example.org");
    EXPECT_TRUE(original.Secure());

    std::unique_ptr<VariableAttributes> empty(original.CreateEmpty());
    auto& fresh = static_cast<CookieVariableAttributes&>(*empty);
    EXPECT_TRUE(fresh.Path().IsEmpty());
    fresh.Path().AssignString("/other");
    EXPECT_EQ(Str(original.Path()), "/shop");

    VariableAttributes base;
    EXPECT_EQ(fresh.AssignFrom(base), &fresh);
    EXPECT_EQ(Str(fresh.Path()), "/other") << "a record of another kind gives nothing";
    // Assigning a record to itself must not lose its values.
    fresh.AssignFrom(fresh);
    EXPECT_EQ(Str(fresh.Path()), "/other");
    fresh.AssignFrom(original);
    EXPECT_EQ(Str(fresh.Path()), "/shop");
    // A change made after the assignment still shows, which a one-time copy of the text would not
    // give.
    original.Path().AssignString("/changed");
    EXPECT_EQ(Str(fresh.Path()), "/changed");
    clone.reset();
    EXPECT_EQ(Str(fresh.Domain()), "example.org") << "holders outlive the record that made them";
}

}  // namespace
