/*
 * Exercises CMetaObjectArray together with CTypeDesc bounds and CArrayIndexIterator. A test builds
 * a type from (lower bound, count) pairs, sizes the array with SetArrayType, fills it by walking
 * an iterator, and reads elements back by index, by position or through the iterator. Index order
 * is the rule that ties these together: callers give the index of the last pair first, and the
 * first pair varies fastest in the flat storage. An accepted element belongs to the array, while a
 * refused one stays with the caller. ReallocBlock is checked separately at the end.
 */
#include "metaobj/array_item.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace MetaObj;

// Each pair is a lower bound and a count, not a lower and an upper bound: {1, 3} covers the
// indices 1, 2 and 3. An empty list still yields a type that has a bound list, which SetArrayType
// treats differently from a type without one.
CTypeDesc Bounds(std::initializer_list<std::pair<int32_t, int32_t>> pairs,
                 uint32_t kind = kTypeInt) {
    CTypeDesc type(kind, 0, true);
    for (const auto& [lower, count] : pairs) {
        type.GetArrayBounds()->AddBound(lower, count);
    }
    return type;
}

// Fills the array the way the engine does: bounds in the caller's index order (last index for
// the first pair), an Int element per combination holding its flat position.
void Fill(CMetaObjectArray& array, std::vector<std::vector<int32_t>>* visited = nullptr) {
    const int32_t dims = array.GetDimensionCount();
    std::vector<int32_t> lower(dims), upper(dims), current(dims);
    for (int32_t n = 0; n < dims; ++n) {
        // The array numbers its bounds from the first pair while the iterator wants the caller's
        // order, so bound n goes to slot dims - 1 - n. Bounds {1, 3} and {0, 2} become lower {0,
        // 1} and upper {1, 3}.
        int32_t lo = 0;
        int32_t count = 0;
        array.GetBound(n, &lo, &count);
        lower[dims - 1 - n] = lo;
        // The iterator's upper bound is inclusive, hence the - 1: lower 1 with count 3 ends at 3.
        upper[dims - 1 - n] = lo + count - 1;
        current[dims - 1 - n] = lo;
    }
    CArrayIndexIterator it;
    // The iterator advances the indices in the caller's current buffer, so these vectors have to
    // outlive the loop.
    it.Init(dims, lower.data(), upper.data(), current.data());
    while (!it.IsDone()) {
        if (visited != nullptr) {
            // A copy is stored because Next overwrites current.
            visited->push_back(current);
        }
        // On success the array owns the new item. A failed ASSERT here leaves only Fill; the
        // calling test carries on with a partly filled array.
        ASSERT_TRUE(array.SetElement(new CMetaObjectInt(it.GetPosition()), &it));
        it.Next();
    }
}

// Returns -1 for a null pointer as well as for an item that is not an Int. Positions start at 0,
// so -1 cannot be mistaken for a value stored by Fill.
int32_t ValueAt(const CMetaObjectItem* item) {
    const auto* number = dynamic_cast<const CMetaObjectInt*>(item);
    return number == nullptr ? -1 : number->GetValue();
}

// The array's value text is plain stored text, independent of the elements: it can be set and read
// back while the array has no size at all.
TEST(MetaObjectArray, DefaultArrayIsAnEmptyIntArray) {
    CMetaObjectArray array;
    EXPECT_TRUE(array.IsKind(kTypeInt));
    EXPECT_EQ(array.GetElementCount(), 0);
    EXPECT_EQ(array.GetDimensionCount(), 0);
    EXPECT_FALSE(array.GetBound(0, nullptr, nullptr));
    CWideString text;
    array.GetValueText(text);
    EXPECT_TRUE(text.IsEmpty());
    array.SetValueText(CWideString(u"VT_I4"));
    array.GetValueText(text);
    EXPECT_EQ(std::u16string(text.GetString()), u"VT_I4");
}

