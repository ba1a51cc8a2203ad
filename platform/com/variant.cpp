/*
 * Implements the Automation variant calls: initialising, clearing, copying and converting a
 * VARIANT, whose vt tag says which union field is live. The public functions at the end check the
 * tags first, then read through a by-reference source into a borrowed view where needed, and build
 * a separate result that owns its contents. Only then is the destination cleared and overwritten,
 * so a failed copy or conversion leaves it as it was and source and destination may be the same
 * variant. Numeric conversions pass through one intermediate form, Number, which ReadNumber fills
 * and WriteNumber range-checks and stores. The destination must already hold a valid variant,
 * because its old contents are released by tag.
 */
#include <locale.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>

#include "platform/com/com.h"
#include "platform/com/internal/value_texts.h"

namespace {

// ---- Types ----

// The types a variant holds by value (records are not supported).
bool IsScalarType(VARTYPE type) {
    switch (type) {
        case VT_EMPTY:
        case VT_NULL:
        case VT_I1:
        case VT_UI1:
        case VT_I2:
        case VT_UI2:
        case VT_I4:
        case VT_UI4:
        case VT_I8:
        case VT_UI8:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
        case VT_R8:
        case VT_CY:
        case VT_DATE:
        case VT_BSTR:
        case VT_DISPATCH:
        case VT_ERROR:
        case VT_BOOL:
        case VT_UNKNOWN:
        case VT_DECIMAL:
            return true;
        default:
            return false;
    }
}

// Decides which tags the public calls accept. VT_VARIANT is valid only together with VT_ARRAY or
// VT_BYREF, while VT_EMPTY and VT_NULL are valid only alone. A record must be plain VT_RECORD:
// with either modifier it reaches the base check, and IsScalarType does not list it.
bool IsValidType(VARTYPE type) {
    if ((type & (VT_VECTOR | VT_RESERVED)) != 0) {
        return false;
    }
    if (type == VT_RECORD) {
        return true;
    }
    const VARTYPE base = type & VT_TYPEMASK;
    if ((type & (VT_ARRAY | VT_BYREF)) != 0) {
        return base == VT_VARIANT || (IsScalarType(base) && base != VT_EMPTY && base != VT_NULL);
    }
    return IsScalarType(base);
}

// ---- Copies ----

// A copy that owns its own string, reference or array.
HRESULT DeepCopy(const VARIANT& source, VARIANT* copy) {
    *copy = source;
    // The bitwise copy is complete here: a by-reference variant does not own what it points at, so
    // the copy shares the pointer and nothing is duplicated or counted.
    if ((source.vt & VT_BYREF) != 0) {
        return S_OK;
    }
    if (source.vt == VT_RECORD) {
        if (source.pRecInfo == nullptr || source.pvRecord == nullptr) {
            return S_OK;
        }
        const HRESULT result = source.pRecInfo->RecordCreateCopy(source.pvRecord, &copy->pvRecord);
        if (FAILED(result)) {
            // The bitwise copy above still holds the source's pointers. Marking it empty keeps a
            // later clear from destroying a record that belongs to the source.
            copy->vt = VT_EMPTY;
            return result;
        }
        // The copy needs its own reference on the record information, which VariantClear gives
        // back after destroying the record.
        source.pRecInfo->AddRef();
        return S_OK;
    }
    if ((source.vt & VT_ARRAY) != 0) {
        if (source.parray == nullptr) {
            return S_OK;
        }
        const HRESULT result = SafeArrayCopy(source.parray, &copy->parray);
        if (FAILED(result)) {
            // As with a record, the array pointer may still be the source's, so the failed copy
            // must not look like an owner.
            copy->vt = VT_EMPTY;
        }
        return result;
    }
    if (source.vt == VT_BSTR && source.bstrVal != nullptr) {
        // The length is passed explicitly, so NUL characters inside the string survive the copy. A
        // null string skips this branch and stays null.
        copy->bstrVal = SysAllocStringLen(source.bstrVal, SysStringLen(source.bstrVal));
        if (copy->bstrVal == nullptr) {
            copy->vt = VT_EMPTY;
            return E_OUTOFMEMORY;
        }
    } else if ((source.vt == VT_UNKNOWN || source.vt == VT_DISPATCH) && source.punkVal != nullptr) {
        // Both interface types keep their pointer in the same union slot, so punkVal serves
        // VT_DISPATCH as well.
        source.punkVal->AddRef();
    }
    return S_OK;
}

// The value a by-reference variant points at, as a variant that owns nothing.
HRESULT ReadThrough(const VARIANT& source, VARIANT* view) {
    // The view borrows strings, interfaces and arrays from the source. Callers must not clear it,
    // and must finish with it before the destination is released.
    if ((source.vt & VT_BYREF) == 0) {
        *view = source;
        return S_OK;
    }
    if (source.byref == nullptr) {
        return E_INVALIDARG;
    }
    // With the flag removed, this is the tag of the value pointed at. An array of variants still
    // carries VT_ARRAY here, so it misses the VT_VARIANT test and takes the array branch below.
    const VARTYPE type = source.vt & ~VT_BYREF;
    if (type == VT_VARIANT) {
        // One level only: a variant that points at another reference is malformed.
        if ((source.pvarVal->vt & VT_BYREF) != 0) {
            return E_INVALIDARG;
        }
        // The caller's check saw only the outer tag, VT_BYREF with VT_VARIANT, so the inner
        // variant's tag has to be checked on its own.
        if (!IsValidType(source.pvarVal->vt)) {
            return DISP_E_BADVARTYPE;
        }
        *view = *source.pvarVal;
        return S_OK;
    }
    VariantInit(view);
    if ((type & VT_ARRAY) != 0) {
        view->parray = *source.pparray;
    } else {
        switch (type) {
            case VT_I1:
                view->cVal = *source.pcVal;
                break;
            case VT_UI1:
                view->bVal = *source.pbVal;
                break;
            case VT_I2:
                view->iVal = *source.piVal;
                break;
            case VT_UI2:
                view->uiVal = *source.puiVal;
                break;
            case VT_BOOL:
                view->boolVal = *source.pboolVal;
                break;
            case VT_I4:
                view->lVal = *source.plVal;
                break;
            case VT_UI4:
                view->ulVal = *source.pulVal;
                break;
            case VT_INT:
                view->intVal = *source.pintVal;
                break;
            case VT_UINT:
                view->uintVal = *source.puintVal;
                break;
            case VT_ERROR:
                view->scode = *source.pscode;
                break;
            case VT_I8:
                view->llVal = *source.pllVal;
                break;
            case VT_UI8:
                view->ullVal = *source.pullVal;
                break;
            case VT_R4:
                view->fltVal = *source.pfltVal;
                break;
            case VT_R8:
                view->dblVal = *source.pdblVal;
                break;
            case VT_CY:
                view->cyVal = *source.pcyVal;
                break;
            case VT_DATE:
                view->date = *source.pdate;
                break;
            case VT_BSTR:
                view->bstrVal = *source.pbstrVal;
                break;
            case VT_UNKNOWN:
                view->punkVal = *source.ppunkVal;
                break;
            case VT_DISPATCH:
                view->pdispVal = *source.ppdispVal;
                break;
            case VT_DECIMAL:
                view->decVal = *source.pdecVal;
                break;
            default:
                return DISP_E_BADVARTYPE;
        }
    }
    // Set last: a decimal's reserved word overlays the type.
    view->vt = type;
    return S_OK;
}

// Puts `value`, which the caller no longer owns, in place of what the destination held.
HRESULT Replace(VARIANT* destination, VARIANT* value) {
    // Clearing can fail, for instance when the destination holds a locked array. The destination
    // then keeps its contents, and the new value is released here because nobody else owns it any
    // more. The caller must have finished reading its source, which may be the destination itself
    // or lie inside it.
    const HRESULT result = VariantClear(destination);
    if (FAILED(result)) {
        VariantClear(value);
        return result;
    }
    *destination = *value;
    return S_OK;
}

// ---- Numbers ----

// A source value on its way to another type: integers and currency stay exact.
struct Number {
    // The kind selects which one of the three value fields is meaningful. The 128-bit integer
    // holds the full range of both VT_I8 and VT_UI8, and currency is counted in ten-thousandths,
    // so 2.5 is stored as 25000.
    enum class Kind { Integer, Real, Currency };
    Kind kind = Kind::Integer;
    __int128 integer = 0;
    double real = 0;
    int64_t currency = 0;
    // True keeps its bit pattern in the unsigned types, as Automation does.
    bool fromBool = false;
};

using corvane::com::internal::kCurrencyUnits;
using corvane::com::internal::kDateAboveRange;
using corvane::com::internal::kDateBelowRange;
using corvane::com::internal::RoundHalfEven;

constexpr int64_t kCurrencyScale = 10000;

// The gateway to the floating-point targets. Large 64-bit integers and currency values may lose
// low digits here, which is why integer and currency targets avoid it when the source is exact.
double AsReal(const Number& number) {
    switch (number.kind) {
        case Number::Kind::Integer:
            return static_cast<double>(number.integer);
        case Number::Kind::Currency:
            return static_cast<double>(number.currency) / kCurrencyUnits;
        case Number::Kind::Real:
            break;
    }
    return number.real;
}

// The whole number nearest the value, halves to even; false when it is not finite.
bool AsInteger(const Number& number, __int128* value) {
    switch (number.kind) {
        case Number::Kind::Integer:
            *value = number.integer;
            return true;
        case Number::Kind::Currency: {
            // Rounds in integer arithmetic, with the remainder taking the sign of the amount.
            // 25000 gives whole 2 and rest 5000, exactly half, and 2 is even, so the result is 2.
            // 35000 gives 3 and the same rest, and 3 is odd, so it becomes 4; -35000 likewise
            // becomes -4.
            int64_t whole = number.currency / kCurrencyScale;
            const int64_t rest = number.currency % kCurrencyScale;
            const int64_t half = kCurrencyScale / 2;
            if (std::abs(rest) > half || (std::abs(rest) == half && whole % 2 != 0)) {
                whole += rest < 0 ? -1 : 1;
            }
            *value = whole;
            return true;
        }
        case Number::Kind::Real:
            break;
    }
    const double rounded = RoundHalfEven(number.real);
    // Far past every integer type, yet inside what the wide integer holds.
    if (!(std::fabs(rounded) < 1e30)) {
        // NaN ends here too: the test is written as a negated comparison, and a comparison with
        // NaN is false. Casting such a value to an integer would be undefined.
        return false;
    }
    *value = static_cast<__int128>(rounded);
    return true;
}

// Stores the number in the integer type deduced from the destination field, rounding first and
// checking the range afterwards. 255.4 therefore fits a VT_UI1 field as 255, while 255.5 rounds to
// 256 and overflows.
template <typename Integer>
HRESULT ToInteger(const Number& number, Integer* out) {
    // True is held as -1, which the range check below would refuse for an unsigned type. The
    // direct cast wraps it to all bits set: 255 in VT_UI1, 65535 in VT_UI2.
    if (number.fromBool && std::is_unsigned_v<Integer>) {
        *out = static_cast<Integer>(number.integer);
        return S_OK;
    }
    __int128 value = 0;
    if (!AsInteger(number, &value) || value < std::numeric_limits<Integer>::min() ||
        value > std::numeric_limits<Integer>::max()) {
        return DISP_E_OVERFLOW;
    }
    *out = static_cast<Integer>(value);
    return S_OK;
}

// Scales whole numbers to currency units without going through a double. Text bound for currency
// is already parsed as currency in ReadNumber, so integers arriving here come from variant fields
// of at most 64 bits and the product cannot overflow the wide integer.
HRESULT ToCurrency(const Number& number, CY* out) {
    switch (number.kind) {
        case Number::Kind::Currency:
            out->int64 = number.currency;
            return S_OK;
        case Number::Kind::Real:
            return VarCyFromR8(number.real, out);
        case Number::Kind::Integer:
            break;
    }
    const __int128 units = number.integer * kCurrencyScale;
    // The product has to fit the 64-bit currency field: 922337203685477 is the largest whole
    // number that does, and one more overflows.
    if (units < std::numeric_limits<int64_t>::min() ||
        units > std::numeric_limits<int64_t>::max()) {
        return DISP_E_OVERFLOW;
    }
    out->int64 = static_cast<int64_t>(units);
    return S_OK;
}

// Tests the value without rounding, so 0.4 converts to True although it would become 0 as an
// integer. NaN also counts as nonzero.
bool IsNonZero(const Number& number) {
    switch (number.kind) {
        case Number::Kind::Integer:
            return number.integer != 0;
        case Number::Kind::Currency:
            return number.currency != 0;
        case Number::Kind::Real:
            break;
    }
    return number.real != 0.0;
}

// Writes only the value field and leaves the tag to Convert, which sets it on success. A field
// written on the way to a failure is therefore not taken for a result.
HRESULT WriteNumber(const Number& number, VARTYPE type, VARIANT* out) {
    switch (type) {
        case VT_I1: {
            // Goes through signed char so that the range is -128 to 127 whatever the signedness of
            // CHAR. ReadNumber reads the field back with the same cast.
            signed char value = 0;
            const HRESULT result = ToInteger(number, &value);
            out->cVal = static_cast<CHAR>(value);
            return result;
        }
        case VT_UI1:
            return ToInteger(number, &out->bVal);
        case VT_I2:
            return ToInteger(number, &out->iVal);
        case VT_UI2:
            return ToInteger(number, &out->uiVal);
        case VT_I4:
            return ToInteger(number, &out->lVal);
        case VT_UI4:
            return ToInteger(number, &out->ulVal);
        case VT_INT:
            return ToInteger(number, &out->intVal);
        case VT_UINT:
            return ToInteger(number, &out->uintVal);
        case VT_I8:
            return ToInteger(number, &out->llVal);
        case VT_UI8:
            return ToInteger(number, &out->ullVal);
        case VT_ERROR:
            // Only whole-number sources can become an error code. Reals and currency are refused
            // rather than rounded, and so is text with a fraction or exponent, because ParseNumber
            // makes it a real.
            return number.kind == Number::Kind::Integer ? ToInteger(number, &out->scode)
                                                        : DISP_E_TYPEMISMATCH;
        case VT_BOOL:
            out->boolVal = IsNonZero(number) ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        case VT_CY:
            return ToCurrency(number, &out->cyVal);
        case VT_R8:
            out->dblVal = AsReal(number);
            return S_OK;
        case VT_R4: {
            const double value = AsReal(number);
            // Infinity and NaN pass through, since a float can represent them. Only finite values
            // beyond the float range are an overflow.
            if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
                return DISP_E_OVERFLOW;
            }
            out->fltVal = static_cast<float>(value);
            return S_OK;
        }
        case VT_DATE: {
            const double value = AsReal(number);
            // Both limits are exclusive, and the negated form also turns NaN into an overflow.
            if (!(value > kDateBelowRange && value < kDateAboveRange)) {
                return DISP_E_OVERFLOW;
            }
            out->date = value;
            return S_OK;
        }
        default:
            return DISP_E_TYPEMISMATCH;
    }
}

