/*
 * Tests a linked value container, its iterator and the stack that shares its error type and
 * counting. Values go in through Append or Push and come back as pointers to the stored element,
 * so a caller can change them in place. An instance counter shows when held values are destroyed,
 * and that pointed-to objects are left alone.
 */
#include "foundation/lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

template <class T>
std::vector<T> Collect(const Lists<T>& list) {
    std::vector<T> values;
    ListIterators<T> it(list);
    while (!it.AtEnd()) {
        values.push_back(*it.Current());
        it.Next();
    }
    return values;
}

// Counts live instances, to see which operations destroy held values.
struct Tracked {
    static int live;
    int value;
    explicit Tracked(int v) : value(v) { ++live; }
    // Copies must be counted because the destructor counts them down. Declaring this also
    // suppresses the implicit move constructor, so storing a temporary is counted here too.
    Tracked(const Tracked& other) : value(other.value) { ++live; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --live; }
};
int Tracked::live = 0;

TEST(ListsTest, IteratorOnEmptyListIsAtEndAndNextThrows) {
    Lists<int> list;
    ListIterators<int> it(list);
    EXPECT_TRUE(it.AtEnd());
    EXPECT_THROW(it.Next(), ListIterators<int>::EndOfListError);
    EXPECT_EQ(list.Count(), 0u);
}

TEST(ListsTest, AppendKeepsOrderAndCounts) {
    Lists<std::string> list;
    list.Append("a");
    list.Append("b");
    list.Append("c");
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_EQ(Collect(list), (std::vector<std::string>{"a", "b", "c"}));

    ListIterators<std::string> it(list);
    it.Next();
    it.Next();
    it.Next();
    EXPECT_TRUE(it.AtEnd());
    // Three steps pass the last element and a fourth throws; the iterator stays usable, and Reset
    // returns it to the first.
    EXPECT_THROW(it.Next(), ListIterators<std::string>::EndOfListError);
    it.Reset();
    ASSERT_FALSE(it.AtEnd());
    EXPECT_EQ(*it.Current(), "a");
}

TEST(ListsTest, CurrentGivesTheStoredValueForChanges) {
    Lists<int> list;
    list.Append(1);
    ListIterators<int> it(list);
    *it.Current() = 5;
    EXPECT_EQ(Collect(list), std::vector<int>{5});
}

TEST(ListsTest, RemoveAllLeavesPointedObjectsAlive) {
    Tracked a(1);
    Tracked b(2);
    {
        Lists<Tracked*> list;
        list.Append(&a);
        list.Append(&b);
        list.RemoveAll();
        EXPECT_EQ(list.Count(), 0u);
        // Leaves one pointer in the list so that its destructor is tested as well as RemoveAll.
        // Deleting a or b, which are locals, would be an error.
        list.Append(&a);
    }
    EXPECT_EQ(Tracked::live, 2);
    EXPECT_EQ(a.value + b.value, 3);
}

TEST(ListsTest, ValueListsDestroyTheirElements) {
    {
        Lists<Tracked> list;
        list.Append(Tracked(1));
        list.Append(Tracked(2));
        EXPECT_EQ(Tracked::live, 2);
        list.RemoveAll();
        EXPECT_EQ(Tracked::live, 0);
        list.Append(Tracked(3));
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(ListsTest, CopyIsDeepAndSelfAssignmentKeepsElements) {
    Lists<std::string> original;
    original.Append("x");
    original.Append("y");

    Lists<std::string> copy(original);
    *ListIterators<std::string>(original).Current() = "changed";
    EXPECT_EQ(Collect(copy), (std::vector<std::string>{"x", "y"}));

    Lists<std::string> assigned;
    assigned.Append("old");
    assigned = copy;
    EXPECT_EQ(Collect(assigned), (std::vector<std::string>{"x", "y"}));

    Lists<std::string>& same = assigned;
    // An assignment that cleared its target before copying would lose both elements here, since
    // source and target are one list.
    assigned = same;
    EXPECT_EQ(Collect(assigned), (std::vector<std::string>{"x", "y"}));
}

TEST(StacksTest, PopsInReverseOrderAndThrowsWhenEmpty) {
    Stacks<char> stack;
    EXPECT_TRUE(stack.IsEmpty());
    stack.Push('a');
    stack.Push('b');
    stack.Push('c');
    EXPECT_EQ(stack.Count(), 3u);
    EXPECT_EQ(*stack.Top(), 'c');

    std::string popped;
    for (int i = 0; i < 3; ++i) {
        char value = 0;
        stack.Pop(value);
        popped += value;
    }
    EXPECT_EQ(popped, "cba");
    EXPECT_TRUE(stack.IsEmpty());

    // A failed Pop must leave the output argument untouched, so it starts with a recognisable
    // value.
    char value = 'z';
    EXPECT_THROW(stack.Pop(value), Stacks<char>::EmptyError);
    EXPECT_EQ(value, 'z');
    EXPECT_THROW(stack.Pop(), Stacks<char>::EmptyError);
    EXPECT_THROW(stack.Top(), Lists<char>::EmptyError);
}

TEST(StacksTest, PopWithoutValueAndRemoveAll) {
    Stacks<Tracked> stack;
    stack.Push(Tracked(1));
    stack.Push(Tracked(2));
    // Destroys the top element, 2, leaving 1 as the single live instance.
    stack.Pop();
    EXPECT_EQ(stack.Top()->value, 1);
    EXPECT_EQ(Tracked::live, 1);
    stack.Push(Tracked(3));
    stack.RemoveAll();
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(Tracked::live, 0);
}

}  // namespace
