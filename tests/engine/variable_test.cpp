#include "engine/variable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/variable_store.h"

namespace {

std::string Cell(const Array& array, uint32_t row, uint32_t column) {
    const char* bytes = array.GetElementData(row, column);
    return bytes != nullptr ? std::string(bytes, array.GetElementLength(row, column)) : "<null>";
}

std::string Value(const Variable* variable) {
    const auto* scalar = static_cast<const Scalar*>(variable);
    return scalar->GetData() != nullptr ? std::string(scalar->GetData(), scalar->GetLength())
                                        : "<null>";
}

TEST(Scalar, CopiesShareUntilOneIsWritten) {
    const char bytes[] = {'a', 0, 'b'};
    Scalar first("x", "U", nullptr, bytes, 3);
    Scalar copy(first);
    EXPECT_EQ(copy.GetData(), first.GetData()) << "one body until a write";
    copy.SetValue("new", 3);
    EXPECT_EQ(Value(&first), std::string(bytes, 3)) << "every byte kept, NUL included";
    EXPECT_EQ(Value(&copy), "new");
    EXPECT_EQ(first.GetData()[3], 0) << "a terminator follows the bytes";

    Scalar empty("e", "U", nullptr);
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_EQ(empty.GetLength(), 0u);
    copy.Assign(empty);
    EXPECT_EQ(copy.GetLength(), 0u);
}

TEST(Scalar, GetNameReportsWhetherItFitted) {
    Scalar scalar("a_long_name", "USR@key", nullptr);
    char buffer[40];
    EXPECT_TRUE(scalar.GetName(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "a_long_name");
    char small[5];
    EXPECT_FALSE(scalar.GetName(small, sizeof small));
    EXPECT_STREQ(small, "a_lo");
    EXPECT_TRUE(scalar.GetUserRef(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "USR@key");
}

TEST(Array, CellsLiveInsideTheTableOnly) {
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
    EXPECT_EQ(array.GetLength(), 7u) << "heading cells count too";
}

TEST(Array, GrowingKeepsValuesAndShrinkingDropsThem) {
    Array array("a", "U", nullptr, 0, 0);
    array.AddColumn();
    array.AddRow();
    array.SetElement(1, 1, "v", 1);
    array.AddRow();
    array.AddColumn();
    EXPECT_EQ(array.GetRows(), 2u);
    EXPECT_EQ(array.GetColumns(), 2u);
    EXPECT_EQ(Cell(array, 1, 1), "v");
    EXPECT_EQ(array.SetElement(2, 2, "w", 1), Array::kStored);
    array.Resize(1, 1);
    EXPECT_EQ(Cell(array, 1, 1), "v");
    array.Resize(2, 2);
    EXPECT_EQ(Cell(array, 2, 2), "<null>") << "a dropped cell comes back empty";
}

TEST(Array, CopiesShareCellsUntilWritten) {
    Array array("a", "U", nullptr, 1, 1);
    array.SetElement(1, 1, "old", 3);
    Array copy(array);
    copy.SetElement(1, 1, "new", 3);
    EXPECT_EQ(Cell(array, 1, 1), "old");
    EXPECT_EQ(Cell(copy, 1, 1), "new");
}

TEST(Array, FindsRowsAndColumnsByNameIgnoringCase) {
    Array array("a", "U", nullptr, 2, 2);
    array.SetElement(0, 2, "Price", 5);
    array.SetElement(2, 0, "Smith", 5);
    EXPECT_EQ(array.FindColumnByName("price"), 2u);
    EXPECT_EQ(array.FindColumnByName("pric"), 0u);
    EXPECT_EQ(array.FindRowByName("SMITH"), 2u);
    EXPECT_EQ(array.FindRowByName(nullptr), 0xFFFFFFFFu);
}

struct Released {
    std::vector<std::string> names;
};

void NoteRelease(uintptr_t context, Variable* variable, VariableStore*) {
    reinterpret_cast<Released*>(context)->names.push_back(
        std::string(variable->Name().GetString()));
}

TEST(VariableHeapStore, HandsOutCopiesAndChangesByName) {
    VariableHeapStore store;
    Variable* out = nullptr;
    EXPECT_EQ(store.SetScalar(&out, "x", "USR@1", "one", 3, 0, nullptr), VariableStore::kAssigned);
    std::unique_ptr<Variable> copy(out);
    EXPECT_EQ(Value(copy.get()), "one");

    static_cast<Scalar*>(copy.get())->SetValue("changed", 7);
    Variable* again = nullptr;
    ASSERT_TRUE(store.GetVariable("X", "usr@1", &again)) << "names and keys ignore case";
    std::unique_ptr<Variable> second(again);
    EXPECT_EQ(Value(second.get()), "one") << "writing a copy leaves the store alone";

    EXPECT_FALSE(store.GetVariable("x", "USR@2", &again));
    EXPECT_EQ(again, nullptr);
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
    Released released;
    {
        VariableHeapStore store;
        for (const char* name : {"a", "b", "c", "d"}) {
            Scalar value(name, "K", &store, "v", 1);
            value.SetFlags(Variable::kHasReleaseCallback);
            value.SetReleaseCallback(NoteRelease, reinterpret_cast<uintptr_t>(&released));
            store.Assign(nullptr, name, "K", value);
        }
        EXPECT_TRUE(store.DeleteVariable("a", "K"));
        EXPECT_FALSE(store.DeleteVariable("a", "K"));
        store.SetScalar(nullptr, "b", "K", "w", 1, 0, nullptr);  // replaced in place

        std::unique_ptr<Variable> detached(store.DetachVariable("c", "K"));
        ASSERT_TRUE(detached);
        EXPECT_FALSE(store.VariableExists("c", "K"));
        EXPECT_TRUE(store.AttachVariable(detached.release()));
        EXPECT_TRUE(store.VariableExists("c[1,2]", "K")) << "the index is ignored";
        EXPECT_EQ(released.names, (std::vector<std::string>{"a", "b"}))
            << "detaching is not a removal";
    }
    EXPECT_EQ(released.names, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(VariableHeapStore, UserCallbacksFrameAUsersLife) {
    std::vector<std::string> events;
    VariableHeapStore store;
    auto note = [](uintptr_t context, const char* key, VariableStore*) {
        reinterpret_cast<std::vector<std::string>*>(context)->push_back(key);
    };
    store.SetNewUserCallback(note, reinterpret_cast<uintptr_t>(&events));
    store.SetUserRemovedCallback(note, reinterpret_cast<uintptr_t>(&events));
    store.SetScalar(nullptr, "x", "USR@a", "1", 1, 0, nullptr);
    store.SetScalar(nullptr, "y", "USR@a", "2", 1, 0, nullptr);
    EXPECT_TRUE(store.HasUser("usr@A"));
    EXPECT_EQ(store.CountUserVariables("USR@a"), 2u);
    EXPECT_TRUE(store.DeleteUser("USR@a"));
    EXPECT_FALSE(store.DeleteUser("USR@a"));
    EXPECT_FALSE(store.DeleteUser(nullptr));
    EXPECT_EQ(events, (std::vector<std::string>{"USR@a", "USR@a"}));
    EXPECT_EQ(store.CountVariables(), 0u);
}

}  // namespace
