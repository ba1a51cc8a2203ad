/*
 * Stores and reads an action's texts through numeric codes, and composes and marks the title of a
 * frame. Make supplies a fresh action for a Spec value, and the table test writes a text under
 * each code on each class, then reads it back through that code and through the others. The other
 * tests give unknown codes, a null action and titles at their edges. No test leaves state for
 * another, so they can run in any order.
 */
#include "studio/texteditor/core/action_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/new_record_builder_action.h"
#include "model/query_specification.h"
#include "model/search_builder_action.h"

namespace {

enum class Spec { kPlain, kSearch, kInsert };

// The caller owns the result. It is returned through the base pointer, so the functions under test
// get no static hint of the class and have to find it out themselves. kPlain takes the default
// branch.
std::unique_ptr<TQuerySpecification> Make(Spec kind) {
    switch (kind) {
    case Spec::kSearch:
        return std::make_unique<TSearchGroupSpecification>();
    case Spec::kInsert:
        return std::make_unique<TInsertGroupSpecification>();
    default:
        return std::make_unique<TQuerySpecification>();
    }
}

// Each code reaches the field its own getter reads, on its own class only. A builder's code on
// an action of another class is unknown: nothing is read or written.
TEST(ActionTextTest, EveryKindCodeOnEveryClass) {
    // The three codes open to every class have a flag bit each, 1, 2 and 4; the builders' codes
    // expect 0.
    const struct {
        int32_t kind;
        Spec owner;  // the class whose field the code names; kPlain: every class
        uint16_t flagBit;
    } kKinds[] = {
        {3, Spec::kPlain, 1},     {4, Spec::kPlain, 2},     {5, Spec::kPlain, 4},
        {5000, Spec::kSearch, 0}, {5001, Spec::kSearch, 0}, {5002, Spec::kSearch, 0},
        {5010, Spec::kSearch, 0}, {5011, Spec::kSearch, 0}, {5020, Spec::kSearch, 0},
        {5021, Spec::kSearch, 0}, {5022, Spec::kSearch, 0}, {5023, Spec::kSearch, 0},
        {5101, Spec::kInsert, 0}, {5102, Spec::kInsert, 0}, {5103, Spec::kInsert, 0},
    };
    for (const Spec holder : {Spec::kPlain, Spec::kSearch, Spec::kInsert}) {
        for (const auto& k : kKinds) {
            SCOPED_TRACE(std::to_string(k.kind) + " on class " +
                         std::to_string(static_cast<int>(holder)));
            EXPECT_EQ(ActionTextFlagBit(k.kind), k.flagBit);
            auto spec = Make(holder);
            // Code 5101, for example, is expected to work on kInsert alone, while code 3 works on
            // all three holders.
            const bool mine = k.owner == Spec::kPlain || k.owner == holder;
            EXPECT_EQ(IsActionTextKind(spec.get(), k.kind), mine);
            // The code's number makes the text unique to it. The lone CR before "last" must come
            // back as CR LF, while the CR LF already there must not be doubled.
            const std::string stored = "<p>" + std::to_string(k.kind) + "</p>\r\nnext\rlast";
            EXPECT_EQ(SetActionText(spec.get(), k.kind, stored.c_str()), mine);
            // Starting from a non-empty text shows that a refused read empties its output.
            CText back("stale");
            EXPECT_EQ(GetActionText(spec.get(), k.kind, back), mine);
            EXPECT_STREQ(TextOrEmpty(back),
                         mine ? ("<p>" + std::to_string(k.kind) + "</p>\r\nnext\r\nlast").c_str()
                              : "");
            // No other code of the table reads what this one wrote.
            for (const auto& other : kKinds) {
                if (other.kind == k.kind)
                    continue;
                // The return value is ignored here: whether the other code is refused or names an
                // empty field, the text must be empty.
                CText text;
                GetActionText(spec.get(), other.kind, text);
                EXPECT_STREQ(TextOrEmpty(text), "") << other.kind;
            }
        }
    }
}

TEST(ActionTextTest, UnknownCodesAndNoSpecification) {
    TSearchGroupSpecification search;
    // Mostly the direct neighbours of valid codes, such as 2 and 6 around 3 to 5, or 5100 and 5104
    // around 5101 to 5103.
    for (const int32_t kind : {0, 1, 2, 6, 5003, 5012, 5016, 5024, 5100, 5104, -3}) {
        CText text("stale");
        EXPECT_FALSE(GetActionText(&search, kind, text)) << kind;
        EXPECT_STREQ(TextOrEmpty(text), "") << kind;
        EXPECT_FALSE(SetActionText(&search, kind, "x")) << kind;
        // Known builder codes give 0 as well, so a flag bit of 0 does not by itself mean an
        // unknown code.
        EXPECT_EQ(ActionTextFlagBit(kind), 0) << kind;
    }
    CText text("stale");
    EXPECT_FALSE(GetActionText(nullptr, 3, text));
    EXPECT_STREQ(TextOrEmpty(text), "");
    EXPECT_FALSE(SetActionText(nullptr, 3, "x"));
    // Names and comments are texts of the action too, but no HTML view edits them.
    TQuerySpecification plain;
    plain.SetName("kept");
    EXPECT_FALSE(SetActionText(&plain, TQuerySpecification::kPropertyName, "lost"));
    EXPECT_STREQ(TextOrEmpty(plain.GetName()), "kept");
}

TEST(ActionTextTest, FrameTitle) {
    // An empty method drops its separator too, so the second title has three parts and not four.
    const struct {
        const char* file;
        const char* method;
        const char* action;
        const char* title;
    } kCases[] = {
        {"shop.zcf", "checkout", "Insert order", "shop.zcf : checkout : Insert order : HTML"},
        {"store.zaf", "", "BrowseProducts", "store.zaf : BrowseProducts : HTML"},
    };
    for (const auto& c : kCases)
        EXPECT_STREQ(ActionTextFrameTitle(c.file, c.method, c.action, "HTML"), c.title);
}

TEST(ActionTextTest, ModifiedMarkOfTheTitle) {
    // The result is false only where nothing but the mark, or nothing at all, is in the title. An
    // unmarked title that stays unmarked still gives true. One mark at most is taken off: "a * *"
    // becomes "a *".
    const struct {
        const char* title;
        bool modified;
        bool changed;
        const char* result;
    } kCases[] = {
        {"page.html", true, true, "page.html *"},
        {"page.html *", true, true, "page.html *"},
        {"page.html *", false, true, "page.html"},
        {"page.html", false, true, "page.html"},
        // A name holding the mark elsewhere keeps it whole.
        {"a *b.html", true, true, "a *b.html *"},
        {"a *b.html *", false, true, "a *b.html"},
        {"a * *", false, true, "a *"},
        {" *", true, false, ""},
        {"", true, false, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        CString out;
        EXPECT_EQ(TitleWithModifiedMark(c.title, c.modified, &out), c.changed);
        if (c.changed) {
            EXPECT_STREQ(out, c.result);
        }
    }
}

}  // namespace
