// @SORT, @DISTINCT, @UNION and @INTERSECT: rows of arrays ordered and combined under the sort
// keys of a COLS list (column, direction, ALPHA, DICT, NUM or SMART).
//
// Each row's key cells are read once into a table beside the rows (numbers parsed once), and
// the sort moves small row references over that table; cell texts are copied once, into the
// result. The order is stable. NUM orders empty cells first, then numbers by value, then other
// texts with a-z read as A-Z: one consistent order for any mix of cells, which a sort needs
// (a comparison that is not transitive leaves std::stable_sort free to read outside the rows).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/builtin_tags.h"
#include "engine/calc_evaluator.h"
#include "engine/query_thread.h"
#include "engine/scopes.h"
#include "engine/server_context.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"

namespace {

// Marks a key whose type is still to be chosen. ParseSortKeys replaces it with the type
// SampleColumnType picks from the column's cells, before the key is stored.
constexpr int32_t kCompareSmart = 0;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// --- Keys ---

struct SortKey {
    // Columns count from 1.
    uint32_t column = 1;
    bool descending = false;
    int32_t type = kCompareSmart;
};

// Each failure selects its own message in ReportColsError; kNone means the key list is complete.
enum class ColsError { kNone, kNoColumn, kBadColumn, kBadType };

struct Keyword {
    const char* text;
    int32_t type;  // -1: a direction
    bool descending;
};

// ParseSortKeys takes the first entry that matches the start of the remaining text. No entry here
// is the beginning of another, so their order does not matter; a new keyword has to keep it that
// way or stand before its shorter form.
constexpr Keyword kKeywords[] = {
    {"ASC", -1, false},
    {"DESC", -1, true},
    {"SMART", kCompareSmart, false},
    {"DICT", kCompareDict, false},
    {"NUM", kCompareNum, false},
    {"ALPHA", kCompareAlpha, false},
};

// Ends a column name or number. A column whose name contains a space or comma can therefore be
// given only by its number.
bool IsColsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',';
}