// The element count is the product of the pair counts, and a refused type leaves it at 0. An empty
// bound list is accepted with the empty product, 1, whereas a missing list is refused.
TEST(MetaObjectArray, SetArrayTypeSizesFromTheBounds) {
    struct Case {
        CTypeDesc type;
        bool ok;
        int32_t count;
    };
    // The refused products are chosen to mislead a plain multiplication: -2 times -3 gives a
    // plausible 6, and 65536 times 65536 is 2^32, which wraps to 0 in 32 bits.
    const Case cases[] = {
        {CTypeDesc(kTypeInt, 0, false), false, 0},  // no bound list
        {Bounds({{1, 3}, {0, 2}}), true, 6},
        {Bounds({{0, 3}, {0, 0}}), false, 0},
        {Bounds({{0, 5}}, kTypeString), true, 5},
        {Bounds({{0, -2}, {0, -3}}), false, 0},        // negative counts never multiply into a size
        {Bounds({{0, 65536}, {0, 65536}}), false, 0},  // beyond 32 bits
        {Bounds({}), true, 1},
    };
    for (const Case& c : cases) {
        // The trace shows the index of the case in the table, which identifies the failing row.
        SCOPED_TRACE(&c - cases);
        CMetaObjectArray array;
        EXPECT_EQ(array.SetArrayType(c.type), c.ok);
        EXPECT_EQ(array.GetElementCount(), c.count);
    }
    CMetaObjectArray strings;
    ASSERT_TRUE(strings.SetArrayType(Bounds({{0, 5}}, kTypeString)));
    EXPECT_TRUE(strings.IsKind(kTypeString));
    EXPECT_EQ(strings.GetDimensionCount(), 1);
    // Sizing creates only empty slots. Position 4 is the last of five and reads as null until
    // something is stored there.
    EXPECT_EQ(strings.GetElementAt(4), nullptr);
}

