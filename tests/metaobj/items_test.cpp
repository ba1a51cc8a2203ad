/*
 * Tests the scalar, structure and object items behind the common CMetaObjectItem interface, and
 * the factory CreateItemForType that picks the class from a type description. Text is the shared
 * way in and out: SetValueText converts to the typed value and GetValueText shows it again, so
 * many checks are text in, text out. Further tests cover variable references kept in the value
 * expression, deep copies made by Clone, and ownership of members and handlers. CountingHandler
 * makes the reference count and the deletion of a handler visible.
 */
#include "metaobj/items.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "metaobj/array_item.h"
#include "metaobj/meta_object.h"
#include "support/corvane_home.h"
#include "wide_text.h"

namespace {

using namespace MetaObj;

using corvane::test::U;

// Goes through the base class, so the item's own override produces the text, and returns a type
// that the checks can compare directly.
std::u16string ValueText(const CMetaObjectItem& item) {
    CWideString text;
    item.GetValueText(text);
    return U(text);
}

// The description carries a kind and no names, so the factory has no array name to act on. The
// result is null for a kind it does not make.
std::unique_ptr<CMetaObjectItem> Make(uint32_t kind) {
    return std::unique_ptr<CMetaObjectItem>(CreateItemForType(CTypeDesc(kind, 0, false)));
}

TEST(MetaObjectItem, NewItemHasEmptyCommonFields) {
    CMetaObjectString item;
    EXPECT_TRUE(item.GetName().IsEmpty());
    EXPECT_TRUE(item.GetValueExpression().IsEmpty());
    EXPECT_TRUE(item.GetAuxText().IsEmpty());
    EXPECT_TRUE(item.GetFormatText().IsEmpty());
    EXPECT_EQ(item.GetDirection(), kInBound);
    EXPECT_FALSE(item.IsOptional() || item.IsOmitted() || item.HasNoValue() || item.IsVariant());
    EXPECT_EQ(item.GetAuxFlag(), 0);
    EXPECT_FALSE(item.HasValueExpression());
    EXPECT_TRUE(item.IsKind(kTypeString));
    EXPECT_FALSE(item.IsKind(kTypeInt));
    // Among the items checked here only the numeric ones start with a format text; the string
    // item's is empty.
    EXPECT_EQ(U(CMetaObjectInt().GetFormatText()), u"%d");
    EXPECT_EQ(U(CMetaObjectReal().GetFormatText()), u"%f");

    // Setters store and return the byte.
    EXPECT_EQ(item.SetOptional(1), 1);
    EXPECT_EQ(item.SetOmitted(1), 1);
    EXPECT_EQ(item.SetNoValue(1), 1);
    // The value 2 shows that this setter keeps the byte itself instead of reducing it to 0 or 1.
    EXPECT_EQ(item.SetAuxFlag(2), 2);
    EXPECT_EQ(item.SetVariant(1), 1);
    EXPECT_TRUE(item.IsOptional() && item.IsOmitted() && item.HasNoValue() && item.IsVariant());
    EXPECT_EQ(item.GetAuxFlag(), 2);
}

// Value text rules of every scalar kind: the text given, then the text shown.
TEST(MetaObjectItem, ValueTextsOfTheKinds) {
    struct Case {
        uint32_t kind;
        const char16_t* input;
        const char16_t* shown;
    };
    // Numbers are read as far as they make sense: "12abc" gives 12, "x" gives 0, and an integer
    // too large for 32 bits stops at 2147483647. Only the exact lower-case "true" sets a bool. A
    // char keeps the first character. Void, structure and object items ignore the text they are
    // given.
    const Case cases[] = {
        {kTypeVoid, u"anything", u""},
        {kTypeInt, u"", u"0"},
        {kTypeInt, u"12abc", u"12"},
        {kTypeInt, u"-40", u"-40"},
        {kTypeInt, u"x", u"0"},
        {kTypeInt, u"99999999999", u"2147483647"},
        {kTypeReal, u"1.5", u"1.500000"},
        {kTypeReal, u"", u"0.000000"},
        {kTypeReal, u"  -2.25e2xyz", u"-225.000000"},
        {kTypeReal, u"0x10", u"16.000000"},
        {kTypeReal, u"1.5\u4E2D", u"1.500000"},
        {kTypeString, u"some text", u"some text"},
        {kTypeString, u"", u""},
        {kTypeDate, u"2024-01-02", u"2024-01-02"},
        {kTypeCurrency, u"12.34", u"12.34"},
        {kTypeChar, u"xyz", u"x"},
        {kTypeChar, u"", u""},
        {kTypeChar, u"\u20AC", u"\u20AC"},
        {kTypeBool, u"true", u"true"},
        {kTypeBool, u"True", u"false"},
        {kTypeBool, u"TRUE", u"false"},
        {kTypeBool, u"1", u"false"},
        {kTypeBool, u"", u"false"},
        {kTypeStruct, u"ignored", u"structure"},
        {kTypeEnum, u"7", u"7"},
        {kTypeEnum, u"-3z", u"-3"},
        {kTypeObject, u"12345", u""},
    };
    for (const Case& c : cases) {
        // Kinds repeat in the table, so the trace adds the row index to the kind.
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " input #" << (&c - cases));
        auto item = Make(c.kind);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->IsKind(c.kind));
        item->SetValueText(CWideString(c.input));
        EXPECT_EQ(ValueText(*item), c.shown);
        CWideString formatted;
        // For these items FormatValue and GetValueText must agree, so the same expected text
        // serves both.
        item->FormatValue(formatted);
        EXPECT_EQ(U(formatted), c.shown);
        // ParseValue is SetValueText under another name.
        auto parsed = Make(c.kind);
        parsed->ParseValue(CWideString(c.input));
        EXPECT_EQ(ValueText(*parsed), c.shown);
    }
}