// The key list of a COLS text against the array (its column names, and its cells for SMART).
ColsError ParseSortKeys(const CText& cols, const Array& array, TCalcEvaluator& calculator,
                        std::vector<SortKey>* keys) {
    const uint32_t columns = array.GetColumns();
    keys->clear();
    keys->reserve(columns);
    const char* p = TextOrEmpty(cols);
    const char* end = p + cols.GetCharCount();
    SortKey current;
    bool hasColumn = false;
    // Closes the current key. SMART is resolved here and not when the column is read, because a
    // later keyword may still name the type: "2 SMART NUM" ends as NUM and no cells are sampled.
    auto finish = [&] {
        if (current.type == kCompareSmart) {
            current.type = SampleColumnType(array, current.column, calculator);
        }
        keys->push_back(current);
        hasColumn = false;
    };
    while (p < end) {
        const char c = *p;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++p;
            continue;
        }
        if (c == ',') {
            // A comma needs a column before it, so ",1" and "1,,2" fail. A trailing comma as in
            // "1," passes, since the loop then ends with no key open.
            if (!hasColumn) {
                return ColsError::kNoColumn;
            }
            finish();
            ++p;
            continue;
        }
        if (!hasColumn) {
            // The list has room for one key per column.
            if (keys->size() >= columns) {
                // Repeated columns count as well: for an array of two columns, "1,1,2" fails at
                // its third key.
                return ColsError::kBadColumn;
            }
            const char* start = p;
            while (p < end && !IsColsSeparator(*p)) {
                ++p;
            }
            uint64_t column = 0;
            // A token that begins with a digit has to be a number throughout. "2nd" is refused and
            // not looked up as a column name.
            if (IsDigit(*start)) {
                for (const char* q = start; q < p; ++q) {
                    if (!IsDigit(*q)) {
                        return ColsError::kBadColumn;
                    }
                    // The value is held at UINT32_MAX, so a long run of digits cannot wrap round
                    // to a valid column. Ten times that limit still fits in 64 bits.
                    column = std::min<uint64_t>(column * 10 + uint64_t(*q - '0'), UINT32_MAX);
                }
                if (column < 1 || column > columns) {
                    return ColsError::kBadColumn;
                }
            } else {
                // The token lies inside the COLS text with no terminator of its own, and the
                // lookup takes a C string, hence the copy. A result of 0 is treated as not found.
                const std::string name(start, p);
                column = array.FindColumnByName(name.c_str());
                if (column == 0 || column > columns) {
                    return ColsError::kBadColumn;
                }
            }
            // A new key starts ascending and SMART. Keywords that follow change it until a comma
            // or the end of the text closes it.
            current = SortKey{static_cast<uint32_t>(column), false, kCompareSmart};
            hasColumn = true;
            continue;
        }
        bool matched = false;
        for (const Keyword& keyword : kKeywords) {
            const size_t n = std::strlen(keyword.text);
            // The length test comes first, so the comparison stays within the text. No separator
            // is needed after a keyword: "1 DESCNUM" is read as DESC and then NUM. When two
            // keywords set the same property, the later one wins.
            if (size_t(end - p) >= n && AsciiCompareNoCaseN(p, keyword.text, n) == 0) {
                if (keyword.type < 0) {
                    current.descending = keyword.descending;
                } else {
                    current.type = keyword.type;
                }
                p += n;
                matched = true;
                break;
            }
        }
        // A second column without a comma also ends here: in "1 2" the "2" is looked for among the
        // keywords, so the error is about the type and not the column.
        if (!matched) {
            return ColsError::kBadType;
        }
    }
    // The last key has no comma after it to close it.
    if (hasColumn) {
        finish();
    }
    // With an empty COLS this starts at column 1 and makes each column an ascending key, from left
    // to right, so rows are then compared whole.
    for (uint32_t column = static_cast<uint32_t>(keys->size()) + 1; column <= columns; ++column) {
        keys->push_back(SortKey{column, false, SampleColumnType(array, column, calculator)});
    }
    return ColsError::kNone;
}

// --- Row order ---

// One key cell of a row, 16 bytes: its bytes, or for a NUM key that holds a number its value.
struct KeyCell {
    // Both members share the same eight bytes, and numberClass tells which one is valid: `number`
    // for kNumCellNumber, `data` otherwise. `data` points at the array's own bytes, so the array
    // must outlive the table and stay unchanged.
    union {
        const char* data;
        double number;
    };
    uint32_t length;
    uint32_t numberClass;  // NUM keys: kNumCellEmpty, kNumCellNumber (in `number`), kNumCellText
};

// The key cells of every row of one array, row after row (row r at (r - 1) * keys).
std::vector<KeyCell> ReadKeyCells(const Array& array, const std::vector<SortKey>& keys,
                                  const TCalcEvaluator& calculator) {
    const uint32_t rows = array.GetRows();
    // Widened before the multiplication, so that rows times keys is not computed in 32 bits.
    std::vector<KeyCell> cells(size_t(rows) * keys.size());
    size_t i = 0;
    for (uint32_t r = 1; r <= rows; ++r) {
        for (const SortKey& key : keys) {
            KeyCell& cell = cells[i++];
            const char* data = nullptr;
            uint32_t length = 0;
            array.GetElementDataAndLength(r, key.column, &data, &length);
            // A cell without data gets length 0, and so CompareBytes does not touch its null
            // pointer.
            if (data == nullptr) {
                length = 0;
            }
            // The pointer is stored for every cell first. Only a cell classed as a number has it
            // overwritten by its value; NUM cells classed as text still need their bytes for the
            // comparison.
            cell.data = data;
            cell.length = length;
            cell.numberClass = kNumCellEmpty;
            if (key.type == kCompareNum) {
                double value = 0;
                cell.numberClass = ClassifyNumCell(data, length, calculator, &value);
                if (cell.numberClass == kNumCellNumber) {
                    cell.number = value;
                }
            }
        }
    }
    return cells;
}

