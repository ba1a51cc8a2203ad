/*
 * Checks named values, which are scalars or tables with heading cells, and the store that keeps
 * them by name and user key. The tests go from single values through resizing and large tables to
 * parsing of index text, slices, text output and finally the store. Two small helpers turn a value
 * into a std::string, with a marker for missing data, so that most checks compare plain text. Each
 * test builds its own objects, so no state passes between tests. The store hands out raw pointers
 * that the caller owns, and the tests put them into unique_ptr before reusing the out variable.
 */
#include "engine/variable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/variable_store.h"
#include "release_log.h"

namespace {

// The length comes from the table rather than from a terminator, so a NUL inside a cell survives
// the comparison. A null pointer is turned into the marker first, because a std::string must not
// be built from null.
std::string Cell(const Array& array, uint32_t row, uint32_t column) {
    const char* bytes = array.GetElementData(row, column);
    return bytes != nullptr ? std::string(bytes, array.GetElementLength(row, column)) : "<null>";
}

// The cast is unchecked: the caller must know that the variable is a Scalar, as after SetScalar.
// Passing an Array here would be undefined behaviour.
std::string Value(const Variable* variable) {
    const auto* scalar = static_cast<const Scalar*>(variable);
    return scalar->GetData() != nullptr ? std::string(scalar->GetData(), scalar->GetLength())
                                        : "<null>";
}

TEST(Scalar, CopiesShareUntilOneIsWritten) {
    const char bytes[] = {'a', 0, 'b'};
    // The length is passed because the bytes hold a NUL in the middle and no terminator at the
    // end. The check of GetData()[3] further down therefore proves that the Scalar adds its own.
    Scalar first("x", "U", nullptr, bytes, 3);
    Scalar copy(first);
    // Compares the two pointers, not the text, so it holds only while both objects use the same
    // storage.
    EXPECT_EQ(copy.GetData(), first.GetData()) << "one body until a write";
    copy.SetValue("new", 3);
    EXPECT_EQ(Value(&first), std::string(bytes, 3)) << "every byte kept, NUL included";
    EXPECT_EQ(Value(&copy), "new");
    EXPECT_EQ(first.GetData()[3], 0) << "a terminator follows the bytes";

    Scalar empty("e", "U", nullptr);
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_EQ(empty.GetLength(), 0u);
    // The copy holds three bytes at this point, so a length of 0 afterwards shows that assigning
    // an empty scalar clears the old value.
    copy.Assign(empty);
    EXPECT_EQ(copy.GetLength(), 0u);
}

TEST(Scalar, GetNameReportsWhetherItFitted) {
    Scalar scalar("a_long_name", "USR@key", nullptr);
    char buffer[40];
    EXPECT_TRUE(scalar.GetName(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "a_long_name");
    // Five bytes leave room for four characters and the terminator, so "a_long_name" becomes
    // "a_lo". A false result still leaves a terminated string in the buffer.
    char small[5];
    EXPECT_FALSE(scalar.GetName(small, sizeof small));
    EXPECT_STREQ(small, "a_lo");
    EXPECT_TRUE(scalar.GetUserRef(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "USR@key");
}

TEST(Array, CellsLiveInsideTheTableOnly) {
    // Row 0 and column 0 are headings on top of the given size, so a 2 x 3 table accepts rows 0 to
    // 2 and columns 0 to 3. Row 3 and column 4 are the first positions outside.
    Array array("a", "U", nullptr, 2, 3);
    EXPECT_EQ(array.GetRows(), 2u);
    EXPECT_EQ(array.GetColumns(), 3u);
    EXPECT_EQ(array.SetElement(2, 3, "x", 1), Array::kStored);
    EXPECT_EQ(array.SetElement(0, 0, "corner", 6), Array::kStored);
    EXPECT_EQ(array.SetElement(3, 1, "y", 1), Array::kOutside);
    EXPECT_EQ(array.SetElement(1, 4, "y", 1), Array::kOutside);
    EXPECT_EQ(array.GetElementData(3, 1), nullptr);
    EXPECT_EQ(array.GetElementLength(3, 1), 0u);
    EXPECT_EQ(Cell(array, 2, 3), "x");
    EXPECT_EQ(Cell(array, 1, 1), "<null>");
    // The sum is 1 byte for "x" plus 6 for "corner" in the heading cell; the two refused writes
    // add nothing.
    EXPECT_EQ(array.GetLength(), 7u) << "heading cells count too";
}

TEST(Array, GrowingKeepsValuesAndShrinkingDropsThem) {
    Array array("a", "U", nullptr, 0, 0);
    array.AddColumn();
    array.AddRow();
    array.SetElement(1, 1, "v", 1);
    // The table grows in both directions after the value is written, so the cell has to stay at 1,
    // 1 while the width of a row changes.
    array.AddRow();
    array.AddColumn();
    EXPECT_EQ(array.GetRows(), 2u);
    EXPECT_EQ(array.GetColumns(), 2u);
    EXPECT_EQ(Cell(array, 1, 1), "v");
    EXPECT_EQ(array.SetElement(2, 2, "w", 1), Array::kStored);
    array.Resize(1, 1);
    EXPECT_EQ(Cell(array, 1, 1), "v");
    // "w" was stored at 2, 2 before the cut to 1 x 1. Growing back to the old size must not bring
    // it to light again.
    array.Resize(2, 2);
    EXPECT_EQ(Cell(array, 2, 2), "<null>") << "a dropped cell comes back empty";
}

// Values on both sides of every size where the table's storage of a cell changes kind, written,
// rewritten longer, shorter and from a cell of the same table: no value may run into another.
TEST(Array, CellsOfEveryLengthKeepTheirBytesThroughRewrites) {
    const uint32_t lengths[] = {1,   7,   8,   15,   255,  256,  257,  319,  320,  321,
                                511, 512, 513, 1024, 1025, 4096, 8191, 8192, 8193, 20000};
    const uint32_t count = sizeof lengths / sizeof lengths[0];
    // The seed shifts the pattern, so neighbouring cells of equal length still differ, and the
    // step of 7 makes a value moved by one byte visible. With seed 1 the text starts with 'B' (0 +
    // 1) and then 'I' (7 + 1).
    auto text = [](uint32_t length, uint32_t seed) {
        std::string value(length, ' ');
        for (uint32_t i = 0; i < length; ++i) {
            value[i] = static_cast<char>('A' + (i * 7 + seed) % 26);
        }
        return value;
    };
    Array array("a", "U", nullptr, 3, count);
    // One extra row and column let the expected values use the same indexes, counted from 1, as
    // the table.
    std::vector<std::vector<std::string>> wanted(4, std::vector<std::string>(count + 1));
    auto put = [&](uint32_t row, uint32_t column, const char* bytes, uint32_t length) {
        // The expected value is copied before the write because the bytes may lie in the very cell
        // being overwritten. Read afterwards, they could already be changed or released.
        const std::string value(bytes, length);
        ASSERT_EQ(array.SetElement(row, column, bytes, length), Array::kStored);
        wanted[row][column] = value;
    };
    auto putText = [&](uint32_t row, uint32_t column, const std::string& value) {
        put(row, column, value.data(), static_cast<uint32_t>(value.size()));
    };
    // An empty expected value stands for a missing one. That covers row 3 before its first write,
    // and also a cell rewritten with zero bytes, which has to read back as null.
    auto check = [&](const char* when) {
        for (uint32_t row = 1; row <= 3; ++row) {
            for (uint32_t column = 1; column <= count; ++column) {
                const std::string& value = wanted[row][column];
                ASSERT_EQ(Cell(array, row, column), value.empty() ? "<null>" : value)
                    << when << ": row " << row << ", column " << column;
                if (!value.empty()) {
                    // The terminator sits just past the counted length, so a value running into
                    // its neighbour or a missing terminator shows up here.
                    EXPECT_EQ(array.GetElementData(row, column)[value.size()], 0) << when;
                }
            }
        }
    };
    for (uint32_t c = 1; c <= count; ++c) {
        putText(1, c, text(lengths[c - 1], c));
        // Row 2 takes the lengths in reverse: column 1 has 1 byte in row 1 and 20000 in row 2.
        // Short and long values thus lie mixed in the table.
        putText(2, c, text(lengths[count - c], c + 1));
    }
    check("written");
    for (uint32_t c = 1; c <= count; ++c) {
        // The length list is rotated by four places. Column 1 goes from 1 byte to 255, while
        // column 17 goes from 8191 bytes down to 1.
        putText(1, c, text(lengths[(c + 3) % count], c + 2));  // longer or shorter
        putText(3, c, text(lengths[c - 1] / 2 + 1, c + 3));    // a slot given back before
        // From a cell of the table, then from the cell's own bytes.
        put(2, c, array.GetElementData(1, c), array.GetElementLength(1, c));
        // Source and target overlap here: a cell of 255 bytes is replaced by the 85 bytes that
        // start at its second one. For the cell of length 1, 1 / 3 is 0, so this writes an empty
        // value.
        put(1, c, array.GetElementData(1, c) + 1, array.GetElementLength(1, c) / 3);
    }
    check("rewritten");
    Array copy(array);
    // The check that follows reads the original table, which must still have its own value at 1, 1
    // although the copy shared its cells.
    copy.SetElement(1, 1, "x", 1);
    check("after a copy was written");
}

// A table of tens of thousands of rows and some MiB of values (past the sizes where its
// storage changes kind), grown a row at a time as a fetch grows it, then cut, grown again,
// widened and copied: every cell keeps its value or comes back empty.
TEST(Array, LargeTablesKeepEveryCellThroughResizes) {
    constexpr uint32_t kRows = 36000;
    constexpr uint32_t kRefilled = 33000;
    // Padding to 24 bytes gives all values the same size. With 36000 rows of four cells this comes
    // to 3456000 bytes, a little over 3 MiB.
    auto value = [](uint32_t row, uint32_t column) {
        std::string v = std::to_string(row) + "," + std::to_string(column);
        v.resize(24, '.');
        return v;
    };
    Array array("a", "U", nullptr, 0, 0);
    // Columns come first, so each row added later already has room for its heading and three
    // values.
    for (int c = 0; c < 3; ++c) {
        array.AddColumn();
    }
    auto fill = [&](uint32_t rows, bool growing) {
        for (uint32_t r = 1; r <= rows; ++r) {
            // A row must exist before its cells are written, otherwise SetElement would report
            // kOutside. Without growing, the table must already have that many rows.
            if (growing) {
                array.AddRow();
            }
            for (uint32_t c = 0; c <= 3; ++c) {
                const std::string v = value(r, c);
                ASSERT_EQ(array.SetElement(r, c, v.data(), static_cast<uint32_t>(v.size())),
                          Array::kStored);
            }
        }
    };
    fill(kRows, true);
    // Rows kept up to `kept`, empty after it, for every column up to `columns`.
    auto check = [&](const Array& table, uint32_t kept, uint32_t columns, const char* when) {
        ASSERT_EQ(table.GetColumns(), columns) << when;
        for (uint32_t r = 1; r <= table.GetRows(); ++r) {
            for (uint32_t c = 0; c <= columns; ++c) {
                // Column 0 holds row names that fill() wrote, so it counts as kept. Columns 4 and
                // 5 appear only through widening and must be empty in every row.
                const bool held = r <= kept && c <= 3;
                ASSERT_EQ(Cell(table, r, c), held ? value(r, c) : "<null>")
                    << when << ": row " << r << ", column " << c;
            }
        }
    };
    check(array, kRows, 3, "filled");
    // The steps run in order on one table, so `kept` carries over: after the cut to 1500 rows,
    // growing back to 36000 still leaves only 1500 filled. Cutting to 0 x 0 loses them all, hence
    // the 0 in the last step.
    const struct {
        uint32_t rows;
        uint32_t columns;
        uint32_t kept;
        const char* when;
    } steps[] = {
        {1500, 3, 1500, "cut inside the table"},
        {kRows, 3, 1500, "grown back"},
        {kRows, 5, 1500, "widened"},
        {2, 5, 2, "cut to a few rows"},
        {0, 0, 0, "cut to the heading cell"},
        {kRefilled, 3, 0, "grown from nothing"},
    };
    for (const auto& step : steps) {
        array.Resize(step.rows, step.columns);
        check(array, step.kept, step.columns, step.when);
    }
    // The last step left an empty table of exactly this many rows, so the values are written in
    // place without adding any.
    fill(kRefilled, false);
    Array copy(array);
    copy.SetElement(kRefilled, 3, "own", 3);
    check(array, kRefilled, 3, "after a copy was written");
    EXPECT_EQ(Cell(copy, kRefilled, 3), "own");
    // Putting the original text back lets check() compare the whole copy by the same rule. It also
    // rewrites the last cell from 3 bytes to 24.
    const std::string last = value(kRefilled, 3);
    copy.SetElement(kRefilled, 3, last.data(), static_cast<uint32_t>(last.size()));
    check(copy, kRefilled, 3, "the copy");
}

TEST(Array, CopiesShareCellsUntilWritten) {
    Array array("a", "U", nullptr, 1, 1);
    array.SetElement(1, 1, "old", 3);
    Array copy(array);
    // The copy is written before either table is read, so a write reaching the shared cells would
    // show up as "new" in the original.
    copy.SetElement(1, 1, "new", 3);
    EXPECT_EQ(Cell(array, 1, 1), "old");
    EXPECT_EQ(Cell(copy, 1, 1), "new");
}

TEST(Array, FindsRowsAndColumnsByNameIgnoringCase) {
    Array array("a", "U", nullptr, 2, 2);
    // Column names are looked up in row 0 and row names in column 0.
    array.SetElement(0, 2, "Price", 5);
    array.SetElement(2, 0, "Smith", 5);
    EXPECT_EQ(array.FindColumnByName("price"), 2u);
    // A name must match in full, not just at its start. No match gives 0, the index of the
    // heading, whereas a null name gives 0xFFFFFFFF.
    EXPECT_EQ(array.FindColumnByName("pric"), 0u);
    EXPECT_EQ(array.FindRowByName("SMITH"), 2u);
    EXPECT_EQ(array.FindRowByName(nullptr), 0xFFFFFFFFu);
}

// A 3 x 2 result set: column headings Name and Price, rows named after people.
Array PriceList() {
    Array array("list", "USR@k", nullptr, 3, 2);
    const char* cells[4][3] = {
        {"", "Name", "Price"}, {"Smith", "pen", "2"}, {"Jones", "ink", "5"}, {"Brown", "nib", "1"}};
    for (uint32_t r = 0; r <= 3; ++r) {
        for (uint32_t c = 0; c <= 2; ++c) {
            // The corner cell is written with length 0, since its text is empty.
            array.SetElement(r, c, cells[r][c], static_cast<uint32_t>(std::strlen(cells[r][c])));
        }
    }
    return array;
}

TEST(ParseRowColumn, ReadsNumbersStarsAndNames) {
    const Array list = PriceList();
    // The long inputs show that thousands of characters neither get cut nor make the parser fail
    // by themselves: a long unknown name reads as 0, and the 6001 characters of padded "2" still
    // read as 2. Only the long number is refused, because of its value.
    const std::string longName(5000, 'n');
    const std::string longNumber(5000, '7');
    const std::string longBlanks = std::string(3000, ' ') + "2" + std::string(3000, ' ');
    struct Case {
        std::string text;
        bool withArray;
        bool parsed;
        int32_t row;
        int32_t column;
    };
    // A star gives -1, and a name is looked up only when an array is passed: "Smith" is row 1 with
    // the list and 0 without it. 2147483647 is the largest int32_t, so one more makes the parse
    // fail instead of wrapping. Text without a comma fails as well.
    const Case cases[] = {
        {"2,3", false, true, 2, 3},
        {"*,Price", true, true, -1, 2},
        {"Smith,*", true, true, 1, -1},
        {"smith,2", true, true, 1, 2},
        {"Nobody,2", true, true, 0, 2},  // an unknown name is the heading row
        {"*,*", false, true, -1, -1},
        {" 2 ,\t3\t ", false, true, 2, 3},
        {"\t1\t2,3", false, true, 12, 3},  // every tab goes
        {"12abc,1", true, true, 0, 1},     // characters after the digits make a name
        {"Smith,1", false, true, 0, 1},    // without an array a name reads as its digits
        {",3", false, true, 0, 3},
        {"2147483647,0", false, true, 2147483647, 0},
        {"2147483648,0", false, false, -1, -1},
        {"2", false, false, -1, -1},
        {"", false, false, -1, -1},
        {longName + ",1", true, true, 0, 1},
        {"1," + longName, true, true, 1, 0},
        {longNumber + ",1", false, false, -1, -1},
        {longBlanks + "," + longBlanks, false, true, 2, 2},
    };
    for (const Case& c : cases) {
        // The start value 99 is expected in no case, so an output that the parser leaves unset is
        // noticed.
        int32_t row = 99;
        int32_t column = 99;
        EXPECT_EQ(ParseRowColumn(c.text.c_str(), c.withArray ? &list : nullptr, &row, &column),
                  c.parsed)
            << c.text.substr(0, 40);
        // Outputs are compared here only for text that parsed. What a refused text leaves behind
        // is checked below with a null pointer, which sets both to -1.
        if (c.parsed) {
            EXPECT_EQ(row, c.row) << c.text.substr(0, 40);
            EXPECT_EQ(column, c.column) << c.text.substr(0, 40);
        }
    }
    int32_t row = 0;
    int32_t column = 0;
    EXPECT_FALSE(ParseRowColumn(nullptr, &list, &row, &column));
    EXPECT_EQ(row, -1);
    EXPECT_EQ(column, -1);
}

TEST(SplitNameIndex, SplitsAtTheFirstBracketsAndCutsToTheBuffers) {
    struct Case {
        const char* text;
        uint32_t size;
        const char* name;
        const char* index;
    };
    // Only a '[' with a ']' after it splits the text; "x[2,3" and "x]1[" stay whole as names.
    // Whatever follows the closing bracket is dropped. With size 5 both parts are cut to four
    // characters and a terminator, so "abcdefgh[123456789]" gives "abcd" and "1234".
    const Case cases[] = {
        {"x[2,3]", 40, "x", "2,3"},
        {"price[*,Price]tail", 40, "price", "*,Price"},
        {"x", 40, "x", ""},
        {"x[2,3", 40, "x[2,3", ""},
        {"x]1[", 40, "x]1[", ""},
        {"x[]", 40, "x", ""},
        {"abcdefgh[123456789]", 5, "abcd", "1234"},
        {nullptr, 40, "", ""},
    };
    for (const Case& c : cases) {
        char name[40];
        char index[40];
        // The size from the case is passed instead of the real 40 bytes, so small buffers can be
        // tried without declaring others.
        SplitNameIndex(c.text, name, c.size, index, c.size);
        EXPECT_STREQ(name, c.name) << (c.text != nullptr ? c.text : "null");
        EXPECT_STREQ(index, c.index) << (c.text != nullptr ? c.text : "null");
    }
    CText name;
    CText index;
    // 300 characters would not fit the fixed buffers above; the CText overload has no size to cut
    // to.
    const std::string longName(300, 'q');
    SplitNameIndex((longName + "[1,1]").c_str(), name, index);
    EXPECT_EQ(name.GetCharCount(), 300u) << "the text form keeps every character";
    EXPECT_STREQ(index.GetString(), "1,1");
}

TEST(Array, SlicesTakeAColumnOrARowWithItsNames) {
    const Array list = PriceList();
    // -1 takes all rows. The chosen column 2 becomes column 1 of the slice, next to the row names
    // in column 0, so "5" moves from 2, 2 to 2, 1.
    const Array column(list, -1, 2);
    ASSERT_EQ(column.GetRows(), 3u);
    ASSERT_EQ(column.GetColumns(), 1u);
    EXPECT_EQ(Cell(column, 0, 1), "Price");
    EXPECT_EQ(Cell(column, 2, 0), "Jones");
    EXPECT_EQ(Cell(column, 2, 1), "5");
    EXPECT_EQ(column.Name(), list.Name());

    // Here -1 takes all columns. The column headings come along as row 0, and the chosen row
    // becomes row 1.
    const Array row(list, 1, -1);
    ASSERT_EQ(row.GetRows(), 1u);
    ASSERT_EQ(row.GetColumns(), 2u);
    EXPECT_EQ(Cell(row, 0, 2), "Price");
    EXPECT_EQ(Cell(row, 1, 0), "Smith");
    EXPECT_EQ(Cell(row, 1, 1), "pen");

    Array whole(list, -1, -1);
    EXPECT_EQ(whole.GetRows(), 3u);
    EXPECT_EQ(Cell(whole, 3, 2), "1");
    whole.SetElement(3, 2, "9", 1);
    EXPECT_EQ(Cell(list, 3, 2), "1") << "a slice writes its own cells";

    // Row 7 and column 9 lie outside the 3 x 2 list. The slice can still be built and read; its
    // cell is just empty.
    const Array nothing(list, 7, 9);
    EXPECT_EQ(Cell(nothing, 1, 1), "<null>") << "outside the array the slice is empty";

    // A single cell becomes a Scalar that keeps the user key of the table it came from.
    const Scalar cell(list, 2, 2);
    EXPECT_EQ(Value(&cell), "5");
    EXPECT_EQ(cell.UserRef(), list.UserRef());
    // Row 4 is one past the last row, so the scalar has no data.
    const Scalar outside(list, 4, 0);
    EXPECT_EQ(outside.GetData(), nullptr);
}

TEST(Array, CopyFromTakesAColumnARowOrTheWhole) {
    const Array list = PriceList();
    Array column("c", "U", nullptr, 3, 1);
    // In CopyFrom a 0 marks the direction taken whole: 0, 1 copies all rows of column 1 with their
    // names. The target must already have the fitting size, here 3 x 1.
    column.CopyFrom(list, 0, 1);
    EXPECT_EQ(Cell(column, 0, 1), "Name");
    EXPECT_EQ(Cell(column, 3, 0), "Brown");
    EXPECT_EQ(Cell(column, 3, 1), "nib");

    Array row("r", "U", nullptr, 1, 2);
    // Row 2 of the list lands in row 1 of the target, with the column headings above it.
    row.CopyFrom(list, 2, 0);
    EXPECT_EQ(Cell(row, 0, 1), "Name");
    EXPECT_EQ(Cell(row, 1, 0), "Jones");
    EXPECT_EQ(Cell(row, 1, 2), "5");

    Array same("s", "U", nullptr, 3, 2);
    same.CopyFrom(list, -1, -1);
    EXPECT_EQ(Cell(same, 1, 1), "pen");

    // The list has three rows and this target two. Nothing is copied, not even the rows that would
    // fit.
    Array shorter("t", "U", nullptr, 2, 1);
    shorter.CopyFrom(list, 0, 1);
    EXPECT_EQ(Cell(shorter, 1, 1), "<null>") << "a column of another height copies nothing";
    Array wider("w", "U", nullptr, 3, 3);
    wider.CopyFrom(list, -1, -1);
    EXPECT_EQ(Cell(wider, 1, 1), "<null>") << "other dimensions copy nothing";
}

TEST(Array, FormatTextWritesDataCellsEscapedUnlessRaw) {
    Array array("a", "U", nullptr, 2, 2);
    // The headings are filled so that the expected output shows they are left out.
    array.SetElement(0, 1, "head", 4);
    array.SetElement(1, 0, "name", 4);
    array.SetElement(1, 1, "a<b", 3);
    array.SetElement(1, 2, "\"&>", 3);
    array.SetElement(2, 2, "z", 1);
    CText text;
    ASSERT_TRUE(array.FormatText(text, "<tr>", "</tr>", "<td>", "</td>", false));
    EXPECT_STREQ(text.GetString(),
                 "<tr><td>a&lt;b</td><td>&quot;&amp;&gt;</td></tr><tr><td></td><td>z</td></tr>");
    // A null prefix writes nothing. The unset cell 2, 1 still gets its suffix, so the second line
    // is ";z;". The text from the call before is replaced, not extended.
    ASSERT_TRUE(array.FormatText(text, nullptr, "\n", nullptr, ";", true));
    EXPECT_STREQ(text.GetString(), "a<b;\"&>;\n;z;\n");
    // Without rows not even the row tags are written, and the text left by the previous call is
    // cleared.
    Array empty("e", "U", nullptr, 0, 3);
    ASSERT_TRUE(empty.FormatText(text, "<tr>", "</tr>", "<td>", "</td>", false));
    EXPECT_TRUE(text.IsEmpty());
}

std::string Listing(const Variable& variable) {
    FILE* file = std::tmpfile();
    variable.DumpToText(file);
    // After the dump the file position equals the number of bytes written, which gives the buffer
    // size. The rewind is then needed to switch the stream from writing to reading.
    std::string text(static_cast<size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    return text;
}

TEST(Variable, DumpToTextListsTheValue) {
    const std::string rule = "----------------------------------------\n";
    EXPECT_EQ(Listing(Scalar("x", "USR@k", nullptr, "ab", 2)),
              rule + "Name: x\nUserRef: USR@k\nData: ab\nDataLen: 2\n" + rule);
    Array array("a", "K", nullptr, 1, 2);
    // The heading is set to show that the listing covers only data cells, row by row. The unset
    // cell 1, 1 is listed too, as "NULL Data!".
    array.SetElement(0, 1, "heading", 7);
    array.SetElement(1, 2, "v", 1);
    EXPECT_EQ(Listing(array), rule + "Name: a\nUserRef: K\n" +
                                  "\t------------------------------------\n"
                                  "\tArray Element: 1, 1\n\tNULL Data!\n"
                                  "\t------------------------------------\n"
                                  "\tArray Element: 1, 2\n\tData: v\n\tDataLen: 1\n" +
                                  rule);
}

using corvane::test::NoteRelease;
using corvane::test::Released;

TEST(VariableHeapStore, HandsOutCopiesAndChangesByName) {
    VariableHeapStore store;
    Variable* out = nullptr;
    EXPECT_EQ(store.SetScalar(&out, "x", "USR@1", "one", 3, 0, nullptr), VariableStore::kAssigned);
    std::unique_ptr<Variable> copy(out);
    EXPECT_EQ(Value(copy.get()), "one");

    // Changes the caller's copy only. The lookup afterwards must still find "one" in the store.
    static_cast<Scalar*>(copy.get())->SetValue("changed", 7);
    Variable* again = nullptr;
    ASSERT_TRUE(store.GetVariable("X", "usr@1", &again)) << "names and keys ignore case";
    std::unique_ptr<Variable> second(again);
    EXPECT_EQ(Value(second.get()), "one") << "writing a copy leaves the store alone";

    // The user key is part of the lookup, so the same name under another key is not found. A
    // failed lookup sets the out pointer to null; the earlier object is already held by `second`,
    // so it is not lost.
    EXPECT_FALSE(store.GetVariable("x", "USR@2", &again));
    EXPECT_EQ(again, nullptr);
    // GetVariable takes the plain name: a name with an index in brackets is not resolved to the
    // variable.
    EXPECT_FALSE(store.GetVariable("x[1,1]", "USR@1", &again));

    Array array("x", "USR@1", &store, 1, 1);
    EXPECT_EQ(store.Assign(nullptr, "x", "USR@1", array), VariableStore::kAssigned);
    ASSERT_TRUE(store.GetVariable("x", "USR@1", &again));
    std::unique_ptr<Variable> replaced(again);
    EXPECT_EQ(replaced->GetKind(), Variable::kKindArray) << "another kind replaces the scalar";
    EXPECT_EQ(store.CountVariables(), 1u);
    EXPECT_EQ(store.CountUsers(), 1u);
}

TEST(VariableHeapStore, CreateArrayResizesAndKeepsCells) {
    VariableHeapStore store;
    Variable* out = nullptr;
    ASSERT_TRUE(store.CreateArray(&out, "r", "K", 1, 1));
    std::unique_ptr<Variable> first(out);
    auto* array = static_cast<Array*>(first.get());
    array->SetElement(1, 1, "v", 1);
    // The cell was written in the caller's copy, so it must be assigned back. Otherwise the stored
    // table would have no "v" to keep when CreateArray resizes it.
    ASSERT_EQ(store.Assign(nullptr, "r", "K", *array), VariableStore::kAssigned);

    ASSERT_TRUE(store.CreateArray(&out, "r", "K", 2, 3));
    std::unique_ptr<Variable> grown(out);
    const auto* resized = static_cast<Array*>(grown.get());
    EXPECT_EQ(resized->GetRows(), 2u);
    EXPECT_EQ(resized->GetColumns(), 3u);
    EXPECT_EQ(Cell(*resized, 1, 1), "v");
    EXPECT_FALSE(store.CreateArray(nullptr, "r[1,1]", "K", 1, 1));
}

TEST(VariableHeapStore, ReleaseCallbacksRunOnEveryRemoval) {
    // Declared outside the inner block so that it outlives the store, whose destruction still
    // reports names into it.
    Released released;
    {
        VariableHeapStore store;
        for (const char* name : {"a", "b", "c", "d"}) {
            // This local value dies at the end of each turn, yet only removals from the store are
            // expected in the list. The callback gets the address of `released` as its context.
            Scalar value(name, "K", &store, "v", 1);
            value.SetFlags(Variable::kHasReleaseCallback);
            value.SetReleaseCallback(NoteRelease, reinterpret_cast<uintptr_t>(&released));
            store.Assign(nullptr, name, "K", value);
        }
        EXPECT_TRUE(store.DeleteVariable("a", "K"));
        EXPECT_FALSE(store.DeleteVariable("a", "K"));
        // Replacing counts as a removal of the old value, so "b" is noted now. The new value gets
        // no callback, which is why "b" does not appear again when the store goes away.
        store.SetScalar(nullptr, "b", "K", "w", 1, 0, nullptr);  // replaced in place

        std::unique_ptr<Variable> detached(store.DetachVariable("c", "K"));
        ASSERT_TRUE(detached);
        EXPECT_FALSE(store.VariableExists("c", "K"));
        // release() hands the object back to the store. Keeping it in the unique_ptr as well would
        // delete it twice.
        EXPECT_TRUE(store.AttachVariable(detached.release()));
        EXPECT_TRUE(store.VariableExists("c[1,2]", "K")) << "the index is ignored";
        EXPECT_EQ(released.names, (std::vector<std::string>{"a", "b"}))
            << "detaching is not a removal";
    }
    // The store's destruction adds "c" and "d". The comparison depends on order, and "c" is
    // expected first even though it was attached again last.
    EXPECT_EQ(released.names, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(VariableHeapStore, UserCallbacksFrameAUsersLife) {
    // Declared before the store, so it is destroyed after it and is still there for a callback
    // during the store's destruction.
    std::vector<std::string> events;
    VariableHeapStore store;
    // The lambda captures nothing, so it can serve as a plain function pointer; the list reaches
    // it through the context number.
    auto note = [](uintptr_t context, const char* key, VariableStore*) {
        reinterpret_cast<std::vector<std::string>*>(context)->push_back(key);
    };
    store.SetNewUserCallback(note, reinterpret_cast<uintptr_t>(&events));
    store.SetUserRemovedCallback(note, reinterpret_cast<uintptr_t>(&events));
    store.SetScalar(nullptr, "x", "USR@a", "1", 1, 0, nullptr);
    // A second variable for a known user raises no further event.
    store.SetScalar(nullptr, "y", "USR@a", "2", 1, 0, nullptr);
    EXPECT_TRUE(store.HasUser("usr@A"));
    EXPECT_EQ(store.CountUserVariables("USR@a"), 2u);
    EXPECT_TRUE(store.DeleteUser("USR@a"));
    EXPECT_FALSE(store.DeleteUser("USR@a"));
    EXPECT_FALSE(store.DeleteUser(nullptr));
    // One callback serves both events, so the key appears twice: once for the first variable and
    // once for the deletion. The repeated delete and the null key add nothing.
    EXPECT_EQ(events, (std::vector<std::string>{"USR@a", "USR@a"}));
    EXPECT_EQ(store.CountVariables(), 0u);
}

}  // namespace
