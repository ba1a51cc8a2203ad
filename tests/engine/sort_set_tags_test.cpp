// @SORT, @DISTINCT, @UNION, @INTERSECT and @TRANSPOSE through the real expansion, with Python's
// stable sorted() as the oracle of the orders.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scopes.h"
#include "engine/variable.h"
#include "support/child_process.h"
#include "support/outside_tools.h"
#include "support/page_harness.h"

namespace {

using corvane::test::ErrorList;
using corvane::test::PageHarness;
using corvane::test::Rows;

// Stores an array with the column names (row 0) under the name in the local scope, or under a
// key of the request store.
void StoreNamed(PageHarness& page, const char* name, const std::vector<std::string>& columns,
                const Rows& rows, const char* key = "LOC@1", uint32_t flags = 0) {
    // The dimensions count data only: row 0 holds the column names and column 0 the row names, so
    // data cell (r, c) of the input lands at (r + 1, c + 1). Each input row must have at least as
    // many cells as there are columns, because the loop below indexes it without a check.
    Array array(name, "", nullptr, static_cast<uint32_t>(rows.size()),
                static_cast<uint32_t>(columns.size()));
    for (uint32_t c = 0; c < columns.size(); ++c) {
        array.SetElement(0, c + 1, columns[c].data(), static_cast<uint32_t>(columns[c].size()));
    }
    for (uint32_t r = 0; r < rows.size(); ++r) {
        // The label gives each row an identity that moves with it: input row 0 becomes "r1". Two
        // rows with equal cells can still be told apart after sorting.
        const std::string label = "r" + std::to_string(r + 1);
        array.SetElement(r + 1, 0, label.data(), static_cast<uint32_t>(label.size()));
        for (uint32_t c = 0; c < columns.size(); ++c) {
            array.SetElement(r + 1, c + 1, rows[r][c].data(),
                             static_cast<uint32_t>(rows[r][c].size()));
        }
    }
    // Zero for ordinary tables; the test of the assignment checks passes kReadOnly through here.
    array.SetFlags(flags);
    page.server.local.Assign(nullptr, name, key, array);
}

// The row names (column 0) of an array, which tell where each row came from.
std::vector<std::string> RowNames(const Variable* variable) {
    std::vector<std::string> names;
    // A failed lookup or a scalar yields an empty list, so the caller's comparison fails with a
    // readable message instead of crashing on the cast below.
    if (variable == nullptr || variable->GetKind() != Variable::kKindArray) {
        return names;
    }
    const auto& array = static_cast<const Array&>(*variable);
    // Row 0 is the header and is not counted by GetRows, hence the start at 1 and the inclusive
    // end.
    for (uint32_t r = 1; r <= array.GetRows(); ++r) {
        const char* data = array.GetElementData(r, 0);
        // A null cell must be caught first, as std::string cannot be built from a null pointer.
        // The stored length is used, so the name does not depend on a terminator.
        names.emplace_back(data == nullptr ? "" : std::string(data, array.GetElementLength(r, 0)));
    }
    return names;
}

// One page with the cells and errors it must leave behind. The sort test also derives the expected
// text from "errors": with none the tag vanishes, otherwise it stays in the page as written.
struct OrderCase {
    std::string page;
    Rows rows;  // of "t" afterwards, or of the result
    ErrorList errors;
};

TEST(SortSetTags, SortOrdersTheArrayInPlace) {
    // Rows 1 and 4 are identical, and price 10 occurs three times, so ties on a listed key are
    // common.
    const Rows table = {
        {"b", "10", "x"}, {"apple", "9", "y"}, {"Banana", "10", "a"}, {"b", "10", "x"}};
    // Columns not listed in COLS still break ties, ascending from the left. With '2 DESC' the
    // three rows priced 10 come first, and Banana precedes b through column 1 although b was
    // stored first. ALPHA compares bytes, so "Banana" sorts before "apple" and "10" before "9";
    // DICT ignores case, which puts b before Banana. The failing cases leave the table in its
    // stored order.
    const OrderCase cases[] = {
        {"<@SORT t>",
         {{"apple", "9", "y"}, {"b", "10", "x"}, {"b", "10", "x"}, {"Banana", "10", "a"}},
         {}},
        {"<@SORT t COLS='1 ALPHA'>",
         {{"Banana", "10", "a"}, {"apple", "9", "y"}, {"b", "10", "x"}, {"b", "10", "x"}},
         {}},
        {"<@SORT t COLS='2 DESC'>",
         {{"Banana", "10", "a"}, {"b", "10", "x"}, {"b", "10", "x"}, {"apple", "9", "y"}},
         {}},
        {"<@SORT t COLS='price num desc, 3'>",
         {{"Banana", "10", "a"}, {"b", "10", "x"}, {"b", "10", "x"}, {"apple", "9", "y"}},
         {}},
        {"<@SORT t COLS=' PRICE\tALPHA ,\n1 DICT'>",
         {{"b", "10", "x"}, {"b", "10", "x"}, {"Banana", "10", "a"}, {"apple", "9", "y"}},
         {}},
        {"<@SORT t COLS='price numeric'>",
         table,
         {{-618, "@SORT: Invalid type or direction specified"}}},
        {"<@SORT t COLS='1 DESCENDING'>",
         table,
         {{-618, "@SORT: Invalid type or direction specified"}}},
        {"<@SORT t COLS=', 1'>",
         table,
         {{-618, "@SORT: Column name or number must be specified first"}}},
        {"<@SORT t COLS='1,,2'>",
         table,
         {{-618, "@SORT: Column name or number must be specified first"}}},
        {"<@SORT t COLS='0'>", table, {{-618, "@SORT: Invalid column specified"}}},
        {"<@SORT t COLS='4'>", table, {{-618, "@SORT: Invalid column specified"}}},
        {"<@SORT t COLS='2x'>", table, {{-618, "@SORT: Invalid column specified"}}},
        {"<@SORT t COLS='cost'>", table, {{-618, "@SORT: Invalid column specified"}}},
        {"<@SORT t COLS='99999999999999999999999'>",
         table,
         {{-618, "@SORT: Invalid column specified"}}},
        // The key list has room for one key per column.
        {"<@SORT t COLS='1,2,3,1'>", table, {{-618, "@SORT: Invalid column specified"}}},
        {"<@SORT nosuch>", table, {{-614, "In @SORT, ARRAY attribute."}}},
        {"<@SORT s>", table, {{-614, "In @SORT, ARRAY attribute."}}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.page);
        // A fresh page for each case, since a successful sort changes "t" itself.
        PageHarness page;
        StoreNamed(page, "t", {"name", "price", "code"}, table);
        // Lets one case name a variable that exists but is no array; it must give the same error
        // -614 as a missing one.
        page.SetVariable("local", "s", "scalar");
        EXPECT_EQ(page.Expand(c.page), c.errors.empty() ? "" : c.page);
        EXPECT_EQ(page.Cells("local", "t"), c.rows);
        EXPECT_EQ(page.Errors(), c.errors);
    }
}

TEST(SortSetTags, SmartSamplesFirstLastAndMiddleCells) {
    PageHarness page;
    // Rows 1, 5 and 3 hold numbers, so the column sorts as numbers despite "x".
    StoreNamed(page, "t", {"v"}, {{"10"}, {"x"}, {"9"}, {"100"}, {"2"}});
    page.Expand("<@SORT t>");
    // The cell that is no number goes behind all numbers, whatever its text.
    EXPECT_EQ(page.Cells("local", "t"), (Rows{{"2"}, {"9"}, {"10"}, {"100"}, {"x"}}));
    // Only row 5 differs from the first table, y in place of 2. One sampled cell is now no number,
    // so the column sorts as text: "10", "100", "9", then x and y.
    StoreNamed(page, "u", {"v"}, {{"10"}, {"x"}, {"9"}, {"100"}, {"y"}});
    page.Expand("<@SORT u>");
    EXPECT_EQ(page.Cells("local", "u"), (Rows{{"10"}, {"100"}, {"9"}, {"x"}, {"y"}}));
}

TEST(SortSetTags, SortKeepsTheHeadersAndGoesThroughTheAssignmentChecks) {
    PageHarness page;
    StoreNamed(page, "t", {"v"}, {{"b"}, {"a"}});
    page.Expand("<@SORT t>");
    // The lookup hands over a Variable that the test must delete, hence the unique_ptr.
    std::unique_ptr<Variable> sorted(
        FindRequestVariable(&page.Request(), CText("t"), CText("local")));
    // Column 0 moved along with its row, while the check below shows that header row 0 stayed in
    // place.
    EXPECT_EQ(RowNames(sorted.get()), (std::vector<std::string>{"r2", "r1"}));
    EXPECT_EQ(std::string(static_cast<const Array&>(*sorted).GetElementData(0, 1), 1), "v");

    // Both arrays are stored out of order, so a sort that slipped past the checks would show in
    // the cells. They are refused for different reasons, with -621 for the read-only flag and -606
    // for dsConfig in the system scope, and the first refusal does not keep the second tag from
    // running.
    StoreNamed(page, "ro", {"v"}, {{"b"}, {"a"}}, "LOC@1", Variable::kReadOnly);
    StoreNamed(page, "dsConfig", {"v"}, {{"b"}, {"a"}}, "system");
    page.Expand("<@SORT ro><@SORT ARRAY=dsConfig SCOPE=system>");
    EXPECT_EQ(page.Cells("local", "ro"), (Rows{{"b"}, {"a"}}));
    EXPECT_EQ(page.Cells("system", "dsConfig"), (Rows{{"b"}, {"a"}}));
    EXPECT_EQ(page.Errors(), (ErrorList{{-621, "ro"}, {-606, "dsConfig"}}));
}

TEST(SortSetTags, DistinctUnionAndIntersect) {
    // Without a type the word column ignores case, so {B, 2} falls together with {b, 2} and
    // DISTINCT leaves two rows. With ALPHA on column 1 they differ and B comes first by byte
    // value. Arrays of unequal width cannot be joined and give -615.
    const OrderCase cases[] = {
        {"<@DISTINCT a>", {{"a", "1"}, {"b", "2"}}, {}},
        {"<@DISTINCT a COLS='1 ALPHA'>", {{"B", "2"}, {"a", "1"}, {"b", "2"}}, {}},
        {"<@UNION a b>", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, {}},
        {"<@UNION a b COLS='2'>", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, {}},
        {"<@INTERSECT a b>", {{"b", "2"}}, {}},
        {"<@INTERSECT ARRAY1=a ARRAY2=none>", {}, {{-614, "In @INTERSECT, ARRAY2 attribute."}}},
        {"<@INTERSECT a c>", {}, {}},
        {"<@UNION a three>", {}, {{-615, "In @UNION, ARRAY1 and ARRAY2 attribute."}}},
        {"<@UNION a b COLS='2 up'>", {}, {{-618, "@UNION: Invalid type specified"}}},
        {"<@DISTINCT nosuch>", {}, {{-614, "In @DISTINCT, ARRAY attribute."}}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.page);
        PageHarness page;
        StoreNamed(page, "a", {"k", "n"}, {{"b", "2"}, {"a", "1"}, {"b", "2"}, {"B", "2"}});
        StoreNamed(page, "b", {"k", "n"}, {{"c", "3"}, {"b", "2"}});
        StoreNamed(page, "c", {"k", "n"}, {{"z", "26"}});
        StoreNamed(page, "three", {"k", "n", "m"}, {{"z", "26", "0"}});
        const std::string output = page.ExpandValue(c.page);
        // Failed cases expect no rows here, just like the valid but empty intersection of a and c;
        // the error list checked next is what separates them.
        EXPECT_EQ(page.ReferencedCells(output), c.rows);
        EXPECT_EQ(page.Errors(), c.errors);
    }
}

// A table of generated rows: keys with repeats, mixed case and numbers of several widths.
Rows GeneratedRows(uint32_t count, uint32_t seed) {
    // Some words differ only in case, so that ALPHA and DICT give different orders and DICT
    // produces ties.
    static const char* const kWords[] = {"apple", "Apple", "banana", "BANANA", "cherry",
                                         "b",     "B",     "apple2", "_x",     "Zed"};
    Rows rows;
    // The same seed gives the same table on each run. The arithmetic is unsigned, so its overflow
    // wraps modulo 2^32 and is well defined.
    uint32_t state = seed;
    const auto next = [&] {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after very few steps, so the lowest 8 are
        // dropped. The result lies in 0 to 65535.
        return (state >> 8) & 0xFFFF;
    };
    for (uint32_t i = 0; i < count; ++i) {
        // Two separate statements fix the order of the draws; as arguments of one call they could
        // be evaluated either way round and change the table.
        const uint32_t a = next();
        const uint32_t b = next();
        // The cast comes before the subtraction because an unsigned 0 - 20 would wrap. The values
        // run from -20 to 20, and a draw of 7 gives -13 and then "-13.5" below.
        std::string number = std::to_string(int32_t(b % 41) - 20);
        if (b % 7 == 0) {
            number += ".5";
        }
        // Two decimal digits of one draw choose the two words: a = 37 takes entry 7, "apple2", and
        // entry 3, "BANANA". The last column cycles through 0, 1 and 2.
        rows.push_back({kWords[a % 10], number, kWords[(a / 10) % 10], std::to_string(i % 3)});
    }
    return rows;
}

// The row indices (from 0) that Python's stable sorted() gives for the key script, with the
// table's rows written one per line and cells separated by tabs.
std::vector<std::string> PythonOrder(const Rows& rows, const std::string& script) {
    corvane::test::TempFolder folder;
    std::ostringstream text;
    // Nothing is escaped, so a cell with a tab or a newline would shift the columns or rows that
    // Python reads back.
    for (const auto& row : rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            text << (c > 0 ? "\t" : "") << row[c];
        }
        text << "\n";
    }
    const std::string table = folder.Write("table.tsv", text.str());
    // The script is appended to these definitions and may use rows, alpha, dict_, num and order.
    // The function order sorts by the last key first and the first key last; as sorted() is
    // stable, even with reverse set, earlier keys dominate and later ones decide ties. The tuples
    // from num rank empty cells before numbers and numbers before other text, which is compared
    // without regard to case.
    const std::string program =
        "import sys\n"
        "rows = [l.rstrip('\\n').split('\\t') for l in open(sys.argv[1])]\n"
        "alpha = lambda s: s.encode()\n"
        "dict_ = lambda s: s.upper().encode()\n"
        "def num(s):\n"
        "    try:\n"
        "        return (1, float(s), b'')\n"
        "    except ValueError:\n"
        "        return (2 if s else 0, 0.0, s.upper().encode())\n"
        "def order(ix, keys):\n"
        "    ix = list(ix)\n"
        "    for col, f, desc in reversed(keys):\n"
        "        ix = sorted(ix, key=lambda i: f(rows[i][col]), reverse=desc)\n"
        "    return ix\n" +
        script;
    const std::string path = folder.Write("order.py", program);
    std::string output;
    // A failing script is recorded but does not stop the function, which then returns whatever
    // lines were printed.
    EXPECT_EQ(corvane::test::RunCommand(
                  std::string(corvane::test::kPython) + " " + path + " " + table, &output),
              0);
    std::vector<std::string> order;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // Turns an index from 0 into the label that StoreNamed gives the same row: "0" becomes
        // "r1".
        order.push_back("r" + std::to_string(std::stoi(line) + 1));
    }
    return order;
}

