// Action types of kind codes and the display names of meta-object types.

#include "studio/shell/core/action_types.h"

#include <gtest/gtest.h>

#include "platform/core/resources.h"

TEST(ActionTypesTest, KindCodesGiveTheirActionTypes) {
    struct Case {
        const char* code;
        int type;
    };
    // Codes are exactly four characters, short ones padded with spaces: "if  " is type 18, while
    // the same letters padded with zeros fall back to 8. Three codes share type 13, and "null" has
    // the same type as an unknown code.
    const Case cases[] = {
        {"srch", 1},  {"insr", 2},  {"updt", 3},  {"dele", 4},  {"cust", 5},  {"bgnt", 6},
        {"endt", 7},  {"null", 8},  {"pres", 9},  {"mail", 10}, {"flvt", 11}, {"scrp", 12},
        {"adll", 13}, {"aevt", 13}, {"jvvt", 13}, {"cobj", 14}, {"calm", 15}, {"asgn", 16},
        {"grop", 17}, {"if  ", 18}, {"elif", 19}, {"else", 20}, {"whil", 21}, {"forl", 22},
        {"oblp", 23}, {"brek", 24}, {"bran", 25}, {"stop", 26}, {"sgrp", 27}, {"igrp", 28},
        // Near misses and unknown codes are the Results type.
        {"if\0\0", 8}, {"ifxx", 8},  {" if ", 8},  {"SRCH", 8},  {"hcrs", 8},  {"zzzz", 8},
    };
    for (const Case& c : cases) {
        // The code is packed here by hand, so the table does not depend on MakeKind. The BYTE
        // casts keep a negative char from spreading its sign into the higher bytes.
        const DWORD code = (DWORD(BYTE(c.code[0])) << 24) | (DWORD(BYTE(c.code[1])) << 16) |
                           (DWORD(BYTE(c.code[2])) << 8) | DWORD(BYTE(c.code[3]));
        EXPECT_EQ(GetActionTypeOfKind(code), c.type) << c.code;
    }
    EXPECT_EQ(GetActionTypeOfKind(0), 8);
    // The first character is the most significant byte.
    EXPECT_EQ(MakeKind("srch"), 0x73726368u);
    EXPECT_EQ(GetActionTypeOfKind(0x73726368u), 1);
}

class ObjectTypeNameTest : public ::testing::Test {
protected:
    // Registering before each test lets any of them run alone or in any order.
    void SetUp() override { RegisterObjectTypeNames(); }
};

TEST_F(ObjectTypeNameTest, NamesByKindArraysAndOwnNames) {
    struct Case {
        uint32_t kind;
        const char16_t* ownName;
        bool isArray;
        const char* expected;
    };
    // A non-empty own name wins over both the kind and the array flag: "Customer" as an array
    // stays "Customer". An empty name counts as none, so kind 1 gives "Array of Int".
    const Case cases[] = {
        {0, nullptr, false, "None"},
        {1, nullptr, false, "Int"},
        {2, nullptr, false, "Float"},
        {3, nullptr, false, "Text"},
        {4, nullptr, false, "Char"},
        {5, nullptr, false, "Bool"},
        {6, nullptr, false, "Date"},
        {7, nullptr, false, "Currency"},
        {16, nullptr, false, "Structure"},
        {0xFFFE, nullptr, false, "Enumeration"},
        {12, nullptr, false, "Object"},
        {0xFFFF, nullptr, false, "Object"},
        {0xFFFD, nullptr, false, "Object"},
        {16, nullptr, true, "Array of Structure"},
        {1, u"", true, "Array of Int"},
        {16, u"Customer", true, "Customer"},
        {0xFFFF, u"Order", false, "Order"},
        // A name of its own is shown in the studio's code page.
        {0xFFFF, u"Caf\u00e9", false, "Caf\xe9"},
    };
    for (const Case& c : cases) {
        // The starting text makes a call that writes nothing fail the comparison.
        CString out = "unchanged";
        FormatObjectTypeName(c.kind, c.ownName, c.isArray, out);
        EXPECT_STREQ(out.GetString(), c.expected) << c.kind << " " << c.expected;
    }
}

TEST_F(ObjectTypeNameTest, NullTypeLeavesTheTextAlone) {
    CString out = "before";
    // The cast gives the null a type and so picks the overload taking a type description.
    FormatObjectTypeName(static_cast<const MetaObj::CTypeDesc*>(nullptr), out);
    EXPECT_STREQ(out.GetString(), "before");
}

TEST_F(ObjectTypeNameTest, TypeNamesAreProgramStrings) {
    char buffer[32] = {};
    ASSERT_GT(LoadString(nullptr, IDS_TYPENAME_ARRAY_OF, buffer, sizeof(buffer)), 0);
    // The placeholder takes the element's name, as in "Array of Structure".
    EXPECT_STREQ(buffer, "Array of %s");
    ASSERT_GT(LoadString(nullptr, IDS_TYPENAME_ENUMERATION, buffer, sizeof(buffer)), 0);
    EXPECT_STREQ(buffer, "Enumeration");
}
