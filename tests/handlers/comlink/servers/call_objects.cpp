// The test server's objects for calls: "Comlink.Calls", whose members echo, describe, change and
// return values of every kind and raise exceptions; a counting object that reports its own
// references; and collections served through _NewEnum.

#include "call_objects.h"

#include "test_server_ids.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include <dlfcn.h>

#include "platform/com/com.h"
#include "platform/win32/resources.h"

namespace comlink_test {
namespace {

// Counts the live dispatch objects and enumerators, raised in their constructors and lowered in
// their destructors. The class factory is static and not counted.
std::atomic<long> g_callObjects{0};

// The server's icon 1, registered under the module's own handle (its load address) when the
// module is loaded: an 8 x 8 red square.
const unsigned char kServerIcon[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x08, 0x08, 0x06, 0x00, 0x00, 0x00, 0xc4,
    0x0f, 0xbe, 0x8b, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0xcf, 0xc0, 0xf0, 0x1f, 0x1f, 0x66, 0x18, 0x19, 0x0a, 0x00, 0xc2, 0xd7, 0x7f, 0x81, 0x2f,
    0x71, 0xe0, 0x01, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

HINSTANCE ThisModule() {
    // Looks up this function's own address, which lies inside the module, to get the module's load
    // address. Null means that the lookup failed.
    Dl_info info{};
    return dladdr(reinterpret_cast<void*>(&ThisModule), &info) != 0
               ? static_cast<HINSTANCE>(info.dli_fbase)
               : nullptr;
}

const corvane::res::Registrar g_icon([] {
    corvane::res::RegisterImage(corvane::res::ImageKind::kIcon, 1, kServerIcon, ThisModule());
});

// Member identifiers of the calls object.
enum Member : DISPID {
    // The others follow in steps of one, up to 15 for the last. They stay above zero because COM
    // reserves 0 for the default member and negative numbers for standard members such as
    // DISPID_NEWENUM.
    kEcho = 1,
    kTypes,
    kModify,
    kValue,
    kFail,
    kGrid,
    kNothing,
    kBig,
    kNewCounter,
    kItems,
    kDescribe,
    kReplace,
    kMoment,
    kRecord,
    kMakePoint,
};

struct Named {
    const char16_t* name;
    DISPID id;
};

// Searches the table in order and takes the first name that matches over its whole length,
// whatever the case of its letters. The identifier is written on failure too.
HRESULT FindName(const Named* table, size_t size, LPOLESTR name, DISPID* id) {
    for (size_t n = 0; n < size; ++n) {
        const char16_t* a = table[n].name;
        const char16_t* b = name;
        // Setting bit 0x20 maps an ASCII capital to its small letter, so "ECHO" matches "Echo".
        // The tables hold just ASCII letters and underscores.
        while (*a != 0 && *b != 0 && (*a | 0x20) == (*b | 0x20)) {
            ++a;
            ++b;
        }
        // Both texts must end together, otherwise "Count" would also match "Counter".
        if (*a == 0 && *b == 0) {
            *id = table[n].id;
            return S_OK;
        }
    }
    *id = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

// Widens char by char without decoding, so the text has to be ASCII.
std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

std::string Narrow(const char16_t* text) {
    std::string out;
    // Null gives an empty text, as a null BSTR stands for an empty string. Each unit keeps just
    // its low byte, and the text ends at the first zero unit.
    for (; text != nullptr && *text != 0; ++text) {
        out.push_back(static_cast<char>(*text));
    }
    return out;
}

// The caller owns the new string. Here it usually passes to a VARIANT or an exception record,
// whose receiver then frees it.
BSTR NewBstr(const std::string& text) {
    const std::u16string wide = Wide(text);
    return SysAllocString(wide.c_str());
}

// Everything lives as long as its references; every object counts in the server's live objects.
class DispatchBase : public IDispatch {
public:
    DispatchBase() { ++g_callObjects; }
    // Must be virtual: Release deletes through this base, and the derived destructors clear a
    // stored value or the pointer to the last counter.
    virtual ~DispatchBase() { --g_callObjects; }

    // Both interfaces give the same pointer, as COM requires of IUnknown for telling objects
    // apart. The caller receives a reference of its own.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override {
        // The new count is kept in a local because the member is gone once the object has deleted
        // itself.
        const ULONG left = --m_references;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    // Reports no type information by default; the calls object overrides this and the next method.
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }

    ULONG References() const { return m_references; }

private:
    // An object starts with its creator's reference, so a new one can be put straight into a
    // result without AddRef.
    std::atomic<ULONG> m_references{1};
};

// ---- The counting object ----

class Counter;
// Points at the newest counting object without holding a reference, so that watching it does not
// alter the count being watched.
std::atomic<Counter*> g_lastCounter{nullptr};

class Counter : public DispatchBase {
public:
    Counter() { g_lastCounter = this; }
    ~Counter() override {
        Counter* self = this;
        // Clears the pointer only if it still names this object. If A and then B are made and A
        // dies first, B stays recorded. The local is needed because a failed exchange overwrites
        // its expected value.
        g_lastCounter.compare_exchange_strong(self, nullptr);
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
        static const Named kNames[] = {{u"References", 1}};
        return FindName(kNames, 1, names[0], ids);
    }
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                   UINT*) override {
        if (member != 1) {
            return DISP_E_MEMBERNOTFOUND;
        }
        if (result != nullptr) {
            result->vt = VT_I4;
            // The number includes the caller's own references, so a new object with a single
            // holder reports 1.
            result->lVal = static_cast<LONG>(References());
        }
        return S_OK;
    }
};

// ---- Collections ----

// The elements of a mixed collection, one of each kind an element can be.
constexpr int kMixedSize = 8;

// Expects an initialised element and gives it ownership of what it holds. The string and the
// counting object are made anew on each call, so two passes over the collection yield different
// objects.
void MixedElement(int n, VARIANT* element) {
    switch (n) {
        case 0:
            element->vt = VT_I4;
            element->lVal = 7;
            break;
        case 1:
            element->vt = VT_BSTR;
            element->bstrVal = NewBstr("seven");
            break;
        case 2:
            element->vt = VT_R8;
            element->dblVal = 7.5;
            break;
        case 3:
            element->vt = VT_BOOL;
            element->boolVal = VARIANT_TRUE;
            break;
        case 4:
            element->vt = VT_DISPATCH;
            element->pdispVal = new Counter;
            break;
        case 5:
            // Currency is a 64-bit integer in units of one ten-thousandth.
            element->vt = VT_CY;
            element->cyVal.int64 = -12345678;  // -1234.5678
            break;
        case 6:
            // An empty element still takes its place in the sequence: Next counts it as fetched
            // and the enumeration goes on after it.
            element->vt = VT_EMPTY;  // no item
            break;
        default:
            element->vt = VT_I2;
            element->iVal = -2;
            break;
    }
}

class Collection;

// Walks a collection by position and holds a reference to it, so the collection outlives its
// enumerators even when the client drops it first. Elements are not stored here but asked of the
// collection one by one.
class Enumerator : public IEnumVARIANT {
public:
    Enumerator(Collection* owner, ULONG position);
    virtual ~Enumerator();

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IEnumVARIANT) {
            *object = static_cast<IEnumVARIANT*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override {
        const ULONG left = --m_references;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    HRESULT Next(ULONG count, VARIANT* elements, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override {
        m_position = 0;
        return S_OK;
    }
    // The copy starts at the current position and then moves on its own. It takes its own
    // reference to the collection, and its first reference goes to the caller.
    HRESULT Clone(IEnumVARIANT** copy) override {
        *copy = new Enumerator(m_owner, m_position);
        return S_OK;
    }

private:
    Collection* m_owner;
    ULONG m_position;
    std::atomic<ULONG> m_references{1};
};

// A collection of `size` numbers (0, 1, ...) or, for size -1, of the mixed elements. Member 1 is
// its count, or a text when the count is not to be an integer. Member 2 is the log of the sizes
// each Next call asked for and got ("250/250 ...").
class Collection : public DispatchBase {
public:
    Collection(LONG size, bool integerCount) : m_size(size), m_integerCount(integerCount) {}

    // The negative size is dealt with before the cast, which would otherwise turn -1 into a huge
    // count.
    ULONG Size() const { return m_size < 0 ? kMixedSize : static_cast<ULONG>(m_size); }
    void Element(ULONG n, VARIANT* element) const {
        if (m_size < 0) {
            MixedElement(static_cast<int>(n), element);
        } else {
            element->vt = VT_I4;
            element->lVal = static_cast<LONG>(n);
        }
    }
    void Log(ULONG asked, ULONG got) {
        if (!m_log.empty()) {
            m_log += " ";
        }
        m_log += std::to_string(asked) + "/" + std::to_string(got);
    }

    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
        static const Named kNames[] = {{u"Count", 1}, {u"Log", 2}, {u"_NewEnum", DISPID_NEWENUM}};
        return FindName(kNames, 3, names[0], ids);
    }
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                   EXCEPINFO*, UINT*) override {
        // The members here exist for their result, so a call without a place for it is refused
        // before any of them runs.
        if (result == nullptr) {
            return E_INVALIDARG;
        }
        switch (member) {
            case DISPID_NEWENUM:
                // The enumerator is given out for a property get only; a plain method call gets
                // "member not found".
                if ((flags & DISPATCH_PROPERTYGET) == 0) {
                    return DISP_E_MEMBERNOTFOUND;
                }
                result->vt = VT_UNKNOWN;
                // The enumerator's first reference goes to the result, and the enumerator in turn
                // keeps this collection alive.
                result->punkVal = new Enumerator(this, 0);
                return S_OK;
            case 1:
                if (m_integerCount) {
                    result->vt = VT_I4;
                    result->lVal = static_cast<LONG>(Size());
                } else {
                    result->vt = VT_BSTR;
                    result->bstrVal = NewBstr("not a count");
                }
                return S_OK;
            case 2:
                result->vt = VT_BSTR;
                result->bstrVal = NewBstr(m_log);
                // Reading empties the log, so the next reading covers just the Next calls made in
                // between.
                m_log.clear();
                return S_OK;
            default:
                return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    LONG m_size;
    bool m_integerCount;
    std::string m_log;
};

Enumerator::Enumerator(Collection* owner, ULONG position) : m_owner(owner), m_position(position) {
    ++g_callObjects;
    m_owner->AddRef();
}

Enumerator::~Enumerator() {
    // This may delete the collection, so nothing may use the owner after it.
    m_owner->Release();
    --g_callObjects;
}

// Copies up to the requested number and reports a short batch with S_FALSE. With 600 elements read
// in batches of 250, the log becomes "250/250 250/250 250/100" and the third call returns S_FALSE.
HRESULT Enumerator::Next(ULONG count, VARIANT* elements, ULONG* fetched) {
    ULONG got = 0;
    while (got < count && m_position < m_owner->Size()) {
        // The caller's array may hold anything on entry, and some elements set no more than their
        // type, so each one is initialised first.
        VariantInit(&elements[got]);
        m_owner->Element(m_position++, &elements[got]);
        ++got;
    }
    m_owner->Log(count, got);
    if (fetched != nullptr) {
        *fetched = got;
    }
    return got == count ? S_OK : S_FALSE;
}

HRESULT Enumerator::Skip(ULONG count) {
    // Cannot wrap below zero, because neither Next nor Skip moves the position past the size,
    // which stays fixed. With 5 elements and position 3, Skip(4) moves by 2 and returns S_FALSE.
    const ULONG left = m_owner->Size() - m_position;
    const ULONG skipped = count < left ? count : left;
    m_position += skipped;
    return skipped == count ? S_OK : S_FALSE;
}

// ---- The calls object ----

// A text for a value: "<vt in hex>:<value>", read through a reference.
std::string Describe(const VARIANT& argument) {
    VARIANT value;
    VariantInit(&value);
    char head[16];
    // The prefix shows the type as it was passed, before any reference is followed. A VT_I4 of 5
    // gives "0003:5", and the same number by reference gives "4003:5".
    std::snprintf(head, sizeof head, "%04X:", argument.vt);
    std::string text = head;
    if ((argument.vt & VT_ARRAY) != 0) {
        return text + "array";
    }
    // Error codes are written in hexadecimal, so an omitted optional argument
    // (DISP_E_PARAMNOTFOUND) reads "000A:80020004".
    if (argument.vt == VT_ERROR) {
        std::snprintf(head, sizeof head, "%08X", static_cast<unsigned>(argument.scode));
        return text + head;
    }
    // The inner value is described with its own type in brackets, for example "400C:(0003:42)".
    // Copying through the reference would lose the fact that it was wrapped.
    if (argument.vt == (VT_VARIANT | VT_BYREF)) {
        return text + "(" + Describe(*argument.pvarVal) + ")";
    }
    // Follows a reference and makes a copy of the value, so one switch serves both forms. The copy
    // owns its string or object reference and has to be cleared at the end.
    if (FAILED(VariantCopyInd(&value, &argument))) {
        return text + "?";
    }
    char number[40] = {};
    switch (value.vt) {
        case VT_EMPTY:
        case VT_NULL:
            break;
        case VT_I1:
            text += std::to_string(static_cast<int>(value.cVal));
            break;
        case VT_UI1:
            text += std::to_string(value.bVal);
            break;
        case VT_I2:
            text += std::to_string(value.iVal);
            break;
        case VT_UI2:
            text += std::to_string(value.uiVal);
            break;
        case VT_I4:
        case VT_INT:
            text += std::to_string(value.lVal);
            break;
        case VT_UI4:
        case VT_UINT:
            text += std::to_string(value.ulVal);
            break;
        case VT_I8:
            text += std::to_string(value.llVal);
            break;
        case VT_R4:
            // Nine significant digits identify any float and seventeen any double, so the text
            // shows whether a value arrived unchanged.
            std::snprintf(number, sizeof number, "%.9g", value.fltVal);
            text += number;
            break;
        case VT_R8:
        case VT_DATE:
            std::snprintf(number, sizeof number, "%.17g", value.dblVal);
            text += number;
            break;
        case VT_CY:
            // Writes the scaled integer and not the decimal amount: -1234.5678 reads
            // "0006:-12345678".
            text += std::to_string(value.cyVal.int64);
            break;
        case VT_BOOL:
            // Shows the stored number, so VARIANT_TRUE appears as -1 and a wrongly converted 1
            // would stand out.
            text += std::to_string(value.boolVal);
            break;
        case VT_BSTR:
            text += Narrow(value.bstrVal);
            break;
        case VT_DISPATCH:
        case VT_UNKNOWN:
            text += value.punkVal != nullptr ? "object" : "null";
            break;
        default:
            text += "?";
            break;
    }
    VariantClear(&value);
    return text;
}

// Changes what a by-reference argument points at, as a callee may.
void Modify(VARIANT& argument) {
    // An argument passed by value, or a reference to nothing, is left alone.
    if ((argument.vt & VT_BYREF) == 0 || argument.byref == nullptr) {
        return;
    }
    switch (argument.vt & ~VT_BYREF) {
        // Signed and unsigned types of one width share a case, since adding 1 gives the same bits
        // for both.
        case VT_I1:
        case VT_UI1:
            *argument.pbVal += 1;
            break;
        case VT_I2:
        case VT_UI2:
            *argument.piVal += 1;
            break;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_ERROR:
            *argument.plVal += 1;
            break;
        case VT_I8:
        case VT_UI8:
            *argument.pllVal += 1;
            break;
        case VT_R4:
            *argument.pfltVal *= 2;
            break;
        case VT_R8:
            *argument.pdblVal *= 2;
            break;
        case VT_CY:
            // Adds one whole currency unit, which is 10000 in the scaled integer.
            argument.pcyVal->int64 += 10000;
            break;
        case VT_DATE:
            *argument.pdate += 1;
            break;
        case VT_BOOL:
            *argument.pboolVal = *argument.pboolVal == VARIANT_TRUE ? VARIANT_FALSE : VARIANT_TRUE;
            break;
        case VT_BSTR: {
            // The old text is copied before its string is freed. For an in-out string the callee
            // frees the old one and the caller owns the replacement.
            const std::string old = Narrow(*argument.pbstrVal);
            SysFreeString(*argument.pbstrVal);
            *argument.pbstrVal = NewBstr("changed " + old);
            break;
        }
        case VT_VARIANT:
            // Frees what the cell holds before it is overwritten; otherwise a string or object in
            // it would be lost.
            VariantClear(argument.pvarVal);
            argument.pvarVal->vt = VT_I4;
            argument.pvarVal->lVal = 42;
            break;
        default:
            break;  // objects are left as they are
    }
}

// Fills an exception record later, when the caller asks.
HRESULT FillLater(EXCEPINFO* exception) {
    // Fail hands out a pointer to this function in mode 1 and sets no text itself, so the caller
    // has to call it before reading the record. The strings then belong to the caller.
    exception->bstrSource = NewBstr("Deferred source");
    exception->bstrDescription = NewBstr("Filled in later");
    exception->scode = E_FAIL;
    return S_OK;
}

// A late-bound object whose members each exercise one part of the calling code. It keeps a single
// piece of state, the value behind the "Value" property; the other members work from their
// arguments alone.
class Calls : public DispatchBase {
public:
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        static const Named kNames[] = {
            {u"Echo", kEcho},       {u"Types", kTypes},       {u"Modify", kModify},
            {u"Value", kValue},     {u"Fail", kFail},         {u"Grid", kGrid},
            {u"Nothing", kNothing}, {u"Big", kBig},           {u"NewCounter", kNewCounter},
            {u"Items", kItems},     {u"Describe", kDescribe}, {u"Replace", kReplace},
            {u"Moment", kMoment},   {u"Record", kRecord},     {u"MakePoint", kMakePoint},
        };
        // Takes one name at a time. Further names would be those of named parameters, which no
        // member here has.
        if (count != 1) {
            return DISP_E_UNKNOWNNAME;
        }
        return FindName(kNames, sizeof kNames / sizeof kNames[0], names[0], ids);
    }

    HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT*) override {
        // A missing parameter block counts as a call without arguments.
        const UINT count = params != nullptr ? params->cArgs : 0;
        VARIANT* arguments = count > 0 ? params->rgvarg : nullptr;
        // Stands in when the caller wants no result, so the members can write one without testing
        // for null.
        VARIANT ignored;
        VariantInit(&ignored);
        VARIANT* out = result != nullptr ? result : &ignored;
        switch (member) {
            case kEcho:
                // Follows a reference, so an argument passed by reference comes back as a plain
                // value.
                return count == 1 ? VariantCopyInd(out, &arguments[0]) : DISP_E_BADPARAMCOUNT;
            case kTypes: {
                std::string text;
                // Goes through the arguments as they are stored, last first. A call with 1 and
                // then "a" gives "0008:a;0003:1".
                for (UINT n = 0; n < count; ++n) {
                    text += (n > 0 ? ";" : "") + Describe(arguments[n]);
                }
                out->vt = VT_BSTR;
                out->bstrVal = NewBstr(text);
                return S_OK;
            }
            case kModify:
                for (UINT n = 0; n < count; ++n) {
                    Modify(arguments[n]);
                }
                return S_OK;
            case kReplace:
                // Puts a new counting object in each object cell, releasing the one there.
                for (UINT n = 0; n < count; ++n) {
                    if (arguments[n].vt == (VT_DISPATCH | VT_BYREF)) {
                        // A null cell is simply filled. The new object's first reference belongs
                        // to the cell, so the caller has to release it.
                        if (*arguments[n].ppdispVal != nullptr) {
                            (*arguments[n].ppdispVal)->Release();
                        }
                        *arguments[n].ppdispVal = new Counter;
                    }
                }
                return S_OK;
            case kValue:
                return Property(flags, params, out);
            case kFail:
                // The mode is read as a 32-bit integer without conversion, so the caller should
                // pass VT_I4. Without an argument the mode is 0.
                return Fail(count == 1 ? arguments[0].lVal : 0, exception);
            case kGrid:
                return Grid(out);
            case kNothing:
                return S_OK;
            case kBig:
                return Big(count == 1 ? arguments[0].lVal : 0, out);
            case kNewCounter:
                out->vt = VT_DISPATCH;
                out->pdispVal = new Counter;
                return S_OK;
            case kItems:
                if (count != 2) {
                    return DISP_E_BADPARAMCOUNT;
                }
                // Arguments come last first: the size is the first argument.
                out->vt = VT_DISPATCH;
                out->pdispVal =
                    new Collection(arguments[1].lVal, arguments[0].boolVal == VARIANT_TRUE);
                return S_OK;
            case kDescribe:
                return count == 1 ? DescribeArray(arguments[0], out) : DISP_E_BADPARAMCOUNT;
            case kRecord:
                return count == 1 ? DescribeRecord(arguments[0], out) : DISP_E_BADPARAMCOUNT;
            case kMakePoint:
                return MakePoint(out);
            case kMoment:
                out->vt = VT_DATE;
                // The whole part counts days from 30 December 1899, and 0.75 of a day is 18 hours.
                out->date = 45351.75;  // 2024-02-29 18:00
                return S_OK;
            default:
                return DISP_E_MEMBERNOTFOUND;
        }
    }

    ~Calls() override { VariantClear(&m_value); }

    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 1;
        return S_OK;
    }
    // The only entry is the type information of the widget, so a client sees the widget's
    // description on an object with other members.
    HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        return index == 0 ? WidgetTypeInfo(info) : DISP_E_BADINDEX;
    }

private:
    // A property put must name its one argument DISPID_PROPERTYPUT.
    HRESULT Property(WORD flags, DISPPARAMS* params, VARIANT* out) {
        // Put is tested before get, so a call with both flags stores. A call with neither, such as
        // a put by reference or a plain method call, ends in "member not found".
        if ((flags & DISPATCH_PROPERTYPUT) != 0) {
            if (params == nullptr || params->cNamedArgs != 1 ||
                params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
                return DISP_E_PARAMNOTOPTIONAL;
            }
            if (params->cArgs != 1) {
                return DISP_E_BADPARAMCOUNT;
            }
            // Frees the previous value and stores a copy with any reference followed, so the
            // property does not depend on the caller's variable afterwards.
            return VariantCopyInd(&m_value, &params->rgvarg[0]);
        }
        if ((flags & DISPATCH_PROPERTYGET) != 0) {
            // Clears the destination before copying, so the result must be an initialised VARIANT.
            return VariantCopy(out, &m_value);
        }
        return DISP_E_MEMBERNOTFOUND;
    }