TEST(SortSetTags, OrdersEqualPythonsStableSort) {
    if (!corvane::test::HavePython()) {
        GTEST_SKIP() << "no python3";
    }
    const Rows rows = GeneratedRows(300, 7);
    // Pairs a tag with the script that computes the same order. Keys in the script are (column
    // from 0, key function, descending), so COLS '2 NUM' appears as (1, num, 0).
    struct Oracle {
        std::string page;
        std::string script;  // prints the indices of the resulting rows
    };
    // Keys past the listed ones follow by column: 2 and 4 hold numbers, 3 words.
    const Oracle oracles[] = {
        {"<@SORT t COLS='1 ALPHA'>",
         "o = order(range(len(rows)), [(0, alpha, 0), (1, num, 0), (2, dict_, 0), (3, num, 0)])\n"
         "for i in o: print(i)\n"},
        {"<@SORT t COLS='1 DICT DESC, 3 ALPHA'>",
         "o = order(range(len(rows)), [(0, dict_, 1), (2, alpha, 0), (2, dict_, 0), (3, num, 0)])\n"
         "for i in o: print(i)\n"},
        {"<@SORT t COLS='2 NUM, 1 ALPHA DESC'>",
         "o = order(range(len(rows)), [(1, num, 0), (0, alpha, 1), (2, dict_, 0), (3, num, 0)])\n"
         "for i in o: print(i)\n"},
    };
    for (const Oracle& oracle : oracles) {
        SCOPED_TRACE(oracle.page);
        PageHarness page;
        StoreNamed(page, "t", {"w", "n", "v", "i"}, rows);
        page.Expand(oracle.page);
        std::unique_ptr<Variable> sorted(
            FindRequestVariable(&page.Request(), CText("t"), CText("local")));
        // Names are compared rather than cells, because only they show whether rows with equal
        // keys kept their stored order.
        EXPECT_EQ(RowNames(sorted.get()), PythonOrder(rows, oracle.script));
        EXPECT_TRUE(page.Errors().empty());
    }
}

