// Record information over a record type built in code: fields by name, copies and the variants
// that own a record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/type_lib_builder.h"

namespace {

using corvane::com::TypeLibBuilder;
using corvane::com::TypeSpec;
using corvane::com::VarSpec;

constexpr GUID kLibrary = {0x7E0C0001, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
// The same GUID goes to AddType and to GetTypeInfoOfGuid, which is how SetUp finds the record
// again.
constexpr GUID kRecord = {0x7E0C0002, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// VAR_PERINSTANCE marks the variable as a data field stored in each record, unlike a constant or a
// dispatch property.
VarSpec Field(MEMBERID id, std::u16string name, VARTYPE type) {
    VarSpec field;
    field.id = id;
    field.name = std::move(name);
    field.type = TypeSpec::Of(type);
    field.kind = VAR_PERINSTANCE;
    return field;
}

// Builds a fresh library for each test and keeps the library and the record information of
// "Sample" until TearDown.
class RecordInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        TypeLibBuilder builder(kLibrary, u"Records", 1, 0);
        builder.AddType(TKIND_RECORD, u"Sample", kRecord)
            .AddVariable(Field(0, u"count", VT_I4))
            .AddVariable(Field(1, u"ratio", VT_R8))
            .AddVariable(Field(2, u"label", VT_BSTR))
            .AddVariable(Field(3, u"any", VT_VARIANT));
        // The second type, at index 1, is no record; OnlyRecordTypesHaveRecordInformation uses it
        // to provoke the refusal.
        builder.AddType(TKIND_DISPATCH, u"IThing", GUID{0x7E0C0003, 0, 0, {}});
        ASSERT_EQ(builder.Build(&m_library), S_OK);
        ITypeInfo* record = nullptr;
        ASSERT_EQ(m_library->GetTypeInfoOfGuid(kRecord, &record), S_OK);
        ASSERT_EQ(GetRecordInfoFromTypeInfo(record, &m_info), S_OK);
        // Only the local reference to the type information is dropped; m_info must go on working
        // without it.
        record->Release();
    }
    void TearDown() override {
        if (m_info != nullptr) {
            m_info->Release();
        }
        m_library->Release();
    }

    std::string Text(void* record, const char16_t* field) {
        VARIANT value;
        VariantInit(&value);
        VARIANT text;
        VariantInit(&text);
        std::string out = "<none>";
        if (SUCCEEDED(m_info->GetField(record, field, &value)) &&
            SUCCEEDED(VariantChangeType(&text, &value, 0, VT_BSTR))) {
            out = corvane::com::NarrowFromWide(text.bstrVal);
        }
        // Both variants were initialised, so clearing them is valid even when the read or the
        // conversion failed.
        VariantClear(&value);
        VariantClear(&text);
        return out;
    }

    ITypeLib* m_library = nullptr;
    IRecordInfo* m_info = nullptr;
};

TEST_F(RecordInfoTest, FieldsAreReadAndWrittenByName) {
    ULONG count = 0;
    // With a null name array the call only reports how many fields there are.
    ASSERT_EQ(m_info->GetFieldNames(&count, nullptr), S_OK);
    EXPECT_EQ(count, 4u);
    BSTR name = nullptr;
    ASSERT_EQ(m_info->GetName(&name), S_OK);
    EXPECT_EQ(corvane::com::NarrowFromWide(name), "Sample");
    SysFreeString(name);

    void* record = m_info->RecordCreate();
    ASSERT_NE(record, nullptr);
    const struct {
        const char16_t* field;
        VARTYPE type;
        const char16_t* text;
        const char* stored;
    } cases[] = {
        {u"count", VT_BSTR, u"42", "42"},  // converted to the field's type
        {u"ratio", VT_BSTR, u"0.5", "0.5"},       {u"label", VT_BSTR, u"first", "first"},
        {u"label", VT_BSTR, u"second", "second"},  // the first text is freed
        {u"any", VT_BSTR, u"inner", "inner"},
    };
    // The cases share one record and run in order, so "label" ends up as "second", which the copy
    // is checked for later.
    for (const auto& c : cases) {
        VARIANT value;
        VariantInit(&value);
        value.vt = c.type;
        value.bstrVal = SysAllocString(c.text);
        EXPECT_EQ(m_info->PutField(INVOKE_PROPERTYPUT, record, c.field, &value), S_OK);
        // The caller's string is freed before the field is read back, so the record must hold its
        // own copy.
        VariantClear(&value);
        EXPECT_EQ(Text(record, c.field), c.stored);
    }
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(m_info->GetField(record, u"missing", &value), DISP_E_UNKNOWNNAME);

    // A variant owns its record: a copy is deep, and clearing frees texts and memory.
    VARIANT owner;
    VariantInit(&owner);
    owner.vt = VT_RECORD;
    owner.pvRecord = record;
    owner.pRecInfo = m_info;
    // Clearing a record variant releases its pRecInfo, so the variant needs its own reference; the
    // fixture's must last until TearDown.
    m_info->AddRef();
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &owner), S_OK);
    ASSERT_NE(copy.pvRecord, record);
    // This ends the life of the original record, so the reads that follow succeed only if the copy
    // shares no string with it.
    EXPECT_EQ(VariantClear(&owner), S_OK);
    EXPECT_EQ(Text(copy.pvRecord, u"label"), "second");
    EXPECT_EQ(Text(copy.pvRecord, u"any"), "inner");
    EXPECT_EQ(VariantClear(&copy), S_OK);
}

TEST_F(RecordInfoTest, OnlyRecordTypesHaveRecordInformation) {
    ITypeInfo* other = nullptr;
    ASSERT_EQ(m_library->GetTypeInfo(1, &other), S_OK);
    // A value that is neither null nor a real object shows that the failed call writes null; it is
    // never dereferenced.
    IRecordInfo* info = reinterpret_cast<IRecordInfo*>(1);
    EXPECT_EQ(GetRecordInfoFromTypeInfo(other, &info), TYPE_E_WRONGTYPEKIND);
    EXPECT_EQ(info, nullptr);
    other->Release();
    EXPECT_EQ(GetRecordInfoFromTypeInfo(nullptr, &info), E_INVALIDARG);
}

}  // namespace
