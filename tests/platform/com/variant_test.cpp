/*
 * Exercises conversion, copying and clearing of VARIANTs: the results, the error codes, and who
 * owns strings, arrays and interface references afterwards. Make builds a variant from text and
 * Describe turns one back into text, so the conversion table can hold plain strings on both sides.
 * Counted exposes its reference count, which shows whether a call took or gave back a reference. A
 * destination has to be a valid variant before each call, because copying and converting release
 * what it held.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <string>

#include "platform/com/com.h"
#include "com_test_support.h"

namespace variant_test {
namespace {

// A dispatch object that only counts its references; the test owns its memory. Without
// `dispatch` it answers only for IUnknown.
class Counted : public IDispatch {
public:
    explicit Counted(bool dispatch = true) : dispatch_(dispatch) {}

    // Keeps the COM contract: a successful query adds a reference that the caller must release, a
    // refused one nulls the out pointer and adds nothing.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || (dispatch_ && riid == IID_IDispatch)) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // Begins at 1 for the test's own hold. Release only lowers the number and deletes nothing, so
    // instances can live on the stack and a test that balances its calls ends at 1 again.
    ULONG references = 1;

private:
    // False makes QueryInterface refuse IDispatch although the class derives from it, which drives
    // the failing side of a VT_UNKNOWN to VT_DISPATCH conversion.
    bool dispatch_;
};

using corvane::test::Wide;

// Goes by the stored length and not up to the first NUL, so an embedded NUL reaches the
// comparison. Each unit is cut to its low byte, which is exact only up to 0xFF. A null BSTR has
// length 0 and gives an empty string.
std::string Narrow(BSTR string) {
    std::string text;
    for (UINT i = 0; i < SysStringLen(string); ++i) {
        text.push_back(static_cast<char>(string[i]));
    }
    return text;
}

// The variant returned owns a new BSTR, so the caller has to clear it. The length is passed along
// because a NUL in the text would otherwise end the allocation early.
VARIANT Bstr(const std::string& text) {
    VARIANT v;
    v.vt = VT_BSTR;
    const std::u16string wide = Wide(text);
    v.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    return v;
}

// from_chars ignores the locale and leaves its output alone when it can't read a number, so an
// empty text yields the zero that value starts with.
template <typename T>
T Parsed(const std::string& text) {
    T value{};
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// A variant of the type whose value is written as text (units for currency).
VARIANT Make(VARTYPE type, const std::string& text) {
    // Returned before the switch because Bstr sets both the type and the value. This is the one
    // kind of variant from Make that owns memory.
    if (type == VT_BSTR) {
        return Bstr(text);
    }
    VARIANT v;
    VariantInit(&v);
    v.vt = type;
    switch (type) {
        case VT_I1:
            v.cVal = static_cast<CHAR>(Parsed<int>(text));
            break;
        case VT_UI1:
            v.bVal = static_cast<BYTE>(Parsed<unsigned>(text));
            break;
        case VT_I2:
        // A boolean is a 16-bit integer in the same union, so "-1" gives VARIANT_TRUE. No other
        // value is normalized here.
        case VT_BOOL:
            v.iVal = Parsed<SHORT>(text);
            break;
        case VT_UI2:
            v.uiVal = Parsed<USHORT>(text);
            break;
        // The three types overlay the same 32 bits: written through lVal, they are read back by
        // Describe through intVal and scode.
        case VT_I4:
        case VT_INT:
        case VT_ERROR:
            v.lVal = Parsed<LONG>(text);
            break;
        case VT_UI4:
        case VT_UINT:
            v.ulVal = Parsed<ULONG>(text);
            break;
        case VT_I8:
        // Currency is a 64-bit count of ten-thousandths, so the text "25000" makes the amount 2.5.
        case VT_CY:
            v.llVal = Parsed<LONGLONG>(text);
            break;
        case VT_UI8:
            v.ullVal = Parsed<ULONGLONG>(text);
            break;
        case VT_R4:
            v.fltVal = Parsed<float>(text);
            break;
        case VT_R8:
        // A date is a double counting days, with the time of day as the fraction: 45351.5 is noon
        // on 2024-02-29.
        case VT_DATE:
            v.dblVal = Parsed<double>(text);
            break;
        // Empty, null and the invalid types get just their tag, with no value behind it.
        default:
            break;
    }
    return v;
}

template <typename T>
std::string Shortest(T value) {
    char buffer[40];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof(buffer), value).ptr);
}

// "TYPE:value", the value as Make reads it.
std::string Describe(const VARIANT& v) {
    switch (v.vt) {
        case VT_EMPTY:
            return "EMPTY";
        case VT_NULL:
            return "NULL";
        case VT_I1:
            // Plain char may be unsigned on some platforms; the cast makes 0x80 print as -128
            // everywhere.
            return "I1:" + std::to_string(static_cast<signed char>(v.cVal));
        case VT_UI1:
            return "UI1:" + std::to_string(v.bVal);
        case VT_I2:
            return "I2:" + std::to_string(v.iVal);
        case VT_UI2:
            return "UI2:" + std::to_string(v.uiVal);
        case VT_I4:
            return "I4:" + std::to_string(v.lVal);
        case VT_UI4:
            return "UI4:" + std::to_string(v.ulVal);
        case VT_INT:
            return "INT:" + std::to_string(v.intVal);
        case VT_UINT:
            return "UINT:" + std::to_string(v.uintVal);
        case VT_I8:
            return "I8:" + std::to_string(v.llVal);
        case VT_UI8:
            return "UI8:" + std::to_string(v.ullVal);
        case VT_ERROR:
            return "ERROR:" + std::to_string(v.scode);
        case VT_BOOL:
            return "BOOL:" + std::to_string(v.boolVal);
        case VT_CY:
            return "CY:" + std::to_string(v.cyVal.int64);
        case VT_R4:
            return "R4:" + Shortest(v.fltVal);
        case VT_R8:
            return "R8:" + Shortest(v.dblVal);
        case VT_DATE:
            return "DATE:" + Shortest(v.date);
        case VT_BSTR:
            return "BSTR:" + Narrow(v.bstrVal);
        // Keeps the trace readable for types without a case: VT_I4 | VT_VECTOR, 3 + 4096, prints
        // as "vt 4099".
        default:
            return "vt " + std::to_string(v.vt);
    }
}

TEST(VariantChangeType, ConvertsBetweenTypes) {
    struct Case {
        VARTYPE from;
        // Read by Make according to the source type. For a date, "-1.25" is day -1, 1899-12-29,
        // and the size of the fraction is the time, a quarter day or 06:00; the sign applies to
        // the day alone.
        const char* value;
        VARTYPE to;
        // VARIANT_ALPHABOOL turns a boolean into "True" or "False" where 0 gives "-1" or "0".
        USHORT flags;
        // Overflow means the value lies outside the target's range, type mismatch that the pair or
        // the text does not convert, bad variable type that the type itself is refused. So VT_I4 |
        // VT_ARRAY as a target is a mismatch, but VT_I4 | VT_BYREF is a bad type. Booleans skip
        // the range check: -1 becomes UI1 255, while an I2 of -1 overflows UI2.
        HRESULT result;
        // In the form Describe gives, and compared only when result is S_OK; failing rows leave it
        // empty.
        const char* expected;
    };
    // The currency limits follow from the factor 10000: 922337203685477 scales to
    // 9223372036854770000, which fits in 64 signed bits, while 922337203685478 scales to
    // 9223372036854780000, past the maximum of 9223372036854775807. Halves round to even in scaled
    // units too: "12.34565" is 123456.5 ten-thousandths and becomes 123456.
    const Case cases[] = {
        // Integers: ranges, both ways across signedness.
        {VT_I4, "255", VT_UI1, 0, S_OK, "UI1:255"},
        {VT_I4, "256", VT_UI1, 0, DISP_E_OVERFLOW, ""},
        {VT_I2, "-1", VT_UI2, 0, DISP_E_OVERFLOW, ""},
        {VT_I1, "-128", VT_I2, 0, S_OK, "I2:-128"},
        {VT_I2, "200", VT_I1, 0, DISP_E_OVERFLOW, ""},
        {VT_UI4, "4294967295", VT_I4, 0, DISP_E_OVERFLOW, ""},
        {VT_UI4, "4294967295", VT_UINT, 0, S_OK, "UINT:4294967295"},
        {VT_I8, "9223372036854775807", VT_UI8, 0, S_OK, "UI8:9223372036854775807"},
        {VT_I8, "-1", VT_UI8, 0, DISP_E_OVERFLOW, ""},
        {VT_UI8, "18446744073709551615", VT_I8, 0, DISP_E_OVERFLOW, ""},
        {VT_INT, "-5", VT_ERROR, 0, S_OK, "ERROR:-5"},
        // Reals and currency round halves to even.
        {VT_R8, "2.5", VT_I4, 0, S_OK, "I4:2"},
        {VT_R8, "3.5", VT_I4, 0, S_OK, "I4:4"},
        {VT_R8, "-2.5", VT_I2, 0, S_OK, "I2:-2"},
        {VT_R8, "2.500001", VT_I2, 0, S_OK, "I2:3"},
        {VT_R8, "2147483647.5", VT_I4, 0, DISP_E_OVERFLOW, ""},
        {VT_R8, "1e300", VT_R4, 0, DISP_E_OVERFLOW, ""},
        {VT_R4, "1.5", VT_R8, 0, S_OK, "R8:1.5"},
        {VT_CY, "25000", VT_I4, 0, S_OK, "I4:2"},
        {VT_CY, "-35000", VT_I4, 0, S_OK, "I4:-4"},
        {VT_CY, "12345", VT_R8, 0, S_OK, "R8:1.2345"},
        {VT_R8, "1234.5678", VT_CY, 0, S_OK, "CY:12345678"},
        {VT_I8, "922337203685477", VT_CY, 0, S_OK, "CY:9223372036854770000"},
        {VT_I8, "922337203685478", VT_CY, 0, DISP_E_OVERFLOW, ""},
        // Booleans are -1 and 0.
        {VT_BOOL, "-1", VT_I4, 0, S_OK, "I4:-1"},
        {VT_BOOL, "-1", VT_UI1, 0, S_OK, "UI1:255"},
        {VT_BOOL, "-1", VT_R8, 0, S_OK, "R8:-1"},
        {VT_I4, "7", VT_BOOL, 0, S_OK, "BOOL:-1"},
        {VT_R8, "0", VT_BOOL, 0, S_OK, "BOOL:0"},
        {VT_BOOL, "-1", VT_BSTR, 0, S_OK, "BSTR:-1"},
        {VT_BOOL, "-1", VT_BSTR, VARIANT_ALPHABOOL, S_OK, "BSTR:True"},
        {VT_BOOL, "0", VT_BSTR, VARIANT_ALPHABOOL, S_OK, "BSTR:False"},
        // Texts in the invariant form.
        {VT_BSTR, "True", VT_BOOL, 0, S_OK, "BOOL:-1"},
        {VT_BSTR, " false ", VT_BOOL, 0, S_OK, "BOOL:0"},
        {VT_BSTR, "0.5", VT_BOOL, 0, S_OK, "BOOL:-1"},
        {VT_BSTR, "yes", VT_BOOL, 0, DISP_E_TYPEMISMATCH, ""},
        {VT_BSTR, " -12.5e1 ", VT_R8, 0, S_OK, "R8:-125"},
        {VT_BSTR, "+.5", VT_R8, 0, S_OK, "R8:0.5"},
        {VT_BSTR, "2.5", VT_I4, 0, S_OK, "I4:2"},
        {VT_BSTR, "9223372036854775807", VT_I8, 0, S_OK, "I8:9223372036854775807"},
        {VT_BSTR, "18446744073709551616", VT_UI8, 0, DISP_E_OVERFLOW, ""},
        {VT_BSTR, "1e999", VT_R8, 0, DISP_E_OVERFLOW, ""},
        {VT_BSTR, "1,5", VT_R8, 0, DISP_E_TYPEMISMATCH, ""},
        {VT_BSTR, "1e", VT_R8, 0, DISP_E_TYPEMISMATCH, ""},
        {VT_BSTR, ".", VT_R8, 0, DISP_E_TYPEMISMATCH, ""},
        {VT_BSTR, "inf", VT_R8, 0, DISP_E_TYPEMISMATCH, ""},
        {VT_BSTR, "", VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
        {VT_BSTR, "12.34565", VT_CY, 0, S_OK, "CY:123456"},
        {VT_BSTR, "2024-02-29 12:00:00", VT_DATE, 0, S_OK, "DATE:45351.5"},
        {VT_BSTR, "45351", VT_DATE, 0, DISP_E_TYPEMISMATCH, ""},
        {VT_DATE, "45351.5", VT_BSTR, 0, S_OK, "BSTR:2024-02-29 12:00:00"},
        {VT_DATE, "-1.25", VT_BSTR, 0, S_OK, "BSTR:1899-12-29 06:00:00"},
        {VT_R8, "3000000", VT_DATE, 0, DISP_E_OVERFLOW, ""},
        {VT_DATE, "36526.75", VT_R8, 0, S_OK, "R8:36526.75"},
        {VT_CY, "-123456789", VT_BSTR, 0, S_OK, "BSTR:-12345.6789"},
        {VT_R8, "0.1", VT_BSTR, 0, S_OK, "BSTR:0.1"},
        {VT_R4, "0.1", VT_BSTR, 0, S_OK, "BSTR:0.1"},
        {VT_I8, "-9223372036854775808", VT_BSTR, 0, S_OK, "BSTR:-9223372036854775808"},
        {VT_UI1, "200", VT_BSTR, 0, S_OK, "BSTR:200"},
        // Empty and null.
        {VT_EMPTY, "", VT_I4, 0, S_OK, "I4:0"},
        {VT_EMPTY, "", VT_BSTR, 0, S_OK, "BSTR:"},
        {VT_EMPTY, "", VT_NULL, 0, S_OK, "NULL"},
        {VT_I4, "5", VT_EMPTY, 0, S_OK, "EMPTY"},
        {VT_NULL, "", VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
        {VT_NULL, "", VT_BSTR, 0, DISP_E_TYPEMISMATCH, ""},
        {VT_NULL, "", VT_NULL, 0, S_OK, "NULL"},
        // Types that do not convert, and types that do not exist.
        {VT_I4, "5", VT_DISPATCH, 0, DISP_E_TYPEMISMATCH, ""},
        {VT_I4, "5", VT_DECIMAL, 0, DISP_E_TYPEMISMATCH, ""},
        {VT_I4, "5", VT_I4 | VT_ARRAY, 0, DISP_E_TYPEMISMATCH, ""},
        {VT_I4, "5", VT_I4 | VT_BYREF, 0, DISP_E_BADVARTYPE, ""},
        {VT_I4, "5", VT_VARIANT, 0, DISP_E_BADVARTYPE, ""},
        {VT_I4, "5", 15, 0, DISP_E_BADVARTYPE, ""},
        {VT_I4, "5", VT_RECORD, 0, DISP_E_BADVARTYPE, ""},
        {15, "", VT_I4, 0, DISP_E_BADVARTYPE, ""},
        {VT_I4 | VT_VECTOR, "", VT_I4, 0, DISP_E_BADVARTYPE, ""},
    };
    for (const Case& c : cases) {
        VARIANT source = Make(c.from, c.value);
        // Built before the conversion, so a failing row is named by its source and target type.
        SCOPED_TRACE(Describe(source) + " to vt " + std::to_string(c.to));
        VARIANT converted;
        VariantInit(&converted);
        EXPECT_EQ(VariantChangeType(&converted, &source, c.flags, c.to), c.result);
        if (c.result == S_OK) {
            EXPECT_EQ(Describe(converted), c.expected);
        } else {
            // A failed conversion leaves the destination as VariantInit set it.
            EXPECT_EQ(converted.vt, VT_EMPTY);
        }
        VariantClear(&converted);
        // Only strings made by Make own memory. The rows with an invalid source type could not be
        // cleared at all, since VariantClear refuses such types.
        if (c.from == VT_BSTR) {
            VariantClear(&source);
        }
    }

    // A NUL inside a text ends no number early.
    VARIANT withNul =
        Bstr(std::string("12\0"
                         "5",
                         4));
    // The text is four characters: "12", a NUL and "5". The literal is written in two pieces
    // because "\05" in one piece would be a single octal escape. A parser that stopped at the NUL
    // would read 12 and succeed for the number types.
    for (const VARTYPE type : {VT_I4, VT_R8, VT_CY, VT_DATE, VT_BOOL}) {
        VARIANT converted;
        VariantInit(&converted);
        EXPECT_EQ(VariantChangeType(&converted, &withNul, 0, type), DISP_E_TYPEMISMATCH) << type;
    }
    VariantClear(&withNul);
}

TEST(VariantChangeType, ReadsThroughReferencesAndMayWriteOverItsSource) {
    LONG number = 42;
    VARIANT reference;
    reference.vt = VT_I4 | VT_BYREF;
    // The variant holds an address and owns nothing, so number has to outlive it.
    reference.plVal = &number;
    VARIANT text;
    VariantInit(&text);
    ASSERT_EQ(VariantChangeType(&text, &reference, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Describe(text), "BSTR:42");

    VARIANT throughVariant;
    throughVariant.vt = VT_VARIANT | VT_BYREF;
    // Points at a whole variant, so the conversion begins from whatever type text has at the time
    // of the call, here the BSTR "42".
    throughVariant.pvarVal = &text;
    VARIANT back;
    VariantInit(&back);
    ASSERT_EQ(VariantChangeType(&back, &throughVariant, 0, VT_R8), S_OK);
    EXPECT_EQ(Describe(back), "R8:42");

    // In place: the text becomes a number, then a failed conversion leaves it alone.
    ASSERT_EQ(VariantChangeType(&text, &text, 0, VT_UI2), S_OK);
    EXPECT_EQ(Describe(text), "UI2:42");
    // 42 lies within the I1 range of -128 to 127. Going on to text gives the destination an owned
    // string for the failing call below to preserve.
    ASSERT_EQ(VariantChangeType(&text, &text, 0, VT_I1), S_OK);
    ASSERT_EQ(VariantChangeType(&text, &text, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Describe(text), "BSTR:42");
    VARIANT word = Bstr("many");
    // "many" is no number. The old string survives because the destination is not cleared ahead of
    // a conversion that fails.
    EXPECT_EQ(VariantChangeType(&text, &word, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(Describe(text), "BSTR:42");
    VariantClear(&word);

    // A reference written over with its converted value still leaves its target alone.
    ASSERT_EQ(VariantChangeType(&reference, &reference, 0, VT_R4), S_OK);
    EXPECT_EQ(Describe(reference), "R4:42");
    EXPECT_EQ(number, 42);
    VariantClear(&text);
}

TEST(VariantChangeType, InterfacesConvertOnlyByQueryInterface) {
    Counted dispatch;
    Counted unknownOnly(false);
    VARIANT source;
    source.vt = VT_UNKNOWN;
    // Assigned by hand without AddRef, so source only borrows the object and is never cleared.
    source.punkVal = &dispatch;
    VARIANT converted;
    VariantInit(&converted);
    ASSERT_EQ(VariantChangeType(&converted, &source, 0, VT_DISPATCH), S_OK);
    EXPECT_EQ(converted.vt, VT_DISPATCH);
    EXPECT_EQ(converted.pdispVal, static_cast<IDispatch*>(&dispatch));
    // One reference for the test and one that the converted variant got from QueryInterface.
    EXPECT_EQ(dispatch.references, 2u);
    ASSERT_EQ(VariantChangeType(&converted, &converted, 0, VT_UNKNOWN), S_OK);
    EXPECT_EQ(converted.vt, VT_UNKNOWN);
    // In place, the queried reference comes in and the previous one is released, so the count is 2
    // again and not 3.
    EXPECT_EQ(dispatch.references, 2u);
    // An object yields neither a number nor a text here. Both failures leave converted with its
    // reference, which the clear below gives back.
    EXPECT_EQ(VariantChangeType(&converted, &converted, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(&converted, &converted, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
    VariantClear(&converted);
    EXPECT_EQ(dispatch.references, 1u);

    source.punkVal = &unknownOnly;
    // The error is the one QueryInterface returned, passed on unchanged, and no reference is left
    // behind.
    EXPECT_EQ(VariantChangeType(&converted, &source, 0, VT_DISPATCH), E_NOINTERFACE);
    EXPECT_EQ(converted.vt, VT_EMPTY);
    EXPECT_EQ(unknownOnly.references, 1u);

    // With a null pointer there is no object to query; the conversion succeeds and changes the
    // type alone.
    source.punkVal = nullptr;
    ASSERT_EQ(VariantChangeType(&converted, &source, 0, VT_DISPATCH), S_OK);
    EXPECT_EQ(converted.vt, VT_DISPATCH);
    EXPECT_EQ(converted.pdispVal, nullptr);
}

TEST(Variant, ClearFreesWhatTheVariantOwnsOnly) {
    Counted object;
    VARIANT v;
    v.vt = VT_DISPATCH;
    v.pdispVal = &object;
    // Storing the pointer by hand takes no reference, so this adds the one VariantClear will
    // release: 2 goes back to 1.
    object.AddRef();
    ASSERT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(object.references, 1u);

    IUnknown* held = &object;
    v.vt = VT_UNKNOWN | VT_BYREF;
    // The variant now holds the address of held, not a reference of its own, so clearing it
    // releases nothing.
    v.ppunkVal = &held;
    ASSERT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(object.references, 1u);

    v.vt = VT_ARRAY | VT_UNKNOWN;
    v.parray = SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
    LONG index = 0;
    // The array takes its own reference to the element, hence the count of 2.
    ASSERT_EQ(SafeArrayPutElement(v.parray, &index, held), S_OK);
    EXPECT_EQ(object.references, 2u);
    // A locked array can't be destroyed. VariantClear reports that and keeps both the type and the
    // array, so the same call works once the lock is gone and the element's reference is released
    // with the array.
    ASSERT_EQ(SafeArrayLock(v.parray), S_OK);
    EXPECT_EQ(VariantClear(&v), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(v.vt, VT_ARRAY | VT_UNKNOWN);
    ASSERT_EQ(SafeArrayUnlock(v.parray), S_OK);
    ASSERT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(object.references, 1u);

    // Types that are not: the variant is left as it is (records: record_info_test.cpp).
    int record = 0;
    for (const VARTYPE type : {VARTYPE(15), VARTYPE(VT_I4 | VT_VECTOR)}) {
        v.vt = type;
        v.pvRecord = &record;
        EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE) << type;
        EXPECT_EQ(v.vt, type);
    }
}

TEST(Variant, CopyIsDeepAndClearsTheDestinationFirst) {
    Counted object;
    VARIANT destination;
    destination.vt = VT_UNKNOWN;
    destination.punkVal = &object;
    // Gives the destination a reference to lose: 2 before the copy, 1 once VariantCopy has cleared
    // the old value.
    object.AddRef();

    VARIANT text = Bstr(std::string("a\0b", 3));
    ASSERT_EQ(VariantCopy(&destination, &text), S_OK);
    EXPECT_EQ(object.references, 1u);
    ASSERT_EQ(destination.vt, VT_BSTR);
    // Different addresses prove a copy; sharing the pointer would free the string twice when both
    // variants are cleared.
    EXPECT_NE(destination.bstrVal, text.bstrVal);
    EXPECT_EQ(Narrow(destination.bstrVal), std::string("a\0b", 3));
    // Copying a variant onto itself must not clear it first, or the text would be gone before it
    // could be read.
    ASSERT_EQ(VariantCopy(&destination, &destination), S_OK);
    EXPECT_EQ(Narrow(destination.bstrVal), std::string("a\0b", 3));

    VARIANT array;
    array.vt = VT_ARRAY | VT_BSTR;
    array.parray = SafeArrayCreateVector(VT_BSTR, 0, 1);
    LONG index = 0;
    // The array stores a copy of the string, so text still owns its own and is cleared at the end.
    ASSERT_EQ(SafeArrayPutElement(array.parray, &index, text.bstrVal), S_OK);
    ASSERT_EQ(VariantCopy(&destination, &array), S_OK);
    ASSERT_EQ(destination.vt, VT_ARRAY | VT_BSTR);
    EXPECT_NE(destination.parray, array.parray);
    BSTR element = nullptr;
    // The element comes back as a fresh string that belongs to the caller, which is why it is
    // freed below.
    ASSERT_EQ(SafeArrayGetElement(destination.parray, &index, &element), S_OK);
    EXPECT_EQ(Narrow(element), std::string("a\0b", 3));
    SysFreeString(element);
    VariantClear(&array);

    VARIANT unknown;
    unknown.vt = VT_UNKNOWN;
    unknown.punkVal = &object;
    // Frees the copied array and takes a reference to the object, raising the count from 1 to 2.
    ASSERT_EQ(VariantCopy(&destination, &unknown), S_OK);
    EXPECT_EQ(object.references, 2u);
    VariantClear(&destination);
    EXPECT_EQ(object.references, 1u);

    VARIANT record;
    record.vt = 15;  // no type
    EXPECT_EQ(VariantCopy(&destination, &record), DISP_E_BADVARTYPE);
    EXPECT_EQ(destination.vt, VT_EMPTY);
    VariantClear(&text);
}

TEST(Variant, CopyIndReadsThroughOneReference) {
    BSTR text = SysAllocString(u"referenced");
    VARIANT reference;
    reference.vt = VT_BSTR | VT_BYREF;
    // The address of the test's BSTR variable. The test keeps ownership and frees the string at
    // the end.
    reference.pbstrVal = &text;
    VARIANT copy;
    VariantInit(&copy);
    // The copy drops VT_BYREF and gets a string of its own instead of the address.
    ASSERT_EQ(VariantCopyInd(&copy, &reference), S_OK);
    ASSERT_EQ(copy.vt, VT_BSTR);
    EXPECT_NE(copy.bstrVal, text);
    EXPECT_EQ(Narrow(copy.bstrVal), "referenced");

    CY amount;
    amount.int64 = 12345;
    VARIANT inner;
    inner.vt = VT_CY;
    inner.cyVal = amount;
    VARIANT throughVariant;
    throughVariant.vt = VT_VARIANT | VT_BYREF;
    throughVariant.pvarVal = &inner;
    // Releases the string from the first copy, then takes the currency value behind the reference:
    // 12345 ten-thousandths, or 1.2345.
    ASSERT_EQ(VariantCopyInd(&copy, &throughVariant), S_OK);
    EXPECT_EQ(Describe(copy), "CY:12345");

    // Written over itself, the reference becomes the value.
    ASSERT_EQ(VariantCopyInd(&reference, &reference), S_OK);
    ASSERT_EQ(reference.vt, VT_BSTR);
    EXPECT_NE(reference.bstrVal, text);
    EXPECT_EQ(Narrow(reference.bstrVal), "referenced");

    // A reference to a reference is malformed.
    VARIANT nested;
    nested.vt = VT_VARIANT | VT_BYREF;
    nested.pvarVal = &throughVariant;
    // nested leads to throughVariant, which is itself VT_VARIANT | VT_BYREF. One such step is
    // followed, a second is refused, and copy keeps its currency value.
    EXPECT_EQ(VariantCopyInd(&copy, &nested), E_INVALIDARG);
    EXPECT_EQ(Describe(copy), "CY:12345");

    VariantClear(&reference);
    SysFreeString(text);
}

}  // namespace
}  // namespace variant_test
