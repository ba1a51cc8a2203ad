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
        const auto taken = [&](const std::string& name) { return c.taken.count(name) != 0; };
        EXPECT_EQ(ed::MakeUniqueMethodName(c.wanted, taken), c.made);
    }
    const std::string full(31, 'a');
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
    for (const auto& c : cases)
        EXPECT_EQ(ed::CheckNewMethodName(c.typed, "Add", taken), c.verdict) << c.typed;
}

TEST(MethodListRules, MoveMethodKeepsTheBodies) {
    TClassDef cart(CText("Cart"));
    for (const char* name : {"A", "B", "C"})
        cart.AddMethod(CText(name))->comments = CText((std::string("about ") + name).c_str());
    const auto order = [&] {
        std::string out;
        for (const TMethodDef& method : cart.methods)
            out += std::string(method.name.GetString()) + ":" + method.comments.GetString() + " ";
        return out;
    };
    EXPECT_TRUE(ed::MoveMethod(cart.methods, "C", "A"));
    EXPECT_EQ(order(), "C:about C A:about A B:about B ");
    EXPECT_TRUE(ed::MoveMethod(cart.methods, "C", ""));
    EXPECT_EQ(order(), "A:about A B:about B C:about C ");
    EXPECT_TRUE(ed::MoveMethod(cart.methods, "A", "Nowhere"));
    EXPECT_EQ(order(), "B:about B C:about C A:about A ");
    EXPECT_FALSE(ed::MoveMethod(cart.methods, "a", "B"));
    EXPECT_EQ(order(), "B:about B C:about C A:about A ");
}

// Open method windows hold their method's address: moving or removing another method keeps it.
TEST(MethodListRules, MethodsKeepTheirAddressesWhenOthersMoveOrGo) {
    TClassDef cart(CText("Cart"));
    std::vector<std::pair<std::string, const TMethodDef*>> held;
    for (const char* name : {"A", "B", "C", "D"})
        held.emplace_back(name, cart.AddMethod(CText(name)));
    EXPECT_TRUE(ed::MoveMethod(cart.methods, "D", "A"));
    EXPECT_TRUE(ed::MoveMethod(cart.methods, "A", ""));
    cart.methods.remove_if([](const TMethodDef& method) { return method.name == CText("B"); });
    for (const auto& [name, method] : held) {
        if (name != "B")
            EXPECT_EQ(cart.FindMethod(CText(name.c_str())), method) << name;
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
        ed::RenameClicks clicks(500);
        EXPECT_EQ(clicks.Delay(), 510u);
        for (const auto& [event, at] : c.events) {
            switch (event) {
                case kSelectionChanged:
                    clicks.SelectionChanged();
                    break;
                case kRelease:
                    clicks.ReleaseOnCaretRow(at);
                    break;
                case kDoubleClick:
                    clicks.DoubleClick();
                    break;
                case kKey:
                    clicks.KeyDown();
                    break;
            }
        }
        EXPECT_EQ(clicks.TimerElapsed(c.timer) == ed::RenameClicks::Timer::kOpen, c.opens);
        // The timer is spent; a later slow click opens again, also when the timer comes early.
        EXPECT_FALSE(clicks.IsArmed());
        EXPECT_TRUE(clicks.ReleaseOnCaretRow(5000));
        EXPECT_EQ(clicks.TimerElapsed(5490), ed::RenameClicks::Timer::kEarly);
        EXPECT_EQ(clicks.Remaining(5490), 20u);
        EXPECT_EQ(clicks.TimerElapsed(5510), ed::RenameClicks::Timer::kOpen);
    }
}

TEST(MethodListRules, EditorKeys) {
    EXPECT_EQ(ed::RenameEditorKey(0x1B), ed::RenameKeyAction::kDiscard);
    EXPECT_EQ(ed::RenameEditorKey(0x0D), ed::RenameKeyAction::kCommit);
    EXPECT_EQ(ed::RenameEditorKey(0x09), ed::RenameKeyAction::kCommit);
    EXPECT_EQ(ed::RenameEditorKey('A'), ed::RenameKeyAction::kPass);
}

TEST(MethodListRules, CommandStates) {
    using S = ed::CommandState;
    const ed::MethodSelection none{0, false}, special{1, true}, one{1, false}, two{2, false},
        mixed{2, true};
    const struct {
        UINT id;
        S none, special, one, two, mixed;
    } cases[] = {
        {ed::kCmdNewMethod, S::kEnabled, S::kEnabled, S::kEnabled, S::kEnabled, S::kEnabled},
        {ed::kCmdOpenMethod, S::kDisabled, S::kDisabled, S::kEnabled, S::kEnabled, S::kDisabled},
        {ed::kCmdRenameMethod, S::kDisabled, S::kDisabled, S::kEnabled, S::kDisabled, S::kDisabled},
        {ed::kCmdProperties, S::kDisabled, S::kDisabled, S::kEnabled, S::kEnabled, S::kDisabled},
        {ed::kCmdEditClear, S::kDisabled, S::kDisabled, S::kEnabled, S::kEnabled, S::kDisabled},
        {ed::kCmdEditCopy, S::kDisabled, S::kDisabled, S::kEnabled, S::kEnabled, S::kDisabled},
        {ed::kCmdEditCut, S::kDisabled, S::kDisabled, S::kEnabled, S::kEnabled, S::kDisabled},
        {ed::kCmdEditFind, S::kEnabled, S::kEnabled, S::kEnabled, S::kEnabled, S::kEnabled},
        {ed::kCmdEditReplace, S::kEnabled, S::kEnabled, S::kEnabled, S::kEnabled, S::kEnabled},
        {ed::kCmdEditUndo, S::kDisabled, S::kDisabled, S::kDisabled, S::kDisabled, S::kDisabled},
        {ed::kCmdEditClearAll, S::kDisabled, S::kDisabled, S::kDisabled, S::kDisabled,
         S::kDisabled},
        {ed::kCmdResultsHtml, S::kDisabled, S::kDisabled, S::kDisabled, S::kDisabled, S::kDisabled},
        {ed::kCmdPush, S::kDisabled, S::kDisabled, S::kDisabled, S::kDisabled, S::kDisabled},
        {ed::kCmdShowSelectedMethods, S::kEnabled, S::kEnabled, S::kEnabled, S::kEnabled,
         S::kEnabled},
        {57601, S::kNotOurs, S::kNotOurs, S::kNotOurs, S::kNotOurs, S::kNotOurs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ed::MethodCommandState(c.id, none, false), c.none);
        EXPECT_EQ(ed::MethodCommandState(c.id, special, false), c.special);
        EXPECT_EQ(ed::MethodCommandState(c.id, one, false), c.one);
        EXPECT_EQ(ed::MethodCommandState(c.id, two, false), c.two);
        EXPECT_EQ(ed::MethodCommandState(c.id, mixed, false), c.mixed);
    }
    // Paste follows the clipboard alone.
    EXPECT_EQ(ed::MethodCommandState(ed::kCmdEditPaste, special, true), S::kEnabled);
    EXPECT_EQ(ed::MethodCommandState(ed::kCmdEditPaste, one, false), S::kDisabled);
}

}  // namespace