// ---- Texts ----

bool TrimmedAscii(BSTR text, std::string* out) {
    return corvane::com::internal::TrimmedAscii(text, SysStringLen(text), out);
}

// Returns the start position unchanged when no digit stands there, which ParseNumber uses to
// detect an exponent without digits.
size_t SkipDigits(const std::string& text, size_t at) {
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        ++at;
    }
    return at;
}

// [sign] digits [. digits] [e [sign] digits]: whole numbers stay exact, others become doubles
// read the same whatever the process locale.
HRESULT ParseNumber(const std::string& text, Number* number) {
    // Checks the whole grammar before converting anything. For "-12.5e3" the digits start at 1,
    // integerEnd is 3, the fraction ends at 5 with one digit, and the exponent's digits end at 7,
    // the length of the text.
    size_t at = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    const size_t integerEnd = SkipDigits(text, at);
    size_t fractionDigits = 0;
    size_t end = integerEnd;
    if (end < text.size() && text[end] == '.') {
        end = SkipDigits(text, end + 1);
        fractionDigits = end - integerEnd - 1;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, while "." or a lone
    // sign is refused.
    if (integerEnd - at + fractionDigits == 0) {
        return DISP_E_TYPEMISMATCH;
    }
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            ++exponent;
        }
        end = SkipDigits(text, exponent);
        if (end == exponent) {
            return DISP_E_TYPEMISMATCH;
        }
    }
    // Anything left over, such as a unit or a second point, makes the text no number at all; no
    // leading part is accepted.
    if (end != text.size()) {
        return DISP_E_TYPEMISMATCH;
    }
    // Up to 38 digits fit the wide integer.
    if (end == integerEnd && integerEnd - at <= 38) {
        __int128 value = 0;
        for (size_t i = at; i < integerEnd; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        number->kind = Number::Kind::Integer;
        number->integer = text[0] == '-' ? -value : value;
        return S_OK;
    }
    // Created once and kept for the life of the process. Under another locale the decimal
    // separator could be a comma, and strtod would then stop at the point in "1.5".
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    number->kind = Number::Kind::Real;
    number->real = strtod_l(text.c_str(), nullptr, cLocale);
    // The grammar above admits no spelled-out infinity, so an infinite result can only mean that
    // the number was too large. One too small for a double is accepted as whatever strtod returns.
    return std::isinf(number->real) ? DISP_E_OVERFLOW : S_OK;
}

