// A class file's method list without windows: the names made for new methods, the checks of a
// typed name, the clicks that open a rename, the keys of the open editor, reordering, and the
// methods view's command states.

#include "studio/editors/core/method_list_rules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "storage/class_definitions.h"

namespace {

namespace ed = corvane::editors;

// Spaces become underscores, and a name that is then free is used as it is. For a taken name the
// digits at its end are dropped and numbers are tried from 1 upwards: "Calc7" becomes "Calc", then
// "Calc1", and "Calc3" when 1 and 2 are taken as well.
TEST(MethodListRules, UniqueNames) {
    const std::string long30(30, 'x');
    const struct {
        const char* wanted;
        std::set<std::string> taken;
        std::string made;
    } cases[] = {
        {"New Method", {}, "New_Method"},
        {"New Method", {"New_Method"}, "New_Method1"},
        {"New Method", {"New_Method", "New_Method1"}, "New_Method2"},
        {"Calc7", {"Calc7"}, "Calc1"},
        {"Calc7", {"Calc7", "Calc1", "Calc2"}, "Calc3"},
        {"Calc", {}, "Calc"},
        // A name of digits keeps its first one.
        {"42", {"42"}, "41"},
        // The number takes the place of the base's end: the whole stays within 31.
        {"Long", {long30 + "y"}, "Long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        // This set compares names exactly, unlike IsMethodNameTakenIn, so the rows test the
        // numbering alone.
        const auto taken = [&](const std::string& name) { return c.taken.count(name) != 0; };
        EXPECT_EQ(ed::MakeUniqueMethodName(c.wanted, taken), c.made);
    }
    const std::string full(31, 'a');
    // Every name of up to 31 characters is taken but one. Numbers 1 to 9 leave room for 30 letters
    // of the base and all clash; 10 needs two places, so the base is cut to 29 letters and 29 + 2
    // = 31 fits. Names over 31 count as free, so a result that broke the limit would be returned
    // and fail the comparison.
    const auto allButTen = [&](const std::string& name) {
        return name.size() <= 31 && name != std::string(29, 'a') + "10";
    };
    EXPECT_EQ(ed::MakeUniqueMethodName(full, allButTen), std::string(29, 'a') + "10");
}

TEST(MethodListRules, TakenNamesAndTypedNames) {
    TClassDef cart(CText("Cart"));
    cart.AddMethod(CText("Add"));
    cart.AddMethod(CText("Total"));
    const auto taken = [&](const std::string& name) {
        return ed::IsMethodNameTakenIn(cart.methods, name);
    };
    // The class holds just "Add" and "Total". The names of the constructor and the destructor are
    // taken all the same, and letter case makes no difference for either kind.
    for (const char* name : {"Add", "total", "On_Create", "on_destroy"})
        EXPECT_TRUE(taken(name)) << name;
    EXPECT_FALSE(taken("Remove"));

    const struct {
        const char* typed;
        ed::MethodNameVerdict verdict;
    } cases[] = {
        {"Add", ed::MethodNameVerdict::kUnchanged}, {"", ed::MethodNameVerdict::kEmpty},
        {"Total", ed::MethodNameVerdict::kTaken},   {"On_Create", ed::MethodNameVerdict::kTaken},
        {"TOTAL", ed::MethodNameVerdict::kTaken},   {"Append", ed::MethodNameVerdict::kAccepted},
    };
    // The old name "Add" is itself in the list, so the check for an unchanged name has to come
    // before the one for a taken name. Otherwise leaving the editor without a change would be
    // reported as a clash.
    for (const auto& c : cases)
        EXPECT_EQ(ed::CheckNewMethodName(c.typed, "Add", taken), c.verdict) << c.typed;
}

// Each row: a move on A B C D, then the order; every method keeps its comment (its body).
TEST(MethodListRules, MoveMethodPlacesTheMethodAfterTheTarget) {
    // Both names are matched with their letter case, so "a" moves nothing. The result tells
    // whether the order changed: false covers an unknown or empty name as well as a method that
    // already stands in its place. In the first row A is taken out, leaving B C D, and goes in
    // again after C, which gives B C A D.
    const struct {
        const char* name;
        const char* after;
        bool moved;
        const char* order;
    } cases[] = {
        {"A", "C", true, "B C A D"},
        {"D", "A", true, "A D B C"},
        {"A", "D", true, "B C D A"},
        // After the destructor: the first ordinary method.
        {"C", "On_Destroy", true, "C A B D"},
        {"A", "On_Destroy", false, "A B C D"},
        // Onto the method right before it, or onto itself.
        {"C", "B", false, "A B C D"},
        {"C", "C", false, "A B C D"},
        {"a", "C", false, "A B C D"},
        {"A", "Nowhere", false, "A B C D"},
        {"A", "", false, "A B C D"},
        {"", "C", false, "A B C D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " after " + c.after);
        TClassDef cart(CText("Cart"));
        // The comment repeats the name, so a move that exchanged only the names between entries
        // would show up below.
        for (const char* name : {"A", "B", "C", "D"})
            cart.AddMethod(CText(name))->comments = CText(name);
        EXPECT_EQ(ed::MoveMethod(cart.methods, c.name, c.after), c.moved);
        std::string order;
        for (const TMethodDef& method : cart.methods) {
            EXPECT_STREQ(method.name.GetString(), method.comments.GetString());
            order += std::string(order.empty() ? "" : " ") + method.name.GetString();
        }
        EXPECT_EQ(order, c.order);
    }
}

// Open method windows hold their method's address: moving or removing another method keeps it.
TEST(MethodListRules, MethodsKeepTheirAddressesWhenOthersMoveOrGo) {
    TClassDef cart(CText("Cart"));
    std::vector<std::pair<std::string, const TMethodDef*>> held;
    for (const char* name : {"A", "B", "C", "D"})
        held.emplace_back(name, cart.AddMethod(CText(name)));
    // The first move gives A D B C and the second D B C A; then B is removed from between the
    // others. A move done by copying and deleting would pass the order checks of the test before
    // this one but fail here.
    EXPECT_TRUE(ed::MoveMethod(cart.methods, "D", "A"));
    EXPECT_TRUE(ed::MoveMethod(cart.methods, "A", "C"));
    cart.methods.remove_if([](const TMethodDef& method) { return method.name == CText("B"); });
    for (const auto& [name, method] : held) {
        // B's address went with its entry, so it is left out of the comparison.
        if (name != "B") {
            EXPECT_EQ(cart.FindMethod(CText(name.c_str())), method) << name;
        }
    }
}

// Each row: events at times in ms, then whether the timer at its time opens the editor.
TEST(MethodListRules, ASlowSecondClickOpensTheRename) {
    enum Event { kSelectionChanged, kRelease, kDoubleClick, kKey };
    const struct {
        const char* what;
        std::vector<std::pair<Event, uint64_t>> events;
        uint64_t timer;
        bool opens;
    } cases[] = {
        {"second click, timer after the wait", {{kRelease, 1000}}, 1510, true},
        {"the click that selected the row",
         {{kSelectionChanged, 0}, {kRelease, 1000}},
         1510,
         false},
        {"selected, then a slow second click",
         {{kSelectionChanged, 0}, {kRelease, 0}, {kRelease, 1000}},
         1510,
         true},
        // The double click's own release arms again: the timer still opens nothing.
        {"a double click in between",
         {{kRelease, 1000}, {kDoubleClick, 1100}, {kRelease, 1150}},
         1700,
         false},
        {"a key in between", {{kRelease, 1000}, {kKey, 1100}}, 1510, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Delay() is the given wait plus 10 ms. A release at 1000 is therefore due at 1510, the
        // timer time of the first row.
        ed::RenameClicks clicks(500);
        EXPECT_EQ(clicks.Delay(), 510u);
        for (const auto& [event, at] : c.events) {
            switch (event) {
                case kSelectionChanged:
                    // A change of selection uses up the release that follows it, because that
                    // release ends the click that selected the row. This is why the second row
                    // opens nothing and the third needs one more release.
                    clicks.SelectionChanged();
                    break;
                case kRelease:
                    clicks.ReleaseOnCaretRow(at);
                    break;
                case kDoubleClick:
                    // In that row the last release, at 1150, would be due at 1150 + 510 = 1660.
                    // The timer at 1700 is late enough, so it is the double click that keeps the
                    // editor closed.
                    clicks.DoubleClick();
                    break;
                case kKey:
                    // The key comes after the release has armed the rename and takes that back, so
                    // the timer at 1510 finds nothing to open.
                    clicks.KeyDown();
                    break;
            }
        }
        // Any answer other than kOpen counts as not opening; the rows do not tell those answers
        // apart.
        EXPECT_EQ(clicks.TimerElapsed(c.timer) == ed::RenameClicks::Timer::kOpen, c.opens);
        // The timer is spent; a later slow click opens again, also when the timer comes early.
        EXPECT_FALSE(clicks.IsArmed());
        // The same object goes on, whatever the row did to it before. This release is due at 5000
        // + 510 = 5510, so at 5490 the timer is 20 ms early. An early timer does not use up the
        // click: the rest can be waited out, and the timer at 5510 opens.
        EXPECT_TRUE(clicks.ReleaseOnCaretRow(5000));
        EXPECT_EQ(clicks.TimerElapsed(5490), ed::RenameClicks::Timer::kEarly);
        EXPECT_EQ(clicks.Remaining(5490), 20u);
        EXPECT_EQ(clicks.TimerElapsed(5510), ed::RenameClicks::Timer::kOpen);
    }
}

TEST(MethodListRules, EditorKeys) {
    // These are the key codes of Escape, Enter and Tab. Escape alone drops the typed text, Tab
    // commits it just as Enter does, and an ordinary letter is passed on.
    EXPECT_EQ(ed::RenameEditorKey(0x1B), ed::RenameKeyAction::kDiscard);
    EXPECT_EQ(ed::RenameEditorKey(0x0D), ed::RenameKeyAction::kCommit);
    EXPECT_EQ(ed::RenameEditorKey(0x09), ed::RenameKeyAction::kCommit);
    EXPECT_EQ(ed::RenameEditorKey('A'), ed::RenameKeyAction::kPass);
}

TEST(MethodListRules, CommandStates) {
    using S = ed::CommandState;
    // A selection is its count and whether a special method is in it. One special method is enough
    // to block the commands that act on the selection, so `mixed` expects the same states as
    // `special` in every row. Rename is the one command that tells `one` from `two`.
    const ed::MethodSelection none{0, false}, special{1, true}, one{1, false}, two{2, false},
        mixed{2, true};
    // kDisabled and kNotOurs are different answers. Undo is known here and refused for every
    // selection, while the id 57601 is not one of the view's commands at all.
    const struct {
        UINT id;
        S none, special, one, two, mixed;
    } cases[] = {
        {ID_METHOD_NEW, S::kEnabled, S::kEnabled, S::kEnabled, S::kEnabled, S::kEnabled},
        {ID_METHOD_OPEN, S::kDisabled, S::kDisabled, S::kEnabled, S::kEnabled, S::kDisabled},
        {ID_RENAME_SELECTED, S::kDisabled, S::kDisabled, S::kEnabled, S::kDisabled, S::kDisabled},
        {ID_VIEW_PROPERTIES, S::kDisabled, S::kDisabled, S::kEnabled, S::kEnabled, S::kDisabled},
        {ID_EDIT_CLEAR, S::kDisabled, S::kDisabled, S::kEnabled, S::kEnabled, S::kDisabled},
        {ID_EDIT_COPY, S::kDisabled, S::kDisabled, S::kEnabled, S::kEnabled, S::kDisabled},
        {ID_EDIT_CUT, S::kDisabled, S::kDisabled, S::kEnabled, S::kEnabled, S::kDisabled},
        {ID_EDIT_FIND, S::kEnabled, S::kEnabled, S::kEnabled, S::kEnabled, S::kEnabled},
        {ID_EDIT_REPLACE, S::kEnabled, S::kEnabled, S::kEnabled, S::kEnabled, S::kEnabled},
        {ID_EDIT_UNDO, S::kDisabled, S::kDisabled, S::kDisabled, S::kDisabled, S::kDisabled},
        {ID_EDIT_CLEAR_ALL, S::kDisabled, S::kDisabled, S::kDisabled, S::kDisabled, S::kDisabled},
        {ID_ACTION_RESULTS_HTML, S::kDisabled, S::kDisabled, S::kDisabled, S::kDisabled,
         S::kDisabled},
        {ID_ACTION_PUSH, S::kDisabled, S::kDisabled, S::kDisabled, S::kDisabled, S::kDisabled},
        {ID_METHOD_SHOW_SELECTED, S::kEnabled, S::kEnabled, S::kEnabled, S::kEnabled, S::kEnabled},
        {57601, S::kNotOurs, S::kNotOurs, S::kNotOurs, S::kNotOurs, S::kNotOurs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The clipboard flag is false for the whole table, so Paste, which depends on it, is
        // checked apart below.
        EXPECT_EQ(ed::MethodCommandState(c.id, none, false), c.none);
        EXPECT_EQ(ed::MethodCommandState(c.id, special, false), c.special);
        EXPECT_EQ(ed::MethodCommandState(c.id, one, false), c.one);
        EXPECT_EQ(ed::MethodCommandState(c.id, two, false), c.two);
        EXPECT_EQ(ed::MethodCommandState(c.id, mixed, false), c.mixed);
    }
    // Paste follows the clipboard alone.
    EXPECT_EQ(ed::MethodCommandState(ID_EDIT_PASTE, special, true), S::kEnabled);
    // The two selections are chosen against the flag: Cut would be disabled for `special` and
    // enabled for `one`, just the reverse of what Paste answers here.
    EXPECT_EQ(ed::MethodCommandState(ID_EDIT_PASTE, one, false), S::kDisabled);
}

}  // namespace