// Compares as unsigned bytes, and a text that is the beginning of the other comes first: "ab"
// before "abc". Folding goes to upper case and covers a-z only, which also moves letters against
// signs: "_" (95) comes before "a" (97) unfolded, but after it when "a" is read as "A" (65).
int32_t CompareBytes(const KeyCell& a, const KeyCell& b, bool fold) {
    const uint32_t n = std::min(a.length, b.length);
    const auto* x = reinterpret_cast<const unsigned char*>(a.data);
    const auto* y = reinterpret_cast<const unsigned char*>(b.data);
    for (uint32_t i = 0; i < n; ++i) {
        unsigned char cx = x[i];
        unsigned char cy = y[i];
        if (fold) {
            cx = (cx >= 'a' && cx <= 'z') ? static_cast<unsigned char>(cx - 'a' + 'A') : cx;
            cy = (cy >= 'a' && cy <= 'z') ? static_cast<unsigned char>(cy - 'a' + 'A') : cy;
        }
        if (cx != cy) {
            return cx < cy ? -1 : 1;
        }
    }
    return a.length == b.length ? 0 : a.length < b.length ? -1 : 1;
}

// Gives a negative, zero or positive order for two cells of the same key. Types other than NUM
// compare bytes, with case folded for DICT only.
int32_t CompareCell(const KeyCell& a, const KeyCell& b, int32_t type) {
    if (type != kCompareNum) {
        return CompareBytes(a, b, type == kCompareDict);
    }
    // The classes are ordered by their constants, so kNumCellEmpty, kNumCellNumber and
    // kNumCellText must keep rising in that order. Deciding the class first also ensures that the
    // union is read through the same member on both sides below.
    if (a.numberClass != b.numberClass) {
        return a.numberClass < b.numberClass ? -1 : 1;
    }
    // Numbers are equal by value, so two cells written differently but with the same value count
    // as duplicates for @DISTINCT and the set tags.
    if (a.numberClass == kNumCellNumber) {
        return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    }
    return a.numberClass == kNumCellText ? CompareBytes(a, b, true) : 0;
}

// A row of one of the (at most two) arrays.
struct RowRef {
    // `cells` points at the row's first key cell in the table from ReadKeyCells, so that vector
    // must not be resized while references exist. `row` is the row number in its array, from 1,
    // and `source` is the index of that array.
    const KeyCell* cells;
    uint32_t row;
    uint32_t source;
};

// The first key that differs decides, and rows equal in every key are equal as a whole. Compare
// serves duplicate removal and merging, the call operator serves the sort, so all of them share
// one order. The key list is held by reference and must outlive this object.
class RowOrder {
public:
    explicit RowOrder(const std::vector<SortKey>& keys) : keys_(keys) {}

    int32_t Compare(const RowRef& a, const RowRef& b) const {
        for (size_t k = 0; k < keys_.size(); ++k) {
            const int32_t order = CompareCell(a.cells[k], b.cells[k], keys_[k].type);
            if (order != 0) {
                // The direction turns round the whole order of a key: a descending NUM column has
                // texts first, then numbers from high to low, then empty cells.
                return keys_[k].descending ? -order : order;
            }
        }
        return 0;
    }
    bool operator()(const RowRef& a, const RowRef& b) const { return Compare(a, b) < 0; }

private:
    const std::vector<SortKey>& keys_;
};

// The rows of the array in key order (stable), with duplicates dropped when asked.
std::vector<RowRef> SortedRows(const std::vector<KeyCell>& cells, uint32_t rows, size_t keyCount,
                               uint32_t source, const RowOrder& order, bool distinct) {
    // Sorting starts from the array's own order, with rows numbered from 1; row 0 is left out and
    // copied separately by the callers.
    std::vector<RowRef> refs(rows);
    for (uint32_t r = 0; r < rows; ++r) {
        refs[r] = RowRef{cells.data() + size_t(r) * keyCount, r + 1, source};
    }
    std::stable_sort(refs.begin(), refs.end(), order);
    if (distinct) {
        // std::unique drops only neighbours, so the sort must come first. Of equal rows the first
        // stays, which after a stable sort is the earliest in the array: under DICT, "abc"
        // followed by "ABC" leaves "abc".
        refs.erase(
            std::unique(refs.begin(), refs.end(),
                        [&](const RowRef& a, const RowRef& b) { return order.Compare(a, b) == 0; }),
            refs.end());
    }
    return refs;
}