    // Covers the ways a call can fail: 0 fills the record at once, 1 leaves a function to fill it,
    // 2 gives a description but no source. Other modes return a plain error and leave the record
    // untouched.
    static HRESULT Fail(LONG mode, EXCEPINFO* exception) {
        if (exception == nullptr) {
            return DISP_E_EXCEPTION;
        }
        switch (mode) {
            case 0:
                exception->bstrSource = NewBstr("Calls");
                exception->bstrDescription = NewBstr("It broke");
                exception->scode = E_FAIL;
                return DISP_E_EXCEPTION;
            case 1:
                exception->pfnDeferredFillIn = FillLater;
                return DISP_E_EXCEPTION;
            case 2:
                exception->bstrDescription = NewBstr("Not there");
                exception->scode = E_NOTIMPL;
                return DISP_E_EXCEPTION;
            default:
                return DISP_E_TYPEMISMATCH;
        }
    }

    // Two rows (from 1) of three columns (from 0); element "row,column".
    static HRESULT Grid(VARIANT* out) {
        // Each bound is the number of elements followed by the lowest index.
        SAFEARRAYBOUND bounds[] = {{2, 1}, {3, 0}};
        SAFEARRAY* array = SafeArrayCreate(VT_BSTR, 2, bounds);
        for (LONG row = 1; row <= 2; ++row) {
            for (LONG column = 0; column < 3; ++column) {
                LONG indices[] = {row, column};
                BSTR text = NewBstr(std::to_string(row) + "," + std::to_string(column));
                // The array stores a copy of the string, so the local one is freed right after.
                SafeArrayPutElement(array, indices, text);
                SysFreeString(text);
            }
        }
        out->vt = VT_ARRAY | VT_BSTR;
        // Ownership of the array passes to the result, and clearing that VARIANT destroys it.
        out->parray = array;
        return S_OK;
    }