// With pairs {1, 3} and {0, 2} the position is (last - 1) + 3 * first, so the indices (1, 3) give
// 2 + 3 = 5.
TEST(MetaObjectArray, LastIndexBelongsToTheFirstPair) {
    CMetaObjectArray array;
    ASSERT_TRUE(array.SetArrayType(Bounds({{1, 3}, {0, 2}})));
    Fill(array);
    struct Case {
        int32_t first;
        int32_t last;
        int32_t position;
    };
    // The rows with -1 step just outside one range at a time: the first index must be 0 or 1, the
    // last one 1 to 3.
    const Case cases[] = {
        {0, 1, 0},  {0, 2, 1},  {0, 3, 2},  {1, 1, 3},   {1, 3, 5},
        {2, 1, -1}, {0, 0, -1}, {0, 4, -1}, {-1, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(ValueAt(array.GetElementAt(c.first, c.last)), c.position);
        // FlatIndex rewrites the indices it is given, so each case passes a fresh array.
        int32_t indices[2] = {c.first, c.last};
        EXPECT_EQ(array.FlatIndex(indices, 2), c.position);
        if (c.position >= 0) {
            // Rebased in place: each index minus its pair's lower bound.
            EXPECT_EQ(indices[0], c.first);
            EXPECT_EQ(indices[1], c.last - 1);
        }
    }
    // The number of indices must equal the number of dimensions. One or three indices are refused
    // for this two-dimensional array even though their values are in range.
    int32_t one[1] = {0};
    EXPECT_EQ(array.FlatIndex(one, 1), -1);
    int32_t three[3] = {0, 1, 0};
    EXPECT_EQ(array.FlatIndex(three, 3), -1);
    EXPECT_EQ(array.GetElementAt(0), nullptr);
    EXPECT_EQ(array.GetElementAt(0, 1, 0), nullptr);
}

// The last index moves fastest, and the caller reads the combination from its own current array
// while GetPosition counts along from 0.
TEST(MetaObjectArray, IteratorVisitsEveryCombinationOnce) {
    const int32_t lower[2] = {0, 0};
    const int32_t upper[2] = {1, 2};
    int32_t current[2] = {0, 0};
    CArrayIndexIterator it;
    it.Init(2, lower, upper, current);
    std::vector<std::vector<int32_t>> seen;
    std::vector<int32_t> positions;
    while (!it.IsDone()) {
        seen.push_back({current[0], current[1]});
        positions.push_back(it.GetPosition());
        it.Next();
    }
    const std::vector<std::vector<int32_t>> expected = {{0, 0}, {0, 1}, {0, 2},
                                                        {1, 0}, {1, 1}, {1, 2}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(positions, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(it.IsDone());
    // Next on a finished iterator changes nothing: the position stays on the last combination, 5,
    // and the indices stay in range.
    it.Next();
    EXPECT_EQ(it.GetPosition(), 5);
    EXPECT_EQ(current[0], 1);

    // No dimensions: one combination.
    CArrayIndexIterator none;
    // Zero dimensions still give one round, which agrees with the single element of an array sized
    // from an empty bound list.
    none.Init(0, nullptr, nullptr, nullptr);
    EXPECT_FALSE(none.IsDone());
    none.Next();
    EXPECT_TRUE(none.IsDone());
}

// Three dimensions with different lower bounds, one of them negative, would expose a mix-up of
// strides or offsets that two dimensions can hide. The count is 2 * 3 * 2 = 12.
TEST(MetaObjectArray, IterationOrderMatchesFlatPositions) {
    CMetaObjectArray array;
    ASSERT_TRUE(array.SetArrayType(Bounds({{-1, 2}, {5, 3}, {0, 2}})));
    std::vector<std::vector<int32_t>> visited;
    Fill(array, &visited);
    ASSERT_EQ(visited.size(), 12u);
    for (size_t i = 0; i < visited.size(); ++i) {
        // The visited indices are already in caller order. The third combination is {0, 6, -1},
        // whose position is 0 + 2 * (6 - 5) + 6 * 0 = 2.
        EXPECT_EQ(ValueAt(array.GetElementAtIndices(visited[i].data(), 3)),
                  static_cast<int32_t>(i));
    }
}

TEST(MetaObjectArray, SetElementChecksThePosition) {
    CMetaObjectArray array;
    ASSERT_TRUE(array.SetArrayType(Bounds({{0, 2}})));
    const int32_t lower[1] = {0};
    const int32_t upper[1] = {3};  // wider than the array
    int32_t current[1] = {0};
    CArrayIndexIterator it;
    it.Init(1, lower, upper, current);
    // The unique_ptr keeps the item until a call is expected to accept it, so the refused call
    // with a null iterator does not lose it.
    auto item = std::make_unique<CMetaObjectInt>(1);
    EXPECT_FALSE(array.SetElement(item.get(), nullptr));
    EXPECT_EQ(array.GetElement(nullptr), nullptr);
    EXPECT_TRUE(array.SetElement(item.release(), &it));
    // Replacing an element deletes the old one rather than losing it.
    EXPECT_TRUE(array.SetElement(new CMetaObjectInt(7), &it));
    EXPECT_EQ(ValueAt(array.GetElement(&it)), 7);
    // Two steps lead to position 2, which is valid for the iterator with its upper bound of 3 but
    // lies one past the array's two elements.
    it.Next();
    it.Next();
    auto past = std::make_unique<CMetaObjectInt>(9);
    EXPECT_FALSE(array.SetElement(past.get(), &it));  // still the caller's
    EXPECT_EQ(array.GetElement(&it), nullptr);

    // The zero-dimension iterator stands at position 0, yet an array that was never sized has no
    // elements, so even that position is refused.
    CMetaObjectArray unsized;
    CArrayIndexIterator zero;
    zero.Init(0, nullptr, nullptr, nullptr);
    EXPECT_FALSE(unsized.SetElement(past.get(), &zero));
}

// Clone has to copy the elements themselves as well as the bounds, name and value text. Shared
// pointers would leave two arrays owning the same items.
TEST(MetaObjectArray, CloneCopiesElementsAndFreeEmpties) {
    CMetaObjectArray array;
    ASSERT_TRUE(array.SetArrayType(Bounds({{0, 2}, {1, 2}})));
    Fill(array);
    array.SetValueText(CWideString(u"VT_I4|VT_ARRAY"));
    array.SetName(CWideString(u"grid"));

    std::unique_ptr<CMetaObjectItem> copy(array.Clone());
    auto* copied = dynamic_cast<CMetaObjectArray*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetElementCount(), 4);
    EXPECT_EQ(copied->GetDimensionCount(), 2);
    EXPECT_EQ(std::u16string(copied->GetName().GetString()), u"grid");
    CWideString text;
    copied->GetValueText(text);
    EXPECT_EQ(std::u16string(text.GetString()), u"VT_I4|VT_ARRAY");
    for (int32_t p = 0; p < 4; ++p) {
        EXPECT_NE(copied->GetElementAtPosition(p), array.GetElementAtPosition(p));
        EXPECT_EQ(ValueAt(copied->GetElementAtPosition(p)), p);
    }

    // For an array, DropReference deletes the elements and sets the count to 0. The original keeps
    // its own: indices (1, 1) give (1 - 0) + 2 * (1 - 1) = 1.
    copied->DropReference();
    EXPECT_EQ(copied->GetElementCount(), 0);
    EXPECT_EQ(copied->GetElementAt(1, 1), nullptr);
    EXPECT_EQ(ValueAt(array.GetElementAt(1, 1)), 1);

    // A new type frees what the array held before.
    ASSERT_TRUE(array.SetArrayType(Bounds({{0, 3}})));
    // The count follows the new bounds and the slots start out null again, so no old element shows
    // through.
    EXPECT_EQ(array.GetElementCount(), 3);
    EXPECT_EQ(array.GetElementAt(0), nullptr);
}

// One function covers allocation, resizing and release: a null block allocates, and size 0 frees
// and returns null. The block may move on a resize, so the returned pointer has to replace the old
// one each time.
TEST(ReallocBlock, AllocatesGrowsAndFrees) {
    void* block = ReallocBlock(nullptr, 10);
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "0123456789", 10);
    block = ReallocBlock(block, 4000);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, "0123456789", 10), 0);
    // Shrinking keeps the leading bytes up to the new size.
    block = ReallocBlock(block, 3);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, "012", 3), 0);
    EXPECT_EQ(ReallocBlock(block, 0), nullptr);
}

}  // namespace