// Compares whole words: both must end at the same place, so "Tru" and "Truer" do not match "True".
// The casts keep tolower within its allowed argument range.
bool EqualsNoCase(const std::string& text, const char* word) {
    size_t i = 0;
    for (; i < text.size() && word[i] != 0; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(word[i]))) {
            return false;
        }
    }
    return i == text.size() && word[i] == 0;
}

// The source read as a number for a conversion to `type`.
HRESULT ReadNumber(const VARIANT& source, VARTYPE type, Number* number) {
    // Integer is the default that most cases below rely on; currency, real and date sources
    // override it. The target type matters only for strings, whose text is read differently for
    // currency, dates and booleans.
    number->kind = Number::Kind::Integer;
    switch (source.vt) {
        case VT_EMPTY:
            number->integer = 0;
            return S_OK;
        case VT_I1:
            number->integer = static_cast<signed char>(source.cVal);
            return S_OK;
        case VT_UI1:
            number->integer = source.bVal;
            return S_OK;
        case VT_I2:
            number->integer = source.iVal;
            return S_OK;
        case VT_UI2:
            number->integer = source.uiVal;
            return S_OK;
        case VT_I4:
            number->integer = source.lVal;
            return S_OK;
        case VT_UI4:
            number->integer = source.ulVal;
            return S_OK;
        case VT_INT:
            number->integer = source.intVal;
            return S_OK;
        case VT_UINT:
            number->integer = source.uintVal;
            return S_OK;
        case VT_I8:
            number->integer = source.llVal;
            return S_OK;
        case VT_UI8:
            number->integer = source.ullVal;
            return S_OK;
        case VT_ERROR:
            number->integer = source.scode;
            return S_OK;
        case VT_BOOL:
            // Any nonzero boolean counts as true and is normalised to -1, so a stray 1 in the
            // field does not leak into the converted number.
            number->integer = source.boolVal != VARIANT_FALSE ? -1 : 0;
            number->fromBool = true;
            return S_OK;
        case VT_CY:
            number->kind = Number::Kind::Currency;
            number->currency = source.cyVal.int64;
            return S_OK;
        case VT_R4:
            number->kind = Number::Kind::Real;
            number->real = source.fltVal;
            return S_OK;
        case VT_R8:
            number->kind = Number::Kind::Real;
            number->real = source.dblVal;
            return S_OK;
        case VT_DATE:
            number->kind = Number::Kind::Real;
            number->real = source.date;
            return S_OK;
        case VT_BSTR:
            break;
        default:
            return DISP_E_TYPEMISMATCH;
    }
    // Currency and dates have texts of their own, read up to a NUL: one inside is no number.
    const LPCOLESTR text = source.bstrVal != nullptr ? source.bstrVal : u"";
    // The first count stops at a NUL and the second is the stored length, so a difference means a
    // NUL lies inside the string.
    if (std::char_traits<OLECHAR>::length(text) != SysStringLen(source.bstrVal)) {
        return DISP_E_TYPEMISMATCH;
    }
    if (type == VT_CY) {
        number->kind = Number::Kind::Currency;
        CY value;
        const HRESULT result = VarCyFromStr(text, LOCALE_USER_DEFAULT, 0, &value);
        number->currency = value.int64;
        return result;
    }
    if (type == VT_DATE) {
        number->kind = Number::Kind::Real;
        return VarDateFromStr(text, LOCALE_USER_DEFAULT, 0, &number->real);
    }
    std::string ascii;
    if (!TrimmedAscii(source.bstrVal, &ascii)) {
        return DISP_E_TYPEMISMATCH;
    }
    // The words are recognised for a boolean target only; "True" converted to VT_I4 fails in
    // ParseNumber. Numeric text still works for booleans, "0" giving False and "2" giving True.
    if (type == VT_BOOL && (EqualsNoCase(ascii, "True") || EqualsNoCase(ascii, "False"))) {
        number->integer = EqualsNoCase(ascii, "True") ? -1 : 0;
        return S_OK;
    }
    return ParseNumber(ascii, number);
}

