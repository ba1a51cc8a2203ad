/*
 * Tests a byte-based element array and the pointer arrays that work with it. Element size comes
 * from the constructor or from an assigned array, so most fixtures use a trivially copyable record
 * and read elements back through casts. The first tests pin capacity, positions and return values.
 * The later ones pin ownership, where emptying a slot and deleting its object are separate
 * operations.
 */
#include "foundation/dynamic_array.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// A record of the kind the model keeps: numbers, a code and a fixed character field.
struct Record {
    int32_t id;
    uint32_t code;
    char name[128];
    uint8_t flag;
};
static_assert(std::is_trivially_copyable_v<Record>);

Record MakeRecord(int32_t id, const char* name) {
    Record r;
    // Clears any padding after flag as well, because a later test compares whole records with
    // memcmp. It also supplies the terminator: at most 127 characters are copied, so the last byte
    // of name stays zero.
    std::memset(&r, 0, sizeof r);
    r.id = id;
    r.code = 0x73726368;
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.flag = static_cast<uint8_t>(id & 0xFF);
    return r;
}

std::vector<int32_t> Ids(const CDynamicArray& a) {
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < a.GetCount(); ++i) {
        ids.push_back(static_cast<const Record*>(a.ElementAt(i))->id);
    }
    return ids;
}

TEST(DynamicArray, GrowsByOneThenFourAtATime) {
    CDynamicArray a(sizeof(int32_t));
    EXPECT_EQ(a.GetElementCapacity(), 0u);
    EXPECT_EQ(a.GetBuffer(), nullptr);
    // Capacity after each add: room for 1, then 4, then four more whenever the array is full, so
    // the fifth add gives 8 and the ninth 12.
    const uint32_t expected[] = {1, 4, 4, 4, 8, 8, 8, 8, 12};
    for (int32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(a.Add(&i), i);
        EXPECT_EQ(a.GetElementCapacity(), expected[i]) << "after add " << i + 1;
        EXPECT_GE(a.GetCapacity(), a.GetElementCapacity() * sizeof(int32_t));
        EXPECT_EQ(a.GetLength(), a.GetCount() * sizeof(int32_t));
    }
    EXPECT_EQ(a.GetCount(), 9u);
    EXPECT_EQ(a.ByteOffset(3), 12u);
}

TEST(DynamicArray, SetCapacityRules) {
    struct Case {
        uint32_t adds;  // elements added first
        uint32_t request;
        bool result;
        uint32_t capacity;
    };
    // When a resize is needed, 0 and 1 are taken exactly and larger requests go to the next
    // multiple of four above them: 3 gives 4, 4 gives 8, 20 gives 24. With 8 held, a request for 4
    // therefore ends at 8 again and returns false.
    const Case cases[] = {
        {5, 4, false, 8},  // rounds to the capacity already held
        {5, 6, true, 8},   // within four of the capacity: nothing to do
        {5, 8, true, 8},  {5, 20, true, 24},
        {5, 2, true, 4},  // shrinks; the count is cut to the capacity
        {0, 1, true, 1},  {0, 3, true, 4},
        {0, 0, true, 0},
    };
    for (const Case& c : cases) {
        CDynamicArray a(sizeof(Record));
        for (uint32_t i = 0; i < c.adds; ++i) {
            const Record r = MakeRecord(static_cast<int32_t>(i), "r");
            a.Add(&r);
        }
        EXPECT_EQ(a.SetCapacity(c.request), c.result) << c.adds << " / " << c.request;
        EXPECT_EQ(a.GetElementCapacity(), c.capacity) << c.adds << " / " << c.request;
        EXPECT_LE(a.GetCount(), a.GetElementCapacity());
    }
}