// Column 0 is copied too, so whatever the array holds there travels with its row. The target must
// have at least as many columns as the source; the callers create it with the same number.
void CopyRow(Array* to, uint32_t toRow, const Array& from, uint32_t fromRow) {
    const uint32_t columns = from.GetColumns();
    for (uint32_t c = 0; c <= columns; ++c) {
        const char* data = nullptr;
        uint32_t length = 0;
        from.GetElementDataAndLength(fromRow, c, &data, &length);
        to->SetElement(toRow, c, data, data != nullptr ? length : 0);
    }
}

// Callers pass only real failures, so the default case stands for kBadType. The tag name chooses
// the wording there.
void ReportColsError(TQueryThread* request, const char* tagName, ColsError error) {
    CText detail(tagName);
    switch (error) {
        case ColsError::kNoColumn:
            detail.AppendString(": Column name or number must be specified first");
            break;
        case ColsError::kBadColumn:
            detail.AppendString(": Invalid column specified");
            break;
        default:
            detail.AppendString(std::strcmp(tagName, "@SORT") == 0
                                    ? ": Invalid type or direction specified"
                                    : ": Invalid type specified");
            break;
    }
    request->ReportError(-618, &detail);
}

// For @SORT the detail reads "In @SORT, ARRAY attribute."
void ReportArrayExpected(TQueryThread* request, const char* tagName, const char* attribute) {
    CText detail("In ");
    detail.AppendString(tagName);
    detail.AppendString(", ");
    detail.AppendString(attribute);
    detail.AppendString(" attribute.");
    request->ReportError(-614, &detail);
}

// The decimal, currency and thousands signs come from the request, so cells are read as numbers in
// that request's own format.
std::unique_ptr<TCalcEvaluator> MakeCalculator(TQueryThread* request) {
    CText decimal;
    CText currency;
    CText thousands;
    request->GetDecimalChar(&decimal);
    request->GetCurrencyChar(&currency);
    request->GetThousandsChar(&thousands);
    return std::make_unique<TCalcEvaluator>(request->GetCalcServices(), decimal, currency,
                                            thousands);
}