// Produces a new string that the caller owns. The flags affect booleans only, and error codes,
// decimals and interfaces have no text form here.
HRESULT ToText(const VARIANT& source, USHORT flags, BSTR* out) {
    const LCID lcid = LOCALE_USER_DEFAULT;
    switch (source.vt) {
        case VT_EMPTY:
            *out = SysAllocStringLen(nullptr, 0);
            return *out != nullptr ? S_OK : E_OUTOFMEMORY;
        case VT_I1:
            return VarBstrFromI1(source.cVal, lcid, 0, out);
        case VT_UI1:
            return VarBstrFromUI1(source.bVal, lcid, 0, out);
        case VT_I2:
            return VarBstrFromI2(source.iVal, lcid, 0, out);
        case VT_UI2:
            return VarBstrFromUI2(source.uiVal, lcid, 0, out);
        case VT_I4:
            return VarBstrFromI4(source.lVal, lcid, 0, out);
        case VT_UI4:
            return VarBstrFromUI4(source.ulVal, lcid, 0, out);
        case VT_INT:
            return VarBstrFromInt(source.intVal, lcid, 0, out);
        case VT_UINT:
            return VarBstrFromUInt(source.uintVal, lcid, 0, out);
        case VT_I8:
            return VarBstrFromI8(source.llVal, lcid, 0, out);
        case VT_UI8:
            return VarBstrFromUI8(source.ullVal, lcid, 0, out);
        case VT_R4:
            return VarBstrFromR4(source.fltVal, lcid, 0, out);
        case VT_R8:
            return VarBstrFromR8(source.dblVal, lcid, 0, out);
        case VT_CY:
            return VarBstrFromCy(source.cyVal, lcid, 0, out);
        case VT_DATE: {
            const HRESULT result = VarBstrFromDate(source.date, lcid, 0, out);
            // A date the formatter rejects is reported as out of range, the same code WriteNumber
            // uses for a date beyond its limits.
            return result == E_INVALIDARG ? DISP_E_OVERFLOW : result;
        }
        case VT_BOOL:
            // Words only when asked for; otherwise the number, -1 or 0.
            if ((flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) != 0) {
                return VarBstrFromBool(source.boolVal, lcid, 0, out);
            }
            return VarBstrFromI2(source.boolVal != VARIANT_FALSE ? -1 : 0, lcid, 0, out);
        default:
            return DISP_E_TYPEMISMATCH;
    }
}

