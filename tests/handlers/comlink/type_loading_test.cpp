/*
 * Loads COM type information through a handler and compares the resulting cache of methods,
 * parameters and type descriptions with fixed expectations. The widget cases call LoadType first,
 * because lookups by method id answer from what it built; the helpers then fetch a record, copy
 * what the comparison needs and give the record back to the handler that made it. DescribeType,
 * VarTypeFromName and ParamDirection are also called directly, without a handler. Other cases
 * follow the cache through failed loads, unloading and an object attached without an identity.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "comlink_test_support.h"
#include "handlers/comlink/com_handler.h"
#include "handlers/comlink/com_type_describe.h"

namespace comlink_test {
namespace {

constexpr uint32_t kAllMethodFields = 0x1F;
constexpr uint32_t kAllParamFields = 0x1F;

class TypeLoadingTest : public ComlinkTest {
protected:
    // Keeps the order of the handler's list. A failing GetMethodList gives an empty vector, which
    // looks the same as a type without methods, so cases that care about the code call
    // GetMethodList themselves.
    std::vector<std::string> MethodIds(CMetaObjectCOMHandler& handler) {
        MetaObj::CWideStringList* list = nullptr;
        std::vector<std::string> ids;
        if (handler.GetMethodList(&list) != MetaObj::kMetaObjOk) {
            return ids;
        }
        for (CWideString* id : *list) {
            ids.push_back(Narrow(*id));
        }
        handler.FreeTextList(list);
        return ids;
    }

    // Fetches one parameter with the full mask. A failed lookup is recorded by EXPECT_EQ without
    // ending the test, and the caller then gets a default record to compare.
    MetaObj::CParamInfo Param(CMetaObjectCOMHandler& handler, const char16_t* method,
                              uint32_t index) {
        MetaObj::CParamInfo* info = nullptr;
        MetaObj::CParamInfo copy;
        EXPECT_EQ(handler.GetParamInfo(CWideString(method), index, kAllParamFields, &info, 0),
                  MetaObj::kMetaObjOk);
        if (info != nullptr) {
            // Callers read names, array bounds and member lists from the copy after the record is
            // freed, so the assignment has to come first and the copy has to outlive its source.
            copy = *info;
            handler.FreeParamInfo(info);
        }
        return copy;
    }

    std::string DisplayName(CMetaObjectCOMHandler& handler, const char16_t* method) {
        MetaObj::CMethodInfo* info = nullptr;
        if (handler.GetMethodInfo(CWideString(method), MetaObj::kMethodInfoName, &info, 0) != 0) {
            return "<none>";
        }
        const std::string name = Narrow(info->m_name);
        handler.FreeMethodInfo(info);
        return name;
    }
};

TEST_F(TypeLoadingTest, TheWidgetsDispatchMembersBecomeTheCacheOnce) {
    CMetaObjectCOMHandler handler;
    ASSERT_EQ(handler.LoadType("COM://Comlink.Widget"), MetaObj::kMetaObjOk);
    // The dual interface is reached twice through the co-class; restricted, hidden, inherited
    // and _NewEnum members are left out; each variable gives a setter and a getter.
    const std::vector<std::string> expected = {
        "Get:Visible",    "Set:Visible",     "Get:GetterName",  "Get:Font",        "Setref:Font",
        "Invoke:Compute", "Invoke:Exchange", "Invoke:Describe", "Invoke:AllTypes", "Set:Count",
        "Get:Count",      "Set:Enabled",     "Get:Enabled",     "Get:Name"};
    EXPECT_EQ(MethodIds(handler), expected);
    EXPECT_EQ(handler.GetMethodCount(), expected.size());

    // Lookup is looser than the list: Compute without a prefix and get:Enabled in lower case are
    // found, but Get:visible is not, so the member name keeps its case. The display names show the
    // prefixes: the boolean Visible reads as isVisible, Count as getCount, and Set ids take set,
    // while Get:GetterName and Setref:Font keep the bare name.
    const struct {
        const char16_t* id;
        const char* display;
    } names[] = {{u"Get:Visible", "isVisible"},
                 {u"Set:Visible", "setVisible"},
                 {u"Get:GetterName", "GetterName"},
                 {u"Get:Font", "getFont"},
                 {u"Setref:Font", "Font"},
                 {u"Compute", "Compute"},
                 {u"Set:Count", "setCount"},
                 {u"Get:Count", "getCount"},
                 {u"Set:Enabled", "setEnabled"},
                 {u"get:Enabled", "isEnabled"},
                 {u"Get:visible", "<none>"},
                 {u"Get:Secret", "<none>"},
                 {u"Invoke:_NewEnum", "<none>"},
                 {u"Get:_NewEnum", "<none>"},
                 {u"Invoke:QueryInterface", "<none>"}};
    for (const auto& n : names) {
        EXPECT_EQ(DisplayName(handler, n.id), n.display) << Narrow(CWideString(n.id));
    }
}

TEST_F(TypeLoadingTest, MethodInfoCopiesWhatTheMaskAsksFor) {
    CMetaObjectCOMHandler handler;
    ASSERT_EQ(handler.LoadType("COM://Comlink.Widget"), MetaObj::kMetaObjOk);
    MetaObj::CMethodInfo* info = nullptr;
    ASSERT_EQ(handler.GetMethodInfo(CWideString(u"Get:Visible"), kAllMethodFields, &info, 77), 0u);
    EXPECT_EQ(Narrow(info->m_methodId), "Get:Visible");
    EXPECT_EQ(info->m_userData, 77u);
    EXPECT_EQ(Narrow(info->m_name), "isVisible");
    EXPECT_EQ(info->m_returnType.GetKind(), MetaObj::kTypeBool);
    EXPECT_EQ(Narrow(info->m_returnType.GetSecondName()), "VT_BOOL");
    EXPECT_EQ(info->m_flags, kMethodKindGet);
    EXPECT_EQ(info->m_paramCount, 0u);
    EXPECT_EQ(Narrow(info->m_description), "Whether the widget shows");
    handler.FreeMethodInfo(info);

    ASSERT_EQ(handler.GetMethodInfo(CWideString(u"Set:Visible"), MetaObj::kMethodInfoParamCount,
                                    &info, 0),
              0u);
    EXPECT_EQ(info->m_paramCount, 1u);
    EXPECT_TRUE(info->m_name.IsEmpty());
    EXPECT_EQ(info->m_flags, 0u);
    // Void means here that the return type was not asked for. It says nothing about what the
    // setter returns.
    EXPECT_EQ(info->m_returnType.GetKind(), MetaObj::kTypeVoid);
    handler.FreeMethodInfo(info);
    EXPECT_EQ(Narrow(Param(handler, u"Set:Visible", 0).m_name), "Visible");
}

TEST_F(TypeLoadingTest, ParametersKeepNamesDirectionsAndFlags) {
    CMetaObjectCOMHandler handler;
    ASSERT_EQ(handler.LoadType("COM://Comlink.Widget"), MetaObj::kMetaObjOk);
    // Direction is 0 for in, 1 for out and 2 for in and out, the numbers ParamDirection gives. The
    // variant flag looks through a pointer: state is VT_VARIANT|VT_PTR and still has it set. The
    // second name puts the base type first and the pointer mark behind it.
    const struct {
        const char* name;
        uint32_t direction;
        uint8_t optional;
        uint8_t variant;
        const char* secondName;
    } expected[] = {
        {"first", 0, 0, 0, "VT_I4"},
        {"result", 1, 0, 0, "VT_BSTR|VT_PTR"},
        {"state", 2, 0, 1, "VT_VARIANT|VT_PTR"},
        {"extra", 0, 1, 1, "VT_VARIANT"},
        {"answer", 1, 0, 0, "VT_I4|VT_PTR"},
    };
    for (uint32_t i = 0; i < std::size(expected); ++i) {
        const MetaObj::CParamInfo param = Param(handler, u"Invoke:Exchange", i);
        EXPECT_EQ(param.m_index, i);
        EXPECT_EQ(Narrow(param.m_name), expected[i].name);
        EXPECT_EQ(param.m_direction, expected[i].direction) << expected[i].name;
        EXPECT_EQ(param.m_optional, expected[i].optional) << expected[i].name;
        EXPECT_EQ(param.m_variant, expected[i].variant) << expected[i].name;
        EXPECT_EQ(Narrow(param.m_type.GetSecondName()), expected[i].secondName);
    }
    MetaObj::CParamInfo* info = nullptr;
    // The library has no name for Compute's second parameter.
    EXPECT_EQ(Narrow(Param(handler, u"Invoke:Compute", 1).m_name), "param2");
    // Exchange has five parameters, indexes 0 to 4, so 5 is the first one past the end.
    // Get:Visible has none, and index 0 is already too high there. An unknown method is told apart
    // by another code.
    EXPECT_EQ(handler.GetParamInfo(CWideString(u"Invoke:Exchange"), 5, kAllParamFields, &info, 0),
              MetaObj::kMetaObjCountMismatch);
    EXPECT_EQ(handler.GetParamInfo(CWideString(u"Get:Visible"), 0, kAllParamFields, &info, 0),
              MetaObj::kMetaObjCountMismatch);
    EXPECT_EQ(handler.GetParamInfo(CWideString(u"Invoke:Nothing"), 0, kAllParamFields, &info, 0),
              MetaObj::kMetaObjNoTypeInfo);
    // Made-up names count from one while the index counts from zero, so index 0 gives param1 and
    // index 1 of Compute gives param2.
    EXPECT_EQ(Narrow(Param(handler, u"Setref:Font", 0).m_name), "param1");

    // Exchange without its prefix finds the Invoke method, and index 3 is extra, an optional
    // VARIANT. Its variant flag reads 0 because only the optional bit was asked for; the full mask
    // gave 1 above.
    ASSERT_EQ(
        handler.GetParamInfo(CWideString(u"Exchange"), 3, MetaObj::kParamInfoOptional, &info, 9),
        0u);
    EXPECT_EQ(info->m_optional, 1);
    EXPECT_EQ(info->m_userData, 9u);
    EXPECT_TRUE(info->m_name.IsEmpty());
    EXPECT_EQ(info->m_variant, 0);
    handler.FreeParamInfo(info);
}

TEST_F(TypeLoadingTest, EveryPlainVarTypeHasItsKindCaptionAndName) {
    CMetaObjectCOMHandler handler;
    ASSERT_EQ(handler.LoadType("COM://Comlink.Widget"), MetaObj::kMetaObjOk);
    // Row n describes parameter n of AllTypes, so a row cannot move without the library. The kind
    // is the coarse class and the caption the finer one: i2, ui4 and hresult share kTypeInt but
    // differ in caption. The two object types have no caption, and intptr comes out as
    // kTypeUnknown under the name VT_BYREF.
    const struct {
        const char* param;
        uint32_t kind;
        const char* caption;
        const char* name;
    } expected[] = {
        {"i2", MetaObj::kTypeInt, "Short", "VT_I2"},
        {"i4", MetaObj::kTypeInt, "Int", "VT_I4"},
        {"r4", MetaObj::kTypeReal, "Float", "VT_R4"},
        {"r8", MetaObj::kTypeReal, "Double", "VT_R8"},
        {"cy", MetaObj::kTypeCurrency, "Currency", "VT_CY"},
        {"date", MetaObj::kTypeDate, "Date", "VT_DATE"},
        {"bstr", MetaObj::kTypeString, "Text", "VT_BSTR"},
        {"dispatch", MetaObj::kTypeObject, "", "VT_DISPATCH"},
        {"error", MetaObj::kTypeInt, "SCode", "VT_ERROR"},
        {"boolean", MetaObj::kTypeBool, "Bool", "VT_BOOL"},
        {"variant", MetaObj::kTypeString, "Any", "VT_VARIANT"},
        {"unknown", MetaObj::kTypeObject, "", "VT_UNKNOWN"},
        {"decimal", MetaObj::kTypeReal, "FixedPoint", "VT_DECIMAL"},
        {"i1", MetaObj::kTypeChar, "Char", "VT_I1"},
        {"ui1", MetaObj::kTypeChar, "Unsigned Char", "VT_UI1"},
        {"ui2", MetaObj::kTypeInt, "Unsigned Short", "VT_UI2"},
        {"ui4", MetaObj::kTypeInt, "Unsigned Int", "VT_UI4"},
        {"i8", MetaObj::kTypeInt, "LongInt", "VT_I8"},
        {"ui8", MetaObj::kTypeInt, "Unsigned LongInt", "VT_UI8"},
        {"int", MetaObj::kTypeInt, "Int", "VT_INT"},
        {"uint", MetaObj::kTypeInt, "Unsigned Int", "VT_UINT"},
        {"hresult", MetaObj::kTypeInt, "HResult", "VT_HRESULT"},
        {"lpstr", MetaObj::kTypeString, "Text", "VT_LPSTR"},
        {"lpwstr", MetaObj::kTypeString, "Text", "VT_LPWSTR"},
        {"record", MetaObj::kTypeStruct, "Struct", "VT_RECORD"},
        {"intptr", MetaObj::kTypeUnknown, "", "VT_BYREF"},
    };
    for (uint32_t i = 0; i < std::size(expected); ++i) {
        const MetaObj::CParamInfo param = Param(handler, u"Invoke:AllTypes", i);
        EXPECT_EQ(Narrow(param.m_name), expected[i].param);
        EXPECT_EQ(param.m_type.GetKind(), expected[i].kind) << expected[i].param;
        EXPECT_EQ(Narrow(param.m_type.GetTypeName()), expected[i].caption) << expected[i].param;
        EXPECT_EQ(Narrow(param.m_type.GetSecondName()), expected[i].name) << expected[i].param;
        EXPECT_EQ(param.m_type.GetByReference(), 0u) << expected[i].param;
        // Row 10 is variant. Its kind is kTypeString like that of bstr, and the flag marks it as a
        // VARIANT.
        EXPECT_EQ(param.m_variant, i == 10 ? 1 : 0) << expected[i].param;
    }
}

TEST_F(TypeLoadingTest, UserDefinedPointerAndArrayTypesAreWalked) {
    CMetaObjectCOMHandler handler;
    ASSERT_EQ(handler.LoadType("COM://Comlink.Widget"), MetaObj::kMetaObjOk);
    // The types point, colour and plain carry the name VT_BYREF, whereas handle comes out as a
    // plain Int and other as VT_DISPATCH. One pointer to a text sets byReference to 1, but the
    // double pointer twice and the array of arrays nested end as kTypeObject without a caption,
    // while their names still list each level. In the bounds of grid a colon parts the two
    // dimensions.
    const struct {
        const char* param;
        uint32_t kind;
        uint32_t byReference;
        const char* caption;
        const char* name;
        const char* bounds;  // the bound list's text, null without one
    } expected[] = {
        {"point", MetaObj::kTypeStruct, 0, "Point", "VT_BYREF", nullptr},
        {"handle", MetaObj::kTypeInt, 0, "Int", "VT_I4", nullptr},
        {"colour", MetaObj::kTypeEnum, 0, "Colour", "VT_BYREF", nullptr},
        {"text", MetaObj::kTypeString, 1, "Text", "VT_BSTR|VT_PTR", nullptr},
        {"plain", MetaObj::kTypeObject, 0, "IPlain", "VT_BYREF", nullptr},
        {"other", MetaObj::kTypeObject, 0, "IOther", "VT_DISPATCH", nullptr},
        {"twice", MetaObj::kTypeObject, 0, "", "VT_BSTR|VT_PTR|VT_PTR", nullptr},
        {"names", MetaObj::kTypeString, 0, "Array of Text", "VT_BSTR|VT_ARRAY", "0,-1"},
        {"grid", MetaObj::kTypeInt, 0, "Array of Int", "VT_BYREF", "0,2:1,3"},
        {"nested", MetaObj::kTypeObject, 0, "", "VT_I4|VT_ARRAY|VT_ARRAY", nullptr},
        {"points", MetaObj::kTypeStruct, 0, "Array of Point", "VT_BYREF|VT_ARRAY", "0,-1"},
    };
    for (uint32_t i = 0; i < std::size(expected); ++i) {
        const MetaObj::CParamInfo param = Param(handler, u"Invoke:Describe", i);
        const MetaObj::CTypeDesc& type = param.m_type;
        EXPECT_EQ(Narrow(param.m_name), expected[i].param);
        EXPECT_EQ(type.GetKind(), expected[i].kind) << expected[i].param;
        EXPECT_EQ(type.GetByReference(), expected[i].byReference) << expected[i].param;
        EXPECT_EQ(Narrow(type.GetTypeName()), expected[i].caption) << expected[i].param;
        EXPECT_EQ(Narrow(type.GetSecondName()), expected[i].name) << expected[i].param;
        ASSERT_EQ(type.IsArray(), expected[i].bounds != nullptr) << expected[i].param;
        if (expected[i].bounds != nullptr) {
            CWideString bounds;
            type.GetArrayBounds()->ToText(bounds);
            EXPECT_EQ(Narrow(bounds), expected[i].bounds) << expected[i].param;
        }
    }
    const MetaObj::CParamInfo colour = Param(handler, u"Invoke:Describe", 2);
    CWideString members;
    colour.m_type.GetEnumMembers()->ToText(members);
    EXPECT_EQ(Narrow(members), "Red=1,Green=2,Blue=4");

    // Index 0 is point and index 10 is points, an array of the same record. Both have the full
    // member list, so an array of structures describes the members of its element.
    for (uint32_t index : {0u, 10u}) {
        const MetaObj::CParamInfo point = Param(handler, u"Invoke:Describe", index);
        const MetaObj::CStructMemberList* fields = point.m_type.GetStructMembers();
        ASSERT_NE(fields, nullptr);
        EXPECT_EQ(Narrow(fields->GetName()), GuidString(kPointRecord));
        ASSERT_EQ(fields->GetCount(), 3);
        // A member's own name is its third name, since the second one holds the VT_ text as in the
        // other descriptions.
        EXPECT_EQ(Narrow(fields->GetMember(0)->GetThirdName()), "x");
        EXPECT_EQ(fields->GetMember(1)->GetKind(), MetaObj::kTypeInt);
        EXPECT_EQ(Narrow(fields->GetMember(2)->GetThirdName()), "label");
        EXPECT_EQ(Narrow(fields->GetMember(2)->GetSecondName()), "VT_BSTR");
    }
}

// With a null type information even a plain VT_BSTR is an object, though the same type is
// kTypeString when it comes from the library. The VT_ name is written all the same, and the call
// reports success with 0.
TEST(TypeDescribe, WithoutTypeInformationATypeIsAnObject) {
    TYPEDESC text{};
    text.vt = VT_BSTR;
    MetaObj::CTypeDesc type;
    EXPECT_EQ(DescribeType(&text, nullptr, type), 0);
    EXPECT_EQ(type.GetKind(), MetaObj::kTypeObject);
    EXPECT_EQ(Narrow(type.GetSecondName()), "VT_BSTR");
}

TEST(TypeDescribe, VarTypeFromNameReadsTheFirstNameAndTheByRefMark) {
    // The part before the bar chooses the type, and a second part, be it VT_PTR, VT_BYREF or
    // VT_ARRAY, sets VT_BYREF: VT_I4|VT_ARRAY gives VT_I4 with VT_BYREF, not an array. VT_BYREF as
    // the first name stands for VT_DISPATCH, which fits the object parameter plain above. Names
    // are case-sensitive, and null or an unknown name gives VT_VOID.
    const struct {
        const char16_t* name;
        VARTYPE vt;
    } cases[] = {
        {u"VT_BSTR|VT_PTR", static_cast<VARTYPE>(VT_BSTR | VT_BYREF)},
        {u"VT_BYREF", VT_DISPATCH},
        {u"VT_BYREF|VT_BYREF", static_cast<VARTYPE>(VT_DISPATCH | VT_BYREF)},
        {u"VT_I4", VT_I4},
        {u"VT_UI8", VT_UI8},
        {u"VT_RECORD", VT_RECORD},
        {u"VT_I4|VT_ARRAY", static_cast<VARTYPE>(VT_I4 | VT_BYREF)},
        {u"vt_i4", VT_VOID},
        {u"VT_REAL", VT_VOID},
        {nullptr, VT_VOID},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VarTypeFromName(c.name), c.vt) << (c.name ? Narrow(CWideString(c.name)) : "null");
    }
}

// Input gives 0, output 1 and both together 2. No flag at all counts as input, and FOPT or FRETVAL
// beside a direction changes nothing. FLCID with FRETVAL, set without a direction, gives 2.
TEST(TypeDescribe, ParamDirectionFromTheFlags) {
    EXPECT_EQ(ParamDirection(PARAMFLAG_NONE), 0u);
    EXPECT_EQ(ParamDirection(PARAMFLAG_FIN), 0u);
    EXPECT_EQ(ParamDirection(PARAMFLAG_FIN | PARAMFLAG_FOPT), 0u);
    EXPECT_EQ(ParamDirection(PARAMFLAG_FOUT), 1u);
    EXPECT_EQ(ParamDirection(PARAMFLAG_FOUT | PARAMFLAG_FRETVAL), 1u);
    EXPECT_EQ(ParamDirection(PARAMFLAG_FIN | PARAMFLAG_FOUT), 2u);
    EXPECT_EQ(ParamDirection(PARAMFLAG_FLCID | PARAMFLAG_FRETVAL), 2u);
}

TEST_F(TypeLoadingTest, AnObjectWithoutRegisteredLibraryDescribesItself) {
    CMetaObjectCOMHandler handler;
    ASSERT_EQ(handler.CreateObject("COM://Comlink.Bare", nullptr), MetaObj::kMetaObjOk);
    // With an object present, naming an identity that has no library gives kMetaObjCountMismatch;
    // the same call on an empty handler gives kMetaObjNoTypeInfo in the next case. A null identity
    // asks the object for its own description instead.
    EXPECT_EQ(handler.LoadType("COM://Comlink.Bare"), MetaObj::kMetaObjCountMismatch);
    ASSERT_EQ(handler.LoadType(nullptr), MetaObj::kMetaObjOk);
    EXPECT_EQ(MethodIds(handler), (std::vector<std::string>{"Invoke:Ping", "Get:Name"}));
    // Attached without an identity, the object's own description is used at once.
    IDispatch* object = handler.DetachNativeObject();
    EXPECT_EQ(handler.GetMethodCount(), 0u);
    ASSERT_EQ(handler.AttachNativeObject(object, nullptr), MetaObj::kMetaObjOk);
    ASSERT_EQ(handler.LoadType(nullptr), MetaObj::kMetaObjOk);
    EXPECT_EQ(handler.GetMethodCount(), 2u);
    object->Release();
    handler.DetachNativeObject();
}

TEST_F(TypeLoadingTest, NoTypeInformationGivesFiveAndTheErrorText) {
    CMetaObjectCOMHandler handler;
    EXPECT_EQ(handler.GetMethodCount(), 0u);
    MetaObj::CWideStringList* list = nullptr;
    EXPECT_EQ(handler.GetMethodList(&list), MetaObj::kMetaObjNoTypeInfo);
    MetaObj::CMethodInfo* info = nullptr;
    EXPECT_EQ(handler.GetMethodInfo(CWideString(u"Get:Visible"), 1, &info, 0),
              MetaObj::kMetaObjNoTypeInfo);

    EXPECT_EQ(handler.LoadType("COM://Comlink.Bare"), MetaObj::kMetaObjNoTypeInfo);
    EXPECT_EQ(Narrow(*handler.GetLastErrorText()), "Could not load type library");
    // The text belongs to this thread.
    std::string otherThread = "unset";
    // The join comes before otherThread is read, so the captured variable is not shared any more.
    // Starting from "unset" shows that the other thread really ran and found an empty text.
    std::thread([&] { otherThread = Narrow(*handler.GetLastErrorText()); }).join();
    EXPECT_EQ(otherThread, "");
    EXPECT_EQ(handler.LoadType("nonsense"), MetaObj::kMetaObjCountMismatch);
    EXPECT_EQ(Narrow(*handler.GetLastErrorText()), "");
    EXPECT_EQ(handler.LoadType(nullptr), MetaObj::kMetaObjCountMismatch);
    EXPECT_EQ(handler.LoadTypeFrom("COM://Comlink.Widget", 0), MetaObj::kMetaObjNotLoadable);
}

TEST_F(TypeLoadingTest, UnloadingAndProbingLeaveNoCache) {
    CMetaObjectCOMHandler handler;
    // Probing answers whether a library can be found and must leave the handler as it was, which
    // the two checks after it show.
    EXPECT_TRUE(handler.IsTypeAvailable("COM://Comlink.Widget"));
    EXPECT_FALSE(handler.IsTypeAvailable("COM://Comlink.Bare"));
    EXPECT_FALSE(handler.IsTypeLoaded());
    EXPECT_EQ(handler.GetMethodCount(), 0u);
    ASSERT_EQ(handler.LoadType("COM://Comlink.Widget"), MetaObj::kMetaObjOk);
    EXPECT_EQ(handler.UnloadType(), MetaObj::kMetaObjOk);
    MetaObj::CWideStringList* list = nullptr;
    EXPECT_EQ(handler.GetMethodList(&list), MetaObj::kMetaObjNoTypeInfo);
    // The hint of the identity chooses the library: Gadget's only interface is IOther.
    ASSERT_EQ(handler.LoadType("COM://Comlink.Gadget?TypeLib=6A1D0100-51C3-4E0B-9A11-206170000100"),
              MetaObj::kMetaObjOk);
    EXPECT_EQ(MethodIds(handler), (std::vector<std::string>{"Get:Name"}));
}

}  // namespace
}  // namespace comlink_test