TEST(SortSetTags, SetsEqualPythonsOverTheSameKeys) {
    if (!corvane::test::HavePython()) {
        GTEST_SKIP() << "no python3";
    }
    Rows first = GeneratedRows(200, 3);
    Rows second = GeneratedRows(200, 11);
    // The second table follows the first, so Python's indices 0 to 199 are rows of "a" and 200 to
    // 399 rows of "b", the split that the script relies on.
    Rows both = first;
    both.insert(both.end(), second.begin(), second.end());
    // Keys: column 1 DICT, column 2 NUM, then columns 3 and 4 as sampled; the first of equal
    // rows (in key order) is kept.
    const std::string keyed =
        "key = lambda i: (dict_(rows[i][0]), num(rows[i][1]), dict_(rows[i][2]), num(rows[i][3]))\n"
        "def distinct(ix):\n"
        "    out = []\n"
        "    for i in sorted(ix, key=key):\n"
        "        if not out or key(out[-1]) != key(i): out.append(i)\n"
        "    return out\n"
        "a = distinct(range(200)); b = distinct(range(200, 400))\n"
        "bk = set(key(i) for i in b); ak = set(key(i) for i in a)\n";
    struct Oracle {
        std::string page;
        std::string script;
    };
    // Each script states which row survives: INTERSECT keeps rows of "a" whose key also occurs in
    // "b", and UNION takes a row of "b" only when its key is absent from "a". The merged rows are
    // then sorted by key.
    const Oracle oracles[] = {
        {"<@DISTINCT a COLS='1 DICT, 2 NUM'>", "for i in a: print(i)\n"},
        {"<@INTERSECT a b COLS='1 DICT, 2 NUM'>", "for i in a:\n    if key(i) in bk: print(i)\n"},
        {"<@UNION a b COLS='1 DICT, 2 NUM'>",
         "m = a + [i for i in b if key(i) not in ak]\n"
         "for i in sorted(m, key=key): print(i)\n"},
    };
    for (const Oracle& oracle : oracles) {
        SCOPED_TRACE(oracle.page);
        PageHarness page;
        StoreNamed(page, "a", {"w", "n", "v", "i"}, first);
        // The second table's rows are named after their place in the joined table.
        Rows named = second;
        // Built by hand because StoreNamed would name these rows from "r1" again. The sizes 200
        // and 4 must match the generated table.
        Array array("b", "", nullptr, 200, 4);
        for (uint32_t r = 0; r < 200; ++r) {
            // Row 0 here is index 200 in the joined table, which PythonOrder reports as "r201".
            const std::string label = "r" + std::to_string(r + 201);
            array.SetElement(r + 1, 0, label.data(), static_cast<uint32_t>(label.size()));
            for (uint32_t c = 0; c < 4; ++c) {
                array.SetElement(r + 1, c + 1, named[r][c].data(),
                                 static_cast<uint32_t>(named[r][c].size()));
            }
        }
        page.server.local.Assign(nullptr, "b", "LOC@1", array);
        const std::string reference = page.ExpandValue(oracle.page);
        std::unique_ptr<Variable> result(
            ResolveObjectReference(&page.Request(), CText(reference.c_str())));
        const std::vector<std::string> expected = PythonOrder(both, keyed + oracle.script);
        // A failed script and an unresolved result both give an empty list and would compare
        // equal, so the expected order must hold something.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(RowNames(result.get()), expected);
        EXPECT_TRUE(page.Errors().empty());
    }
}