// Converts between the two interface types by asking the object. QueryInterface returns a counted
// reference, which becomes the result's own, and a refusal is passed on unchanged.
HRESULT ToInterface(const VARIANT& source, VARTYPE type, VARIANT* out) {
    if (source.vt != VT_UNKNOWN && source.vt != VT_DISPATCH) {
        return DISP_E_TYPEMISMATCH;
    }
    out->punkVal = nullptr;
    // A null interface pointer converts successfully to a null pointer of the other type.
    if (source.punkVal == nullptr) {
        return S_OK;
    }
    return source.punkVal->QueryInterface(type == VT_DISPATCH ? IID_IDispatch : IID_IUnknown,
                                          reinterpret_cast<void**>(&out->punkVal));
}

// The converted value in `out`, which owns it; `out` is left empty on failure.
HRESULT Convert(const VARIANT& source, USHORT flags, VARTYPE type, VARIANT* out) {
    // The same type needs no conversion, only an owned copy. This is also the one way through for
    // arrays and for VT_NULL, which the next test refuses.
    if (source.vt == type) {
        return DeepCopy(source, out);
    }
    if (((source.vt | type) & VT_ARRAY) != 0 || source.vt == VT_NULL) {
        return DISP_E_TYPEMISMATCH;
    }
    HRESULT result = DISP_E_TYPEMISMATCH;
    switch (type) {
        case VT_EMPTY:
            // The caller passes an initialised variant, so an empty result is already in place.
            return S_OK;
        case VT_NULL:
            // Null has no value to write; setting the tag below completes it. Only an empty source
            // may become null.
            result = source.vt == VT_EMPTY ? S_OK : DISP_E_TYPEMISMATCH;
            break;
        case VT_BSTR:
            result = ToText(source, flags, &out->bstrVal);
            break;
        case VT_UNKNOWN:
        case VT_DISPATCH:
            result = ToInterface(source, type, out);
            break;
        default: {
            Number number;
            result = ReadNumber(source, type, &number);
            if (SUCCEEDED(result)) {
                result = WriteNumber(number, type, out);
            }
            break;
        }
    }
    // The tag is set only once the value is complete, so after a failure the variant stays empty
    // and owns nothing that needs clearing.
    if (SUCCEEDED(result)) {
        out->vt = type;
    }
    return result;
}

}  // namespace

