/*
 * Checks type libraries from both ends: the ones a server module hands out through ITypeLib and
 * ITypeInfo, and the ones TypeLibBuilder makes in memory. The fixture loads the server's first
 * library before each of its tests, and most of those tests read it back against tables of
 * expected values, turning type descriptions and BSTRs into plain strings so they compare easily.
 * The loading tests then go through file paths and through registry keys under HKEY_CLASSES_ROOT.
 * The last test stands outside the fixture, because a library held by the fixture would keep the
 * module mapped and spoil its counts.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "built_paths.h"
#include "platform/com/com.h"
#include "platform/com/internal/server_modules.h"
#include "platform/com/type_lib_builder.h"
#include "platform/registry/registry.h"
#include "com_test_support.h"

namespace type_lib_test {
namespace {

using corvane::com::TypeLibBuilder;
using corvane::com::TypeSpec;

// These must equal the GUIDs the server module gives its library and types. The registry tests
// also spell several of them out as text, so a change here has to be repeated in those strings.
constexpr GUID kWidgetLibrary = {0x5A1C0001, 0x7E2B, 0x4C11, {0x9A, 0, 0, 0, 0, 0, 0, 0x01}};
constexpr GUID kWidgetClass = {0x5A1C0002, 0x7E2B, 0x4C11, {0x9A, 0, 0, 0, 0, 0, 0, 0x02}};
constexpr GUID kWidgetInterface = {0x5A1C0003, 0x7E2B, 0x4C11, {0x9A, 0, 0, 0, 0, 0, 0, 0x03}};
constexpr GUID kWidgetEvents = {0x5A1C0004, 0x7E2B, 0x4C11, {0x9A, 0, 0, 0, 0, 0, 0, 0x04}};
constexpr GUID kPointRecord = {0x5A1C0005, 0x7E2B, 0x4C11, {0x9A, 0, 0, 0, 0, 0, 0, 0x05}};
constexpr GUID kSecondLibrary = {0x5A1C0010, 0x7E2B, 0x4C11, {0x9A, 0, 0, 0, 0, 0, 0, 0x10}};
// Registry form of the library GUIDs. The first two bytes of the final array stand as their own
// group, so {0x9A, 0, ..., 0x01} is written 9A00-000000000001.
const char kWidgetLibraryKey[] = "TypeLib\\{5A1C0001-7E2B-4C11-9A00-000000000001}";
const char kSecondLibraryKey[] = "TypeLib\\{5A1C0010-7E2B-4C11-9A00-000000000010}";

// Positions of the types in the server's library, so the order matters. The tests also expect type
// references to use these numbers: "udt#3" is kPoint and "udt#4" is kShape.
enum TypeIndex : UINT { kWidget, kIWidget, kEvents, kPoint, kShape, kPointList };

using corvane::test::Wide;

// Takes a BSTR and frees it.
std::string Take(BSTR text) {
    // A null BSTR gives an empty string, and SysFreeString accepts null too, so callers need not
    // check first. Characters are cut to one byte and reading stops at the first zero, which suits
    // the plain ASCII names used here.
    std::string out;
    for (const OLECHAR* c = text; c != nullptr && *c != 0; ++c) {
        out += static_cast<char>(*c);
    }
    SysFreeString(text);
    return out;
}

// MEMBERID_NIL asks for the type itself and not one of its members. If the call fails, name stays
// null and the result is empty, so the caller's comparison fails as well without a crash.
std::string TypeName(ITypeInfo* info) {
    BSTR name = nullptr;
    EXPECT_EQ(S_OK, info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr));
    return Take(name);
}

// Index -1 stands for the library itself; indexes from 0 up name its types.
std::string LibraryName(ITypeLib* library) {
    BSTR name = nullptr;
    EXPECT_EQ(S_OK, library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr));
    return Take(name);
}

// A type description as text: "ptr(bool)", "carray(i2[3@0,2@1])", "udt#3" ...
std::string Describe(const TYPEDESC& desc) {
    // Recurses through pointers and arrays until it reaches a plain or user-defined type. Plain
    // types are printed by number, so a pointer to VT_BOOL (11) reads "ptr(vt11)".
    switch (desc.vt) {
        case VT_PTR:
            return "ptr(" + Describe(*desc.lptdesc) + ")";
        case VT_SAFEARRAY:
            return "safearray(" + Describe(*desc.lptdesc) + ")";
        case VT_CARRAY: {
            std::string out = "carray(" + Describe(desc.lpadesc->tdescElem) + "[";
            // Each dimension is written as element count, "@", lower bound, in the order of
            // rgbounds. Bounds of 3 elements from 0 and 2 elements from 1 come out as "3@0,2@1".
            for (USHORT d = 0; d < desc.lpadesc->cDims; ++d) {
                out += (d > 0 ? "," : "") + std::to_string(desc.lpadesc->rgbounds[d].cElements) +
                       "@" + std::to_string(desc.lpadesc->rgbounds[d].lLbound);
            }
            return out + "])";
        }
        // hreftype shares a union with lptdesc and lpadesc, so it may be read only for this kind.
        case VT_USERDEFINED:
            return "udt#" + std::to_string(desc.hreftype);
        default:
            return "vt" + std::to_string(desc.vt);
    }
}

// Builds the same text as the default case of Describe, so expected tables can name a VARTYPE
// constant in place of a number.
std::string Vt(VARTYPE vt) {
    return "vt" + std::to_string(vt);
}

using corvane::test::ModuleMapped;

// Writes the unnamed value of a key. The size counts the terminating zero. A failed assertion here
// leaves only this helper, so the calling test goes on and fails later at its lookup.
void SetDefault(const std::string& key, const std::string& value) {
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(),
                                          static_cast<DWORD>(value.size() + 1)));
}

// Any failure to open counts as absent, not only a missing key.
bool KeyExists(const std::string& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(handle);
    return true;
}

// Owns the references the tests take through Info, so a test that stops early at an ASSERT still
// gives them back in TearDown.
class TypeLibTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body but TearDown still runs, which is why
        // library_ may be null there.
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CLASSES_ROOT, ""));
        ASSERT_EQ(S_OK, LoadTypeLib(Wide(TYPE_LIB_SERVER).c_str(), &library_));
    }
    void TearDown() override {
        for (ITypeInfo* info : infos_) {
            info->Release();
        }
        // Also null after InterfacesAndLifetime, which drops the library itself.
        if (library_ != nullptr) {
            library_->Release();
        }
    }

    // The returned pointer is borrowed: the fixture releases it, and callers must not. Asking
    // twice for one index stores two references, and each is released once. The newest is
    // infos_.back(), which some tests use to reach the object they have just asked for.
    ITypeInfo* Info(UINT index) {
        ITypeInfo* info = nullptr;
        EXPECT_EQ(S_OK, library_->GetTypeInfo(index, &info));
        infos_.push_back(info);
        return info;
    }

    ITypeLib* library_ = nullptr;
    std::vector<ITypeInfo*> infos_;
};

TEST_F(TypeLibTest, LibraryAttributesAndDocumentation) {
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(S_OK, library_->GetLibAttr(&attributes));
    EXPECT_EQ(kWidgetLibrary, attributes->guid);
    EXPECT_EQ(0x409u, attributes->lcid);
    EXPECT_EQ(SYS_WIN32, attributes->syskind);
    EXPECT_EQ(1, attributes->wMajorVerNum);
    // The minor version is 10 in decimal; the registry tests meet it again as the hexadecimal "a"
    // in "1.a".
    EXPECT_EQ(10, attributes->wMinorVerNum);
    library_->ReleaseTLibAttr(attributes);

    BSTR name = nullptr;
    BSTR doc = nullptr;
    BSTR helpFile = nullptr;
    DWORD context = 0;
    ASSERT_EQ(S_OK, library_->GetDocumentation(-1, &name, &doc, &context, &helpFile));
    // Take frees each string, so name and doc can be reused for the next call without leaking.
    EXPECT_EQ("WidgetLib", Take(name));
    EXPECT_EQ("Widgets for tests", Take(doc));
    EXPECT_EQ("/help/widgets.chm", Take(helpFile));
    EXPECT_EQ(77u, context);
    ASSERT_EQ(S_OK, library_->GetDocumentation(kWidget, &name, &doc, &context, nullptr));
    EXPECT_EQ("Widget", Take(name));
    EXPECT_EQ("A widget", Take(doc));
    EXPECT_EQ(5u, context);
    // The library has six types, so 6 is the first index past the end.
    EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND,
              library_->GetDocumentation(6, &name, nullptr, nullptr, nullptr));

    const TYPEKIND kinds[] = {TKIND_COCLASS, TKIND_DISPATCH, TKIND_DISPATCH,
                              TKIND_RECORD,  TKIND_ENUM,     TKIND_ALIAS};
    ASSERT_EQ(6u, library_->GetTypeInfoCount());
    for (UINT i = 0; i < 6; ++i) {
        TYPEKIND kind = TKIND_MAX;
        EXPECT_EQ(S_OK, library_->GetTypeInfoType(i, &kind));
        EXPECT_EQ(kinds[i], kind) << i;
    }
    TYPEKIND kind = TKIND_MAX;
    EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, library_->GetTypeInfoType(6, &kind));
    ITypeInfo* info = nullptr;
    EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, library_->GetTypeInfo(6, &info));

    ASSERT_EQ(S_OK, library_->GetTypeInfoOfGuid(kPointRecord, &info));
    // Handing the pointer to infos_ leaves its release to TearDown; info can then be reused by the
    // failing lookups below.
    infos_.push_back(info);
    EXPECT_EQ("Point", TypeName(info));
    EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, library_->GetTypeInfoOfGuid(kSecondLibrary, &info));
    // The enum and the alias carry GUID_NULL themselves, as the attribute table in the next test
    // shows, yet a search for GUID_NULL must not find them.
    EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, library_->GetTypeInfoOfGuid(GUID_NULL, &info));
}

TEST_F(TypeLibTest, TypeAttributesReadBack) {
    // One row per type. The fields from funcs to minor are in the order the table's initialisers
    // use, so inserting a field means changing each row.
    struct Expected {
        UINT index;
        GUID guid;
        WORD funcs, vars, implTypes, flags, major, minor;
        ULONG size;
        WORD vft;
    };
    // Sizes that follow the pointer width are computed, but the record's 48 bytes assume 8-byte
    // pointers: grid ends at 36, next is aligned up to 40 and ends at 48. The 7 in the vtable
    // sizes is the number of IDispatch slots, three from IUnknown and four of its own.
    const WORD ptr = sizeof(void*);
    const Expected table[] = {
        {kWidget, kWidgetClass, 0, 0, 2, TYPEFLAG_FCANCREATE, 1, 2, ptr, 0},
        {kIWidget, kWidgetInterface, 5, 1, 0,
         TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE, 0, 0, ptr,
         static_cast<WORD>(7 * ptr)},
        {kEvents, kWidgetEvents, 1, 0, 0, 0, 0, 0, ptr, static_cast<WORD>(7 * ptr)},
        // x at 0, y at 8, label at 16, grid (12 bytes) at 24, next at 40.
        {kPoint, kPointRecord, 0, 5, 0, 0, 0, 0, 48, 0},
        {kShape, GUID_NULL, 0, 3, 0, 0, 0, 0, 4, 0},
        {kPointList, GUID_NULL, 0, 0, 0, 0, 0, 0, ptr, 0},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.index);
        ITypeInfo* info = Info(e.index);
        TYPEATTR* attr = nullptr;
        ASSERT_EQ(S_OK, info->GetTypeAttr(&attr));
        EXPECT_EQ(e.guid, attr->guid);
        EXPECT_EQ(0x409u, attr->lcid);
        EXPECT_EQ(e.funcs, attr->cFuncs);
        EXPECT_EQ(e.vars, attr->cVars);
        EXPECT_EQ(e.implTypes, attr->cImplTypes);
        EXPECT_EQ(e.flags, attr->wTypeFlags);
        EXPECT_EQ(e.major, attr->wMajorVerNum);
        EXPECT_EQ(e.minor, attr->wMinorVerNum);
        EXPECT_EQ(e.size, attr->cbSizeInstance);
        EXPECT_EQ(e.vft, attr->cbSizeVft);
        EXPECT_EQ(MEMBERID_NIL, attr->memidConstructor);
        // Only an alias has an aliased type; here it is a safe array of type 3, kPoint. The other
        // kinds must leave the description at VT_EMPTY.
        if (e.index == kPointList) {
            EXPECT_EQ("safearray(udt#3)", Describe(attr->tdescAlias));
        } else {
            EXPECT_EQ(VT_EMPTY, attr->tdescAlias.vt);
        }
        // The attributes go back to the same object that gave them out, after the last read of
        // attr.
        info->ReleaseTypeAttr(attr);
    }
}

TEST_F(TypeLibTest, FunctionDescriptionsReadBack) {
    struct Param {
        std::string type;
        USHORT flags;
    };
    struct Expected {
        MEMBERID id;
        INVOKEKIND kind;
        std::string returns;
        SHORT optional;
        std::vector<Param> params;
    };
    // Rows are in function index order, which is not the member id: the getter and the setter of
    // one property are two functions sharing id 1. The optional count covers only parameters
    // marked PARAMFLAG_FOPT, so Move has three parameters and one optional. Its return value stays
    // in the list as an out pointer while the function itself returns void.
    const Expected table[] = {
        {1, INVOKE_PROPERTYGET, Vt(VT_BSTR), 0, {}},
        {1, INVOKE_PROPERTYPUT, Vt(VT_VOID), 0, {{Vt(VT_BSTR), PARAMFLAG_FIN}}},
        {2,
         INVOKE_FUNC,
         Vt(VT_VOID),
         1,
         {{Vt(VT_I4), PARAMFLAG_FIN},
          {Vt(VT_VARIANT), PARAMFLAG_FIN | PARAMFLAG_FOPT},
          {"ptr(" + Vt(VT_BOOL) + ")", PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}}},
        {3,
         INVOKE_FUNC,
         Vt(VT_R8),
         0,
         {{"safearray(" + Vt(VT_R8) + ")", PARAMFLAG_FIN},
          {Vt(VT_I4), PARAMFLAG_FIN},
          {"ptr(" + Vt(VT_R8) + ")", PARAMFLAG_FOUT}}},
        {4, INVOKE_PROPERTYGET, "udt#4", 0, {}},
    };
    ITypeInfo* info = Info(kIWidget);
    std::vector<FUNCDESC*> held;
    for (UINT i = 0; i < std::size(table); ++i) {
        SCOPED_TRACE(i);
        FUNCDESC* desc = nullptr;
        ASSERT_EQ(S_OK, info->GetFuncDesc(i, &desc));
        // Kept until after the loop, so that five descriptions are outstanding when an earlier one
        // is read again.
        held.push_back(desc);
        EXPECT_EQ(table[i].id, desc->memid);
        EXPECT_EQ(table[i].kind, desc->invkind);
        EXPECT_EQ(FUNC_DISPATCH, desc->funckind);
        EXPECT_EQ(table[i].returns, Describe(desc->elemdescFunc.tdesc));
        EXPECT_EQ(table[i].optional, desc->cParamsOpt);
        // Must be fatal, since the loop below indexes lprgelemdescParam by the expected number of
        // parameters.
        ASSERT_EQ(static_cast<SHORT>(table[i].params.size()), desc->cParams);
        for (size_t p = 0; p < table[i].params.size(); ++p) {
            EXPECT_EQ(table[i].params[p].type, Describe(desc->lprgelemdescParam[p].tdesc));
            EXPECT_EQ(table[i].params[p].flags, desc->lprgelemdescParam[p].paramdesc.wParamFlags);
        }
    }
    // Every description stays whole while others are handed out.
    EXPECT_EQ("ptr(" + Vt(VT_BOOL) + ")", Describe(held[2]->lprgelemdescParam[2].tdesc));
    for (FUNCDESC* desc : held) {
        info->ReleaseFuncDesc(desc);
    }
    FUNCDESC* desc = nullptr;
    EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, info->GetFuncDesc(5, &desc));

    ASSERT_EQ(S_OK, Info(kEvents)->GetFuncDesc(0, &desc));
    EXPECT_EQ(FUNCFLAG_FSOURCE, desc->wFuncFlags);
    // Info(kEvents) has just appended its object, so back() is the one that gave out desc.
    infos_.back()->ReleaseFuncDesc(desc);
}

TEST_F(TypeLibTest, VariableDescriptionsReadBack) {
    // Offset and value are each checked for one kind only; rows of another kind put 0 there as
    // filler.
    struct Expected {
        UINT type;
        UINT index;
        MEMBERID id;
        VARKIND kind;
        std::string vt;
        ULONG offset;  // VAR_PERINSTANCE
        LONG value;    // VAR_CONST
    };
    // Record fields and enum constants are expected to have ids counting up from 0x40000000 by
    // position, while the dispatch property has the small id 5. Offsets follow natural alignment:
    // x takes 2 bytes, so the double after it starts at 8.
    const Expected table[] = {
        {kIWidget, 0, 5, VAR_DISPATCH, Vt(VT_I4), 0, 0},
        {kPoint, 0, 0x40000000, VAR_PERINSTANCE, Vt(VT_I2), 0, 0},
        {kPoint, 1, 0x40000001, VAR_PERINSTANCE, Vt(VT_R8), 8, 0},
        {kPoint, 2, 0x40000002, VAR_PERINSTANCE, Vt(VT_BSTR), 16, 0},
        {kPoint, 3, 0x40000003, VAR_PERINSTANCE, "carray(" + Vt(VT_I2) + "[3@0,2@1])", 24, 0},
        {kPoint, 4, 0x40000004, VAR_PERINSTANCE, "ptr(udt#3)", 40, 0},
        {kShape, 0, 0x40000000, VAR_CONST, Vt(VT_I4), 0, 0},
        {kShape, 1, 0x40000001, VAR_CONST, Vt(VT_I4), 0, 1},
        {kShape, 2, 0x40000002, VAR_CONST, Vt(VT_I4), 0, -7},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(testing::Message() << e.type << "/" << e.index);
        ITypeInfo* info = Info(e.type);
        VARDESC* desc = nullptr;
        ASSERT_EQ(S_OK, info->GetVarDesc(e.index, &desc));
        EXPECT_EQ(e.id, desc->memid);
        EXPECT_EQ(e.kind, desc->varkind);
        EXPECT_EQ(e.vt, Describe(desc->elemdescVar.tdesc));
        // lpvarValue and oInst share a union in VARDESC, so the kind decides which may be read. A
        // VAR_DISPATCH variable has neither checked.
        if (e.kind == VAR_CONST) {
            ASSERT_NE(nullptr, desc->lpvarValue);
            EXPECT_EQ(VT_I4, desc->lpvarValue->vt);
            EXPECT_EQ(e.value, desc->lpvarValue->lVal);
        } else if (e.kind == VAR_PERINSTANCE) {
            EXPECT_EQ(e.offset, desc->oInst);
        }
        info->ReleaseVarDesc(desc);
    }
    VARDESC* desc = nullptr;
    ASSERT_EQ(S_OK, Info(kIWidget)->GetVarDesc(0, &desc));
    EXPECT_EQ(VARFLAG_FREADONLY, desc->wVarFlags);
    infos_.back()->ReleaseVarDesc(desc);
    // kPoint has five fields, so index 5 is one past the last.
    EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, Info(kPoint)->GetVarDesc(5, &desc));
}

TEST_F(TypeLibTest, NamesOfMembersAndParameters) {
    ITypeInfo* info = Info(kIWidget);
    struct Expected {
        MEMBERID id;
        // Room in the caller's array, passed as the maximum number of names. With room for 2, Move
        // gives its own name and "x", and the rest are dropped without an error.
        UINT room;
        std::vector<std::string> names;
    };
    // The member's own name comes first, then its parameters in order. Id 1 belongs to both a
    // getter and a setter but yields "Name" once.
    const Expected table[] = {
        {2, 10, {"Move", "x", "y", "moved"}},
        {2, 2, {"Move", "x"}},
        // The unnamed second parameter ends the list.
        {3, 10, {"Measure", "sizes"}},
        {5, 10, {"Count"}},
        {1, 10, {"Name"}},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.id);
        // Holds the largest room in the table. Only the first count entries are filled, and each
        // is a BSTR the caller must free.
        BSTR names[10] = {};
        // Starts at a value no row expects, so a call that forgets to write the count is noticed.
        UINT count = 99;
        ASSERT_EQ(S_OK, info->GetNames(e.id, names, e.room, &count));
        ASSERT_EQ(e.names.size(), count);
        for (UINT i = 0; i < count; ++i) {
            EXPECT_EQ(e.names[i], Take(names[i]));
        }
    }
    BSTR name = nullptr;
    UINT count = 0;
    EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, info->GetNames(99, &name, 1, &count));

    // Case differs from the library's spelling on purpose. The strings are mutable variables
    // because LPOLESTR is a pointer to non-const characters.
    std::u16string move = u"mOVE";
    std::u16string moved = u"MOVED";
    std::u16string x = u"X";
    LPOLESTR query[] = {move.data(), moved.data(), x.data()};
    MEMBERID ids[3] = {};
    ASSERT_EQ(S_OK, info->GetIDsOfNames(query, 3, ids));
    // The first name is looked up as a member and gives its id; the names after it are parameters
    // of that member and give zero-based positions. The two 2s thus differ in meaning: Move has id
    // 2, and "moved" is its third parameter.
    EXPECT_EQ(2, ids[0]);
    EXPECT_EQ(2, ids[1]);
    EXPECT_EQ(0, ids[2]);

    std::u16string countName = u"count";
    std::u16string missing = u"Nowhere";
    LPOLESTR one[] = {countName.data()};
    ASSERT_EQ(S_OK, info->GetIDsOfNames(one, 1, ids));
    EXPECT_EQ(5, ids[0]);
    LPOLESTR unknownMember[] = {missing.data()};
    EXPECT_EQ(DISP_E_UNKNOWNNAME, info->GetIDsOfNames(unknownMember, 1, ids));
    EXPECT_EQ(MEMBERID_NIL, ids[0]);
    LPOLESTR unknownParam[] = {move.data(), missing.data()};
    EXPECT_EQ(DISP_E_UNKNOWNNAME, info->GetIDsOfNames(unknownParam, 2, ids));
    // An unknown parameter fails the call, but the member's id found before it is still written.
    EXPECT_EQ(2, ids[0]);
    EXPECT_EQ(MEMBERID_NIL, ids[1]);
}

TEST_F(TypeLibTest, DocumentationOfTypesAndMembers) {
    ITypeInfo* info = Info(kIWidget);
    struct Expected {
        MEMBERID id;
        std::string name, doc;
    };
    const Expected table[] = {
        {MEMBERID_NIL, "IWidget", "What a widget does"},
        {1, "Name", "The widget's name"},
        {2, "Move", "Moves the widget"},
        {5, "Count", "How many parts"},
    };
    for (const Expected& e : table) {
        BSTR name = nullptr;
        BSTR doc = nullptr;
        BSTR helpFile = nullptr;
        ASSERT_EQ(S_OK, info->GetDocumentation(e.id, &name, &doc, nullptr, &helpFile));
        EXPECT_EQ(e.name, Take(name));
        EXPECT_EQ(e.doc, Take(doc));
        EXPECT_EQ("/help/widgets.chm", Take(helpFile));
    }
    DWORD context = 0;
    // Each output may be null when it is not wanted; this asks for the help context alone.
    ASSERT_EQ(S_OK,
              Info(kWidget)->GetDocumentation(MEMBERID_NIL, nullptr, nullptr, &context, nullptr));
    EXPECT_EQ(5u, context);
    BSTR name = nullptr;
    EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, info->GetDocumentation(42, &name, nullptr, nullptr, nullptr));
}

TEST_F(TypeLibTest, ReferencesResolve) {
    ITypeInfo* widget = Info(kWidget);
    const struct {
        std::string name;
        INT flags;
    } implemented[] = {{"IWidget", IMPLTYPEFLAG_FDEFAULT},
                       {"DWidgetEvents", IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
    // A reference takes two steps: the index of the implemented type gives an HREFTYPE, and that
    // gives the type. GetRefTypeInfo returns a new reference, released here because it is not in
    // infos_.
    for (UINT i = 0; i < 2; ++i) {
        HREFTYPE reference = 0;
        INT flags = 0;
        ASSERT_EQ(S_OK, widget->GetRefTypeOfImplType(i, &reference));
        ASSERT_EQ(S_OK, widget->GetImplTypeFlags(i, &flags));
        EXPECT_EQ(implemented[i].flags, flags);
        ITypeInfo* target = nullptr;
        ASSERT_EQ(S_OK, widget->GetRefTypeInfo(reference, &target));
        EXPECT_EQ(implemented[i].name, TypeName(target));
        target->Release();
    }
    HREFTYPE reference = 0;
    INT flags = 0;
    EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, widget->GetRefTypeOfImplType(2, &reference));
    EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, widget->GetImplTypeFlags(2, &flags));
    ITypeInfo* target = nullptr;
    // References are expected to run from 0 to 5 like type indexes, so 6 leads nowhere.
    EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, widget->GetRefTypeInfo(6, &target));

    // The dispatch side of a dual interface leads to its interface side: the same type here.
    ITypeInfo* dual = Info(kIWidget);
    ASSERT_EQ(S_OK, dual->GetRefTypeOfImplType(static_cast<UINT>(-1), &reference));
    ASSERT_EQ(S_OK, dual->GetRefTypeInfo(reference, &target));
    EXPECT_EQ(dual, target);
    target->Release();
    // The events interface is a plain dispatch interface without TYPEFLAG_FDUAL, so it has no
    // interface side to lead to.
    EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND,
              Info(kEvents)->GetRefTypeOfImplType(static_cast<UINT>(-1), &reference));

    // A user-defined type in a description names a type of the same library.
    FUNCDESC* desc = nullptr;
    ASSERT_EQ(S_OK, dual->GetFuncDesc(4, &desc));
    // The reference number must be read before the description is released on the next line.
    ASSERT_EQ(S_OK, dual->GetRefTypeInfo(desc->elemdescFunc.tdesc.hreftype, &target));
    dual->ReleaseFuncDesc(desc);
    EXPECT_EQ("Shape", TypeName(target));

    ITypeLib* container = nullptr;
    UINT index = 99;
    ASSERT_EQ(S_OK, target->GetContainingTypeLib(&container, &index));
    // Compares pointers: the type gives back the very library object it came from, with a
    // reference of its own to release.
    EXPECT_EQ(library_, container);
    EXPECT_EQ(kShape, index);
    container->Release();
    target->Release();

    // The library hands out one object per type.
    ITypeInfo* again = nullptr;
    ASSERT_EQ(S_OK, library_->GetTypeInfo(kWidget, &again));
    EXPECT_EQ(widget, again);
    again->Release();
}

TEST_F(TypeLibTest, NameLookupsTakeTheLibrarysSpelling) {
    std::u16string text = u"pOINT";
    BOOL found = FALSE;
    // The search ignores case, and a match overwrites the buffer with the library's spelling. That
    // fits in place because only the case of letters changes.
    ASSERT_EQ(S_OK, library_->IsName(text.data(), 0, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(u"Point", text);
    text = u"square";
    ASSERT_EQ(S_OK, library_->IsName(text.data(), 0, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(u"Square", text);
    text = u"Hexagon";
    ASSERT_EQ(S_OK, library_->IsName(text.data(), 0, &found));
    EXPECT_FALSE(found);

    // "Shape" names both a type and a member of IWidget.
    text = u"SHAPE";
    ITypeInfo* infos[4] = {};
    MEMBERID members[4] = {};
    // Goes in as the room in both arrays and comes out as the number of matches.
    USHORT count = 4;
    ASSERT_EQ(S_OK, library_->FindName(text.data(), 0, infos, members, &count));
    ASSERT_EQ(2, count);
    EXPECT_EQ(u"Shape", text);
    // Matches come in type order, so IWidget at index 1 precedes Shape at index 4. A match on a
    // member carries its id, and a match on the type's own name carries MEMBERID_NIL.
    EXPECT_EQ("IWidget", TypeName(infos[0]));
    EXPECT_EQ(4, members[0]);
    EXPECT_EQ("Shape", TypeName(infos[1]));
    EXPECT_EQ(MEMBERID_NIL, members[1]);
    infos[0]->Release();
    infos[1]->Release();

    // With room for one, the search stops at the first match and fills in a single reference, so
    // just infos[0] is released.
    count = 1;
    ASSERT_EQ(S_OK, library_->FindName(text.data(), 0, infos, members, &count));
    EXPECT_EQ(1, count);
    infos[0]->Release();
}

TEST_F(TypeLibTest, InterfacesAndLifetime) {
    void* object = nullptr;
    ASSERT_EQ(S_OK, library_->QueryInterface(IID_IUnknown, &object));
    EXPECT_EQ(static_cast<ITypeLib*>(library_), object);
    // Gives back the reference QueryInterface added; the fixture's own one remains.
    library_->Release();
    EXPECT_EQ(E_NOINTERFACE, library_->QueryInterface(IID_ITypeInfo, &object));
    // object still held the old pointer, so this shows that a refused query clears it.
    EXPECT_EQ(nullptr, object);

    ITypeInfo* info = nullptr;
    ASSERT_EQ(S_OK, library_->GetTypeInfo(kPoint, &info));
    ASSERT_EQ(S_OK, info->QueryInterface(IID_ITypeInfo, &object));
    EXPECT_EQ(info, object);
    info->Release();
    EXPECT_EQ(E_NOINTERFACE, info->QueryInterface(IID_ITypeLib, &object));
    EXPECT_EQ(E_NOTIMPL, info->GetTypeComp(reinterpret_cast<ITypeComp**>(&object)));

    // The type information keeps its library alive.
    library_->Release();
    library_ = nullptr;
    ITypeLib* container = nullptr;
    ASSERT_EQ(S_OK, info->GetContainingTypeLib(&container, nullptr));
    EXPECT_EQ("WidgetLib", LibraryName(container));
    container->Release();
    EXPECT_EQ("Point", TypeName(info));
    info->Release();
}

TEST_F(TypeLibTest, LoadTypeLibByPathAndIndex) {
    ITypeLib* second = nullptr;
    // A backslash and a number after the path choose a library in the module, counting from 1.
    // "\1" therefore gives the same library as the bare path.
    ASSERT_EQ(S_OK, LoadTypeLib(Wide(std::string(TYPE_LIB_SERVER) + "\\2").c_str(), &second));
    EXPECT_EQ("SecondLib", LibraryName(second));
    second->Release();
    ITypeLib* first = nullptr;
    ASSERT_EQ(S_OK, LoadTypeLib(Wide(std::string(TYPE_LIB_SERVER) + "\\1").c_str(), &first));
    EXPECT_EQ("WidgetLib", LibraryName(first));
    first->Release();

    const std::string failing[] = {
        std::string(TYPE_LIB_SERVER) + "\\3",  // the module has no third library
        "/nowhere/missing_server.so",
        "relative/type_lib_server.so",
    };
    for (const std::string& path : failing) {
        // A non-null start value, never dereferenced, shows that a failing load writes null.
        ITypeLib* library = reinterpret_cast<ITypeLib*>(1);
        EXPECT_EQ(TYPE_E_CANTLOADLIBRARY, LoadTypeLib(Wide(path).c_str(), &library)) << path;
        EXPECT_EQ(nullptr, library);
    }
}

TEST_F(TypeLibTest, RegisterTypeLibWritesWhatLoadRegTypeLibReads) {
    const std::u16string path = Wide(TYPE_LIB_SERVER);
    ASSERT_EQ(S_OK, RegisterTypeLib(library_, path.c_str(), u"/help"));
    // Version folders are written in hexadecimal, so version 1.10 lives under "1.a". The locale
    // folder below it is hexadecimal as well, "409" for 0x409.
    const std::string version = std::string(kWidgetLibraryKey) + "\\1.a";
    char text[512] = {};
    LONG size = sizeof(text);
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueA(HKEY_CLASSES_ROOT, version.c_str(), text, &size));
    EXPECT_STREQ("WidgetLib", text);
    // RegQueryValueA replaces size with the length it stored, so the full room has to be set again
    // before each query.
    size = sizeof(text);
    ASSERT_EQ(ERROR_SUCCESS,
              RegQueryValueA(HKEY_CLASSES_ROOT, (version + "\\409\\win32").c_str(), text, &size));
    EXPECT_STREQ(TYPE_LIB_SERVER, text);
    // Both dispatch interfaces are registered with their library; the co-class is not.
    const std::string interfaceKey = "Interface\\{5A1C0003-7E2B-4C11-9A00-000000000003}";
    size = sizeof(text);
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueA(HKEY_CLASSES_ROOT, interfaceKey.c_str(), text, &size));
    EXPECT_STREQ("IWidget", text);
    size = sizeof(text);
    ASSERT_EQ(ERROR_SUCCESS,
              RegQueryValueA(HKEY_CLASSES_ROOT, (interfaceKey + "\\TypeLib").c_str(), text, &size));
    EXPECT_STREQ("{5A1C0001-7E2B-4C11-9A00-000000000001}", text);
    EXPECT_TRUE(KeyExists("Interface\\{5A1C0004-7E2B-4C11-9A00-000000000004}"));
    EXPECT_FALSE(KeyExists("Interface\\{5A1C0002-7E2B-4C11-9A00-000000000002}"));

    // Registered under the library's own locale: 409 reaches it, its neighbours do not.
    const struct {
        LCID lcid;
        HRESULT result;
    } lookups[] = {{0x409, S_OK},
                   {0x809, TYPE_E_LIBNOTREGISTERED},
                   {9, TYPE_E_LIBNOTREGISTERED},
                   {0, TYPE_E_LIBNOTREGISTERED}};
    for (const auto& lookup : lookups) {
        ITypeLib* loaded = nullptr;
        ASSERT_EQ(lookup.result, LoadRegTypeLib(kWidgetLibrary, 1, 10, lookup.lcid, &loaded))
            << lookup.lcid;
        if (loaded != nullptr) {
            EXPECT_EQ("WidgetLib", LibraryName(loaded));
            loaded->Release();
        }
    }

    // This was the library's only registered version, so the whole key goes, and the interface
    // entries go with it. A second removal then finds nothing.
    ASSERT_EQ(S_OK, UnRegisterTypeLib(kWidgetLibrary, 1, 10, 0x409, SYS_WIN32));
    EXPECT_FALSE(KeyExists(kWidgetLibraryKey));
    EXPECT_FALSE(KeyExists(interfaceKey));
    EXPECT_EQ(TYPE_E_LIBNOTREGISTERED, UnRegisterTypeLib(kWidgetLibrary, 1, 10, 0x409, SYS_WIN32));
    ITypeLib* loaded = nullptr;
    EXPECT_EQ(TYPE_E_LIBNOTREGISTERED, LoadRegTypeLib(kWidgetLibrary, 1, 10, 0x409, &loaded));
}

TEST_F(TypeLibTest, LoadRegTypeLibFindsTheAskedVersionAndLocale) {
    // Written by hand: each version and locale folder serves a library the test can tell apart.
    const std::string first = TYPE_LIB_SERVER;
    const std::string second = first + "\\2";
    // The lookup tries the asked locale first, then its primary language, then the neutral folder
    // 0. The four entries leave gaps so each step shows: 0x409 has primary language 9 and so
    // reaches "1.a\9", while 0x407 has a folder of its own under 2.0 that wins over 0.
    SetDefault(std::string(kSecondLibraryKey) + "\\1.0\\409\\win32", first);
    SetDefault(std::string(kSecondLibraryKey) + "\\1.a\\9\\win32", second);
    SetDefault(std::string(kSecondLibraryKey) + "\\2.0\\0\\win32", second);
    SetDefault(std::string(kSecondLibraryKey) + "\\2.0\\407\\win32", first);

    struct Case {
        WORD major, minor;
        LCID lcid;
        HRESULT result;
        std::string library;
    };
    const Case cases[] = {
        {1, 0, 0x409, S_OK, "WidgetLib"},
        {1, 0, 0x809, TYPE_E_LIBNOTREGISTERED, ""},  // neither 809, 9 nor 0
        {1, 10, 0x409, S_OK, "SecondLib"},           // by its primary language 9
        {1, 10, 9, S_OK, "SecondLib"},
        {1, 10, 0, TYPE_E_LIBNOTREGISTERED, ""},
        {1, 1, 0x409, TYPE_E_LIBNOTREGISTERED, ""},  // 1.1 is not 1.a
        {2, 0, 0x409, S_OK, "SecondLib"},            // the neutral folder
        {2, 0, 0x407, S_OK, "WidgetLib"},            // its own locale before the neutral one
        {3, 0, 0x409, TYPE_E_LIBNOTREGISTERED, ""},  // not the highest version
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " " << c.lcid);
        ITypeLib* loaded = nullptr;
        ASSERT_EQ(c.result, LoadRegTypeLib(kSecondLibrary, c.major, c.minor, c.lcid, &loaded));
        // The row's library name means something only on success; a failure must leave the null
        // pointer in place.
        if (SUCCEEDED(c.result)) {
            EXPECT_EQ(c.library, LibraryName(loaded));
            loaded->Release();
        } else {
            EXPECT_EQ(nullptr, loaded);
        }
    }

    SetDefault(std::string(kSecondLibraryKey) + "\\4.0\\0\\win32", "/nowhere/missing.so");
    ITypeLib* loaded = nullptr;
    // The key is found but its file is not, which must be told apart from an unregistered library.
    EXPECT_EQ(TYPE_E_CANTLOADLIBRARY, LoadRegTypeLib(kSecondLibrary, 4, 0, 0, &loaded));
}

TEST(TypeLibBuilder, ReferenceToAMissingTypeIsRefused) {
    const GUID id = {0x5A1C0020, 0, 0, {}};
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; each gets the
        // builder with type 0 already added.
        void (*describe)(TypeLibBuilder&);
    };
    const Case cases[] = {
        {"parameter",
         [](TypeLibBuilder& b) {
             corvane::com::FuncSpec f;
             f.name = u"F";
             // The bad index sits inside a pointer, so the check has to look through nested types
             // and not just the outer one.
             f.params.push_back({u"p", TypeSpec::Pointer(TypeSpec::UserDefined(7))});
             b.Type(0).AddFunction(f);
         }},
        {"return type",
         [](TypeLibBuilder& b) {
             corvane::com::FuncSpec f;
             f.name = u"F";
             // A negative index is refused like one past the end.
             f.returnType = TypeSpec::UserDefined(-1);
             b.Type(0).AddFunction(f);
         }},
        {"field",
         [](TypeLibBuilder& b) {
             corvane::com::VarSpec v;
             v.name = u"v";
             // An array of two elements from lower bound 0, whose element type 2 does not exist.
             v.type = TypeSpec::CArray(TypeSpec::UserDefined(2), {{2, 0}});
             b.Type(0).AddVariable(v);
         }},
        {"implemented type", [](TypeLibBuilder& b) { b.Type(0).AddImplementedType(1); }},
        {"alias",
         [](TypeLibBuilder& b) {
             // The alias itself becomes type 1, so 5 is still out of range.
             b.AddType(TKIND_ALIAS, u"A")
                 .SetAliasType(TypeSpec::SafeArray(TypeSpec::UserDefined(5)));
         }},
    };
    for (const Case& c : cases) {
        TypeLibBuilder builder(id, u"Broken", 1, 0);
        builder.AddType(TKIND_DISPATCH, u"D");
        c.describe(builder);
        ITypeLib* library = reinterpret_cast<ITypeLib*>(1);
        // The references are judged in Build, not when they are added, and a refusal clears the
        // output pointer.
        EXPECT_EQ(E_INVALIDARG, builder.Build(&library)) << c.what;
        EXPECT_EQ(nullptr, library);
    }

    // The same references are fine once the types exist.
    TypeLibBuilder builder(id, u"Whole", 1, 0);
    // Type 1 is added only on the next line. References forward like this work because nothing is
    // checked before Build.
    builder.AddType(TKIND_DISPATCH, u"D").AddImplementedType(1);
    builder.AddType(TKIND_DISPATCH, u"E");
    ITypeLib* library = nullptr;
    ASSERT_EQ(S_OK, builder.Build(&library));
    EXPECT_TRUE(corvane::com::AttachLibraryAnchor(library, std::make_shared<int>(1)));
    library->Release();
}

TEST(TypeLibModule, StaysLoadedWhileTypeInformationLives) {
    ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CLASSES_ROOT, ""));
    // Earlier tests in the same process may have left the server loaded but unused, so it is
    // dropped first to start from an unmapped module.
    corvane::com::internal::FreeUnusedServerModules();
    ASSERT_FALSE(ModuleMapped(TYPE_LIB_SERVER));
    // Other server modules may be loaded, so the counts below are compared with this one and not
    // with zero.
    const size_t before = corvane::com::internal::LoadedServerModuleCount();

    ITypeLib* library = nullptr;
    ASSERT_EQ(S_OK, LoadTypeLib(Wide(TYPE_LIB_SERVER).c_str(), &library));
    ITypeInfo* info = nullptr;
    ASSERT_EQ(S_OK, library->GetTypeInfo(kIWidget, &info));
    // Now info is the only thing that keeps the library, and through it the module, in use.
    library->Release();
    EXPECT_EQ(before + 1, corvane::com::internal::LoadedServerModuleCount());

    // A sweep while info is alive must leave the module mapped, since reading the type's name
    // below still needs it.
    corvane::com::internal::FreeUnusedServerModules();
    EXPECT_TRUE(ModuleMapped(TYPE_LIB_SERVER));
    EXPECT_EQ(before + 1, corvane::com::internal::LoadedServerModuleCount());
    EXPECT_EQ("IWidget", TypeName(info));

    info->Release();
    // With the last reference gone, the same sweep now unmaps the module and the count returns to
    // where it began.
    corvane::com::internal::FreeUnusedServerModules();
    EXPECT_FALSE(ModuleMapped(TYPE_LIB_SERVER));
    EXPECT_EQ(before, corvane::com::internal::LoadedServerModuleCount());
}

}  // namespace
}  // namespace type_lib_test