// Looks at the stored values themselves, since different values can share one text: the bool bytes
// 0 and 2 both show as "false".
TEST(MetaObjectItem, TypedValuesBehindTheTexts) {
    CMetaObjectBool flag;
    flag.SetValueText(CWideString(u"True"));
    EXPECT_EQ(flag.GetValue(), 0);
    flag.SetValue(2);  // only the byte 1 shows as true
    EXPECT_EQ(ValueText(flag), u"false");

    CMetaObjectInt number;
    number.SetValueText(CWideString(u"12abc"));
    EXPECT_EQ(number.GetValue(), 12);
    CMetaObjectChar ch;
    ch.SetValueText(CWideString(u"xyz"));
    EXPECT_EQ(ch.GetValue(), u'x');
    // An empty text resets the character to 0 instead of leaving the earlier x in place.
    ch.SetValueText(CWideString());
    EXPECT_EQ(ch.GetValue(), 0);
    EXPECT_EQ(ValueText(CMetaObjectReal(1.5)), u"1.500000");
    // The value rounds to zero at six decimals but keeps its sign, as printf does with %f.
    EXPECT_EQ(ValueText(CMetaObjectReal(-0.0000004)), u"-0.000000");
    EXPECT_EQ(ValueText(CMetaObjectEnum(-9)), u"-9");

    // A value whose text is far longer than a small fixed buffer is shown whole.
    char expected[400];
    // The C library supplies the expected digits, as 1e300 has no exact binary form. The text has
    // a sign, 301 digits, a point and six decimals, 309 characters in all, which fits the 400-byte
    // buffer.
    const int n = std::snprintf(expected, sizeof expected, "%f", -1e300);
    ASSERT_GT(n, 300);
    CMetaObjectReal huge;
    huge.SetValueText(CWideString(u"-1e300"));
    EXPECT_EQ(huge.GetValue(), -1e300);
    EXPECT_EQ(CWideString(ValueText(huge).c_str()).GetNarrow(), std::string(expected));
}

// A locale whose decimal separator is a comma, made for this process: the build machines carry
// no language locales. Empty when it cannot be made.
std::string MakeCommaLocale() {
    // The definition file and the compiled locale share a fresh temporary directory, which LOCPATH
    // points to later.
    const std::string dir = corvane::test::MakeTempDir("locale");
    const std::string source = dir + "/comma.def";
    if (!corvane::test::WriteFile(source,
                                  "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\n"
                                  "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \"\"\n"
                                  "grouping -1\nEND LC_NUMERIC\n")) {
        return std::string();
    }
    // With -c, localedef writes its output even when it has warnings. Its messages and exit status
    // are ignored because the setlocale call below decides whether the locale can be used.
    const std::string command =
        "localedef -c -i '" + source + "' -f ANSI_X3.4-1968 '" + dir + "/xx_COMMA' >/dev/null 2>&1";
    (void)std::system(command.c_str());
    // The C library looks in LOCPATH when it loads a locale, so this has to come before setlocale.
    setenv("LOCPATH", dir.c_str(), 1);
    // The separator is checked as well as the name, because a locale that loads without a comma
    // would let the test pass without proving anything.
    if (std::setlocale(LC_NUMERIC, "xx_COMMA") == nullptr ||
        *std::localeconv()->decimal_point != ',') {
        unsetenv("LOCPATH");
        return std::string();
    }
    // On success the comma locale is active and LOCPATH is still set; the caller has to undo both.
    return "xx_COMMA";
}