// Releases nothing and leaves the value union unwritten. Use it on fresh storage or after the
// contents have been released; on a variant that owns something it would leak.
void VariantInit(VARIANTARG* variant) {
    variant->vt = VT_EMPTY;
    variant->wReserved1 = 0;
    variant->wReserved2 = 0;
    variant->wReserved3 = 0;
}

// Releases what the variant owns and leaves it empty. An unknown tag is refused with the variant
// untouched, as there is no telling which field would need releasing.
HRESULT VariantClear(VARIANTARG* variant) {
    if (variant == nullptr) {
        return E_INVALIDARG;
    }
    if (!IsValidType(variant->vt)) {
        return DISP_E_BADVARTYPE;
    }
    // A by-reference variant owns nothing, so only its tag is reset and the storage it points at
    // is left alone.
    if ((variant->vt & VT_BYREF) == 0) {
        if ((variant->vt & VT_ARRAY) != 0) {
            const HRESULT result = SafeArrayDestroy(variant->parray);
            if (FAILED(result)) {
                // Returning before the reset keeps the tag and pointer, so an array that could not
                // be destroyed is not lost and clearing can be tried again.
                return result;
            }
        } else if (variant->vt == VT_RECORD) {
            // The variant owns its record and a reference on the record information.
            if (variant->pRecInfo != nullptr) {
                // The record goes first: destroying it needs the record information, which may
                // disappear with the release that follows.
                variant->pRecInfo->RecordDestroy(variant->pvRecord);
                variant->pRecInfo->Release();
            }
        } else if (variant->vt == VT_BSTR) {
            SysFreeString(variant->bstrVal);
        } else if ((variant->vt == VT_UNKNOWN || variant->vt == VT_DISPATCH) &&
                   variant->punkVal != nullptr) {
            variant->punkVal->Release();
        }
    }
    VariantInit(variant);
    return S_OK;
}