TEST(TransposeTag, SwapsRowsAndColumnsWithTheirHeaders) {
    PageHarness page;
    StoreNamed(page, "t", {"a", "b", "c"}, {{"1", "2", "3"}, {"4", "5", "6"}});
    const std::string once = page.ExpandValue("<@TRANSPOSE t>");
    std::unique_ptr<Variable> turned(ResolveObjectReference(&page.Request(), CText(once.c_str())));
    // The old column names now stand in column 0 as row names.
    EXPECT_EQ(RowNames(turned.get()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(page.ReferencedCells(once), (Rows{{"1", "4"}, {"2", "5"}, {"3", "6"}}));
    const std::string twice = page.ExpandValue("<@TRANSPOSE ARRAY=" + once + ">");
    EXPECT_EQ(page.ReferencedCells(twice), (Rows{{"1", "2", "3"}, {"4", "5", "6"}}));
    std::unique_ptr<Variable> back(ResolveObjectReference(&page.Request(), CText(twice.c_str())));
    // The labels come back only if the first call had turned the row names into column names, so
    // this checks the header on both trips.
    EXPECT_EQ(RowNames(back.get()), (std::vector<std::string>{"r1", "r2"}));

    // With 0 rows and 2 columns, the turned array has 2 rows and 0 columns. It has no data cells,
    // yet the names a and b must survive in column 0.
    StoreNamed(page, "empty", {"a", "b"}, {});
    std::unique_ptr<Variable> none(ResolveObjectReference(
        &page.Request(), CText(page.ExpandValue("<@TRANSPOSE empty SCOPE=local>").c_str())));
    // Asserted because the lines below dereference the pointer and cast it to Array.
    ASSERT_TRUE(none && none->GetKind() == Variable::kKindArray);
    EXPECT_EQ(static_cast<const Array&>(*none).GetRows(), 2u);
    EXPECT_EQ(static_cast<const Array&>(*none).GetColumns(), 0u);
    EXPECT_EQ(RowNames(none.get()), (std::vector<std::string>{"a", "b"}));

    page.SetVariable("local", "s", "x");
    EXPECT_EQ(page.Expand("<@TRANSPOSE s>"), "<@TRANSPOSE s>");
    EXPECT_EQ(page.Errors(), (ErrorList{{-614, "In @TRANSPOSE, ARRAY attribute."}}));
}

}  // namespace