TEST(MetaObjectItem, RealTextsIgnoreTheProcessLocale) {
    // A null name only queries the current locale. The result is copied into a string because a
    // later setlocale call may overwrite the returned buffer.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (MakeCommaLocale().empty()) {
        // Without localedef the test is skipped rather than failed, since nothing about the item
        // was checked.
        GTEST_SKIP() << "localedef could not make a locale with a decimal comma";
    }
    CMetaObjectReal real;
    // Both directions run under the comma locale. A conversion that followed it would stop reading
    // at the point and give 2, or show a comma in the text.
    real.SetValueText(CWideString(u"2.75"));
    const std::u16string shown = ValueText(real);
    // The locale is restored before the checks, so a failure cannot leave later tests running with
    // a decimal comma.
    std::setlocale(LC_NUMERIC, previous.c_str());
    unsetenv("LOCPATH");
    EXPECT_EQ(real.GetValue(), 2.75);
    EXPECT_EQ(shown, u"2.750000");
}

TEST(MetaObjectItem, VariableReferenceMark) {
    struct Case {
        const char16_t* expression;
        bool isReference;
    };
    // The first seven characters decide, compared without regard to case: "<@varpa" is enough and
    // "<@VARPB" is not. The mark must stand at the very start, so a leading blank rules it out.
    const Case cases[] = {
        {u"<@VARPARAM NAME=x>", true},
        {u"<@varpa", true},
        {u"<@VaRpArAmS", true},
        {u"<@VAR", false},
        {u"", false},
        {u" <@VARPARAM", false},
        {u"<@VARPB", false},
    };
    for (const Case& c : cases) {
        CMetaObjectString item;
        item.SetValueExpression(CWideString(c.expression));
        EXPECT_EQ(item.IsVariableReference(), c.isReference) << (&c - cases);
    }
}