// Copies the variant as it stands, so a by-reference source gives a by-reference copy that points
// at the same storage. VariantCopyInd is the call that follows the pointer.
HRESULT VariantCopy(VARIANTARG* destination, const VARIANTARG* source) {
    if (destination == nullptr || source == nullptr) {
        return E_INVALIDARG;
    }
    if (!IsValidType(source->vt)) {
        return DISP_E_BADVARTYPE;
    }
    if (destination == source) {
        return S_OK;
    }
    VARIANT copy;
    const HRESULT result = DeepCopy(*source, &copy);
    if (FAILED(result)) {
        return result;
    }
    return Replace(destination, &copy);
}

// Unlike VariantCopy, there is no shortcut when both arguments are the same: the call then
// replaces a reference in place with its own copy of the value it pointed at.
HRESULT VariantCopyInd(VARIANT* destination, const VARIANTARG* source) {
    if (destination == nullptr || source == nullptr) {
        return E_INVALIDARG;
    }
    if (!IsValidType(source->vt)) {
        return DISP_E_BADVARTYPE;
    }
    VARIANT value;
    HRESULT result = ReadThrough(*source, &value);
    if (FAILED(result)) {
        return result;
    }
    VARIANT copy;
    result = DeepCopy(value, &copy);
    if (FAILED(result)) {
        return result;
    }
    return Replace(destination, &copy);
}