TEST(DynamicArray, InsertRemoveGetSet) {
    CDynamicArray a(sizeof(Record));
    for (int32_t id : {1, 2, 3}) {
        const Record r = MakeRecord(id, "x");
        a.Add(&r);
    }
    const Record front = MakeRecord(0, "front");
    const Record tail = MakeRecord(9, "tail");
    const Record mid = MakeRecord(5, "mid");
    // From 1 2 3 the inserts give 1 2 3 9, then 0 1 2 3 9, then 0 1 5 2 3 9. Each call returns the
    // index really used, so 100 comes back as 3.
    EXPECT_EQ(a.InsertAt(100, &tail), 3);  // past the count: appended
    EXPECT_EQ(a.InsertFirst(&front), 0);
    EXPECT_EQ(a.InsertAt(2, &mid), 2);
    EXPECT_EQ(Ids(a), (std::vector<int32_t>{0, 1, 5, 2, 3, 9}));

    EXPECT_EQ(a.RemoveAt(2), 2);
    EXPECT_EQ(a.RemoveAt(5), -1);
    EXPECT_EQ(Ids(a), (std::vector<int32_t>{0, 1, 2, 3, 9}));

    Record out;
    EXPECT_EQ(a.GetAt(4, &out), 4);
    EXPECT_EQ(std::memcmp(&out, &tail, sizeof out), 0);  // byte for byte
    EXPECT_EQ(a.GetAt(5, &out), -1);
    EXPECT_EQ(a.GetAt(0, nullptr), -1);

    const Record replaced = MakeRecord(7, "replaced");
    EXPECT_EQ(a.SetAt(1, &replaced), 1);
    EXPECT_EQ(a.SetAt(5, &replaced), -1);
    EXPECT_EQ(a.SetAt(0, nullptr), -1);
    EXPECT_STREQ(static_cast<Record*>(a.ElementAt(1))->name, "replaced");
    EXPECT_EQ(a.ElementAt(5), nullptr);

    const Record* zero = nullptr;
    EXPECT_EQ(a.InsertAt(0, zero), 0);  // a null element inserts zero bytes
    EXPECT_EQ(static_cast<Record*>(a.ElementAt(0))->id, 0);
    EXPECT_EQ(static_cast<Record*>(a.ElementAt(0))->name[0], 0);

    // The result is the number removed: five records plus the zero one just inserted. Unlike
    // removing elements one by one, this gives up the buffer too.
    EXPECT_EQ(a.RemoveAll(), 6u);
    EXPECT_EQ(a.GetCount(), 0u);
    EXPECT_EQ(a.GetElementCapacity(), 0u);
    EXPECT_EQ(a.GetBuffer(), nullptr);
}

TEST(DynamicArray, RemovingTheLastElementKeepsTheBuffer) {
    CDynamicArray a(sizeof(int32_t));
    for (int32_t i = 0; i < 12; ++i) {
        a.Add(&i);
    }
    while (a.GetCount() > 0) {
        a.RemoveAt(0);
    }
    EXPECT_NE(a.GetBuffer(), nullptr);
    const int32_t v = 42;
    EXPECT_EQ(a.Add(&v), 0);
    EXPECT_EQ(*static_cast<int32_t*>(a.ElementAt(0)), 42);
    EXPECT_EQ(a.GetLength(), sizeof(int32_t));
}

TEST(DynamicArray, AssignmentMakesAnEqualArray) {
    CDynamicArray a(sizeof(Record));
    for (int32_t id : {4, 5, 6, 7, 8}) {
        const Record r = MakeRecord(id, "n");
        a.Add(&r);
    }
    CDynamicArray b(sizeof(Record));
    b.AssignArray(a);
    EXPECT_EQ(b.GetCount(), 5u);
    EXPECT_EQ(b.GetElementCapacity(), a.GetElementCapacity());
    EXPECT_EQ(Ids(b), Ids(a));
    EXPECT_TRUE(b.Equals(a));
    EXPECT_NE(b.GetBuffer(), a.GetBuffer());

    CDynamicArray c(a);
    EXPECT_EQ(Ids(c), Ids(a));
    // Built for one-byte elements, so assignment has to take over the source's element size as
    // well; otherwise the records would be indexed as single bytes.
    CDynamicArray d(1);
    d = a;
    EXPECT_EQ(d.GetElementSize(), sizeof(Record));
    EXPECT_EQ(Ids(d), Ids(a));

    // Plain bytes keep whole elements only.
    CData raw;
    raw.AssignBytes("0123456789", 10, 0);
    CDynamicArray e(4);
    e.Assign(raw);
    EXPECT_EQ(e.GetCount(), 2u);
    EXPECT_EQ(e.GetLength(), 8u);
}

