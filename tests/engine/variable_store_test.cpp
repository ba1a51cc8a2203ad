/*
 * Exercises VariableHeapStore from the outside: values are filed under a name and a user key, read
 * back as copies, and compared as plain text. Lookup takes ownership of each copy, and Show and
 * Table turn it into one string, so scalars, slices and whole arrays can all be checked with
 * string equality. Tests on the Prices fixture start from a small filled table, and those on
 * ManualClock replace the process-wide tick source, which has to be put back afterwards. Two long
 * tests run seeded random operations against the store and a std::map side by side, and compare
 * the two. Objects that receive callbacks are declared before the store, so that they outlive it.
 */
#include "engine/variable_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/monotonic_clock.h"
#include "release_log.h"

namespace variable_store_test {
namespace {

using Owned = std::unique_ptr<Variable>;

// Copies by length instead of stopping at a zero byte, and maps a null pointer to the empty
// string, because building a std::string from null is not allowed.
std::string Bytes(const char* data, uint32_t length) {
    return data != nullptr ? std::string(data, length) : "";
}

// The cast is unchecked, so the variable must really be a scalar. Show tests GetKind before it
// comes here.
std::string Text(const Variable& variable) {
    const auto& scalar = static_cast<const Scalar&>(variable);
    return Bytes(scalar.GetData(), scalar.GetLength());
}

// The cast needs a real array. Row 0 holds the column headings and column 0 the row names, so data
// cells start at 1,1.
std::string Cell(const Variable& variable, uint32_t row, uint32_t column) {
    const auto& array = static_cast<const Array&>(variable);
    return Bytes(array.GetElementData(row, column), array.GetElementLength(row, column));
}

// Rows of cells joined with "|" and rows with "/", headings included.
std::string Table(const Variable& variable) {
    const auto& array = static_cast<const Array&>(variable);
    std::string out;
    // Both loops include their upper bound, since GetRows and GetColumns leave out the heading row
    // and column. A 1 x 1 array whose single data cell is "z" therefore has four cells and reads
    // "|/|z".
    for (uint32_t r = 0; r <= array.GetRows(); ++r) {
        for (uint32_t c = 0; c <= array.GetColumns(); ++c) {
            out += Cell(array, r, c);
            out += c < array.GetColumns() ? "|" : "";
        }
        out += r < array.GetRows() ? "/" : "";
    }
    return out;
}

Owned Lookup(VariableStore& store, const char* name, const char* key) {
    // Starts as null so that a lookup that finds nothing yields an empty Owned. The return value
    // can then be ignored, and callers test the pointer instead.
    Variable* out = nullptr;
    store.GetVariable(name, key, &out);
    return Owned(out);
}

// What a lookup gives, as one text: "-" when nothing, the value of a scalar, "[...]" for an
// array.
std::string Show(VariableStore& store, const char* name, const char* key) {
    const Owned found = Lookup(store, name, key);
    if (!found) {
        return "-";
    }
    // The brackets keep an array apart from a scalar with the same text: a scalar "|/|z" would
    // read without them.
    return found->GetKind() == Variable::kKindScalar ? Text(*found) : "[" + Table(*found) + "]";
}

// Cells are given row by row, headings first, with columns + 1 cells to a row. For a 3 x 4 table
// the width is 5, so cell 7 goes to row 7 / 5 = 1, column 7 % 5 = 2.
Array MakeArray(uint32_t rows, uint32_t columns, const std::vector<std::string>& cells) {
    Array array("v", "K", nullptr, rows, columns);
    for (uint32_t i = 0; i < cells.size(); ++i) {
        const uint32_t width = columns + 1;
        array.SetElement(i / width, i % width, cells[i].data(),
                         static_cast<uint32_t>(cells[i].size()));
    }
    return array;
}

// x is a 3 x 4 table with names on both sides; s a scalar.
class Prices : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so every test starts from its own fresh store with x
    // and s under user "K".
    void SetUp() override { Fill(store); }

    // Static and given its store, so that a test can also fill stores of its own. An ASSERT in
    // here leaves Fill but not the calling test.
    static void Fill(VariableStore& store) {
        const Array x = MakeArray(3, 4, {"",      "Id", "Price", "Qty", "Note",  //
                                         "Smith", "1",  "10",    "100", "a",     //
                                         "Jones", "2",  "20",    "200", "b",     //
                                         "Brown", "3",  "30",    "300", "c"});
        ASSERT_EQ(store.Assign(nullptr, "x", "K", x), VariableStore::kAssigned);
        ASSERT_EQ(store.SetScalar(nullptr, "s", "K", "plain", 5, 0, nullptr),
                  VariableStore::kAssigned);
    }

