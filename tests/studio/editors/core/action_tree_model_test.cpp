// The trees' window-free rules, mostly as tables, and the round trip of a real application file
// through the load walk and the flattening: what the trees hand back is what was loaded.

#include "studio/editors/core/action_tree_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <unordered_map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/block_actions.h"
#include "model/external_actions.h"
#include "model/presentation_action.h"
#include "storage/storage_test_support.h"
#include "studio/editors/core/action_factory.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;
using namespace corvane::editors;

// The kind code of four characters, as the model spells it.
ActionKind KindOf(const char* code) {
    // The first character lands in the top byte, so "srch" gives 0x73726368. Four characters are
    // read, which is why the shorter code of the If is spelled with two blanks, "if  ". The casts
    // to uint8_t keep a character of 0x80 or above from spreading its sign bit over the other
    // bytes.
    return (ActionKind(uint8_t(code[0])) << 24) | (ActionKind(uint8_t(code[1])) << 16) |
           (ActionKind(uint8_t(code[2])) << 8) | ActionKind(uint8_t(code[3]));
}

TEST(OutputFlags, FollowTheTextsExceptResultsOfAssignAndPresentation) {
    struct Case {
        int type;
        bool results, noResults, error, push;
        WORD flags;
    };
    // Results text counts 1, no-results text 2, error text 4 and push 8: Mail with the second and
    // the fourth gives 2 + 8 = 0xA. Assign and Presentation drop the 1 even when the text is
    // there, so Assign with all four gives 0xE and not 0xF.
    const Case cases[] = {
        {kActionSearch, true, true, true, true, 0xF},
        {kActionSearch, false, false, false, false, 0x0},
        {kActionResults, true, false, false, false, 0x1},
        {kActionAssign, true, false, false, false, 0x0},
        {kActionAssign, true, true, true, true, 0xE},
        {kActionPresentation, true, false, true, false, 0x4},
        {kActionMail, false, true, false, true, 0xA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(OutputFlagsFor(c.type, c.results, c.noResults, c.error, c.push), c.flags);
    }
}

// One specification is filled step by step and asked under two types. The type passed in, not the
// specification, decides whether bit one is dropped: the same text gives 0x1 for Results and 0x0
// for Assign.
TEST(OutputFlags, AnEmptyResultsTextLeavesBitOneClear) {
    TQuerySpecification spec;
    EXPECT_EQ(OutputFlagsOf(kActionResults, &spec), 0);
    const CText html("<p>");
    spec.SetResultsOutput(&html);
    EXPECT_EQ(OutputFlagsOf(kActionResults, &spec), 0x1);
    EXPECT_EQ(OutputFlagsOf(kActionAssign, &spec), 0x0);
    // An entry may have no specification, as the file entry does, so null must give no flags.
    EXPECT_EQ(OutputFlagsOf(kActionResults, nullptr), 0x0);

    const CText none("<p>none</p>");
    const CText error("<p>failed</p>");
    spec.SetNoResultsOutput(&none);
    EXPECT_EQ(OutputFlagsOf(kActionResults, &spec), 0x3);
    spec.SetErrorOutput(&error);
    EXPECT_EQ(OutputFlagsOf(kActionResults, &spec), 0x7);
    spec.SetPushResults(true);
    EXPECT_EQ(OutputFlagsOf(kActionAssign, &spec), 0xE);
}

TEST(OutputFlags, APresentationCountsTheResultsItMakesNotTheStoredText) {
    // Outside the server a presentation makes no results text, whatever it stores.
    TPresentationSpecification presentation;
    const CText html("<p>");
    presentation.SetResultsOutput(&html);
    // The type passed is Results, which does count its results text. The 0 therefore comes from
    // the presentation object itself and not from the rule that drops the bit for the Presentation
    // type.
    EXPECT_EQ(OutputFlagsOf(kActionResults, &presentation), 0x0);
}

TEST(ActionTypes, DatabaseActionsContainersAndMarkers) {
    struct Case {
        int type;
        bool database, container;
        int markers;
    };
    // The file entry has a marker although it is not a container type, so the marker count can't
    // stand in for the container test. If and ElseIf have two markers: the first takes their own
    // children, the second the ElseIf or Else that continues them. The two builders are database
    // actions and containers at once.
    const Case cases[] = {
        {kActionRoot, false, false, 1},
        {kActionSearch, true, false, 0},
        {kActionBeginTransaction, true, false, 0},
        {kActionEndTransaction, false, false, 0},
        {kActionGroup, false, true, 1},
        {kActionIf, false, true, 2},
        {kActionElseIf, false, true, 2},
        {kActionElse, false, true, 1},
        {kActionObjectsLoop, false, true, 1},
        {kActionBreak, false, false, 0},
        {kActionSearchBuilder, true, true, 1},
        {kActionNewRecordBuilder, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(IsDatabaseActionType(c.type), c.database);
        EXPECT_EQ(IsContainerActionType(c.type), c.container);
        EXPECT_EQ(ContainerMarkerCount(c.type), c.markers);
    }
    EXPECT_EQ(ActionTypeName(kActionBeginTransaction), "Begin_Transaction");
    EXPECT_EQ(ActionTypeName(kActionCreateObject), "Create Object Instance");
    EXPECT_EQ(ActionTypeName(kActionElseIf), "Elseif");
    EXPECT_EQ(ActionTypeName(0), "");
    EXPECT_EQ(ActionTypeName(29), "");
}

TEST(ContainerMarkers, NamesCarryTheirNumber) {
    EXPECT_EQ(ContainerMarkerName(1), "ContainerSpecif__1");
    struct Case {
        const char* name;
        int number;
    };
    // The number is read only after the exact prefix with both underscores, so
    // "ContainerSpecif2__1" gives 0. It is read as a signed integer with leading blanks skipped:
    // "__ 4" gives 4 and "__-2" gives -2. Text without a number gives 0, the same answer as for a
    // name that is no marker at all.
    const Case cases[] = {
        {"ContainerSpecif__7", 7},  {"ContainerSpecif__12", 12}, {"ContainerSpecif_", 0},
        {"ContainerSpecif__", 0},   {"ContainerSpecif__x3", 0},  {"ContainerSpecif__ 4", 4},
        {"ContainerSpecif2__1", 0}, {"ContainerSpecif__-2", -2}, {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ContainerMarkerNumber(c.name), c.number);
    }
}

TEST(UniqueNames, BlanksStemsNumbersAndTheLengthLimit) {
    const CString long31 = "abcdefghijklmnopqrstuvwxyzABCD9";
    ASSERT_EQ(long31.GetLength(), 31);
    struct Case {
        const char* proposed;
        std::set<std::string> taken;
        const char* expected;
    };
    // Blanks turn into underscores before the name is looked up. A free name is kept; a taken one
    // loses its trailing digits and gets the first free number from 1, so "Copy12" becomes "Copy1"
    // and not "Copy13". A name of digits alone stays whole as the stem, hence "9" to "91". At 31
    // characters the stem is cut to make room: "...ABCDE" gives up its E for the 1.
    const Case cases[] = {
        {"Search", {}, "Search"},
        {"Search", {"search"}, "Search1"},
        {"Search1", {"Search", "Search1"}, "Search2"},
        {"While Loop", {}, "While_Loop"},
        {"While Loop", {"While_Loop"}, "While_Loop1"},
        {"9", {"9"}, "91"},
        {long31, {long31.GetString()}, "abcdefghijklmnopqrstuvwxyzABCD1"},
        {long31,
         {long31.GetString(), "abcdefghijklmnopqrstuvwxyzABCD1"},
         "abcdefghijklmnopqrstuvwxyzABCD2"},
        {"abcdefghijklmnopqrstuvwxyzABCDE",
         {"abcdefghijklmnopqrstuvwxyzABCDE"},
         "abcdefghijklmnopqrstuvwxyzABCD1"},
        {"Copy12", {"copy12"}, "Copy1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proposed);
        const auto taken = [&c](const CString& name) {
            for (const std::string& t : c.taken) {
                // Names that differ only in case count as the same, so "search" blocks "Search".
                if (name.CompareNoCase(t.c_str()) == 0)
                    return true;
            }
            return false;
        };
        const CString made = MakeUniqueName(c.proposed, taken);
        EXPECT_EQ(made, c.expected);
        EXPECT_LE(made.GetLength(), kMaxActionName);
    }
}

// A batch named through the index gets the names the rule gives one by one, each name made
// counting as taken for the next.
TEST(UniqueNames, AnIndexNamesABatchAsTheRuleDoesOneAtATime) {
    const std::string long31 = "abcdefghijklmnopqrstuvwxyzABCD9";
    // Every number from 1 to 65535 is used up for this stem, in lower case, so that the proposals
    // in "Search" also depend on the comparison ignoring case.
    std::vector<std::string> allSearch = {"Search"};
    for (int n = 1; n <= 65535; ++n)
        allSearch.push_back("search" + std::to_string(n));
    struct Case {
        const char* label;
        std::vector<std::string> taken;
        std::vector<std::string> proposed;
    };
    // In the first case "Row1" becomes Row4, the next "Row1" skips Row5 and becomes Row6, and "Row
    // 2" is free as Row_2. "ROW1" then finds 1 to 8 taken and becomes ROW9. In the length case the
    // numbers up to 9 replace one character, but from 10 on one more letter of the stem has to go
    // to stay within the limit.
    const Case cases[] = {
        {"one stem, gaps and case",
         {"Row1", "Row2", "row3", "Row5", "ROW8"},
         {"Row1", "Row1", "Row 2", "Row7", "ROW1", "Row", "Row1", "Row1", "Row6", "Row1"}},
        {"stems sharing a start",
         {"Top", "Top1", "Top12"},
         {"Top", "Top1", "To", "Top", "T1", "T"}},
        {"the length limit past nine", {long31}, std::vector<std::string>(12, long31)},
        {"a stem of digits", {"9", "91"}, {"9", "9", "95", "9"}},
        {"no number left", allSearch, {"Search", "Search 1", "Other", "Search"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::set<std::string> folded;
        // The set compares exactly, so names are lowered before they go in or are looked up. The
        // cast to unsigned char is needed because std::tolower is undefined for negative values
        // other than EOF.
        const auto fold = [](const CString& name) {
            std::string key = name.GetString();
            for (char& ch : key)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return key;
        };
        UniqueNames index;
        for (const std::string& name : c.taken) {
            folded.insert(fold(name.c_str()));
            index.Add(name.c_str());
        }
        for (const std::string& proposal : c.proposed) {
            const CString expected = MakeUniqueName(proposal.c_str(), [&](const CString& name) {
                return folded.count(fold(name)) != 0;
            });
            // An empty result means that no number was left. It is no name, so it must not count
            // as taken for the proposals that follow.
            if (!expected.IsEmpty())
                folded.insert(fold(expected));
            // Nothing adds the made name to the index here: MakeUnique records it itself. The set
            // beside it needs the insert above to stay in step.
            EXPECT_EQ(index.MakeUnique(proposal.c_str()), expected) << proposal;
        }
    }
    UniqueNames index;
    index.Add("Row1");
    EXPECT_EQ(index.MakeUnique("Row1"), "Row2");
    // Row2 was handed out one line earlier, so it is taken now although Add was not called for it.
    // The new name keeps the spelling of the proposal, "row", and not that of the names already
    // there.
    EXPECT_EQ(index.MakeUnique("row2"), "row3");
    EXPECT_TRUE(index.IsTaken("ROW3"));
}

// Checked against a map that keeps each name's first index, past the room asked for, with
// names that differ only in case or by a character, and the empty name.
TEST(FirstIndexByName, KeepsEachNamesFirstIndexAndGrows) {
    std::vector<std::string> names;
    // 3 and 700 share no factor, so the first 2100 names all differ and the last 900 repeat
    // earlier ones. "Row1" first appears at 1401, and the extra one added after the loop, at 3001,
    // must not replace that index.
    for (int i = 0; i < 3000; ++i)
        names.push_back((i % 3 == 0 ? "Row" : i % 3 == 1 ? "row" : "Top") + std::to_string(i % 700));
    names.push_back("");
    names.push_back("Row1");
    FirstIndexByName index(10);
    std::unordered_map<std::string, int> first;
    for (size_t i = 0; i < names.size(); ++i) {
        const auto expected = first.find(names[i]);
        // The lookup comes before the Add, so a name's first appearance must give -1 and a later
        // one the index of the first, also while the table is growing.
        EXPECT_EQ(index.Find(names[i]), expected != first.end() ? expected->second : -1)
            << names[i];
        index.Add(names[i], static_cast<int>(i));
        // emplace leaves an existing key alone, which makes the map keep the first index as the
        // table should.
        first.emplace(names[i], static_cast<int>(i));
    }
    for (const auto& [name, at] : first)
        EXPECT_EQ(index.Find(name), at) << name;
    EXPECT_EQ(index.Find("Row7000"), -1);
    // Case counts here, unlike in UniqueNames: "Row1" and "row1" are both stored, but "ROW1" was
    // never added.
    EXPECT_EQ(index.Find("ROW1"), -1);
}

TEST(Links, AnEqualValueKeepsThePreviousOne) {
    CString current = "A";
    CString previous = "P";
    // Setting the same value again must change nothing. If it shifted the values as a real change
    // does, previous would become "A" and the link from before the last change would be lost.
    SetLink(current, previous, "A");
    EXPECT_EQ(previous, "P");
    SetLink(current, previous, "B");
    EXPECT_EQ(current, "B");
    EXPECT_EQ(previous, "A");
}

TEST(Texts, LastPathPartAndSummaryLine) {
    const std::pair<const char*, const char*> paths[] = {
        {"C:\\apps\\shop.zaf", "shop.zaf"},
        {"/home/me/shop.zaf", "shop.zaf"},
        {"shop.zaf", "shop.zaf"},
        {"a\\b/c.zaf", "c.zaf"},
        {"dir/", ""},
        {"", ""},
    };
    for (const auto& [path, part] : paths)
        EXPECT_EQ(LastPathPart(path), part) << path;
    // A carriage return with its line feed becomes one blank, and so does a tab, while a line feed
    // standing alone stays in the text.
    EXPECT_EQ(SummaryLine("one\r\ntwo\tthree\nfour"), "one two three\nfour");
}

TEST(Texts, BranchTargetsAreCompletedAgainstTheHoldersFolder) {
    struct Case {
        const char *fullName, *documentName, *own, *expected;
    };
    // The full name wins over the document name, and a path that is absolute stays as it is.
    // Others are joined to the holder's folder with "." and ".." resolved; a holder without a
    // folder leaves the name unchanged. After a meta tag a leading slash does not make the rest
    // absolute: "<@VAR dir>/sub/other.zaf" lands in /srv/apps/sub. A name with nothing after its
    // tag gives an empty target.
    const Case cases[] = {
        {"other.zaf", "", "/srv/apps/shop.zaf", "/srv/apps/other.zaf"},
        {"", "other.zaf", "/srv/apps/shop.zaf", "/srv/apps/other.zaf"},
        {"../lib/./util.zaf", "", "/srv/apps/shop.zaf", "/srv/lib/util.zaf"},
        {"..\\lib\\util.zaf", "", "C:\\apps\\web\\shop.zaf", "C:\\apps\\lib\\util.zaf"},
        {"/abs/x.zaf", "", "/srv/apps/shop.zaf", "/abs/x.zaf"},
        {"D:\\x.zaf", "", "C:\\apps\\shop.zaf", "D:\\x.zaf"},
        {"other.zaf", "", "", "other.zaf"},
        {"other.zaf", "", "shop.zaf", "other.zaf"},
        {"", "", "/srv/apps/shop.zaf", ""},
        // A server reference names its file after its meta tags, beside the holder.
        {"", "<@CGIPATH><@APPFILEPATH>other.zaf", "/srv/apps/shop.zaf", "/srv/apps/other.zaf"},
        {"", "<@VAR dir>/sub/other.zaf", "/srv/apps/shop.zaf", "/srv/apps/sub/other.zaf"},
        {"", "<@VAR next>", "/srv/apps/shop.zaf", ""},
        {"kept.zaf", "<@VAR dir>/other.zaf", "/srv/apps/shop.zaf", "/srv/apps/kept.zaf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompleteBranchTarget(c.fullName, c.documentName, c.own), c.expected)
            << c.fullName << " | " << c.documentName << " | " << c.own;
}

TEST(CellTexts, FiveColumnsOfActionsAndTheFileEntry) {
    CellSource search;
    search.type = kActionSearch;
    search.name = "FindProducts";
    search.outputFlags = 7;
    search.hasSpec = true;
    search.summary = "SELECT *";
    search.dataSourceName = "shop";
    search.comments = "finds";
    // The copies keep the data source "shop", so "Cart" in column 3 shows that the object name
    // takes its place. The copy without a specification still holds "Cart" too, yet must show
    // "Unknown Object".
    CellSource object = search;
    object.type = kActionCreateObject;
    object.objectName = "Cart";
    CellSource noSpec = object;
    noSpec.hasSpec = false;
    CellSource root;
    root.type = kActionRoot;
    root.isRoot = true;
    root.name = "shop.zaf";
    root.summary = "ignored";
    root.rootComments = "The shop";
    struct Case {
        const CellSource* source;
        int column;
        const char* text;
    };
    const Case cases[] = {
        {&search, 0, "FindProducts"},   {&search, 1, "7"},     {&search, 2, "SELECT *"},
        {&search, 3, "shop"},           {&search, 4, "finds"}, {&object, 3, "Cart"},
        {&noSpec, 3, "Unknown Object"}, {&root, 2, ""},        {&root, 4, "The shop"},
        {&root, 0, "shop.zaf"},         {&search, 5, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CellText(*c.source, c.column), c.text) << c.column;
}

TEST(CellTexts, BranchTipsAndFitting) {
    EXPECT_EQ(BranchTipText("", "Target", "own.zaf"), "Target");
    // The file is left out when it is the holder's own, compared without regard to case.
    EXPECT_EQ(BranchTipText("OWN.zaf", "Target", "own.zaf"), "Target");
    EXPECT_EQ(BranchTipText("other.zaf", "Target", "own.zaf"), "other.zaf:Target");
    // The carriage return and the line feed each become a blank here, so the tip has two where
    // SummaryLine would give one.
    EXPECT_EQ(BranchTipText("", "a\r\nb", "own.zaf"), "a  b");
    const CString tip = BranchTipText("", std::string(100, 'x').c_str(), "own.zaf");
    // A long tip is cut to 80 characters with the dots included: 77 of the text and 3 dots.
    EXPECT_EQ(tip.GetLength(), 80);
    EXPECT_EQ(tip.Right(3), "...");
    EXPECT_EQ(tip.Left(77), CString(std::string(77, 'x').c_str()));

    const auto width = [](const CString& text) { return text.GetLength() * 10; };
    EXPECT_EQ(FitCellText("short", 50, width), "short");
    // At 10 units a character, 80 units hold eight: "much " with its blank and three dots. The
    // first character is kept even when it doesn't fit, so "abc" in 5 units still gives "a...".
    EXPECT_EQ(FitCellText("much too long", 80, width), "much ...");
    EXPECT_EQ(FitCellText("abc", 5, width), "a...");
}

TEST(ColumnWidths, InitialSplitAndResizing) {
    // The first four columns take 30, 8, 30 and 17 percent of the width, and the last takes what
    // remains. The second argument comes off that last column, so 16 turns 150 into 134.
    const ColumnWidths initial = InitialColumnWidths(1000, 0);
    EXPECT_EQ(initial.width[0], 300);
    EXPECT_EQ(initial.width[1], 80);
    EXPECT_EQ(initial.width[2], 300);
    EXPECT_EQ(initial.width[3], 170);
    EXPECT_EQ(initial.width[4], 150);
    EXPECT_EQ(InitialColumnWidths(1000, 16).width[4], 134);

    // The first four widths are scaled by new over old width, here by half, and the last is the
    // remainder: 500 - 150 - 40 - 150 - 85 = 75. Pixels lost in rounding thus end up in the last
    // column.
    const ColumnWidths half = ResizeColumnWidths(initial, 1000, 500, 0);
    EXPECT_EQ(half.width[0], 150);
    EXPECT_EQ(half.width[1], 40);
    EXPECT_EQ(half.width[3], 85);
    EXPECT_EQ(half.width[4], 500 - 150 - 40 - 150 - 85);

    // A column scaled down to nothing stays at 0 and takes one pixel from the last column.
    ColumnWidths narrow = initial;
    narrow.width[1] = 1;
    const ColumnWidths shrunk = ResizeColumnWidths(narrow, 1000, 400, 0);
    EXPECT_EQ(shrunk.width[1], 0);
    EXPECT_EQ(shrunk.width[4], 400 - 120 - 1 - 120 - 68);
}

TEST(ReloadQuestion, AskedOnceAtATimeNeverAfterNoNeverForRunOnly) {
    ReloadQuestion question;
    int asked = 0;
    // The comma expression counts the call and then gives the answer, so asked shows whether the
    // question was really put. With true as the first argument the answer is FALSE without asking.
    EXPECT_FALSE(question.Ask(true, nullptr, [&] { return ++asked, TRUE; }));
    EXPECT_EQ(asked, 0);

    // While the question is open a second request gets the last answer without asking.
    BOOL inner = TRUE;
    const BOOL outer = question.Ask(
        false, [&] { EXPECT_FALSE(question.IsArmed()); },
        [&] {
            ++asked;
            // inner starts as TRUE, so the FALSE expected below can only come from this nested
            // call. Its own question must stay unasked, or asked would reach 2.
            inner = question.Ask(false, nullptr, [&] { return ++asked, TRUE; });
            return TRUE;
        });
    EXPECT_TRUE(outer);
    EXPECT_FALSE(inner);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(question.IsArmed());

    EXPECT_FALSE(question.Ask(false, nullptr, [&] { return ++asked, FALSE; }));
    EXPECT_EQ(asked, 2);
    // After a refusal the next request gets FALSE at once, even though its question would answer
    // TRUE.
    EXPECT_TRUE(question.IsRefused());
    EXPECT_FALSE(question.Ask(false, nullptr, [&] { return ++asked, TRUE; }));
    EXPECT_EQ(asked, 2);
}

// --- The load walk and the flattening over examples/every_action.zaf ---

class LoadedFile : public ::testing::Test {
protected:
    void SetUp() override {
        bytes = corvane::test::ReadFile(storagetest::ExamplesFolder() + "/every_action.zaf");
        ASSERT_FALSE(bytes.empty());
        ASSERT_EQ(storagetest::LoadFromMemory(file, bytes, "every_action.zaf"), kStorageOk);
        // The call raises counter to the highest marker number it meets; BuildEntries numbers its
        // own marker from there. The specifications and markers it returns belong to the fixture.
        actions = LoadActionTree(file.GetActionTree(), counter);
    }
    // This also runs when SetUp stopped at a failed assertion; actions is then empty and there is
    // nothing to delete. The file entry's marker is not in actions and is freed by its unique_ptr.
    void TearDown() override {
        for (LoadedAction& action : actions) {
            delete action.spec;
            for (TContainerSpecification* marker : action.containers)
                delete marker;
        }
    }
    const LoadedAction* Find(const char* name) const {
        for (const LoadedAction& action : actions) {
            if (action.name == name)
                return &action;
        }
        return nullptr;
    }
    // The entries as the tree control makes them: each under the action its link names, else
    // under the file entry, which gets a marker of its own.
    void BuildEntries() {
        root.type = kActionRoot;
        rootMarker = std::make_unique<TContainerSpecification>();
        // The number after the highest one loaded can't clash with a marker of the file. This
        // relies on SetUp having set counter first.
        rootMarker->SetName(CText(ContainerMarkerName(++counter).GetString()));
        root.containers.push_back(rootMarker.get());
        // The full size is set before the loop because byName and the children lists hold pointers
        // into this vector, and growing it later would leave them dangling.
        entries.resize(actions.size());
        std::map<std::string, TreeEntry*> byName;
        for (size_t i = 0; i < actions.size(); ++i) {
            TreeEntry& entry = entries[i];
            entry.type = actions[i].type;
            entry.name = actions[i].name;
            entry.spec = actions[i].spec;
            entry.containers = actions[i].containers;
            // A parent is found only if it stands earlier in actions than its child. An empty or
            // unknown link puts the entry under the file entry, as with "Welcome". The entry's own
            // name is added after the lookup, so it can't become its own parent.
            const auto parent = byName.find(actions[i].parentLink.GetString());
            (parent != byName.end() ? parent->second : &root)->children.push_back(&entry);
            byName[entry.name.GetString()] = &entry;
        }
    }

    std::string bytes;
    TZeltaFile file{0};
    int counter = 0;
    std::vector<LoadedAction> actions;
    TreeEntry root;
    std::unique_ptr<TContainerSpecification> rootMarker;
    std::vector<TreeEntry> entries;
};

TEST_F(LoadedFile, EveryActionBecomesOneItemWithItsMarkersAndLink) {
    ASSERT_EQ(actions.size(), 30u);
    struct Case {
        const char* name;
        int type;
        const char* parentLink;
        size_t markers;
    };
    // A link names the enclosing action and not a marker. FewFound and NoneFound therefore have an
    // empty link like the If they continue, and only the flattening ties them to its chain.
    const Case cases[] = {
        {"Welcome", kActionResults, "", 0},
        {"AnyFound", kActionIf, "", 2},
        {"ShowProducts", kActionPresentation, "AnyFound", 0},
        {"FewFound", kActionElseIf, "", 2},
        {"AddProduct", kActionInsert, "FewFound", 0},
        {"NoneFound", kActionElse, "", 1},
        {"FixCategory", kActionUpdate, "NoneFound", 0},
        {"Notify", kActionGroup, "", 1},
        {"WriteLog", kActionFile, "Notify", 0},
        {"StopRetry", kActionBreak, "Retry", 0},
        {"RunJava", kActionExternal, "EachItem", 0},
        {"Done", kActionReturn, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadedAction* action = Find(c.name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->type, c.type);
        EXPECT_EQ(action->parentLink, c.parentLink);
        EXPECT_EQ(action->containers.size(), c.markers);
    }
    // The counter stands at the highest marker number the file holds.
    int highest = 0;
    for (const LoadedAction& action : actions) {
        for (TContainerSpecification* marker : action.containers)
            highest = std::max(highest, ContainerMarkerNumber(marker->GetName().GetString()));
    }
    EXPECT_GT(highest, 0);
    EXPECT_EQ(counter, highest);
    // Copies, never the model's own objects.
    TActionNode* first = file.GetActionTree()->firstChild;
    ASSERT_NE(first, nullptr);
    // The fixture deletes its specifications while the file still holds its own, so a shared
    // pointer here would be freed twice.
    EXPECT_NE(actions.front().spec, first->specification);
}

TEST_F(LoadedFile, TheFlatListRebuildsTheSameFile) {
    BuildEntries();
    const std::vector<TQuerySpecification*> flat = CollectSpecifications(root);
    // The count is an upper bound for the size of the list, not necessarily the exact size.
    EXPECT_LE(static_cast<int>(flat.size()), CountSpecifications(root));
    EXPECT_EQ(flat.front()->GetKind(), kKindContainer);
    // The ElseIf and the Else hang on the second marker of what they continue.
    std::map<std::string, std::string> parentOf;
    // Markers are in the list too, under names of their own. A parent is given as the name of a
    // marker, which is why the checks below compare with containers[0] and containers[1] and not
    // with action names.
    for (TQuerySpecification* spec : flat) {
        CText parent;
        spec->GetParentName(parent);
        parentOf[Str(spec->GetName())] = Str(parent);
    }
    EXPECT_EQ(parentOf["FewFound"], Str(Find("AnyFound")->containers[1]->GetName()));
    EXPECT_EQ(parentOf["NoneFound"], Str(Find("FewFound")->containers[1]->GetName()));
    EXPECT_EQ(parentOf["ShowProducts"], Str(Find("AnyFound")->containers[0]->GetName()));

    TActionNode* rebuilt =
        TZeltaFile::BuildTreeFromList(flat.data(), static_cast<uint32_t>(flat.size()));
    ASSERT_NE(rebuilt, nullptr);
    file.SetActionTree(rebuilt);
    // Comparing the saved bytes covers order, nesting and contents together: a parent, a text or a
    // marker number that changed on the way would show up here.
    EXPECT_EQ(storagetest::SaveToBytes(file), bytes);
}

TEST_F(LoadedFile, AMoveAndARenameReachTheFlatList) {
    BuildEntries();
    // WriteLog moves before SendReport inside Notify and is renamed.
    TreeEntry* notify = nullptr;
    for (TreeEntry& entry : entries) {
        if (entry.name == "Notify")
            notify = &entry;
    }
    ASSERT_NE(notify, nullptr);
    ASSERT_EQ(notify->children.size(), 2u);
    std::swap(notify->children[0], notify->children[1]);
    // Only the entry is renamed; its specification still says "WriteLog". The flattening has to
    // put the entry's name into what it returns. The const_cast is allowed because the entry
    // itself lives in the fixture's non-const vector.
    const_cast<TreeEntry*>(notify->children[0])->name = "WriteLogFirst";
    const std::vector<TQuerySpecification*> flat = CollectSpecifications(root);
    std::vector<std::string> order;
    for (TQuerySpecification* spec : flat)
        order.push_back(Str(spec->GetName()));
    const auto at = [&order](const char* name) {
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    EXPECT_LT(at("Notify"), at("WriteLogFirst"));
    EXPECT_LT(at("WriteLogFirst"), at("SendReport"));
    // A name that isn't found gives the size of the list as its position, so this equality says
    // that the old name is gone.
    EXPECT_EQ(at("WriteLog"), static_cast<long>(order.size()));
    // The list holds objects of its own, apart from the entries' specifications that TearDown
    // deletes, so they are freed here. The round trip test puts them into the rebuilt tree
    // instead.
    for (TQuerySpecification* spec : flat)
        delete spec;
}

}  // namespace

namespace {

TEST(NewActions, SpecificationsAndEditorFramesByType) {
    struct Case {
        int type;
        const char* kind;  // null: none
        unsigned frame;
    };
    // The file entry gets no specification, while numbers that are no type, such as 0, 29 and -7,
    // still get a plain one of kind "null", the kind Results has as well. A frame of 0 means that
    // no editor frame opens; If, ElseIf and Else share frame 144.
    const Case cases[] = {
        {kActionRoot, nullptr, 0},
        {0, "null", 0},
        {kActionSearch, "srch", 108},
        {kActionDelete, "dele", 109},
        {kActionResults, "null", 106},
        {kActionPresentation, "pres", 123},
        {kActionExternal, "aevt", 115},
        {kActionGroup, "grop", 0},
        {kActionIf, "if  ", 144},
        {kActionElseIf, "elif", 144},
        {kActionElse, "else", 144},
        {kActionBreak, "brek", 0},
        {kActionBranch, "bran", 107},
        {kActionReturn, "stop", 0},
        {kActionSearchBuilder, "sgrp", 105},
        {kActionNewRecordBuilder, "igrp", 112},
        {29, "null", 0},
        {-7, "null", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The caller owns the new specification. It comes without a name, which has to be set
        // separately.
        std::unique_ptr<TQuerySpecification> spec(CreateSpecification(c.type));
        if (c.kind == nullptr) {
            EXPECT_EQ(spec, nullptr);
        } else {
            ASSERT_NE(spec, nullptr);
            EXPECT_EQ(spec->GetKind(), KindOf(c.kind));
            EXPECT_EQ(spec->GetName().GetLength(), 0u);
        }
        EXPECT_EQ(EditorFrameResource(c.type), c.frame);
    }
    // A new External action is an event still to be chosen.
    std::unique_ptr<TQuerySpecification> external(CreateSpecification(kActionExternal));
    auto* event = dynamic_cast<TExternalQuerySpecification*>(external.get());
    ASSERT_NE(event, nullptr);
    // 0x20 is a blank, so class and code are four blanks each: nothing chosen yet.
    EXPECT_EQ(event->GetEventClass(), 0x20202020u);
    EXPECT_EQ(event->GetEventCode(), 0x20202020u);
    EXPECT_EQ(event->GetExternalKind(), MakeKind("exev"));
}

}  // namespace