    // Yields 64-bit values that do or do not fit into 32 bits. Mode 1 is 4294967301, whose low
    // half is 5, so cutting it off would look just like mode 0. Mode 2 is the largest unsigned
    // value, which would read as -1 if taken as signed.
    static HRESULT Big(LONG mode, VARIANT* out) {
        switch (mode) {
            case 0:
                out->vt = VT_I8;
                out->llVal = 5;
                break;
            case 1:
                out->vt = VT_I8;
                out->llVal = (1LL << 32) | 5;
                break;
            case 2:
                out->vt = VT_UI8;
                out->ullVal = ~0ULL;
                break;
            default:
                out->vt = VT_I8;
                out->llVal = -7;
                break;
        }
        return S_OK;
    }

    // The Point record of the widget library's.
    static HRESULT PointInfo(IRecordInfo** recordInfo) {
        // Goes from the widget's type information to its library, from there to the record's type
        // and then to its record information. Each interface is released as soon as the next step
        // has used it, before the result is tested, so failures release it too. The caller owns
        // the final reference.
        ITypeInfo* widget = nullptr;
        HRESULT result = WidgetTypeInfo(&widget);
        if (FAILED(result)) {
            return result;
        }
        ITypeLib* library = nullptr;
        UINT index = 0;
        result = widget->GetContainingTypeLib(&library, &index);
        widget->Release();
        if (FAILED(result)) {
            return result;
        }
        ITypeInfo* point = nullptr;
        result = library->GetTypeInfoOfGuid(kPointRecord, &point);
        library->Release();
        if (FAILED(result)) {
            return result;
        }
        result = GetRecordInfoFromTypeInfo(point, recordInfo);
        point->Release();
        return result;
    }

