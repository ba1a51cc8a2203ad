/*
 * Checks the text form of a type descriptor in both directions, along with the lists it carries
 * for enumeration members, array bounds and structure members. A full text is a head
 * "name,second", an optional third name after "%%", and a body after another "%%"; the body names
 * the kind and may hold list contents in braces. TextOf writes a descriptor and Read parses one,
 * so the round-trip tests build an object, compare its text, then parse that text and look at the
 * fields. Later tests cover damaged input, copying and the setters that take the text of one list
 * alone.
 */
#include "metaobj/type_desc.h"

#include <gtest/gtest.h>

#include <string>

#include "wide_text.h"

namespace {

using namespace MetaObj;

using corvane::test::U;

// A return value other than 1 is recorded as a failure but does not stop the test. U turns the
// missing buffer of an empty text into u"", so the result can be compared directly.
std::u16string TextOf(const CTypeDesc& type) {
    CWideString text;
    EXPECT_EQ(type.ToText(text), 1);
    return U(text);
}

// The starting kind matters for array texts, whose body does not say what the elements are:
// parsing then leaves the kind given here. The descriptor starts without the by-reference flag and
// without array bounds.
CTypeDesc Read(const char16_t* text, uint32_t startKind = kTypeVoid) {
    CTypeDesc type(startKind, 0, false);
    EXPECT_EQ(type.FromText(CWideString(text)), 1);
    return type;
}

// This constructor takes no by-reference flag; a test that needs one sets it afterwards.
CTypeDesc Named(uint32_t kind, const char16_t* name, const char16_t* second) {
    return CTypeDesc(kind, CWideString(name), CWideString(second));
}

TEST(TypeDesc, ConstructorsMakeTheListsOfTheirKind) {
    CTypeDesc plain;
    EXPECT_EQ(plain.GetKind(), kTypeVoid);
    EXPECT_EQ(plain.GetByReference(), 0u);
    EXPECT_FALSE(plain.GetEnumMembers() || plain.GetArrayBounds() || plain.GetStructMembers());

    CTypeDesc e(kTypeEnum, 1, false);
    EXPECT_NE(e.GetEnumMembers(), nullptr);
    EXPECT_EQ(e.GetByReference(), 1u);
    // The last argument asks for a list of array bounds independently of the kind, so a structure
    // can have both lists. The bounds start as an empty list, not as null.
    CTypeDesc s(kTypeStruct, 0, true);
    EXPECT_NE(s.GetStructMembers(), nullptr);
    ASSERT_NE(s.GetArrayBounds(), nullptr);
    EXPECT_EQ(s.GetArrayBounds()->GetCount(), 0);
    CTypeDesc n = Named(kTypeEnum, u"colour", u"VT_I4");
    EXPECT_NE(n.GetEnumMembers(), nullptr);
    EXPECT_EQ(n.GetArrayBounds(), nullptr);
    EXPECT_EQ(U(n.GetTypeName()), u"colour");
}

TEST(TypeDesc, KeywordsGiveKindsIgnoringCase) {
    struct Case {
        const char16_t* keyword;
        uint32_t kind;
    };
    // Words outside the known set give kTypeUnknown, and that includes "VOID" and the empty text.
    // The keywords here are the long forms "structure" and "enumeration", while the text form
    // below writes "Struct" and "Enum".
    const Case cases[] = {
        {u"INT", kTypeInt},          {u"float", kTypeReal},        {u"Float", kTypeReal},
        {u"text", kTypeString},      {u"CHAR", kTypeChar},         {u"bool", kTypeBool},
        {u"Date", kTypeDate},        {u"currency", kTypeCurrency}, {u"structure", kTypeStruct},
        {u"Enumeration", kTypeEnum}, {u"OBJECT", kTypeObject},     {u"LONG", kTypeUnknown},
        {u"VOID", kTypeUnknown},     {u"", kTypeUnknown},          {u"INTEGER", kTypeUnknown},
    };
    for (const Case& c : cases) {
        CTypeDesc type(CWideString(c.keyword), 0, false);
        // GetNarrow returns null for the empty keyword, and a std::string must not be built from
        // null, so "" takes its place. Both temporaries live until the end of the statement, long
        // enough for the string to copy the characters.
        EXPECT_EQ(type.GetKind(), c.kind) << std::string(
            CWideString(c.keyword).GetNarrow() ? CWideString(c.keyword).GetNarrow() : "");
    }
    // Choosing the kind by keyword also creates the list that belongs to it, just as choosing it
    // by number does.
    EXPECT_NE(CTypeDesc(CWideString(u"structure"), 0, false).GetStructMembers(), nullptr);
    EXPECT_NE(CTypeDesc(CWideString(u"enumeration"), 0, false).GetEnumMembers(), nullptr);
}

TEST(TypeDesc, PlainTextFormRoundTrips) {
    struct Case {
        uint32_t kind;
        uint32_t byRef;
        const char16_t* name;
        const char16_t* second;
        const char16_t* third;
        const char16_t* text;
    };
    // The comma of the head is written even when both names are empty, giving ",%%Void". A third
    // name adds a part of its own, as in "a,b%%x%%Bool", and leaves no trace when empty. "^Byref"
    // follows the kind only when the flag is 1.
    const Case cases[] = {
        {kTypeInt, 1, u"int", u"VT_I4", u"", u"int,VT_I4%%Int^Byref"},
        {kTypeBool, 0, u"a", u"b", u"x", u"a,b%%x%%Bool"},
        {kTypeVoid, 0, u"", u"", u"", u",%%Void"},
        {kTypeReal, 0, u"double", u"", u"", u"double,%%Real"},
        {kTypeString, 1, u"", u"BSTR", u"", u",BSTR%%String^Byref"},
        {kTypeChar, 0, u"", u"", u"", u",%%Char"},
        {kTypeDate, 0, u"", u"", u"", u",%%Date"},
        {kTypeCurrency, 0, u"", u"", u"", u",%%Currency"},
        {kTypeObject, 1, u"Range", u"VT_DISPATCH", u"", u"Range,VT_DISPATCH%%Object^Byref"},
        {kTypeUnknown, 0, u"", u"", u"", u",%%Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CWideString(c.text).GetNarrow());
        CTypeDesc type(c.kind, c.byRef, false);
        type.SetTypeName(CWideString(c.name));
        type.SetSecondName(CWideString(c.second));
        type.SetThirdName(CWideString(c.third));
        EXPECT_EQ(TextOf(type), c.text);

        const CTypeDesc back = Read(c.text);
        EXPECT_EQ(back.GetKind(), c.kind);
        EXPECT_EQ(back.GetByReference(), c.byRef);
        EXPECT_EQ(U(back.GetTypeName()), c.name);
        EXPECT_EQ(U(back.GetSecondName()), c.second);
        EXPECT_EQ(U(back.GetThirdName()), c.third);
        // Writing the parsed descriptor again must give the same text, which ties the reader and
        // the writer to one format.
        EXPECT_EQ(TextOf(back), c.text);
    }
}

TEST(TypeDesc, ReadingPlainBodies) {
    struct Case {
        const char16_t* text;
        uint32_t kind;
        uint32_t byRef;
    };
    // A text without "%%" is taken as a body alone. Kind names in a body match by exact case,
    // unlike the constructor's keywords, so "int" gives kTypeUnknown while "Int" gives kTypeInt.
    const Case cases[] = {
        {u"Int", kTypeInt, 0},        {u"int", kTypeUnknown, 0},
        {u",%%int", kTypeUnknown, 0}, {u"Object^Byref", kTypeObject, 1},
        {u"Bogus", kTypeUnknown, 0},  {u"Unknown", kTypeUnknown, 0},
        {u"", kTypeUnknown, 0},       {u"Real^Byref", kTypeReal, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CWideString(c.text).GetNarrow());
        CTypeDesc type = Named(kTypeString, u"keep", u"keep2");
        // Starting with the flag set shows that a body without "^Byref" resets it to 0 instead of
        // leaving it alone.
        type.SetByReference(1);
        type.FromText(CWideString(c.text));
        EXPECT_EQ(type.GetKind(), c.kind);
        EXPECT_EQ(type.GetByReference(), c.byRef);
    }
    // Without "%%" the names stay; a head without "," sets only the type name.
    CTypeDesc kept = Named(kTypeVoid, u"n1", u"n2");
    kept.SetThirdName(CWideString(u"n3"));
    kept.FromText(CWideString(u"Int"));
    EXPECT_EQ(U(kept.GetTypeName()), u"n1");
    EXPECT_EQ(U(kept.GetSecondName()), u"n2");
    EXPECT_EQ(U(kept.GetThirdName()), u"n3");
    kept.FromText(CWideString(u"solo%%Int"));
    EXPECT_EQ(U(kept.GetTypeName()), u"solo");
    EXPECT_EQ(U(kept.GetSecondName()), u"n2");
    // The text has a single "%%", which separates head and body. A third name needs a second "%%"
    // after it, so the old one stays.
    EXPECT_EQ(U(kept.GetThirdName()), u"n3");
}

TEST(TypeDesc, EnumerationForm) {
    CTypeDesc type(kTypeEnum, 0, false);
    type.GetEnumMembers()->Add(CWideString(u"red"), 1);
    type.GetEnumMembers()->Add(CWideString(u"green"), 2);
    EXPECT_EQ(TextOf(type), u",%%Enum{red=1,green=2}");

    CTypeDesc back = Read(u",%%Enum{red=1,green=2}");
    EXPECT_EQ(back.GetKind(), kTypeEnum);
    ASSERT_NE(back.GetEnumMembers(), nullptr);
    ASSERT_EQ(back.GetEnumMembers()->GetCount(), 2);
    EXPECT_EQ(U(back.GetEnumMembers()->GetMember(1)->name), u"green");
    EXPECT_EQ(back.GetEnumMembers()->GetMember(1)->value, 2);
    // Indexes start at 0, so with two members index 2 is just past the end and gives null.
    EXPECT_EQ(back.GetEnumMembers()->GetMember(2), nullptr);

    // Reading replaces the members and stops at a piece without "=".
    back.FromText(CWideString(u"Enum{a=-5,b,c=3}"));
    ASSERT_EQ(back.GetEnumMembers()->GetCount(), 1);
    // Of the three pieces only a=-5 is kept: b has no "=", and c=3 behind it is not reached.
    EXPECT_EQ(back.GetEnumMembers()->GetMember(0)->value, -5);
    back.FromText(CWideString(u"Enum{}"));
    // Empty braces leave an empty list in place, not a null one, so the descriptor still writes
    // "Enum{}" afterwards.
    EXPECT_EQ(back.GetEnumMembers()->GetCount(), 0);
    EXPECT_EQ(TextOf(back), u",%%Enum{}");
}

TEST(TypeDesc, ArrayFormKeepsKind) {
    CTypeDesc type(kTypeInt, 1, true);
    type.GetArrayBounds()->AddBound(0, 3);
    type.GetArrayBounds()->AddBound(1, 4);
    // Each pair is a lower bound and a count, with ":" between dimensions. Neither the element
    // kind Int nor the by-reference flag appears in the text, so both are lost to a reader that
    // does not know them already.
    EXPECT_EQ(TextOf(type), u",%%Array{0,3:1,4}");

    CTypeDesc back = Read(u",%%Array{0,3:1,4}", kTypeReal);
    // The kind is still the Real that Read started with, since an array body leaves it alone.
    EXPECT_EQ(back.GetKind(), kTypeReal);
    ASSERT_NE(back.GetArrayBounds(), nullptr);
    ASSERT_EQ(back.GetArrayBounds()->GetCount(), 2);
    int32_t lower = 0;
    int32_t count = 0;
    EXPECT_TRUE(back.GetArrayBounds()->GetBound(1, &lower, &count));
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(count, 4);
    // GetBound reports an index past the last dimension by returning false.
    EXPECT_FALSE(back.GetArrayBounds()->GetBound(2, &lower, &count));

    // A pair without "," is the same number twice; negative bounds are kept.
    EXPECT_TRUE(back.SetArrayBounds(CWideString(u"5:-2,3")));
    // Two bounds, not four: setting bounds from text replaces those read before.
    ASSERT_EQ(back.GetArrayBounds()->GetCount(), 2);
    back.GetArrayBounds()->GetBound(0, &lower, &count);
    EXPECT_EQ(lower, 5);
    EXPECT_EQ(count, 5);
    back.GetArrayBounds()->GetBound(1, &lower, &count);
    EXPECT_EQ(lower, -2);
    EXPECT_EQ(count, 3);
}

TEST(TypeDesc, StructureFormRoundTrips) {
    CTypeDesc pt(kTypeStruct, 0, false);
    pt.GetStructMembers()->SetName(CWideString(u"pt"));
    pt.GetStructMembers()->Add(CTypeDesc(kTypeInt, 0, false));
    pt.GetStructMembers()->Add(CTypeDesc(kTypeReal, 0, false));
    // The name stands in brackets with the first member directly behind it, and "!" separates the
    // members. Each member is a complete text with its own head, so the pieces are "[pt]",
    // ",%%Int", "!" and ",%%Real".
    EXPECT_EQ(TextOf(pt), u",%%Struct{[pt],%%Int!,%%Real}");

    CTypeDesc back = Read(u",%%Struct{[pt],%%Int!,%%Real}");
    EXPECT_EQ(back.GetKind(), kTypeStruct);
    ASSERT_NE(back.GetStructMembers(), nullptr);
    EXPECT_EQ(U(back.GetStructMembers()->GetName()), u"pt");
    ASSERT_EQ(back.GetStructMembers()->GetCount(), 2);
    EXPECT_EQ(back.GetStructMembers()->GetMember(0)->GetKind(), kTypeInt);
    EXPECT_EQ(back.GetStructMembers()->GetMember(1)->GetKind(), kTypeReal);
    // The members contain "%%" too. Had the reader taken one of those as the separator for a third
    // name, this would not be empty.
    EXPECT_TRUE(back.GetThirdName().IsEmpty());

    // Read twice, the members are not doubled.
    back.FromText(CWideString(u",%%Struct{[pt],%%Int!,%%Real}"));
    EXPECT_EQ(back.GetStructMembers()->GetCount(), 2);
}

TEST(TypeDesc, NestedStructuresReadBackWithExactlyTheirMembers) {
    CTypeDesc inner(kTypeStruct, 0, false);
    inner.GetStructMembers()->SetName(CWideString(u"in"));
    inner.GetStructMembers()->Add(Named(kTypeString, u"s", u"BSTR"));
    CTypeDesc deepest(kTypeStruct, 0, false);
    deepest.GetStructMembers()->SetName(CWideString(u"deep"));
    deepest.GetStructMembers()->Add(CTypeDesc(kTypeBool, 1, false));
    deepest.GetStructMembers()->Add(CTypeDesc(kTypeChar, 0, false));
    // The structures are built from the inside out, so each one is finished before it is added to
    // the next.
    inner.GetStructMembers()->Add(deepest);

    CTypeDesc outer(kTypeStruct, 0, false);
    outer.SetThirdName(CWideString(u"third"));
    outer.GetStructMembers()->SetName(CWideString(u"out"));
    outer.GetStructMembers()->Add(CTypeDesc(kTypeInt, 0, false));
    CTypeDesc colours(kTypeEnum, 0, false);
    colours.GetEnumMembers()->Add(CWideString(u"red"), 1);
    outer.GetStructMembers()->Add(colours);
    outer.GetStructMembers()->Add(inner);  // the last member is a structure

    const std::u16string text = TextOf(outer);
    // A nested structure is wrapped in "Struct(" and ")". The "!" between s and the deepest
    // structure therefore lies inside the parentheses and splits only the inner list, which gives
    // 3 members outside, 2 in the middle and 2 in the deepest. With structures last, the closing
    // marks stand side by side and must be matched to the right level.
    EXPECT_EQ(text,
              u",%%third%%Struct{[out],%%Int!,%%Enum{red=1}!Struct(,%%Struct{[in]s,BSTR%%String!"
              u"Struct(,%%Struct{[deep],%%Bool^Byref!,%%Char})})}");

    const CTypeDesc back = Read(text.c_str());
    EXPECT_EQ(U(back.GetThirdName()), u"third");
    EXPECT_EQ(TextOf(back), text);
    const CStructMemberList* members = back.GetStructMembers();
    ASSERT_NE(members, nullptr);
    ASSERT_EQ(members->GetCount(), 3);
    const CTypeDesc* readInner = members->GetMember(2);
    ASSERT_NE(readInner->GetStructMembers(), nullptr);
    EXPECT_EQ(U(readInner->GetStructMembers()->GetName()), u"in");
    ASSERT_EQ(readInner->GetStructMembers()->GetCount(), 2);
    const CTypeDesc* readDeep = readInner->GetStructMembers()->GetMember(1);
    ASSERT_NE(readDeep->GetStructMembers(), nullptr);
    EXPECT_EQ(readDeep->GetStructMembers()->GetCount(), 2);
}

TEST(TypeDesc, DamagedStructureTexts) {
    CTypeDesc type;
    EXPECT_FALSE(type.SetStructureFromText(CWideString(u"[no end,%%Int")));
    // Even a failed parse leaves the kind set to structure and an empty list in place, so the list
    // can still be used.
    EXPECT_EQ(type.GetKind(), kTypeStruct);
    EXPECT_EQ(type.GetStructMembers()->GetCount(), 0);
    // An unclosed nested member ends the reading; the members before it stay.
    EXPECT_FALSE(type.SetStructureFromText(CWideString(u"[s],%%Int!Struct(,%%Struct{[t],%%Int")));
    EXPECT_EQ(type.GetStructMembers()->GetCount(), 1);
    // No name, empty body.
    EXPECT_TRUE(type.SetStructureFromText(CWideString(u"")));
    EXPECT_EQ(type.GetStructMembers()->GetCount(), 0);
    // The name "s" from the previous text is cleared as well; a body without brackets does not
    // keep the old name.
    EXPECT_TRUE(type.GetStructMembers()->GetName().IsEmpty());
    // Bodies cut short read without running past the text.
    for (const char16_t* text : {u"Struct{", u"Array{", u"Enum{", u"%%", u"%%%%", u",%%Struct"}) {
        CTypeDesc t;
        // FromText returns 1 for cut bodies too, so what was read has to be judged from the kind
        // and the lists.
        EXPECT_EQ(t.FromText(CWideString(text)), 1);
    }
}

TEST(TypeDesc, CopyIsDeepAndClearEmpties) {
    CTypeDesc type(kTypeStruct, 1, true);
    type.SetTypeName(CWideString(u"t"));
    type.SetSecondName(CWideString(u"s"));
    type.SetThirdName(CWideString(u"x"));
    type.GetArrayBounds()->AddBound(0, 2);
    type.GetStructMembers()->SetName(CWideString(u"p"));
    type.GetStructMembers()->Add(CTypeDesc(kTypeInt, 0, false));
    type.EnsureEnumeration().Add(CWideString(u"a"), 1);
    // Sets the kind again after the enumeration list was made, so the checks start from a known
    // one. The lists do not follow the kind: the enumeration list is still there in the copy
    // below.
    type.SetKind(kTypeStruct);

    CTypeDesc copy(type);
    EXPECT_EQ(TextOf(copy), TextOf(type));
    EXPECT_EQ(U(copy.GetThirdName()), u"x");
    EXPECT_EQ(copy.GetByReference(), 1u);
    // Different addresses for the list, and for the member inside it on the next line, show that
    // the copy goes down every level instead of sharing objects.
    EXPECT_NE(copy.GetArrayBounds(), type.GetArrayBounds());
    EXPECT_NE(copy.GetStructMembers()->GetMember(0), type.GetStructMembers()->GetMember(0));
    ASSERT_NE(copy.GetEnumMembers(), nullptr);
    EXPECT_EQ(copy.GetEnumMembers()->GetCount(), 1);

    // The target already owns an enumeration list, so the assignment has to replace existing
    // contents.
    CTypeDesc assigned(kTypeEnum, 0, false);
    assigned = type;
    // Clearing the source after the assignment shows that the target does not depend on the
    // source's lists.
    type.Clear();
    EXPECT_EQ(U(assigned.GetStructMembers()->GetName()), u"p");
    EXPECT_EQ(type.GetKind(), kTypeVoid);
    EXPECT_EQ(type.GetByReference(), 0u);
    EXPECT_FALSE(type.GetEnumMembers() || type.GetArrayBounds() || type.GetStructMembers());
    EXPECT_TRUE(type.GetTypeName().IsEmpty() && type.GetThirdName().IsEmpty());
    // Self-assignment must not free the lists before copying them; the member count of 1 shows
    // they survive.
    assigned = assigned;
    EXPECT_EQ(assigned.GetStructMembers()->GetCount(), 1);
}

TEST(TypeDesc, ListTextsUsedByTheCallMethodAttributes) {
    CTypeDesc type;
    // These setters take the contents of a list without head, kind name or braces, and set the
    // kind themselves.
    EXPECT_TRUE(type.SetEnumerationFromText(CWideString(u"x=10,y=20")));
    EXPECT_EQ(type.GetKind(), kTypeEnum);
    CWideString text;
    type.GetEnumMembers()->ToText(text);
    EXPECT_EQ(U(text), u"x=10,y=20");

    EXPECT_TRUE(type.SetStructureFromText(CWideString(u"[rec],%%Int!,%%String")));
    EXPECT_EQ(type.GetKind(), kTypeStruct);
    // The same text object is passed again and expected to hold only the new list, so ToText
    // replaces its contents.
    type.GetStructMembers()->ToText(text);
    EXPECT_EQ(U(text), u"[rec],%%Int!,%%String");

    EXPECT_TRUE(type.SetArrayBounds(CWideString(u"1,10")));
    type.GetArrayBounds()->ToText(text);
    EXPECT_EQ(U(text), u"1,10");
}

}  // namespace
