/*
 * Pins down the order, growth and element lifetime of the list, array and map templates. Walk and
 * Keys flatten a container into a vector, so that a whole sequence is compared at once. Counted
 * tracks its live copies in a static counter, which has to be back at zero when a list is gone.
 * The map tests compare exact iteration order, so they depend on the hash, the table size and
 * where a new entry goes within its bucket.
 */
#include "platform/core/afx_collections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// GetNext returns the element at pos and moves pos on, to null after the last one. An empty list
// starts with null, so the loop body never runs.
std::vector<std::string> Walk(const CStringList& list) {
    std::vector<std::string> out;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        out.emplace_back(list.GetNext(pos).GetString());
    }
    return out;
}

TEST(CList, InsertsRemovesAndFindsByPosition) {
    CStringList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    list.AddTail("b");
    list.AddHead("a");
    // Kept as a handle: insertions on either side must leave it valid, and the searches below
    // compare against it.
    const POSITION d = list.AddTail("d");
    list.InsertBefore(d, "c");
    list.InsertAfter(d, "e");
    list.InsertBefore(nullptr, "0");  // null inserts at the head
    list.InsertAfter(nullptr, "z");   // and at the tail
    EXPECT_EQ(Walk(list), (std::vector<std::string>{"0", "a", "b", "c", "d", "e", "z"}));
    EXPECT_EQ(list.GetCount(), 7);

    EXPECT_EQ(list.Find("d"), d);
    // The search begins after the given position, so the only "d" is not found again.
    EXPECT_EQ(list.Find("d", d), nullptr);
    EXPECT_EQ(list.Find("D"), nullptr);  // case matters
    // Counts from zero: "0", "a", "b" and "c" come before it. With seven elements, 7 is already
    // past the end.
    EXPECT_EQ(list.FindIndex(4), d);
    EXPECT_EQ(list.FindIndex(7), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);

    list.RemoveAt(d);
    EXPECT_EQ(list.RemoveHead(), "0");
    EXPECT_EQ(list.RemoveTail(), "z");
    list.SetAt(list.GetHeadPosition(), "A");
    EXPECT_EQ(Walk(list), (std::vector<std::string>{"A", "b", "c", "e"}));

    // Backwards, and appending a list to itself.
    std::string back;
    for (POSITION pos = list.GetTailPosition(); pos;) {
        back += list.GetPrev(pos).GetString();
    }
    EXPECT_EQ(back, "ecbA");
    // The source grows while it is being read, so the append has to stop after the original four
    // elements: 4 + 4 = 8.
    list.AddTail(&list);
    EXPECT_EQ(list.GetCount(), 8);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
}

TEST(CList, PointerListsCompareByAddress) {
    int a = 1;
    int b = 1;
    CPtrList list;
    list.AddTail(&a);
    list.AddTail(&b);
    // Both integers are 1, so a search by value would stop at &a, the first node.
    EXPECT_EQ(list.GetAt(list.Find(&b)), &b);
    CObList objects;
    EXPECT_EQ(objects.Find(nullptr), nullptr);
}