TEST(MetaObjectItem, ReadingVariableReferences) {
    struct Case {
        const char16_t* expression;
        int32_t result;
        const char16_t* name;
        const char16_t* scope;
    };
    // NAME is required and SCOPE optional. Values may stand in single quotes, double quotes or
    // none, and quotes allow blanks inside. A name that never ends, whether it lacks its closing
    // quote or the final >, makes the call return 0, but an unclosed SCOPE after a good name still
    // returns 1. An empty name counts as found.
    const Case cases[] = {
        {u"<@VARPARAM NAME='x' SCOPE=user>", 1, u"x", u"user"},
        {u"<@VARPARAM NAME=x>", 1, u"x", u"(old)"},
        {u"<@VARPARAM SCOPE=a>", 0, u"(old)", u"(old)"},
        {u"<@VARPARAM NAME=\"my var\" SCOPE=\"Session\">", 1, u"my var", u"Session"},
        {u"<@varparam name=Abc scope='Req'>", 1, u"Abc", u"Req"},
        {u"<@VARPARAM NAME='open", 0, u"(old)", u"(old)"},
        {u"<@VARPARAM NAME=x SCOPE='open>", 1, u"x", u"(old)"},
        {u"<@VARPARAM NAME=x", 0, u"(old)", u"(old)"},
        {u"<@VARPARAM NAME=>", 1, u"", u"(old)"},
        {u"<@VAR NAME=x>", 0, u"(old)", u"(old)"},
        {u"<@VARPARAM NAME='\u4E2D\u6587' SCOPE=user>", 1, u"\u4E2D\u6587", u"user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        CMetaObjectString item;
        item.SetValueExpression(CWideString(c.expression));
        // Both outputs start with a marker text, which shows whether the call left them untouched
        // when a part was missing.
        CWideString name(u"(old)");
        CWideString scope(u"(old)");
        EXPECT_EQ(item.GetVariableReference(name, scope), c.result);
        EXPECT_EQ(U(name), c.name);
        EXPECT_EQ(U(scope), c.scope);
    }
}

TEST(MetaObjectItem, WritingVariableReferencesHasNoLengthLimit) {
    CMetaObjectInt item;
    // The reference is stored as a tag in the value expression, with both parts in double quotes,
    // so it can be read back by GetVariableReference.
    EXPECT_EQ(item.SetVariableReference(CWideString(u"count"), CWideString(u"request")), 1);
    EXPECT_EQ(U(item.GetValueExpression()), u"<@VARPARAM NAME=\"count\" SCOPE=\"request\">");
    EXPECT_TRUE(item.IsVariableReference());

    // Far beyond what a fixed 120-byte buffer held, and with characters no code page has.
    const std::u16string longName(300, u'n');
    const std::u16string longScope = std::u16string(200, u's') + u"\u4E2D";
    item.SetVariableReference(CWideString(longName.c_str()), CWideString(longScope.c_str()));
    CWideString name;
    CWideString scope;
    // Reading back through the item's own parser checks that neither writer nor reader cuts the
    // long texts, and that the non-Latin character at the end survives.
    ASSERT_EQ(item.GetVariableReference(name, scope), 1);
    EXPECT_EQ(U(name), longName);
    EXPECT_EQ(U(scope), longScope);

    // Empty parts are still written out, which keeps the tag complete and in the usual form.
    item.SetVariableReference(CWideString(), CWideString());
    EXPECT_EQ(U(item.GetValueExpression()), u"<@VARPARAM NAME=\"\" SCOPE=\"\">");
}

TEST(MetaObjectItem, FactoryMakesTheKindOfTheType) {
    struct Case {
        uint32_t kind;
        bool made;
    };
    // The unknown kind and the numbers 8 and 17 yield null instead of some default item, so
    // callers have to check the result.
    const Case cases[] = {
        {kTypeVoid, true},   {kTypeInt, true},  {kTypeReal, true},   {kTypeString, true},
        {kTypeChar, true},   {kTypeBool, true}, {kTypeDate, true},   {kTypeCurrency, true},
        {kTypeStruct, true}, {kTypeEnum, true}, {kTypeObject, true}, {kTypeUnknown, false},
        {8, false},          {17, false},
    };
    for (const Case& c : cases) {
        auto item = Make(c.kind);
        EXPECT_EQ(item != nullptr, c.made) << c.kind;
        if (item) {
            EXPECT_EQ(item->GetTypeDesc().GetKind(), c.kind);
        }
    }
    // The kind number alone does not prove the class. The casts make sure that kinds with similar
    // texts, such as date and currency, get their own item classes.
    EXPECT_NE(dynamic_cast<CMetaObjectDate*>(Make(kTypeDate).get()), nullptr);
    EXPECT_NE(dynamic_cast<CMetaObjectCurrency*>(Make(kTypeCurrency).get()), nullptr);
    EXPECT_NE(dynamic_cast<CMetaObjectObject*>(Make(kTypeObject).get()), nullptr);
    EXPECT_NE(dynamic_cast<CMetaObjectEnum*>(Make(kTypeEnum).get()), nullptr);
}

TEST(MetaObjectItem, FactoryCopiesTheWholeDescription) {
    // Each part of the description gets a value, including the by-reference count and an enum
    // member, so a part the factory fails to copy makes a difference.
    CTypeDesc type(kTypeEnum, 1, false);
    type.SetTypeName(CWideString(u"colour"));
    type.SetSecondName(CWideString(u"VT_I4"));
    type.SetThirdName(CWideString(u"three"));
    type.GetEnumMembers()->Add(CWideString(u"red"), 1);
    std::unique_ptr<CMetaObjectItem> item(CreateItemForType(type));
    ASSERT_NE(item, nullptr);
    CWideString a;
    CWideString b;
    item->GetTypeDesc().ToText(a);
    type.ToText(b);
    EXPECT_EQ(U(a), U(b));
    EXPECT_EQ(item->GetTypeDesc().GetByReference(), 1u);
    // The third name is compared directly as well as through the text of the whole description.
    EXPECT_EQ(U(item->GetTypeDesc().GetThirdName()), u"three");
    // The item needs a member list of its own; with a shared one, a change or deletion on one side
    // would reach the other.
    EXPECT_NE(item->GetTypeDesc().GetEnumMembers(), type.GetEnumMembers());
}

TEST(MetaObjectItem, FactoryMakesArraysFromTheirNames) {
    struct Case {
        uint32_t kind;
        const char16_t* name;
        const char16_t* second;
        bool array;
    };
    // Either name can make an array: "array of" in the type name or "VT_ARRAY" in the second name,
    // both in exactly this case. Such a name works even with the unknown kind, for which the
    // factory otherwise returns null.
    const Case cases[] = {
        {kTypeInt, u"array of int", u"", true},
        {kTypeUnknown, u"array of things", u"x", true},
        {kTypeString, u"", u"VT_BSTR|VT_ARRAY", true},
        {kTypeInt, u"Array of int", u"", false},  // the name test counts case
        {kTypeInt, u"", u"vt_array", false},
        {kTypeUnknown, u"", u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        CTypeDesc type(c.kind, CWideString(c.name), CWideString(c.second));
        std::unique_ptr<CMetaObjectItem> item(CreateItemForType(type));
        // The cast gives null both for an item of another class and for no item at all, so the
        // last row needs no special handling.
        auto* array = dynamic_cast<CMetaObjectArray*>(item.get());
        EXPECT_EQ(array != nullptr, c.array);
        if (array != nullptr) {
            // The second name becomes the array's value text, while kind and type name stay in its
            // description.
            EXPECT_EQ(ValueText(*array), c.second);
            EXPECT_EQ(array->GetTypeDesc().GetKind(), c.kind);
            EXPECT_EQ(U(array->GetTypeDesc().GetTypeName()), c.name);
        }
    }
}

// The fields are set to values that differ from a new item's, so one that Clone forgets is seen in
// the copy.
TEST(MetaObjectItem, CloneCopiesCommonFieldsAndValue) {
    const uint32_t kinds[] = {kTypeVoid,   kTypeInt,  kTypeReal,  kTypeString,
                              kTypeChar,   kTypeBool, kTypeDate,  kTypeCurrency,
                              kTypeStruct, kTypeEnum, kTypeObject};
    for (uint32_t kind : kinds) {
        SCOPED_TRACE(kind);
        auto item = Make(kind);
        item->SetName(CWideString(u"arg"));
        item->SetValueExpression(CWideString(u"expr"));
        item->SetDirection(kInOutBound);
        item->SetOptional(1);
        item->SetOmitted(1);
        item->SetAuxFlag(1);
        item->SetVariant(1);
        item->SetNoValue(1);
        item->SetAuxText(CWideString(u"COM://X"));
        item->GetMutableTypeDesc().SetTypeName(CWideString(u"tn"));
        // Not every kind shows "5" for this input; a bool, for example, shows "false". The copy is
        // therefore compared with the item's own text.
        item->SetValueText(CWideString(u"5"));

        std::unique_ptr<CMetaObjectItem> copy(item->Clone());
        ASSERT_NE(copy, nullptr);
        // typeid on the dereferenced pointers compares the real classes, which catches a Clone
        // inherited from a base that would return the wrong type.
        EXPECT_EQ(typeid(*copy), typeid(*item));
        EXPECT_EQ(U(copy->GetName()), u"arg");
        EXPECT_EQ(U(copy->GetValueExpression()), u"expr");
        EXPECT_EQ(copy->GetDirection(), kInOutBound);
        EXPECT_TRUE(copy->IsOptional() && copy->IsOmitted() && copy->IsVariant() &&
                    copy->HasNoValue());
        EXPECT_EQ(copy->GetAuxFlag(), 1);
        EXPECT_EQ(U(copy->GetAuxText()), u"COM://X");
        EXPECT_EQ(U(copy->GetTypeDesc().GetTypeName()), u"tn");
        EXPECT_EQ(copy->GetTypeDesc().GetKind(), kind);
        EXPECT_EQ(U(copy->GetFormatText()), U(item->GetFormatText()));
        EXPECT_EQ(ValueText(*copy), ValueText(*item));
    }
}

// The constructor clones the members it is given and skips null entries. That is why items on the
// stack can be passed here: the structure deletes only its own copies.
TEST(MetaObjectItem, StructOwnsClonedMembers) {
    CMetaObjectInt x(3);
    x.SetName(CWideString(u"x"));
    CMetaObjectString label;
    label.SetValueText(CWideString(u"pt"));
    CItemList given = {&x, nullptr, &label};

    CMetaObjectStruct item(&given);
    ASSERT_EQ(item.GetMembers().size(), 2u);
    EXPECT_NE(item.GetMembers()[0], &x);
    EXPECT_EQ(ValueText(*item.GetMembers()[0]), u"3");
    EXPECT_EQ(U(item.GetMembers()[0]->GetName()), u"x");
    EXPECT_EQ(ValueText(*item.GetMembers()[1]), u"pt");
    // Unlike the constructor, AddMember takes over the pointer itself, so the item must come from
    // new. A null is ignored and the count stays at 3.
    item.AddMember(new CMetaObjectBool(1));
    item.AddMember(nullptr);
    ASSERT_EQ(item.GetMembers().size(), 3u);

    std::unique_ptr<CMetaObjectItem> copy(item.Clone());
    auto* copied = dynamic_cast<CMetaObjectStruct*>(copy.get());
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->GetMembers().size(), 3u);
    // Cloning the structure clones its members too, so the two structures never delete the same
    // item.
    EXPECT_NE(copied->GetMembers()[2], item.GetMembers()[2]);
    EXPECT_EQ(ValueText(*copied->GetMembers()[2]), u"true");
    EXPECT_EQ(ValueText(*copied), u"structure");
}

// A handler kind of its own, counting references the way a plug-in's handler does.
class CountingHandler : public CMetaObjectHandler {
public:
    // The handler keeps the address of the caller's flag and writes to it in its destructor, so
    // that flag must outlive the handler.
    CountingHandler(void* native, bool* deleted) : m_native(native), m_deleted(deleted) {}
    ~CountingHandler() override { *m_deleted = true; }
    int32_t References() const { return m_references; }

    uint32_t AddRef() override {
        ++m_references;
        return kMetaObjOk;
    }
    // Only counts and reports the last release; it does not delete. Deletion happens in
    // ReleaseObject.
    uint32_t Release() override { return --m_references == 0 ? kMetaObjLastReleased : kMetaObjOk; }
    uint32_t ReleaseObject() override {
        // The code is kept in a local variable because no member may be touched after delete this.
        const uint32_t code = Release();
        if (code == kMetaObjLastReleased) {
            delete this;
        }
        return code;
    }
    void* GetNativeObject() override { return m_native; }

    // The operations from here on mostly return fixed refusals, since the tests use only the
    // reference count and the native pointer.
    uint32_t CreateObject(const char*, void*) override { return kMetaObjNotLoadable; }
    void FreeObjectInfo(CObjectInfo*) override {}
    void FreeObjectInfoList(CObjectInfoList*) override {}
    void FreeMethodInfo(CMethodInfo*) override {}
    void FreeMethodInfoList(CMethodInfoList*) override {}
    void FreeParamInfo(CParamInfo*) override {}
    void FreeParamInfoList(CParamInfoList*) override {}
    void FreeItem(CMetaObjectItem* item) override { delete item; }
    void FreeTextList(CWideStringList*) override {}
    bool IsTypeAvailable(const char*) override { return false; }
    uint32_t LoadTypeFrom(const char*, uint32_t) override { return kMetaObjNotLoadable; }
    uint32_t LoadType(const char*) override { return kMetaObjNotLoadable; }
    uint32_t UnloadType() override { return kMetaObjNotLoadable; }
    uint32_t GetMethodList(CWideStringList**) override { return kMetaObjNoTypeInfo; }
    uint32_t GetMethodCount() override { return kMetaObjNoTypeInfo; }
    uint32_t GetMethodInfo(const CWideString&, uint32_t, CMethodInfo**, uint32_t) override {
        return kMetaObjNoTypeInfo;
    }
    uint32_t GetParamInfo(const CWideString&, uint32_t, uint32_t, CParamInfo**, uint32_t) override {
        return kMetaObjNoTypeInfo;
    }
    uint32_t GetObjectInfo(CObjectInfo**, const char*, bool) override { return kMetaObjNoTypeInfo; }
    uint32_t ParseMethodId(const CWideString&, CWideString&, uint32_t*, uint32_t) override {
        return kMetaObjNoTypeInfo;
    }
    uint32_t MakeMethodId(CWideString&, const CWideString&, uint32_t, const CTypeDescList*,
                          uint32_t) override {
        return kMetaObjNoTypeInfo;
    }
    uint32_t MapNativeType(const CWideString&, CWideString&, uint32_t) override {
        return kMetaObjNotApplicable;
    }
    uint32_t BeginInvoke(const CWideString&) override { return kMetaObjWrongState; }
    uint32_t SetArguments(CItemList*) override { return kMetaObjWrongState; }
    uint32_t SetReturnType(const CTypeDesc&) override { return kMetaObjWrongState; }
    uint32_t Invoke(CMethodInvokeStatus*, CMetaObjectItem**) override { return kMetaObjNotFound; }
    uint32_t GetOutArgument(uint32_t, CMetaObjectItem**) override { return kMetaObjWrongState; }
    uint32_t GetOutArguments(CItemList**) override { return kMetaObjWrongState; }
    uint32_t EndInvoke() override { return kMetaObjWrongState; }
    bool IsCollection() override { return false; }
    uint32_t BeginEnumeration() override { return kMetaObjNotSupported; }
    uint32_t ResetEnumeration() override { return kMetaObjNotSupported; }
    uint32_t NextElement(CItemList*, uint32_t, uint32_t*) override { return kMetaObjNotSupported; }
    uint32_t SkipElements(uint32_t) override { return kMetaObjNotSupported; }
    uint32_t GetElementCount(uint32_t*) override { return kMetaObjNotSupported; }
    uint32_t EndEnumeration() override { return kMetaObjNotSupported; }
    // Points into the handler itself, so the text is valid only as long as the handler lives.
    const CWideString* GetLastErrorText() override { return &m_error; }
    CMetaObjectHandlerInfo* GetHandlerInfo() override { return nullptr; }

private:
    void* m_native;
    bool* m_deleted;
    // Starts at 1, the reference held by whoever created the handler.
    int32_t m_references = 1;
    CWideString m_error;
};

TEST(MetaObjectItem, ObjectItemHoldsOneHandlerReference) {
    int native = 0;
    // Declared before the item, so both variables are still there when the item goes and its
    // handler's destructor sets the flag.
    bool deleted = false;
    auto* handler = new CountingHandler(&native, &deleted);
    auto item = std::make_unique<CMetaObjectObject>();
    // The proxy takes over the creator's reference and adds none of its own; the counts further
    // down, 2 with a clone and 1 without, depend on this.
    ASSERT_EQ(item->GetProxy().SetHandler(handler), 0u);
    item->GetProxy().SetHandlerName(CWideString(u"COM://Excel.Application"));
    // An object item shows the address of its native object as a decimal number, so the expected
    // text is built from the pointer.
    const std::string expected = std::to_string(reinterpret_cast<uintptr_t>(&native));
    EXPECT_EQ(std::string(CWideString(ValueText(*item).c_str()).GetNarrow()), expected);

    {
        // The clone shares the handler with a reference of its own, and drops it when deleted.
        std::unique_ptr<CMetaObjectItem> copy(item->Clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(handler->References(), 2);
        EXPECT_EQ(ValueText(*copy), ValueText(*item));
        auto* copied = dynamic_cast<CMetaObjectObject*>(copy.get());
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(copied->GetProxy().GetHandler(), handler);
        EXPECT_EQ(U(*copied->GetProxy().GetHandlerName()), u"COM://Excel.Application");
    }
    EXPECT_EQ(handler->References(), 1);
    EXPECT_FALSE(deleted);

    // DropReference releases the last reference; the item then shows nothing.
    item->DropReference();
    EXPECT_TRUE(deleted);
    // The proxy must also forget the pointer, or reading the text would reach into a deleted
    // handler.
    EXPECT_EQ(item->GetProxy().GetHandler(), nullptr);
    EXPECT_EQ(ValueText(*item), u"");

    // A handler without a native object shows an empty text; deleting the item releases it.
    deleted = false;
    // A second handler goes into the same item, which shows that an item can be used again after
    // DropReference.
    auto* empty = new CountingHandler(nullptr, &deleted);
    item->GetProxy().SetHandler(empty);
    EXPECT_EQ(ValueText(*item), u"");
    // Deleting the item is enough to release its handler; no DropReference call is needed first.
    item.reset();
    EXPECT_TRUE(deleted);
}

// An object item without a handler is an ordinary state: reading the text, dropping the reference
// and cloning must all cope with the null handler.
TEST(MetaObjectItem, ObjectWithoutHandlerShowsNothing) {
    CMetaObjectObject item;
    EXPECT_TRUE(item.IsKind(kTypeObject));
    EXPECT_EQ(ValueText(item), u"");
    item.DropReference();
    std::unique_ptr<CMetaObjectItem> copy(item.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ValueText(*copy), u"");
}

}  // namespace