// @SORT and @DISTINCT.
bool SortOrDistinct(CText* output, CTagIterator* tags, bool* htmlEncode, int32_t* displayText,
                    TQueryThread* request, bool sort) {
    const char* tagName = sort ? "@SORT" : "@DISTINCT";
    TServerContext* server = request->GetServerContext();
    CText name;
    CText scope;
    CText cols;
    ReadExpandedAttribute(tags, request, "ARRAY", 1, &name, false);
    ReadExpandedAttribute(tags, request, "SCOPE", 0, &scope, false);
    ReadExpandedAttribute(tags, request, "COLS", 0, &cols, false);
    std::unique_ptr<Variable> found;
    // Without a server context nothing is found, and the tag reports the array as missing. The
    // store at the end relies on this: it is reached only when `server` is not null.
    if (server != nullptr) {
        // FindVariable takes the scope through a pointer it may write to, so it gets a copy. The
        // text as given is needed again for StoreVariable.
        CText key(scope);
        VariableStore* store = nullptr;
        Variable* variable = nullptr;
        server->FindVariable(request, name, &key, &store, &variable, nullptr);
        found.reset(variable);
    }
    // The kind has to be checked before the cast to Array below.
    if (!found || found->GetKind() != Variable::kKindArray) {
        ReportArrayExpected(request, tagName, "ARRAY");
        return false;
    }
    const auto& source = static_cast<const Array&>(*found);
    std::unique_ptr<TCalcEvaluator> calculator = MakeCalculator(request);
    std::vector<SortKey> keys;
    const ColsError error = ParseSortKeys(cols, source, *calculator, &keys);
    if (error != ColsError::kNone) {
        ReportColsError(request, tagName, error);
        return false;
    }
    // These objects lean on one another: the cells point into the source array, the row references
    // point into the cells, and the order refers to the keys. All of them have to stay in place
    // and unchanged until the rows are copied.
    const std::vector<KeyCell> cells = ReadKeyCells(source, keys, *calculator);
    const RowOrder order(keys);
    const std::vector<RowRef> rows =
        SortedRows(cells, source.GetRows(), keys.size(), 0, order, !sort);
    std::unique_ptr<Array> result = MakeResultArray(request, rows.size(), source.GetColumns());
    if (!result) {
        return false;
    }
    // Row 0 takes no part in the sort and stays in its place.
    CopyRow(result.get(), 0, source, 0);
    for (uint32_t i = 0; i < rows.size(); ++i) {
        CopyRow(result.get(), i + 1, source, rows[i].row);
    }
    if (!sort) {
        // @DISTINCT hands the new array back as its value, in key order and not in the original
        // row order, and leaves the variable as it was.
        return ReturnArrayResult(request, tags, result.get(), output, htmlEncode, displayText);
    }
    // Written back with every assignment rule, like any other change of the variable.
    result->SetAttributes(source.GetAttributes());
    output->Clear();
    // The sorted copy replaces the variable under the name and scope the tag was given; the tag
    // itself yields an empty text.
    server->StoreVariable(request, name, scope, result.get(), nullptr);
    return true;
}