// An element that counts the live copies of itself.
struct Counted {
    // Raised by both constructors and lowered by the destructor; assignment creates no object and
    // leaves it alone. The declared copy constructor suppresses an implicit move, so moved
    // elements are counted as well.
    static inline int live = 0;
    int value = 0;
    Counted(int v = 0) : value(v) { ++live; }
    Counted(const Counted& other) : value(other.value) { ++live; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { --live; }
    bool operator==(const Counted& other) const { return value == other.value; }
};

TEST(CList, ReusesRemovedNodesAndDestroysEveryElement) {
    // The block size concerns how nodes are allocated. Contents and live counts must come out the
    // same for each, whether a block holds fewer or more than the seven elements.
    for (const INT_PTR blockSize : {INT_PTR(0), INT_PTR(1), INT_PTR(3), INT_PTR(10)}) {
        SCOPED_TRACE(blockSize);
        {
            CList<Counted> list(blockSize);
            for (int i = 0; i < 7; ++i)
                list.AddTail(Counted(i));
            // The temporaries passed to AddTail are gone by now, so these are the list's own
            // copies.
            EXPECT_EQ(Counted::live, 7);
            // Removed from the middle and the ends, then put back: the freed nodes serve again.
            list.RemoveAt(list.FindIndex(3));
            list.RemoveHead();
            list.RemoveTail();
            // Of 0 to 6, the values 3, 0 and 6 were removed, leaving 1, 2, 4 and 5.
            EXPECT_EQ(Counted::live, 4);
            // Index 1 is the value 2, so 30 lands between 2 and 4.
            list.InsertAfter(list.FindIndex(1), Counted(30));
            list.AddHead(Counted(-1));
            list.AddTail(Counted(60));
            std::vector<int> values;
            for (POSITION pos = list.GetHeadPosition(); pos;)
                values.push_back(list.GetNext(pos).value);
            EXPECT_EQ(values, (std::vector<int>{-1, 1, 2, 30, 4, 5, 60}));
            EXPECT_EQ(Counted::live, 7);
            // Emptied (its blocks go) and filled again.
            list.RemoveAll();
            EXPECT_EQ(Counted::live, 0);
            list.AddTail(Counted(8));
            EXPECT_EQ(list.GetHead().value, 8);
            EXPECT_EQ(list.GetCount(), 1);
        }
        EXPECT_EQ(Counted::live, 0);  // the destructor destroys what is left
    }
}

TEST(CList, ChangeStampMovesWithEveryChangeAndDiffersBetweenLists) {
    CPtrList list;
    CPtrList other;
    EXPECT_NE(list.GetChangeStamp(), other.GetChangeStamp());
    int a = 0;
    int b = 0;
    uint64_t stamp = list.GetChangeStamp();
    // Compares with the last stamp seen and then remembers the current one, so each call reports
    // on what happened since the call before.
    const auto changed = [&] {
        const bool moved = list.GetChangeStamp() != stamp;
        stamp = list.GetChangeStamp();
        return moved;
    };
    list.AddTail(&a);
    EXPECT_TRUE(changed());
    const POSITION pos = list.AddHead(&b);
    EXPECT_TRUE(changed());
    // Reading changes nothing.
    EXPECT_EQ(list.Find(&a), list.GetTailPosition());
    EXPECT_EQ(list.GetAt(pos), &b);
    EXPECT_FALSE(changed());
    // Replacing an element counts as a change although size and order stay the same.
    list.SetAt(pos, &a);
    EXPECT_TRUE(changed());
    list.RemoveAt(pos);
    EXPECT_TRUE(changed());
    list.RemoveAll();
    EXPECT_TRUE(changed());
    // A list made where an emptied one was still has a stamp of its own.
    auto* first = new CPtrList;
    const uint64_t firstStamp = first->GetChangeStamp();
    delete first;
    auto* second = new CPtrList;
    EXPECT_NE(second->GetChangeStamp(), firstStamp);
    delete second;
}

TEST(CArray, GrowsInsertsAndRemoves) {
    CStringArray arr;
    EXPECT_EQ(arr.GetUpperBound(), -1);
    EXPECT_EQ(arr.GetData(), nullptr);
    EXPECT_EQ(arr.Add("a"), 0);
    EXPECT_EQ(arr.Add("c"), 1);
    arr.InsertAt(1, "b");
    // The size was 3, so writing index 5 makes it 6 and fills 3 and 4 with empty strings.
    arr.SetAtGrow(5, "f");
    EXPECT_EQ(arr.GetSize(), 6);
    EXPECT_TRUE(arr[3].IsEmpty());
    // From size 6, indexes 6 and 7 become empty strings and the two copies go to 8 and 9.
    arr.InsertAt(8, "i", 2);  // beyond the end grows to reach it
    EXPECT_EQ(arr.GetSize(), 10);
    EXPECT_EQ(arr[9], "i");
    // Seven elements remain from index 3 on, so 100 is cut to 7.
    arr.RemoveAt(3, 100);  // count clipped
    EXPECT_EQ(arr.GetSize(), 3);
    arr.RemoveAt(7);  // out of range: nothing
    EXPECT_EQ(arr.GetSize(), 3);
    // The argument refers into the storage that the insertion shifts or reallocates, so its value
    // must be secured first.
    arr.InsertAt(0, arr[2]);  // an element of the array itself
    EXPECT_EQ(arr[0], "c");
    // Returns the index of the first element added, which is the old size, 4. The source is the
    // array itself, so its size has to be fixed before growing.
    EXPECT_EQ(arr.Append(arr), 4);
    EXPECT_EQ(arr.GetSize(), 8);

    CUIntArray numbers;
    numbers.SetSize(3);
    EXPECT_EQ(numbers[2], 0u);
    numbers.ElementAt(1) = 7;
    EXPECT_EQ(numbers.GetAt(1), 7u);
}

// Value has to be the map's own value type because GetNextAssoc writes both halves of the pair;
// only the keys are kept, in iteration order.
template <class Map, class Key, class Value>
std::vector<Key> Keys(const Map& map) {
    std::vector<Key> out;
    Key key{};
    Value value{};
    for (POSITION pos = map.GetStartPosition(); pos;) {
        map.GetNextAssoc(pos, key, value);
        out.push_back(key);
    }
    return out;
}

TEST(CMap, IteratesInTheClassLibrarysBucketOrder) {
    // 17 buckets, bucket = (key >> 4) % 17, newest first within a bucket.
    CMap<UINT, UINT, int, int> map;
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    for (UINT key : {5u, 16u, 272u, 3u, 40u, 1000u}) {
        map[key] = static_cast<int>(key) * 2;
    }
    EXPECT_EQ(map.GetHashTableSize(), 17u);
    // 5, 3 -> 0; 272 -> 17 -> 0; 16 -> 1; 40 -> 2; 1000 -> 62 -> 11.
    EXPECT_EQ((Keys<decltype(map), UINT, int>(map)), (std::vector<UINT>{3, 272, 5, 16, 40, 1000}));
    int v = 0;
    EXPECT_TRUE(map.Lookup(272, v));
    EXPECT_EQ(v, 544);
    EXPECT_FALSE(map.Lookup(4, v));
    map.SetAt(272, 1);  // replacing keeps the place
    EXPECT_EQ(map.GetCount(), 6);
    EXPECT_TRUE(map.RemoveKey(272));
    EXPECT_FALSE(map.RemoveKey(272));
    EXPECT_EQ((Keys<decltype(map), UINT, int>(map)), (std::vector<UINT>{3, 5, 16, 40, 1000}));

    CMap<WORD, WORD, WORD, WORD> small;
    // Set while the map is empty, before an entry depends on the table size. With three buckets,
    // 48 gives (48 >> 4) % 3 = 0 and shares bucket 0 with key 0; being newer, it comes first.
    small.InitHashTable(3);
    for (WORD key : {0, 16, 32, 48}) {
        small[key] = key;
    }
    // Buckets 0: 48, 0; 1: 16; 2: 32.
    EXPECT_EQ((Keys<decltype(small), WORD, WORD>(small)), (std::vector<WORD>{48, 0, 16, 32}));
}

TEST(CMap, HashesStringsWithSignedCharacters) {
    CMapStringToPtr map;
    int marker = 0;
    // "x\xE9" hashes to bucket 10 with signed characters (11 if they were unsigned, where
    // "q" lives), "ab" to 1, "a" to 12, "b" to 13.
    for (const char* key : {"x\xE9", "q", "b", "a", "ab"}) {
        map.SetAt(key, &marker);
    }
    // Buckets in order are 1, 10, 11, 12 and 13. With an unsigned hash "x\xE9" would share bucket
    // 11 with the newer "q" and come after it, so this order would fail.
    EXPECT_EQ((Keys<CMapStringToPtr, CString, void*>(map)),
              (std::vector<CString>{"ab", "x\xE9", "q", "a", "b"}));
    void* found = nullptr;
    EXPECT_TRUE(map.Lookup("q", found));
    EXPECT_EQ(found, &marker);
    EXPECT_FALSE(map.Lookup("Q", found));  // keys are case-sensitive
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());

    CMapStringToString names;
    names["k"] = "v";
    CString value;
    EXPECT_TRUE(names.Lookup("k", value));
    EXPECT_EQ(value, "v");
}

}  // namespace