    // "x,y,label" of a Point record.
    static HRESULT DescribeRecord(const VARIANT& argument, VARIANT* out) {
        if (argument.vt != VT_RECORD || argument.pRecInfo == nullptr) {
            return DISP_E_TYPEMISMATCH;
        }
        std::string text;
        for (const char16_t* field : {u"x", u"y", u"label"}) {
            VARIANT value;
            VariantInit(&value);
            argument.pRecInfo->GetField(argument.pvRecord, field, &value);
            // Describe returns at least the type prefix, so the text is non-empty after the first
            // field and the comma test holds even for an empty value. Each field therefore carries
            // its type in the output.
            text += (text.empty() ? "" : ",") + Describe(value);
            VariantClear(&value);
        }
        out->vt = VT_BSTR;
        out->bstrVal = NewBstr(text);
        return S_OK;
    }

    // Point {3, 4, "p"}.
    static HRESULT MakePoint(VARIANT* out) {
        IRecordInfo* info = nullptr;
        const HRESULT result = PointInfo(&info);
        if (FAILED(result)) {
            return result;
        }
        // The record passes to the result together with the reference to its record information,
        // which is why neither is released here. Clearing the result needs that information to
        // free the record.
        void* record = info->RecordCreate();
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_I4;
        value.lVal = 3;
        info->PutField(INVOKE_PROPERTYPUT, record, u"x", &value);
        // The type is still VT_I4 from the first field, so only the number changes.
        value.lVal = 4;
        info->PutField(INVOKE_PROPERTYPUT, record, u"y", &value);
        value.vt = VT_BSTR;
        value.bstrVal = NewBstr("p");
        info->PutField(INVOKE_PROPERTYPUT, record, u"label", &value);
        // Frees the local string; the record keeps its own copy.
        VariantClear(&value);
        out->vt = VT_RECORD;
        out->pvRecord = record;
        out->pRecInfo = info;
        return S_OK;
    }