HRESULT VariantChangeType(VARIANTARG* destination, const VARIANTARG* source, USHORT flags,
                          VARTYPE type) {
    return VariantChangeTypeEx(destination, source, LOCALE_USER_DEFAULT, flags, type);
}

// Converts into a separate variant and installs it last, which allows converting a variant in
// place. A by-reference source is followed, but a by-reference target is refused, since the result
// has to own its value.
HRESULT VariantChangeTypeEx(VARIANTARG* destination, const VARIANTARG* source, LCID, USHORT flags,
                            VARTYPE type) {
    if (destination == nullptr || source == nullptr) {
        return E_INVALIDARG;
    }
    // A record converts to nothing and nothing converts to a record.
    if (!IsValidType(source->vt) || !IsValidType(type) || (type & VT_BYREF) != 0 ||
        source->vt == VT_RECORD || type == VT_RECORD) {
        return DISP_E_BADVARTYPE;
    }
    VARIANT value;
    HRESULT result = ReadThrough(*source, &value);
    if (FAILED(result)) {
        return result;
    }
    VARIANT converted;
    VariantInit(&converted);
    result = Convert(value, flags, type, &converted);
    // Neither local needs clearing on this path: the view only borrows from the source, and
    // Convert leaves the result empty when it fails.
    if (FAILED(result)) {
        return result;
    }
    return Replace(destination, &converted);
}