// A text that counts its destructions.
class CountedText : public CText {
public:
    explicit CountedText(const char* s, int* destroyed) : CText(s), destroyed_(destroyed) {}
    // Being virtual, this also runs when the text is deleted through a CText pointer. The counter
    // belongs to the test and must outlive the text.
    ~CountedText() override { ++*destroyed_; }

private:
    int* destroyed_;
};

TEST(ObjectArray, HoldsPointersAndDeletesOnlyInDeleteAll) {
    EXPECT_EQ(CObjectArray().GetElementSize(), sizeof(void*));

    int destroyed = 0;
    {
        CTextArray texts;
        for (const char* s : {"a", "b", "c"}) {
            EXPECT_GE(texts.AddObject(new CountedText(s, &destroyed)), 0);
        }
        // The null takes index 3 and counts as an element, so DeleteAll returns 4 although only
        // three destructors run.
        EXPECT_EQ(texts.AddObject(nullptr), 3);  // null slots are skipped by DeleteAll
        EXPECT_EQ(texts.GetCount(), 4u);
        EXPECT_EQ(*texts.GetTextAt(1), "B");
        EXPECT_EQ(texts.GetObjectAt(4), nullptr);
        EXPECT_EQ(texts.DeleteAll(), 4u);
        EXPECT_EQ(destroyed, 3);
        EXPECT_EQ(texts.GetCount(), 0u);
    }

    destroyed = 0;
    CountedText* survivor = new CountedText("kept", &destroyed);
    {
        CTextArray texts;
        texts.AddObject(survivor);
        CTextArray copy(texts);  // copies the pointer, not the text
        EXPECT_EQ(copy.GetObjectAt(0), survivor);
        // Both arrays hold the same pointer here, so DeleteAll on either would leave the other
        // dangling. Removing the slot only forgets the pointer, and the test must delete the text
        // itself.
        EXPECT_EQ(texts.RemoveObjectAt(0), 0);
        EXPECT_EQ(texts.GetCount(), 0u);
    }
    EXPECT_EQ(destroyed, 0);  // destroying the arrays left the text alive
    EXPECT_EQ(*survivor, "KEPT");
    delete survivor;
    EXPECT_EQ(destroyed, 1);

    // The plain object array releases raw memory without running a destructor.
    CObjectArray raw;
    void* first = ::operator new(32);
    raw.AddObject(first);
    raw.AddObject(::operator new(64));
    EXPECT_EQ(raw.RemoveObjectAt(0), 0);  // the slot only: the block is still ours
    // Hands the block back to the array; without this, DeleteAll would release only the 64-byte
    // block and the first would leak.
    raw.AddObject(first);
    EXPECT_EQ(raw.DeleteAll(), 2u);
}

TEST(ObjectArray, ForeignElementSizeYieldsNoPointers) {
    CDynamicArray records(sizeof(Record));
    const Record r = MakeRecord(1, "r");
    records.Add(&r);
    CObjectArray objects;
    // Assign brings the record's element size along, so the slot holds record bytes and not an
    // address. Hence GetObjectAt gives null and AddObject refuses with -1.
    objects.Assign(records);
    EXPECT_EQ(objects.GetCount(), 1u);
    EXPECT_EQ(objects.GetObjectAt(0), nullptr);
    int value = 0;
    EXPECT_EQ(objects.AddObject(&value), -1);
    objects.RemoveAllObjects();
}

}  // namespace