    // "<dimension bounds>|<elements in index order, last index fastest>".
    static HRESULT DescribeArray(const VARIANT& argument, VARIANT* out) {
        if ((argument.vt & VT_ARRAY) == 0 || argument.parray == nullptr) {
            return DISP_E_TYPEMISMATCH;
        }
        SAFEARRAY* array = argument.parray;
        const UINT dimensions = SafeArrayGetDim(array);
        std::vector<LONG> lower(dimensions), upper(dimensions);
        std::string text;
        for (UINT n = 0; n < dimensions; ++n) {
            // SafeArray calls number the dimensions from 1, the vectors here from 0.
            SafeArrayGetLBound(array, n + 1, &lower[n]);
            SafeArrayGetUBound(array, n + 1, &upper[n]);
            // Writes the lowest index and the number of elements, not the highest index. The array
            // made by Grid starts "1:2,0:3|0008:1,0 0008:1,1".
            text += (n > 0 ? "," : "") + std::to_string(lower[n]) + ":" +
                    std::to_string(upper[n] - lower[n] + 1);
        }
        text += "|";
        std::vector<LONG> index(lower);
        // Drops the array flag and leaves the element type, so 0x2008 becomes VT_BSTR.
        const VARTYPE type = static_cast<VARTYPE>(argument.vt & VT_TYPEMASK);
        bool first = true;
        for (;;) {
            VARIANT element;
            VariantInit(&element);
            // VARIANT elements are copied whole. For the others the call writes the bare value
            // into the union, so the type has to be set by hand for Describe to read the right
            // field and for the clearing below to free a string or object.
            if (type == VT_VARIANT) {
                SafeArrayGetElement(array, index.data(), &element);
            } else {
                element.vt = type;
                SafeArrayGetElement(array, index.data(), &element.llVal);
            }
            text += (first ? "" : " ") + Describe(element);
            first = false;
            VariantClear(&element);
            int n = static_cast<int>(dimensions) - 1;
            // Counts like an odometer: the last index is raised, and when it passes its upper
            // bound it returns to the lower one and the index before it is raised. In Grid's
            // array, (1,2) is followed by (2,0).
            for (; n >= 0; --n) {
                if (++index[n] <= upper[n]) {
                    break;
                }
                index[n] = lower[n];
            }
            // The carry ran past the first dimension, so all elements have been visited.
            if (n < 0) {
                break;
            }
        }
        out->vt = VT_BSTR;
        out->bstrVal = NewBstr(text);
        return S_OK;
    }

    // Zero-initialised, which is VT_EMPTY, so reading the property before any put gives an empty
    // value and the destructor has something valid to clear.
    VARIANT m_value{};
};

// A single static factory whose lifetime is that of the module. It is not reference counted, so
// AddRef and Release return fixed numbers and QueryInterface adds nothing.
class CallsFactory : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        auto* calls = new Calls;
        // The new object has its creator's reference and this adds the caller's; the release below
        // drops the first. If the interface is not supported, that release destroys the object.
        const HRESULT result = calls->QueryInterface(riid, object);
        calls->Release();
        return result;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

CallsFactory g_callsFactory;

}  // namespace

HRESULT CallsClassObject(REFIID riid, void** object) {
    return g_callsFactory.QueryInterface(riid, object);
}

// Lets a test check that all references were given back: the number should return to what it was
// before the calls.
long CallObjectCount() {
    return g_callObjects;
}

long LastCounterReferences() {
    // Gives -1 when the newest counting object is gone or none was made. The pointer holds no
    // reference, so call this while no other thread can release that object.
    Counter* counter = g_lastCounter;
    return counter != nullptr ? static_cast<long>(counter->References()) : -1;
}

}  // namespace comlink_test