    VariableHeapStore store;
};

// A copy is named with the stored spelling of the variable followed by the index text just as it
// was asked: "X[ 2 ,\t3 ]" comes back as "x[ 2 ,\t3 ]". A cell outside the table still gives a
// copy, with empty text, whereas an index on a scalar gives nothing.
TEST_F(Prices, IndexedLookupsCopyCellsRowsAndColumns) {
    struct Case {
        const char* name;
        const char* copyName;  // null when nothing comes back
        // Null skips the text comparison; the size of that one result is checked after the loop.
        const char* shown;
    };
    const Case cases[] = {
        {"x[2,3]", "x[2,3]", "200"},
        {"X[ 2 ,\t3 ]", "x[ 2 ,\t3 ]", "200"},
        {"x[Jones,Price]", "x[Jones,Price]", "20"},
        {"x[0,2]", "x[0,2]", "Price"},
        {"x[9,9]", "x[9,9]", ""},
        {"x[Nobody,2]", "x[Nobody,2]", "Price"},  // a row name nobody has is the heading row
        {"x[*,2]", "x[*,2]", "[|Price/Smith|10/Jones|20/Brown|30]"},
        {"x[*,Qty]", "x[*,Qty]", "[|Qty/Smith|100/Jones|200/Brown|300]"},
        {"x[Brown,*]", "x[Brown,*]", "[|Id|Price|Qty|Note/Brown|3|30|300|c]"},
        {"x[*,*]", "x[*,*]", nullptr},
        {"s[1,1]", nullptr, "-"},
        {"s", "s", "plain"},
        {"nothing", nullptr, "-"},
        {"x[2,3", nullptr, "-"},  // without "]" it is all name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Asks with "k" although the values were filed under "K", so each case also checks that
        // user keys ignore case. The Show call below asks with "K".
        const Owned found = Lookup(store, c.name, "k");
        ASSERT_EQ(found != nullptr, c.copyName != nullptr);
        if (found) {
            // Reached with a name to compare against, because the assertion above has already made
            // found and copyName agree on being null.
            EXPECT_STREQ(found->Name().GetString(), c.copyName);
        }
        if (c.shown != nullptr) {
            EXPECT_EQ(Show(store, c.name, "K"), c.shown);
        }
    }
    const Owned whole = Lookup(store, "x[*,*]", "K");
    // The counts leave out headings, so the 4 x 5 cells filed by Fill are reported as 3 and 4.
    EXPECT_EQ(static_cast<const Array&>(*whole).GetRows(), 3u);
    EXPECT_EQ(static_cast<const Array&>(*whole).GetColumns(), 4u);
}

// Each case assigns once and then reads a probe. For refused assignments the probe shows that the
// old content is still there; for accepted ones it often reaches the cell by another spelling,
// such as writing x[Brown,Note] and reading x[3,4].
TEST_F(Prices, AssignWritesCellsRowsAndColumnsAndSaysWhy) {
    const Scalar nine("v", "K", nullptr, "9", 1);
    // The headings of these values are left empty on purpose. Assigned to a column or row of x
    // they must not wipe the stored headings, so x[*,2] still reads "Price" and "Smith"
    // afterwards. Assigned to the whole of x they do replace them, which gives "[|/|z]".
    const Array column3 = MakeArray(3, 1, {"", "", "", "a", "", "b", "", "c"});
    const Array column2 = MakeArray(2, 1, {"", "", "", "a", "", "b"});
    const Array row4 = MakeArray(1, 4, {"", "", "", "", "", "", "p", "q", "r", "s"});
    // A 1 x 1 array also fits a single cell: assigned to x[3,2], its data cell "z" is what gets
    // written.
    const Array square = MakeArray(1, 1, {"", "", "", "z"});
    struct Case {
        const char* name;
        const Variable* value;
        int32_t status;
        const char* probe;
        const char* shown;
    };
    // An index counts when the name holds an array. On the scalar s, or on a name not yet filed,
    // the index is dropped and the value is stored under the bare name, so new[2,3] makes a scalar
    // "new". A scalar given to a whole row or column, or an index with one part, is kBadIndex,
    // while an array of the wrong size is kDimensionsDiffer.
    const Case cases[] = {
        {"x[2,3]", &nine, VariableStore::kAssigned, "x[2,3]", "9"},
        {"x[Brown,Note]", &nine, VariableStore::kAssigned, "x[3,4]", "9"},
        {"x[0,0]", &nine, VariableStore::kAssigned, "x[0,0]", "9"},
        {"x[4,1]", &nine, VariableStore::kBadIndex, "x[2,1]", "2"},
        {"x[1,5]", &nine, VariableStore::kBadIndex, "x[1,1]", "1"},
        {"x[*,2]", &nine, VariableStore::kBadIndex, "x[1,2]", "10"},
        {"x[2]", &nine, VariableStore::kBadIndex, "x[2,1]", "2"},
        {"x[*,2]", &column3, VariableStore::kAssigned, "x[*,2]",
         "[|Price/Smith|a/Jones|b/Brown|c]"},
        {"x[*,Qty]", &column3, VariableStore::kAssigned, "x[*,3]",
         "[|Qty/Smith|a/Jones|b/Brown|c]"},
        {"x[*,2]", &column2, VariableStore::kDimensionsDiffer, "x[1,2]", "10"},
        {"x[*,7]", &column3, VariableStore::kBadIndex, "x[1,1]", "1"},
        {"x[Jones,*]", &row4, VariableStore::kAssigned, "x[2,*]",
         "[|Id|Price|Qty|Note/Jones|p|q|r|s]"},
        {"x[2,*]", &column3, VariableStore::kDimensionsDiffer, "x[2,1]", "2"},
        {"x[3,2]", &square, VariableStore::kAssigned, "x[3,2]", "z"},
        {"x[*,*]", &square, VariableStore::kAssigned, "x", "[|/|z]"},
        {"x", &square, VariableStore::kAssigned, "x", "[|/|z]"},
        {"x", &nine, VariableStore::kAssigned, "x", "9"},
        {"s", &column2, VariableStore::kAssigned, "s", "[|/|a/|b]"},
        {"s[1,1]", &nine, VariableStore::kAssigned, "s", "9"},
        {"new[2,3]", &nine, VariableStore::kAssigned, "new", "9"},
        {"", &nine, VariableStore::kNotAssigned, "", "-"},
        {"bad[", &nine, VariableStore::kNotAssigned, "bad", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hides the fixture's store. A fresh one for each case keeps an earlier assignment, such
        // as x turned into a scalar, from changing what later cases see.
        VariableHeapStore store;
        Fill(store);
        Variable* out = nullptr;
        EXPECT_EQ(store.Assign(&out, c.name, "K", *c.value), c.status);
        // Takes ownership at once, so the copy is freed even if a later check in this round fails.
        // It may be empty, which the last check allows for.
        Owned copy(out);
        EXPECT_EQ(Show(store, c.probe, "K"), c.shown);
        // Fill files x and s. One case adds a name, so its count is 3, and in the others,
        // replaced, refused or written by cell, it stays at 2.
        EXPECT_EQ(store.CountUserVariables("K"), std::string(c.name) == "new[2,3]" ? 3u : 2u);
        if (c.status == VariableStore::kAssigned && copy) {
            EXPECT_STREQ(copy->Name().GetString(), c.name) << "the copy is what the name reads";
        }
    }
}

TEST_F(Prices, WritesThroughCopiesReachTheStore) {
    // The cell is asked for by row and column names and read back by numbers: Smith is row 1 and
    // Qty is column 3. The write has to reach both the copy and the stored table.
    Owned cell = Lookup(store, "x[Smith,Qty]", "K");
    ASSERT_TRUE(store.SetValueThroughCopy(cell.get(), "new", 3));
    EXPECT_EQ(Text(*cell), "new");
    EXPECT_EQ(Show(store, "x[1,3]", "K"), "new");

    Owned plain = Lookup(store, "s", "K");
    // The sequence is read before the write and compared with that of a new lookup, since it is
    // the stored variable whose number must grow.
    const uint32_t before = plain->GetSequence();
    ASSERT_TRUE(store.SetValueThroughCopy(plain.get(), "changed", 7));
    EXPECT_EQ(Show(store, "s", "K"), "changed");
    EXPECT_GT(Lookup(store, "s", "K")->GetSequence(), before);

    // A copy of a row is no scalar, and a cell outside the table has no home.
    Owned row = Lookup(store, "x[1,*]", "K");
    EXPECT_FALSE(store.SetValueThroughCopy(row.get(), "no", 2));
    // Lookup returns an empty scalar copy for a cell outside the table, so this write gets past
    // the kind of check that stops the row copy and is refused for want of a cell.
    Owned outside = Lookup(store, "x[9,1]", "K");
    const uint32_t sequence = Lookup(store, "x", "K")->GetSequence();
    EXPECT_FALSE(store.SetValueThroughCopy(outside.get(), "no", 2));
    EXPECT_EQ(Text(*outside), "") << "a refused write leaves the copy as it was";
    EXPECT_GT(Lookup(store, "x", "K")->GetSequence(), sequence)
        << "the stored variable is marked changed even when the write is refused";

    // Looked up after the earlier writes, so this copy starts out equal to the stored x. The calls
    // below must change both alike for the table comparison further down to hold.
    Owned array = Lookup(store, "x", "K");
    EXPECT_EQ(store.SetArrayElement(array.get(), 3, 4, "end", 3), VariableStore::kAssigned);
    EXPECT_EQ(Cell(*array, 3, 4), "end");
    EXPECT_EQ(Show(store, "x[3,4]", "K"), "end");
    // Row 4 is one past the last of the 3 rows. The row slice and the scalar below answer with the
    // same kBadIndex, so this call does not tell a wrong kind of copy from a wrong position.
    EXPECT_EQ(store.SetArrayElement(array.get(), 4, 1, "x", 1), VariableStore::kBadIndex);
    EXPECT_EQ(store.SetArrayElement(row.get(), 1, 1, "x", 1), VariableStore::kBadIndex)
        << "a slice does not write into the whole array";
    EXPECT_EQ(store.SetArrayElement(plain.get(), 1, 1, "x", 1), VariableStore::kBadIndex);

    ASSERT_TRUE(store.AddArrayRow(array.get()));
    ASSERT_TRUE(store.AddArrayColumn(array.get()));
    EXPECT_EQ(static_cast<const Array&>(*array).GetRows(), 4u);
    EXPECT_EQ(static_cast<const Array&>(*array).GetColumns(), 5u);
    // A new lookup shows that the growth from 3 x 4 to 4 x 5 reached the store and not just the
    // copy. Comparing the full text also catches cells that were moved to the wrong place while
    // growing.
    const Owned grown = Lookup(store, "x", "K");
    EXPECT_EQ(Table(*grown), Table(*array));
    EXPECT_FALSE(store.AddArrayRow(row.get()));
    EXPECT_FALSE(store.AddArrayColumn(plain.get()));
}

TEST_F(Prices, ArrayElementTextAndAccessInfoGiveTheirCodes) {
    struct Case {
        const char* name;
        uint32_t row;
        uint32_t column;
        int32_t status;
        const char* text;
    };
    // A name with an index is kNotAnArray here even though x is an array, because the position
    // comes from the row and column arguments. GetAccessInfo further down accepts the same x[1,1]
    // and reports the kind of the whole variable.
    const Case cases[] = {
        {"x", 2, 3, VariableStore::kAssigned, "200"},
        {"x", 0, 4, VariableStore::kAssigned, "Note"},
        {"x", 4, 1, VariableStore::kBadIndex, ""},
        {"x", 1, 5, VariableStore::kBadIndex, ""},
        {"nothing", 1, 1, VariableStore::kMissing, ""},
        {"s", 1, 1, VariableStore::kNotAnArray, ""},
        {"x[1,1]", 1, 1, VariableStore::kNotAnArray, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CText out;
        EXPECT_EQ(store.GetArrayElementText(c.name, "K", c.row, c.column, &out), c.status);
        // An empty result is replaced by "" before the comparison, so GetString is called just on
        // texts that have content.
        EXPECT_EQ(std::string(out.IsEmpty() ? "" : out.GetString()), c.text);
    }

    // Start values that no check expects, so the zeros below prove that a miss clears both outputs
    // and does not leave them as they were.
    uint32_t flags = 99;
    int32_t kind = 99;
    EXPECT_EQ(store.GetAccessInfo("nothing", "K", &flags, &kind), VariableStore::kMissing);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(kind, 0);
    store.SetScalar(nullptr, "ro", "K", "v", 1, Variable::kReadOnly, nullptr);
    EXPECT_EQ(store.GetAccessInfo("RO", "k", &flags, &kind), VariableStore::kAssigned);
    EXPECT_EQ(flags, Variable::kReadOnly);
    EXPECT_EQ(kind, Variable::kKindScalar);
    EXPECT_EQ(store.GetAccessInfo("x[1,1]", "K", &flags, &kind), VariableStore::kAssigned);
    EXPECT_EQ(kind, Variable::kKindArray);
    // In x the column headings take 2 + 5 + 3 + 4 = 14 bytes, the row names 15, and the data 3 + 6
    // + 9 + 3 = 21, which makes 50. Headings count towards the size; names and keys of variables
    // do not.
    EXPECT_EQ(store.TotalDataSize(), 5u + 1 + 50u) << "plain, ro and every cell of x";
}

TEST(VariableHeapStoreOrder, WalksBucketsThenKeysAsTheDumpFileDoes) {
    // Buckets of 217: "a" 65, "b" 66, "aa" 139, and "BP" (80 + 66 * 128) mod 217 = 65 after "a".
    VariableHeapStore store;
    // Filed in an order unlike the expected one, so filing order cannot pass the test. "BP" goes
    // in before "a" but must come after it, as both fall in bucket 65, and it must come before "b"
    // in bucket 66.
    for (const char* name : {"aa", "b", "BP", "a"}) {
        store.SetScalar(nullptr, name, "K", name, 1, 0, nullptr);
    }
    std::vector<std::string> names;
    Variable* out = nullptr;
    // Positions count from 1, and the walk ends at the first refusal. Each copy is wrapped in
    // Owned, which frees it at the end of the statement.
    for (uint32_t i = 1; store.GetVariableAt(i, "k", &out); ++i) {
        names.push_back(Owned(out)->Name().GetString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a", "BP", "b", "aa"}));
    // Position 0 is refused like one past the end, and out must be null afterwards and not still
    // point at a copy that has been freed.
    EXPECT_FALSE(store.GetVariableAt(0, "K", &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(store.GetVariableAt(1, "missing", &out));

    // Users in 7 buckets: "" 0, "A" 2, "H" 2, "B" 3, "K" 5.
    for (const char* key : {"B", "H", "A", ""}) {
        // Bucket numbers follow from the upper-case letter modulo 7: 65 for "A" and 72 for "H"
        // both leave 2. "H" is filed first, yet "A" must be walked first. "K" is there from the
        // first half of the test.
        store.SetScalar(nullptr, "v", key, "1", 1, 0, nullptr);
    }
    std::vector<std::string> keys;
    CText key;
    for (uint32_t i = 1; store.GetUserKeyAt(i, &key); ++i) {
        keys.push_back(key.IsEmpty() ? "" : key.GetString());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"", "A", "H", "B", "K"}));
}

TEST(VariableHeapStoreCache, ARememberedMissIsAnsweredWithoutASearchAndNeverHides) {
    VariableHeapStore store;
    store.SetScalar(nullptr, "present", "K", "1", 1, 0, nullptr);
    // The first miss has to search the tables and is then remembered. The count taken next must
    // not move when the same name is asked again in another case.
    EXPECT_EQ(Show(store, "late", "K"), "-");
    const uint64_t searches = store.CountTableSearches();
    EXPECT_EQ(Show(store, "LATE", "K"), "-");
    EXPECT_EQ(store.CountTableSearches(), searches) << "the second miss comes from the cache";

    // Filing the variable must drop or replace the remembered miss; otherwise the lookup below
    // would still answer "-".
    store.SetScalar(nullptr, "Late", "K", "here", 4, 0, nullptr);
    EXPECT_EQ(Show(store, "late", "K"), "here");
    const uint64_t found = store.CountTableSearches();
    EXPECT_EQ(Show(store, "LATE", "k"), "here");
    EXPECT_EQ(store.CountTableSearches(), found) << "a found key comes from the cache in any case";

    // Evicted from the three entries and then deleted and filed again by other paths.
    for (const char* other : {"o1", "o2", "o3", "o1", "o2", "o3"}) {
        Show(store, other, "K");
    }
    EXPECT_TRUE(store.DeleteVariable("LATE", "K"));
    // Asked twice after the deletion: the first must not return the deleted variable from the
    // cache, and the second is answered with the miss now on record. InsertVariable below then has
    // to override that miss, as SetScalar did above.
    EXPECT_EQ(Show(store, "late", "K"), "-");
    EXPECT_EQ(Show(store, "late", "K"), "-");
    const Scalar back("late", "K", &store, "back", 4);
    EXPECT_TRUE(store.InsertVariable(back));
    EXPECT_EQ(Show(store, "Late", "K"), "back");

    EXPECT_FALSE(store.HasUser("U"));
    EXPECT_FALSE(store.HasUser("u"));
    // Setting a timeout makes the user when there is none, which TouchUser and SetUserLastAccess
    // do not do.
    store.SetUserTimeout("u", 5);
    EXPECT_TRUE(store.HasUser("U")) << "a missing user remembered in the cache is found once made";
    EXPECT_EQ(store.GetUserTimeout("U"), 5u);
}

// Many names per user and many users: the index grows, and removals from long runs of taken
// slots must leave every other entry reachable.
TEST(VariableHeapStoreIndex, GrowthAndRemovalKeepEveryEntryFound) {
    // The fixed seed makes every run repeat the same operations, so the step printed by a failure
    // leads back to the same state.
    std::mt19937 random(1217);
    VariableHeapStore store;
    std::map<std::string, std::map<std::string, std::string>> model;
    for (int step = 0; step < 60000; ++step) {
        const std::string key = "U" + std::to_string(random() % 40);
        const std::string name = "n" + std::to_string(random() % 300);
        const uint32_t what = random() % 10;
        // Of ten draws, five write, four delete one variable and one deletes a whole user. With 40
        // users and 300 names up to 12000 entries can exist, and the steady mix of writes and
        // removals keeps taking and freeing slots.
        if (what < 5) {
            const std::string value = std::to_string(step);
            store.SetScalar(nullptr, name.c_str(), key.c_str(), value.data(),
                            static_cast<uint32_t>(value.size()), 0, nullptr);
            model[key][name] = value;
        } else if (what < 9) {
            // The user is looked for with count first, because model[key] on its own would add it.
            // Erasing the last name leaves an empty inner map, which stands for the rule that a
            // user outlives its last variable.
            const bool known = model.count(key) != 0 && model[key].erase(name) != 0;
            ASSERT_EQ(store.DeleteVariable(name.c_str(), key.c_str()), known) << step;
        } else if (model.count(key) != 0) {
            ASSERT_TRUE(store.DeleteUser(key.c_str())) << step;
            model.erase(key);
        }
        // Runs at steps 4999, 9999 and so on, twelve times in all. Each sweep asks for all 300
        // names of all 40 users, so entries that should be missing are checked as well as those
        // that should be found.
        if (step % 5000 == 4999) {
            for (int k = 0; k < 40; ++k) {
                const std::string user = "U" + std::to_string(k);
                const auto found = model.find(user);
                ASSERT_EQ(store.HasUser(user.c_str()), found != model.end()) << user;
                for (int n = 0; n < 300; ++n) {
                    // Asked with a capital N although filed with a small n, so the index must find
                    // entries whatever their case, even after growing.
                    const std::string name = "N" + std::to_string(n);
                    const std::string lower = "n" + std::to_string(n);
                    const bool known = found != model.end() && found->second.count(lower) != 0;
                    ASSERT_EQ(Show(store, name.c_str(), user.c_str()),
                              known ? found->second.at(lower) : "-")
                        << user << " " << name << " at " << step;
                }
            }
        }
    }
}

// A tick source that tests move by hand.
uint64_t gTicks = 0;
uint64_t TestTicks() {
    return gTicks;
}

// Puts TestTicks in place of the tick source for the length of a test. SetCoarseTickSource hands
// back the one it replaces, and TearDown must restore it, or later tests in the same process would
// run on a clock that stands still.
class ManualClock : public ::testing::Test {
protected:
    void SetUp() override { previous_ = SetCoarseTickSource(TestTicks); }
    void TearDown() override { SetCoarseTickSource(previous_); }
    // One store-clock unit is 60 ticks.
    static void Advance(uint64_t units) { gTicks += units * 60; }

private:
    CoarseTickSource previous_ = nullptr;
};

TEST_F(ManualClock, PurgeCountsIdleTimeAcrossTheOld32BitTickWrap) {
    // The 32-bit tick count wrapped at 2^32 ticks; the store clock must run straight on.
    gTicks = 0xFFFFFFFFull - 60 * 3;
    std::vector<std::string> removed;
    // The 10 is the idle time for users without a timeout of their own, in store-clock units. It
    // is why "default" goes when it has been idle for 10 units. The vector above is declared
    // earlier and so is destroyed after the store that holds its address.
    VariableHeapStore store(10);
    store.SetUserRemovedCallback(
        [](uintptr_t context, const char* key, VariableStore* from) {
            // The callback has no captures, so the vector travels as an integer in context and is
            // cast back below.
            EXPECT_TRUE(from->HasUser(key)) << "told before the user goes";
            reinterpret_cast<std::vector<std::string>*>(context)->push_back(key);
        },
        reinterpret_cast<uintptr_t>(&removed));
    store.SetScalar(nullptr, "v", "default", "1", 1, 0, nullptr);
    store.SetScalar(nullptr, "v", "never", "1", 1, 0, nullptr);
    // A timeout of 0 means no expiry: this user is still there after a million idle units.
    store.SetUserTimeout("never", 0);
    store.SetScalar(nullptr, "v", "short", "1", 1, 0, nullptr);
    store.SetUserTimeout("short", 3);
    store.SetUserTimeout("touched", 10);
    EXPECT_EQ(store.GetUserTimeout("default"), VariableStore::kDefaultTimeout);
    // A missing user gets the same answer as one on the default, so this call cannot be used to
    // find out whether a user exists.
    EXPECT_EQ(store.GetUserTimeout("missing"), VariableStore::kDefaultTimeout);

    // The start lies 3 units, or 180 ticks, below the wrap, so 5 units or 300 ticks end 120 ticks
    // past it. "short", with its limit of 3, has been idle for 5 and goes. "default" and "touched"
    // have a limit of 10 and stay.
    Advance(5);  // past the wrap
    ASSERT_GT(gTicks, 0xFFFFFFFFull);
    store.PurgeExpired();
    EXPECT_EQ(removed, (std::vector<std::string>{"short"}));
    EXPECT_EQ(store.CountUsers(), 3u);

    store.TouchUser("touched");
    store.TouchUser("missing");
    EXPECT_FALSE(store.HasUser("missing")) << "touching makes no user";
    // Now 10 units after the start. "default" has been idle for all of them and goes, because
    // reaching the limit is enough. "touched" has the same limit but was touched at 5, so it has
    // been idle for 5 and stays.
    Advance(5);
    store.PurgeExpired();
    EXPECT_EQ(removed, (std::vector<std::string>{"short", "default"}));
    Advance(1000000);
    store.PurgeExpired();
    EXPECT_EQ(removed, (std::vector<std::string>{"short", "default", "touched"}));
    EXPECT_TRUE(store.HasUser("never"));
    EXPECT_EQ(Show(store, "v", "never"), "1");
}

TEST_F(ManualClock, LookupsKeepAUserAliveAndLastAccessCanBeSetBack) {
    gTicks = 1000;
    VariableHeapStore store(10);
    store.SetScalar(nullptr, "v", "K", "1", 1, 0, nullptr);
    int64_t access = 0;
    ASSERT_TRUE(store.GetUserLastAccess("K", &access));
    EXPECT_EQ(access, VariableStore::Clock());
    Advance(8);
    // This lookup at unit 8 restarts the idle time. At unit 16 the user has been idle for 8, below
    // the limit of 10; counted from its creation it would have been 16 and the user gone.
    EXPECT_TRUE(store.VariableExists("v", "K"));
    Advance(8);
    store.PurgeExpired();
    EXPECT_TRUE(store.HasUser("K")) << "the lookup counted as access";

    Variable* out = nullptr;
    ASSERT_TRUE(store.GetVariableAt(1, "K", &out));
    // GetVariableAt passes ownership of the copy to the caller, here freed by hand.
    delete out;
    // Unit 18 is exactly 10 after the lookup at unit 8, so the user must go now. Had the walk, the
    // HasUser check or the earlier purge counted as access, it would still be there.
    Advance(2);
    store.PurgeExpired();
    EXPECT_FALSE(store.HasUser("K")) << "walking the table is no access";

    store.SetScalar(nullptr, "v", "K", "1", 1, 0, nullptr);
    // Puts the last access a full limit into the past, so the purge removes the user without the
    // clock moving.
    ASSERT_TRUE(store.SetUserLastAccess("K", VariableStore::Clock() - 10));
    EXPECT_FALSE(store.SetUserLastAccess("missing", 0));
    store.PurgeExpired();
    EXPECT_FALSE(store.HasUser("K")) << "a restored idle time counts";
}

using corvane::test::NoteRelease;
using corvane::test::Released;

void FileWithCallback(VariableStore& store, const char* name, const char* key, Released* log,
                      uint32_t extraFlags = 0) {
    // The local value is destroyed on return, and neither that nor the filing may run the
    // callback: the removal test reads the log without clearing it first, so a stray entry would
    // show up there.
    Scalar value(name, key, &store, "v", 1);
    value.SetFlags(Variable::kHasReleaseCallback | extraFlags);
    value.SetReleaseCallback(NoteRelease, reinterpret_cast<uintptr_t>(log));
    ASSERT_EQ(store.Assign(nullptr, name, key, value), VariableStore::kAssigned);
}

TEST(VariableHeapStoreRemoval, EveryPathRunsTheReleaseCallbackOnce) {
    using Names = std::vector<std::string>;
    // The names are compared as lists, so the order and any double call are checked along with
    // which variables were released. The removing functions are lambdas without captures, which is
    // what lets them be held as plain function pointers.
    struct Case {
        const char* path;
        void (*remove)(VariableHeapStore& store);
        Names removed;   // by the path
        Names atTheEnd;  // by the store's destruction
    };
    // The replacing paths put a new v without a callback in place of the old one, which is why its
    // later destruction adds nothing and "keep" is the one name left for the end. DeleteByFlags
    // spares "keep" because just v is filed with kNotConvertible.
    const Case cases[] = {
        {"DeleteVariable",
         [](VariableHeapStore& s) { s.DeleteVariable("V", "k"); },
         {"v"},
         {"keep"}},
        {"DeleteUser", [](VariableHeapStore& s) { s.DeleteUser("K"); }, {"v", "keep"}, {}},
        {"DeleteByFlags",
         [](VariableHeapStore& s) { s.DeleteByFlags(Variable::kNotConvertible); },
         {"v"},
         {"keep"}},
        {"PurgeExpired",
         [](VariableHeapStore& s) {
             // A limit of 1 and a last access 1 unit back make the user expire at once, on
             // whatever tick source is in use.
             s.SetUserTimeout("K", 1);
             s.SetUserLastAccess("K", VariableStore::Clock() - 1);
             s.PurgeExpired();
         },
         {"v", "keep"},
         {}},
        {"scalar over scalar",
         [](VariableHeapStore& s) { s.SetScalar(nullptr, "v", "K", "w", 1, 0, nullptr); },
         {"v"},
         {"keep"}},
        {"array over scalar",
         [](VariableHeapStore& s) { s.Assign(nullptr, "v", "K", Array("v", "K", nullptr, 1, 1)); },
         {"v"},
         {"keep"}},
        {"CreateArray",
         [](VariableHeapStore& s) { s.CreateArray(nullptr, "v", "K", 1, 1); },
         {"v"},
         {"keep"}},
        {"AttachVariable",
         [](VariableHeapStore& s) { s.AttachVariable(new Scalar("v", "K", &s, "w", 1)); },
         {"v"},
         {"keep"}},
        {"InsertVariable",
         [](VariableHeapStore& s) { s.InsertVariable(Scalar("v", "K", &s, "w", 1)); },
         {"v"},
         {"keep"}},
        {"destruction", [](VariableHeapStore&) {}, {}, {"v", "keep"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Released log;
        {
            // The inner block destroys the store while the log is still alive, so releases made by
            // its destructor can be checked afterwards. Clearing the log before that separates
            // them from the ones made by the path under test.
            VariableHeapStore store;
            FileWithCallback(store, "v", "K", &log, Variable::kNotConvertible);
            FileWithCallback(store, "keep", "K", &log);
            c.remove(store);
            EXPECT_EQ(log.names, c.removed);
            log.names.clear();
        }
        EXPECT_EQ(log.names, c.atTheEnd);
    }
}

TEST(VariableHeapStoreRemoval, DeleteByFlagsKeepsUsersAndOtherVariables) {
    VariableHeapStore store;
    store.SetScalar(nullptr, "doc", "A", "1", 1, Variable::kDocument, nullptr);
    store.SetScalar(nullptr, "ref", "B", "1", 1, Variable::kObjectReference, nullptr);
    store.SetScalar(nullptr, "plain", "B", "1", 1, 0, nullptr);
    // One shared flag is enough: each of the two variables carries a single flag of the pair, and
    // both go. User "A" loses its last variable but is still counted.
    EXPECT_TRUE(store.DeleteByFlags(Variable::kDocument | Variable::kObjectReference));
    EXPECT_EQ(store.CountUsers(), 2u);
    EXPECT_EQ(store.CountVariables(), 1u);
    EXPECT_TRUE(store.VariableExists("plain", "B"));
}

TEST(VariableHeapStoreRemoval, CallbacksMayCallTheStore) {
    VariableHeapStore store;
    std::vector<std::string> events;
    store.SetUserRemovedCallback(
        [](uintptr_t context, const char* key, VariableStore* from) {
            auto* log = reinterpret_cast<std::vector<std::string>*>(context);
            log->push_back(std::string("gone ") + key + " " +
                           std::to_string(from->CountUserVariables(key)));
            // Deletes a variable of the very user that is being removed, so DeleteUser has to cope
            // with the table changing between the notice and the removal of the rest.
            from->DeleteVariable("a", key);
        },
        reinterpret_cast<uintptr_t>(&events));
    store.SetNewUserCallback(
        [](uintptr_t context, const char* key, VariableStore* into) {
            reinterpret_cast<std::vector<std::string>*>(context)->push_back(std::string("new ") +
                                                                            key);
            into->SetUserTimeout(key, 7);
        },
        reinterpret_cast<uintptr_t>(&events));
    store.SetScalar(nullptr, "a", "K", "1", 1, 0, nullptr);
    // "k" is the same user as "K", so no second "new" event may appear. The removal by "k" below
    // likewise reports the key as it was first filed, with both variables still counted.
    store.SetScalar(nullptr, "b", "k", "1", 1, 0, nullptr);
    EXPECT_EQ(store.GetUserTimeout("K"), 7u);
    EXPECT_TRUE(store.DeleteUser("k"));
    EXPECT_FALSE(store.HasUser("K"));
    EXPECT_EQ(events, (std::vector<std::string>{"new K", "gone K 2"}));
}

TEST(VariableHeapStoreNames, NamesKeepTo39CharactersAndIndicesAreReadWhole) {
    VariableHeapStore store;
    const std::string longName(60, 'n');
    store.SetScalar(nullptr, longName.c_str(), "K", "1", 1, 0, nullptr);
    // Filing 60 characters cut the name to its first 39, so asking for those 39 finds the value.
    EXPECT_EQ(Show(store, longName.substr(0, 39).c_str(), "K"), "1");
    Variable* out = nullptr;
    ASSERT_TRUE(store.GetVariableAt(1, "K", &out));
    EXPECT_EQ(Owned(out)->Name().GetCharCount(), 39u) << "every name fits the dump's field";
    // AttachVariable refuses a name that is too long, where SetScalar above shortens it and files
    // the value.
    EXPECT_FALSE(store.AttachVariable(new Scalar(longName.c_str(), "K", &store)));

    store.CreateArray(nullptr, "a", "K", 2, 2);
    // Writes a column heading, a cell that is easy to recognise in the results below: a lookup
    // that falls back to row 0 reads "head".
    store.SetScalar(nullptr, "a[0,1]", "K", "head", 4, 0, nullptr);
    const std::string longRow = "a[" + std::string(5000, 'r') + ",1]";
    EXPECT_EQ(Show(store, longRow.c_str(), "K"), "head")
        << "a row name nobody has, of any length, is the heading row";
    const std::string longNumber = "a[" + std::string(5000, '1') + ",1]";
    EXPECT_EQ(Show(store, longNumber.c_str(), "K"), "[|head|/||/||]")
        << "an unreadable index copies the whole array";
    // Blanks before a number are skipped, however many, so this addresses cell 1,1.
    const std::string longRowName = "a[" + std::string(30, ' ') + "1,1]";
    EXPECT_EQ(store.SetScalar(nullptr, longRowName.c_str(), "K", "x", 1, 0, nullptr),
              VariableStore::kAssigned);
    EXPECT_EQ(Show(store, "a[1,1]", "K"), "x");
}

TEST(VariableHeapStoreNames, NamesAndKeysOfAnyLengthFoldTheCaseOfLettersOnly) {
    // The neighbours of A-Z and the letters above 0x7F differ by 0x20 too, yet never fold.
    const struct {
        // Lengths run from 7 to 24 bytes, with 12, 16 and 17 among them, and the differing byte
        // stands first, in the middle or last. A comparison that handles several bytes at a time
        // is thus checked in its whole blocks and in its remainder. "@" is 0x40 and "`" is 0x60,
        // one such pair that must stay distinct.
        std::string stored;
        std::string asked;
        bool found;
    } kCases[] = {
        {"Field_1", "FIELD_1", true},
        {"Customer_Name", "cUSTOMER_nAME", true},
        {"USR@Session100000", "usr@session100000", true},
        {"AbcdefghIjklmnopQrstuvwX", "aBCDEFGHiJKLMNOPqRSTUVWx", true},
        {"USR@Session100000", "USR`Session100000", false},
        {"Session_A^Session", "Session_a~Session", false},
        {"Session_Number_1", "Session\x7fNumber_1", false},
        {"caf\xc9_au_lait", "caf\xe9_au_lait", false},
        {"Twelve_bytes", "Twelve_bytez", false},
        {"Sixteen_bytes_AB", "xixteen_bytes_ab", false},
        {"Seventeen_bytes_A", "Seventeen_bytes_B", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stored + " / " + c.asked);
        VariableHeapStore store;
        // The same text as name and as user key, so that both tables compare it.
        ASSERT_EQ(store.SetScalar(nullptr, c.stored.c_str(), c.stored.c_str(), "v", 1, 0, nullptr),
                  VariableStore::kAssigned);
        // This asks the user table alone. The next two checks vary one part at a time, first the
        // name under the exact key and then the key with the exact name, so a failure shows which
        // comparison is wrong.
        EXPECT_EQ(store.HasUser(c.asked.c_str()), c.found);
        EXPECT_EQ(Show(store, c.asked.c_str(), c.stored.c_str()), c.found ? "v" : "-");
        EXPECT_EQ(Show(store, c.stored.c_str(), c.asked.c_str()), c.found ? "v" : "-");
    }
}

// The model: what a plain map says the store holds. Keys and names lower-cased.
struct ModelVariable {
    // Decides which fields count: value for a scalar; rows, columns and cells for an array.
    bool array = false;
    std::string value;
    uint32_t rows = 0;
    uint32_t columns = 0;
    std::vector<std::string> cells;  // (rows + 1) x (columns + 1)
    uint32_t flags = 0;

    // Cells lie row by row with the headings included. With 3 columns, cell 1,2 is at 1 * 4 + 2 =
    // 6. There is no range check, so callers must stay within rows and columns.
    std::string& At(uint32_t r, uint32_t c) { return cells[r * (columns + 1) + c]; }
    // Keeps the cells that both sizes share and leaves the others empty. Going from 3 x 1 to 1 x
    // 2, cell 1,1 moves from index 3 to index 4. A new variable has no cells at all, not even the
    // corner, hence the test for empty before anything is copied.
    void Resize(uint32_t newRows, uint32_t newColumns) {
        std::vector<std::string> laid((newRows + 1) * (newColumns + 1));
        for (uint32_t r = 0; !cells.empty() && r <= std::min(rows, newRows); ++r) {
            for (uint32_t c = 0; c <= std::min(columns, newColumns); ++c) {
                laid[r * (newColumns + 1) + c] = At(r, c);
            }
        }
        cells.swap(laid);
        // The sizes change last, because At works out old positions from columns while the cells
        // are being copied.
        rows = newRows;
        columns = newColumns;
    }
};

using Model = std::map<std::string, std::map<std::string, ModelVariable>>;

std::string Lower(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF, which a plain char can hold.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Must give the same format as Show and Table, brackets included, since the random test compares
// the two strings directly.
std::string Shown(const ModelVariable& v) {
    if (!v.array) {
        return v.value;
    }
    std::string out;
    for (uint32_t r = 0; r <= v.rows; ++r) {
        for (uint32_t c = 0; c <= v.columns; ++c) {
            out += v.cells[r * (v.columns + 1) + c];
            out += c < v.columns ? "|" : "";
        }
        out += r < v.rows ? "/" : "";
    }
    return "[" + out + "]";
}

TEST(VariableHeapStoreModel, RandomOperationsAgreeWithAPlainMap) {
    std::mt19937 random(20261213);
    auto pick = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    // The empty key is an ordinary user here, so it takes part in all the operations.
    const char* const keys[] = {"USR@one", "usr@Two", "APP@x", ""};
    const char* const names[] = {"a", "Bee", "cc", "d_d", "e", "Fig", "g1"};
    // Random case, so that every spelling must find the same entry.
    auto spell = [&](const char* text) {
        std::string out(text);
        for (char& c : out) {
            if (pick(2) == 0) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            } else {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        return out;
    };

    VariableHeapStore store;
    Model model;
    for (int step = 0; step < 20000; ++step) {
        SCOPED_TRACE(step);
        const std::string keyText = keys[pick(4)];
        const std::string nameText = names[pick(7)];
        const std::string key = spell(keyText.c_str());
        const std::string name = spell(nameText.c_str());
        const std::string lk = Lower(keyText);
        const std::string ln = Lower(nameText);
        const bool hasUser = model.count(lk) != 0;
        // Null when the model lacks the variable. Checking hasUser first keeps model[lk] from
        // adding a user by accident. The pointer stays good while other entries are added, since
        // std::map does not move its nodes, but not once its own entry is erased.
        ModelVariable* known = hasUser && model[lk].count(ln) != 0 ? &model[lk][ln] : nullptr;
        switch (pick(10)) {
            case 0:
            case 1: {  // a scalar
                const std::string value = std::to_string(pick(1000));
                const uint32_t flags = pick(3) == 0 ? Variable::kNotConvertible : 0;
                EXPECT_EQ(store.SetScalar(nullptr, name.c_str(), key.c_str(), value.data(),
                                          static_cast<uint32_t>(value.size()), flags, nullptr),
                          VariableStore::kAssigned);
                ModelVariable v;
                v.value = value;
                v.flags = flags;
                // Replaces the whole entry, so an earlier array, its cells and its flags are gone
                // once a scalar is filed under the name.
                model[lk][ln] = v;
                break;
            }
            case 2: {  // an array, made or resized
                // Sizes run from 0 to 3. With 0 rows and 0 columns the array still has its corner
                // cell.
                const uint32_t rows = pick(4);
                const uint32_t columns = pick(4);
                EXPECT_TRUE(store.CreateArray(nullptr, name.c_str(), key.c_str(), rows, columns));
                // An array that exists is resized and keeps the cells that still fit. A scalar or
                // a missing name gives way to an array of empty cells.
                if (known != nullptr && known->array) {
                    known->Resize(rows, columns);
                } else {
                    ModelVariable v;
                    v.array = true;
                    v.Resize(rows, columns);
                    model[lk][ln] = v;
                }
                break;
            }
            case 3: {  // a cell
                const uint32_t row = pick(4);
                const uint32_t column = pick(4);
                const std::string indexed =
                    name + "[" + std::to_string(row) + "," + std::to_string(column) + "]";
                const std::string value = "c" + std::to_string(pick(100));
                const int32_t status =
                    store.SetScalar(nullptr, indexed.c_str(), key.c_str(), value.data(),
                                    static_cast<uint32_t>(value.size()), 0, nullptr);
                // Positions from 0 to 3 include the headings and can fall outside a smaller array,
                // which must then stay as it is. Where there is no array, the index is dropped and
                // a scalar without flags is filed, whatever was there before.
                if (known != nullptr && known->array) {
                    const bool inside = row <= known->rows && column <= known->columns;
                    EXPECT_EQ(status, inside ? VariableStore::kAssigned : VariableStore::kBadIndex);
                    if (inside) {
                        known->At(row, column) = value;
                    }
                } else {
                    EXPECT_EQ(status, VariableStore::kAssigned);
                    ModelVariable v;
                    v.value = value;
                    model[lk][ln] = v;
                }
                break;
            }
            case 4:
            case 5: {  // a lookup, often of a missing name
                const std::string shown = Show(store, name.c_str(), key.c_str());
                EXPECT_EQ(shown, known != nullptr ? Shown(*known) : "-") << key << " " << name;
                break;
            }
            case 6: {  // a write through a copy
                Owned copy = Lookup(store, name.c_str(), key.c_str());
                if (copy && copy->GetKind() == Variable::kKindScalar) {
                    EXPECT_TRUE(store.SetValueThroughCopy(copy.get(), "through", 7));
                    // The value changes but the flags stay, so a later DeleteByFlags must still
                    // remove a variable that was written this way.
                    known->value = "through";
                }
                break;
            }
            case 7:
                EXPECT_EQ(store.DeleteVariable(name.c_str(), key.c_str()), known != nullptr);
                if (known != nullptr) {
                    // Erases the variable but keeps its user, even when no variables are left. The
                    // user count checked below depends on this.
                    model[lk].erase(ln);
                }
                break;
            case 8:
                if (pick(8) == 0) {
                    EXPECT_EQ(store.DeleteUser(key.c_str()), hasUser);
                    model.erase(lk);
                } else {
                    // The index is not looked at: the answer is true for a scalar, and for an
                    // array too small to have a cell 1,1.
                    EXPECT_EQ(store.VariableExists((name + "[1,1]").c_str(), key.c_str()),
                              known != nullptr);
                }
                break;
            case 9:
                if (pick(20) == 0) {
                    store.DeleteByFlags(Variable::kNotConvertible);
                    for (auto& [user, variables] : model) {
                        // Testing for any flag matches the call above, because kNotConvertible is
                        // the one flag this test ever sets. Users left without variables stay in
                        // the model.
                        std::erase_if(variables,
                                      [](const auto& entry) { return entry.second.flags != 0; });
                    }
                } else {
                    EXPECT_EQ(store.HasUser(key.c_str()), hasUser);
                }
                break;
        }
        // The full comparison is costly, so it runs every 500 steps, and also right after a failed
        // check, where a mismatch in the contents ends the test near the step that caused it.
        if (step % 500 == 0 || ::testing::Test::HasFailure()) {
            ASSERT_EQ(store.CountUsers(), model.size());
            size_t total = 0;
            for (auto& [user, variables] : model) {
                total += variables.size();
                std::vector<std::string> walked;
                Variable* out = nullptr;
                for (uint32_t i = 1; store.GetVariableAt(i, user.c_str(), &out); ++i) {
                    walked.push_back(Lower(Owned(out)->Name().GetString()));
                }
                // The store walks in bucket order and the map in order of the lower-cased names,
                // so the walked names are sorted to make the lists comparable. Equal lists also
                // rule out a name that is walked twice or left out.
                std::sort(walked.begin(), walked.end());
                std::vector<std::string> expected;
                for (const auto& [n, v] : variables) {
                    expected.push_back(n);
                }
                ASSERT_EQ(walked, expected) << user;
            }
            ASSERT_EQ(store.CountVariables(), total);
        }
    }
}

}  // namespace
}  // namespace variable_store_test