// @UNION and @INTERSECT.
bool CombineArrays(CText* output, CTagIterator* tags, bool* htmlEncode, int32_t* displayText,
                   TQueryThread* request, bool intersect) {
    const char* tagName = intersect ? "@INTERSECT" : "@UNION";
    CText names[2];
    CText scopes[2];
    CText cols;
    ReadExpandedAttribute(tags, request, "ARRAY1", 1, &names[0], false);
    ReadExpandedAttribute(tags, request, "ARRAY2", 2, &names[1], false);
    ReadExpandedAttribute(tags, request, "SCOPE1", 0, &scopes[0], false);
    ReadExpandedAttribute(tags, request, "SCOPE2", 0, &scopes[1], false);
    ReadExpandedAttribute(tags, request, "COLS", 0, &cols, false);
    std::unique_ptr<Variable> found[2];
    const Array* arrays[2] = {nullptr, nullptr};
    // The arrays are checked in turn, so when both are unusable the error names ARRAY1.
    for (int i = 0; i < 2; ++i) {
        found[i].reset(FindRequestVariable(request, names[i], scopes[i]));
        if (!found[i] || found[i]->GetKind() != Variable::kKindArray) {
            ReportArrayExpected(request, tagName, i == 0 ? "ARRAY1" : "ARRAY2");
            return false;
        }
        arrays[i] = static_cast<const Array*>(found[i].get());
    }
    // Keys are column numbers applied to both arrays, and rows of either are copied into one
    // result, so the column counts must agree.
    if (arrays[0]->GetColumns() != arrays[1]->GetColumns()) {
        CText detail("In ");
        detail.AppendString(tagName);
        detail.AppendString(", ARRAY1 and ARRAY2 attribute.");
        request->ReportError(-615, &detail);
        return false;
    }
    std::unique_ptr<TCalcEvaluator> calculator = MakeCalculator(request);
    std::vector<SortKey> keys;
    // Column names and SMART types are settled from ARRAY1 alone and then used for both arrays.
    // The merge below needs both sides sorted under the very same keys.
    const ColsError error = ParseSortKeys(cols, *arrays[0], *calculator, &keys);
    if (error != ColsError::kNone) {
        ReportColsError(request, tagName, error);
        return false;
    }
    const RowOrder order(keys);
    std::vector<KeyCell> cells[2];
    std::vector<RowRef> rows[2];
    // Each side is sorted and freed of its own duplicates first. The merge relies on this: a key
    // then occurs at most once per side, so stepping past an equal pair once is enough.
    for (uint32_t i = 0; i < 2; ++i) {
        cells[i] = ReadKeyCells(*arrays[i], keys, *calculator);
        rows[i] = SortedRows(cells[i], arrays[i]->GetRows(), keys.size(), i, order, true);
    }
    std::vector<RowRef> merged;
    size_t a = 0;
    size_t b = 0;
    // Walks both sorted lists together. With 1, 3, 5 and 3, 4: 1 is smaller and taken, 3 meets 3
    // and is taken once, 4 comes before 5, and 5 is left over. @UNION gives 1, 3, 4, 5, and
    // @INTERSECT only 3.
    while (a < rows[0].size() || b < rows[1].size()) {
        // Once one side is used up, the remaining rows have no partner: @INTERSECT can stop, while
        // @UNION still takes them all.
        if (b == rows[1].size()) {
            if (intersect) {
                break;
            }
            merged.push_back(rows[0][a++]);
            continue;
        }
        if (a == rows[0].size()) {
            if (intersect) {
                break;
            }
            merged.push_back(rows[1][b++]);
            continue;
        }
        const int32_t c = order.Compare(rows[0][a], rows[1][b]);
        // The row of ARRAY1 stands for the pair. This shows when the two are equal under the keys
        // but not byte for byte, as with DICT.
        if (c == 0) {
            merged.push_back(rows[0][a++]);
            ++b;
        } else if (c < 0) {
            // The smaller row cannot meet an equal one later, because the other side only rises
            // from here. It belongs to a union but not to an intersection.
            if (!intersect) {
                merged.push_back(rows[0][a]);
            }
            ++a;
        } else {
            if (!intersect) {
                merged.push_back(rows[1][b]);
            }
            ++b;
        }
    }
    std::unique_ptr<Array> result =
        MakeResultArray(request, merged.size(), arrays[0]->GetColumns());
    if (!result) {
        return false;
    }
    // Row 0 comes from the array that supplied the first merged row. An empty result has no such
    // row, so the test also guards the access to merged[0].
    if (!merged.empty()) {
        CopyRow(result.get(), 0, *arrays[merged[0].source], 0);
    }
    for (uint32_t i = 0; i < merged.size(); ++i) {
        CopyRow(result.get(), i + 1, *arrays[merged[i].source], merged[i].row);
    }
    return ReturnArrayResult(request, tags, result.get(), output, htmlEncode, displayText);
}

}  // namespace

// The early call is declined before GuardedTag is entered, so it leaves the output untouched.
bool SortTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                    int32_t* displayText, bool*, TQueryThread* request) {
    return !early && GuardedTag(output, request, [&] {
        return SortOrDistinct(output, tags, htmlEncode, displayText, request, true);
    });
}

// Shares the path of @SORT up to the finished rows; the last argument turns on duplicate removal
// and returns the array in place of storing it.
bool DistinctTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                        int32_t* displayText, bool*, TQueryThread* request) {
    return !early && GuardedTag(output, request, [&] {
        return SortOrDistinct(output, tags, htmlEncode, displayText, request, false);
    });
}

// Gives the rows found in either array, once per key and in key order.
bool UnionTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool*, TQueryThread* request) {
    return !early && GuardedTag(output, request, [&] {
        return CombineArrays(output, tags, htmlEncode, displayText, request, false);
    });
}

// Gives the rows whose keys occur in both arrays, as they stand in ARRAY1.
bool IntersectTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                         int32_t* displayText, bool*, TQueryThread* request) {
    return !early && GuardedTag(output, request, [&] {
        return CombineArrays(output, tags, htmlEncode, displayText, request, true);
    });
}
