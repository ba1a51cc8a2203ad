/*
 * Converts between item objects and COM VARIANTs in both directions, including record fields and
 * safe arrays. On the way out ItemToVariant matches the item's type text against a table of type
 * names and fills the slot that row gives, handing arrays and records to their own builders; the
 * VARIANT must later go through ReleaseArgument. On the way back VariantIntoItem and
 * ElementIntoItem update an existing item, while VariantToNewItem creates one. Arrays and records
 * use the same conversions for their elements and fields, so nesting recurses. Interface
 * references are counted by hand throughout.
 */
#include "handlers/comlink/com_values.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "handlers/comlink/com_handler.h"
#include "handlers/comlink/com_handler_info.h"
#include "handlers/comlink/com_identity.h"
#include "handlers/comlink/com_type_describe.h"
#include "handlers/comlink/com_unknown_item.h"
#include "handlers/comlink/comlink_module.h"
#include "metaobj/meta_object.h"
#include "platform/com/com.h"

namespace comlink {
namespace {

using MetaObj::CMetaObjectItem;

// How a value sits in a VARIANT or a cell.
enum class Slot {
    kByte,
    kShort,
    kLong,
    kLongLong,
    kFloat,
    kDouble,
    kBool,
    kText,
    kCurrency,
    kDate,
    kObject,
    kRecord,
    kVariant
};

// A row joins a type name to the VARTYPE put into the VARIANT and to the slot that picks the union
// member. The VARTYPE need not match the name: VT_USERDEFINED travels as VT_I4.
struct NamedSlot {
    const char16_t* name;
    VARTYPE type;
    Slot slot;
};

// The type names an item's type text is matched against, in the order they are tried.
constexpr NamedSlot kNamedSlots[] = {
    {u"VT_I1", VT_I1, Slot::kByte},
    {u"VT_UI1", VT_UI1, Slot::kByte},
    {u"VT_I2", VT_I2, Slot::kShort},
    {u"VT_UI2", VT_UI2, Slot::kShort},
    {u"VT_I4", VT_I4, Slot::kLong},
    {u"VT_UI4", VT_UI4, Slot::kLong},
    {u"VT_INT", VT_INT, Slot::kLong},
    {u"VT_UINT", VT_UINT, Slot::kLong},
    {u"VT_I8", VT_I8, Slot::kLongLong},
    {u"VT_UI8", VT_UI8, Slot::kLongLong},
    {u"VT_R4", VT_R4, Slot::kFloat},
    {u"VT_R8", VT_R8, Slot::kDouble},
    {u"VT_BOOL", VT_BOOL, Slot::kBool},
    {u"VT_BSTR", VT_BSTR, Slot::kText},
    {u"VT_CY", VT_CY, Slot::kCurrency},
    {u"VT_DATE", VT_DATE, Slot::kDate},
    {u"VT_DISPATCH", VT_DISPATCH, Slot::kObject},
    {u"VT_UNKNOWN", VT_UNKNOWN, Slot::kObject},
    {u"VT_RECORD", VT_RECORD, Slot::kRecord},
    {u"VT_ERROR", VT_ERROR, Slot::kLong},
    {u"VT_USERDEFINED", VT_I4, Slot::kLong},
    {u"VT_VARIANT", VT_VARIANT, Slot::kVariant},
};

const CWideString kNullObject(u"<@NULLOBJECT>");

// The row for a type text: compared whole for a value, searched for a reference type.
const NamedSlot* FindSlot(const CWideString& text, bool search) {
    const char16_t* chars = text.GetStringOrEmpty();
    for (const NamedSlot& row : kNamedSlots) {
        // Searching finds a name inside a longer text, so "VT_BYREF|VT_I4" gives the VT_I4 row
        // where a whole comparison would find none. With two names in the text, the table order
        // decides.
        const bool match = search ? MetaObj::WideFind(chars, row.name) != nullptr
                                  : MetaObj::WideCompare(chars, row.name) == 0;
        if (match) {
            return &row;
        }
    }
    return nullptr;
}

std::string NarrowText(const CMetaObjectItem& item) {
    CWideString text;
    item.GetValueText(text);
    return text.IsEmpty() ? std::string() : corvane::com::NarrowFromWide(text.GetString());
}

CWideString ItemText(const CMetaObjectItem& item) {
    CWideString text;
    item.GetValueText(text);
    return text;
}

// Asks for the numeric item classes in turn and falls back to the leading decimal digits of the
// item's text, so "12abc" gives 12. FillSlot narrows the result to its slot.
int64_t ItemInteger(const CMetaObjectItem& item) {
    if (auto* value = dynamic_cast<const MetaObj::CMetaObjectInt*>(&item)) {
        return value->GetValue();
    }
    if (auto* value = dynamic_cast<const MetaObj::CMetaObjectEnum*>(&item)) {
        return value->GetValue();
    }
    if (auto* value = dynamic_cast<const MetaObj::CMetaObjectUnknown*>(&item)) {
        return value->GetValue();
    }
    if (auto* value = dynamic_cast<const MetaObj::CMetaObjectChar*>(&item)) {
        return value->GetValue();
    }
    if (auto* value = dynamic_cast<const MetaObj::CMetaObjectBool*>(&item)) {
        return value->GetValue() != 0 ? 1 : 0;
    }
    if (auto* value = dynamic_cast<const MetaObj::CMetaObjectReal*>(&item)) {
        const double real = value->GetValue();
        // Casting a double outside the int64_t range is undefined, so values beyond 9.2e18 either
        // way, just inside the limit of about 9.22e18, give 0. NaN fails both comparisons and
        // gives 0 too. In range the fraction is cut off: -3.9 becomes -3.
        return real > -9.2e18 && real < 9.2e18 ? static_cast<int64_t>(real) : 0;
    }
    const std::string text = NarrowText(item);
    return std::strtoll(text.c_str(), nullptr, 10);
}

double ItemDouble(const CMetaObjectItem& item) {
    if (auto* value = dynamic_cast<const MetaObj::CMetaObjectReal*>(&item)) {
        return value->GetValue();
    }
    if (item.GetTypeDesc().GetKind() == MetaObj::kTypeString ||
        dynamic_cast<const MetaObj::CMetaObjectString*>(&item) != nullptr) {
        // from_chars reads the '.' form whatever the process locale says.
        const std::string text = NarrowText(item);
        // from_chars leaves its target alone when nothing parses, so this 0.0 is the result for an
        // empty or non-numeric text. It skips no leading spaces: " 1.5" gives 0, while "1.5x"
        // gives 1.5.
        double value = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    }
    return static_cast<double>(ItemInteger(item));
}

// A string item is true only for the four spellings compared here, so "yes" and "2" are false.
// Items that are neither Bool nor string are true when ItemInteger gives anything but 0.
bool ItemBool(const CMetaObjectItem& item) {
    if (auto* value = dynamic_cast<const MetaObj::CMetaObjectBool*>(&item)) {
        return value->GetValue() == 1;
    }
    if (dynamic_cast<const MetaObj::CMetaObjectString*>(&item) != nullptr) {
        const std::string text = NarrowText(item);
        return text == "true" || text == "True" || text == "TRUE" || text == "1";
    }
    return ItemInteger(item) != 0;
}

// The object's pointer with a reference for the VARIANT. Only a COM handler of this plug-in holds
// an interface pointer; another handler's native object (a Java reference, say) is not one.
bool ItemObject(CMetaObjectItem& item, IUnknown** object) {
    auto* objectItem = dynamic_cast<MetaObj::CMetaObjectObject*>(&item);
    if (objectItem == nullptr) {
        return false;
    }
    auto* handler = dynamic_cast<CMetaObjectCOMHandler*>(objectItem->GetProxy().GetHandler());
    if (handler == nullptr) {
        return false;
    }
    *object = static_cast<IDispatch*>(handler->GetNativeObject());
    // A handler that holds no object passes null on, which still counts as success.
    if (*object != nullptr) {
        (*object)->AddRef();
    }
    return true;
}

// An empty text still gives an allocated, empty BSTR, so a null result means that the allocation
// failed. The caller owns the string.
BSTR NewText(const CWideString& text) {
    return SysAllocString(text.GetStringOrEmpty());
}

// COM treats a null BSTR as an empty string, so both give an empty text here. The BSTR stays the
// caller's; TakeText is the form that frees it.
CWideString TextOf(BSTR text) {
    return CWideString(text != nullptr ? text : u"");
}

// Takes the BSTR: the text, then the string is freed.
CWideString TakeText(BSTR text) {
    CWideString result = TextOf(text);
    SysFreeString(text);
    return result;
}

// Writes the item's value in the slot's form to `value`, which is a VARIANT's value area or a
// cell. `area` must be at least the size of a VARIANT's value area.
bool FillSlot(const NamedSlot& row, CMetaObjectItem& item, VARIANT* holder, LCID locale) {
    // Only the union member is written. The caller sets vt, because a by-reference cell keeps its
    // type in the outer VARIANT. The locale matters only to the currency and date slots, which are
    // parsed from text.
    switch (row.slot) {
        case Slot::kByte:
            // Narrowing keeps the low bits: 300 (0x12C) becomes 44 (0x2C) in a byte.
            holder->bVal = static_cast<BYTE>(ItemInteger(item));
            return true;
        case Slot::kShort:
            holder->iVal = static_cast<SHORT>(ItemInteger(item));
            return true;
        case Slot::kLong:
            holder->lVal = static_cast<LONG>(ItemInteger(item));
            return true;
        case Slot::kLongLong:
            holder->llVal = ItemInteger(item);
            return true;
        case Slot::kFloat:
            holder->fltVal = static_cast<FLOAT>(ItemDouble(item));
            return true;
        case Slot::kDouble:
            holder->dblVal = ItemDouble(item);
            return true;
        case Slot::kBool:
            holder->boolVal = ItemBool(item) ? VARIANT_TRUE : VARIANT_FALSE;
            return true;
        case Slot::kText:
            holder->bstrVal = NewText(ItemText(item));
            return holder->bstrVal != nullptr;
        case Slot::kCurrency:
            return SUCCEEDED(VarCyFromStr(ItemText(item).GetStringOrEmpty(), locale,
                                          LOCALE_NOUSEROVERRIDE, &holder->cyVal));
        case Slot::kDate:
            return SUCCEEDED(VarDateFromStr(ItemText(item).GetStringOrEmpty(), locale,
                                            VAR_DATEVALUEONLY, &holder->date));
        case Slot::kObject:
            // The reference that ItemObject took now belongs to the holder, and whoever disposes
            // of the holder must release it.
            return ItemObject(item, &holder->punkVal);
        case Slot::kRecord:
            // Records are made whole by StructToRecord, never placed in a cell.
            return false;
        case Slot::kVariant:
            return false;
    }
    return false;
}

// The zeroed memory reads as a VT_EMPTY VARIANT. ReleaseArgument returns it with std::free, so it
// has to come from calloc and not from new. Null means out of memory.
VARIANT* NewCell() {
    auto* cell = static_cast<VARIANT*>(std::calloc(1, sizeof(VARIANT)));
    return cell;
}

// The element at the iterator into a typed buffer for SafeArrayPutElement.
bool PutElement(SAFEARRAY* array, LONG* indices, VARTYPE type, CMetaObjectItem* element) {
    if (element == nullptr) {
        return true;  // the element stays zero
    }
    // An array of VARIANTs takes whole VARIANTs, so the element is converted by its own type. The
    // array stores a copy, hence the temporary is released whether or not the put succeeded.
    if (type == VT_VARIANT) {
        VARIANT value;
        if (!ItemToVariant(element, &value)) {
            return false;
        }
        const bool done = SUCCEEDED(SafeArrayPutElement(array, indices, &value));
        ReleaseArgument(&value);
        return done;
    }
    const NamedSlot* row = nullptr;
    for (const NamedSlot& candidate : kNamedSlots) {
        if (candidate.type == type) {
            row = &candidate;
            break;
        }
    }
    if (row == nullptr || row->slot == Slot::kRecord || row->slot == Slot::kVariant) {
        return false;
    }
    VARIANT holder;
    VariantInit(&holder);
    if (!FillSlot(*row, *element, &holder, LOCALE_USER_DEFAULT)) {
        return false;
    }
    // SafeArrayPutElement wants a pointer to the value for plain types, but for a BSTR or an
    // interface it wants that pointer itself. One address suits all plain slots because the union
    // members share their start.
    void* value = &holder.llVal;
    if (row->slot == Slot::kText) {
        value = holder.bstrVal;
    } else if (row->slot == Slot::kObject) {
        value = holder.punkVal;
    }
    const bool done = SUCCEEDED(SafeArrayPutElement(array, indices, value));
    // The array took its own copy of a text or a reference.
    if (row->slot == Slot::kText) {
        SysFreeString(holder.bstrVal);
    } else if (row->slot == Slot::kObject && holder.punkVal != nullptr) {
        holder.punkVal->Release();
    }
    return done;
}

// Consumes the caller's reference on every path: it is released when no item can be made and
// otherwise passed to NewAttachedHandler. A null object, or a handler that cannot be allocated,
// still gives an item, only without a handler.
MetaObj::CMetaObjectObject* NewObjectItem(IUnknown* object) {
    auto* item = new (std::nothrow) MetaObj::CMetaObjectObject;
    if (item == nullptr) {
        if (object != nullptr) {
            object->Release();
        }
        return nullptr;
    }
    if (CMetaObjectCOMHandler* handler = NewAttachedHandler(object)) {
        item->GetProxy().SetHandler(handler);
    }
    item->SetAuxFlag(1);
    return item;
}

// Replaces an Object item's handler by one for the object (taking the caller's reference).
bool AttachToItem(CMetaObjectItem* item, IUnknown* object) {
    // The reference is given up even when the item is no Object item, so a caller that did AddRef
    // first must not release again after a failure.
    auto* objectItem = dynamic_cast<MetaObj::CMetaObjectObject*>(item);
    if (objectItem == nullptr) {
        if (object != nullptr) {
            object->Release();
        }
        return false;
    }
    // The old handler goes first; with a null object nothing replaces it.
    objectItem->GetProxy().ReleaseHandler();
    if (CMetaObjectCOMHandler* handler = NewAttachedHandler(object)) {
        objectItem->GetProxy().SetHandler(handler);
    }
    item->SetAuxFlag(1);
    return true;
}

// An integer into whatever value kind the item is.
void SetItemInteger(CMetaObjectItem* item, int64_t value) {
    // The numeric targets narrow the number to their own type, so a caller that must not lose high
    // bits checks first, as VariantIntoItem does with FitsInt for Int items. Items of other
    // classes receive the decimal text.
    if (auto* target = dynamic_cast<MetaObj::CMetaObjectInt*>(item)) {
        target->SetValue(static_cast<int32_t>(value));
    } else if (auto* target = dynamic_cast<MetaObj::CMetaObjectEnum*>(item)) {
        target->SetValue(static_cast<int32_t>(value));
    } else if (auto* target = dynamic_cast<MetaObj::CMetaObjectUnknown*>(item)) {
        target->SetValue(static_cast<uint32_t>(value));
    } else if (auto* target = dynamic_cast<MetaObj::CMetaObjectChar*>(item)) {
        target->SetValue(static_cast<char16_t>(value));
    } else if (auto* target = dynamic_cast<MetaObj::CMetaObjectBool*>(item)) {
        target->SetValue(value != 0 ? 1 : 0);
    } else if (auto* target = dynamic_cast<MetaObj::CMetaObjectReal*>(item)) {
        target->SetValue(static_cast<double>(value));
    } else {
        item->SetValueText(CWideString(std::to_string(value).c_str()));
    }
}

void SetItemDouble(CMetaObjectItem* item, double value) {
    if (auto* target = dynamic_cast<MetaObj::CMetaObjectReal*>(item)) {
        target->SetValue(value);
        return;
    }
    // The initial null matters when the conversion fails: TakeText then gives the item an empty
    // text.
    BSTR text = nullptr;
    VarBstrFromR8(value, LOCALE_USER_DEFAULT, 0, &text);
    item->SetValueText(TakeText(text));
}

void SetItemBool(CMetaObjectItem* item, bool value) {
    if (auto* target = dynamic_cast<MetaObj::CMetaObjectBool*>(item)) {
        target->SetValue(value ? 1 : 0);
        return;
    }
    SetItemInteger(item, value ? 1 : 0);
}

// Tells whether a 64-bit value survives the cast to int32_t: 2147483647 fits, 2147483648 does not.
bool FitsInt(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() &&
           value <= std::numeric_limits<int32_t>::max();
}

// The inner VARIANT of a VT_VARIANT out-argument as the item's text.
void InnerVariantIntoItem(const VARIANT& inner, CMetaObjectItem* item) {
    constexpr LCID kLocale = LOCALE_USER_DEFAULT;
    constexpr ULONG kFlags = LOCALE_NOUSEROVERRIDE;
    BSTR text = nullptr;
    HRESULT result = E_FAIL;
    // A type without a case leaves the item as it was, and so does a failed conversion, since the
    // text is set only on success.
    switch (inner.vt) {
        case VT_I2:
            result = VarBstrFromI2(inner.iVal, kLocale, kFlags, &text);
            break;
        case VT_I4:
            result = VarBstrFromI4(inner.lVal, kLocale, kFlags, &text);
            break;
        case VT_INT:
            result = VarBstrFromInt(inner.intVal, kLocale, kFlags, &text);
            break;
        case VT_R4:
            result = VarBstrFromR4(inner.fltVal, kLocale, kFlags, &text);
            break;
        case VT_R8:
            result = VarBstrFromR8(inner.dblVal, kLocale, kFlags, &text);
            break;
        case VT_CY:
            result = VarBstrFromCy(inner.cyVal, kLocale, kFlags, &text);
            break;
        case VT_BOOL:
            result = VarBstrFromBool(inner.boolVal, kLocale, kFlags, &text);
            break;
        case VT_I1:
            result = VarBstrFromI1(inner.cVal, kLocale, kFlags, &text);
            break;
        case VT_UI1:
            result = VarBstrFromUI1(inner.bVal, kLocale, kFlags, &text);
            break;
        case VT_UI2:
            result = VarBstrFromUI2(inner.uiVal, kLocale, kFlags, &text);
            break;
        case VT_UI4:
            result = VarBstrFromUI4(inner.ulVal, kLocale, kFlags, &text);
            break;
        case VT_UINT:
            result = VarBstrFromUInt(inner.uintVal, kLocale, kFlags, &text);
            break;
        case VT_DATE:
            result = VarBstrFromDate(inner.date, kLocale, VAR_DATEVALUEONLY, &text);
            break;
        case VT_BSTR:
            // The string still belongs to the inner VARIANT, so it is copied with TextOf; TakeText
            // would free it, and clearing the VARIANT would then free it again.
            item->SetValueText(TextOf(inner.bstrVal));
            return;
        default:
            return;
    }
    if (SUCCEEDED(result)) {
        item->SetValueText(TakeText(text));
    }
}

// SafeArrayGetElement writes as many bytes as the array's element size, so T must have the width
// of the element type. The result is a copy: the caller owns a BSTR, holds a reference to an
// interface and must clear a VARIANT.
template <typename T>
bool GetElement(SAFEARRAY* array, LONG* indices, T* value) {
    return SUCCEEDED(SafeArrayGetElement(array, indices, value));
}

// One element of a safe array as a new item; null leaves the element empty.
CMetaObjectItem* ElementItem(SAFEARRAY* array, LONG* indices, VARTYPE type) {
    // Allocations here use plain new, so running out of memory throws std::bad_alloc, which
    // SafeArrayToArrayItem catches for each element. A failed read and a type without a case both
    // give null.
    switch (type) {
        case VT_I2: {
            SHORT value = 0;
            return GetElement(array, indices, &value) ? new MetaObj::CMetaObjectInt(value)
                                                      : nullptr;
        }
        case VT_UI2: {
            USHORT value = 0;
            return GetElement(array, indices, &value) ? new MetaObj::CMetaObjectInt(value)
                                                      : nullptr;
        }
        case VT_I4:
        case VT_ERROR:
        case VT_UI4:
        case VT_INT:
        case VT_UINT: {
            LONG value = 0;
            return GetElement(array, indices, &value) ? new MetaObj::CMetaObjectInt(value)
                                                      : nullptr;
        }
        case VT_R4: {
            FLOAT value = 0;
            return GetElement(array, indices, &value) ? new MetaObj::CMetaObjectReal(value)
                                                      : nullptr;
        }
        case VT_R8: {
            DOUBLE value = 0;
            return GetElement(array, indices, &value) ? new MetaObj::CMetaObjectReal(value)
                                                      : nullptr;
        }
        case VT_CY: {
            CY value{};
            BSTR text = nullptr;
            if (!GetElement(array, indices, &value) ||
                FAILED(VarBstrFromCy(value, LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, &text))) {
                return nullptr;
            }
            auto* item = new MetaObj::CMetaObjectCurrency;
            item->SetValue(TakeText(text));
            return item;
        }
        case VT_DATE: {
            DATE value = 0;
            BSTR text = nullptr;
            if (!GetElement(array, indices, &value) ||
                FAILED(VarBstrFromDate(value, LOCALE_USER_DEFAULT, VAR_DATEVALUEONLY, &text))) {
                return nullptr;
            }
            auto* item = new MetaObj::CMetaObjectDate;
            item->SetValue(TakeText(text));
            return item;
        }
        case VT_BSTR: {
            BSTR value = nullptr;
            if (!GetElement(array, indices, &value)) {
                return nullptr;
            }
            auto* item = new MetaObj::CMetaObjectString;
            item->SetValue(TakeText(value));
            return item;
        }
        case VT_DISPATCH:
        case VT_UNKNOWN: {
            IUnknown* value = nullptr;
            if (!GetElement(array, indices, &value)) {
                return nullptr;
            }
            if (type == VT_UNKNOWN) {
                // An interface without automation has no handler; its address is all there is.
                auto* item = new MetaObj::CMetaObjectUnknown(
                    static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value)));
                // The item keeps only the low 32 bits of the address, not the interface, so the
                // reference that came with the element is dropped here.
                if (value != nullptr) {
                    value->Release();
                }
                return item;
            }
            // The reference that came with the element passes to the new item.
            return NewObjectItem(value);
        }
        case VT_BOOL: {
            VARIANT_BOOL value = 0;
            return GetElement(array, indices, &value)
                       ? new MetaObj::CMetaObjectBool(value == VARIANT_TRUE ? 1 : 0)
                       : nullptr;
        }
        case VT_I1: {
            CHAR value = 0;
            // The byte is sign-extended before it becomes a character: 0x41 stays 0x41, while 0xFF
            // goes through -1 to 0xFFFF. VariantIntoItem and ElementIntoItem widen VT_I1 the same
            // way.
            return GetElement(array, indices, &value)
                       ? new MetaObj::CMetaObjectChar(static_cast<char16_t>(
                             static_cast<int16_t>(static_cast<signed char>(value))))
                       : nullptr;
        }
        case VT_UI1: {
            BYTE value = 0;
            return GetElement(array, indices, &value) ? new MetaObj::CMetaObjectChar(value)
                                                      : nullptr;
        }
        case VT_VARIANT: {
            VARIANT value;
            VariantInit(&value);
            if (!GetElement(array, indices, &value)) {
                return nullptr;
            }
            // VariantToNewItem takes texts and references of its own, so the temporary can be
            // cleared afterwards. An element that is itself an array comes back here through
            // SafeArrayToArrayItem.
            CMetaObjectItem* item = VariantToNewItem(&value);
            VariantClear(&value);
            return item;
        }
        default:
            return nullptr;
    }
}

}  // namespace

// Takes over the caller's reference: it ends up in the handler, or is released when no handler can
// be allocated, so the caller must not release it after the call. A null object gives a null
// handler.
CMetaObjectCOMHandler* NewAttachedHandler(IUnknown* object) {
    if (object == nullptr) {
        return nullptr;
    }
    auto* handler = new (std::nothrow) CMetaObjectCOMHandler;
    if (handler == nullptr) {
        object->Release();
        return nullptr;
    }
    // The handler's calls go through IDispatch; an object that has none still keeps its
    // reference in the handler, which only releases it.
    void* dispatch = nullptr;
    // QueryInterface adds a reference of its own, so the original one is released and the
    // IDispatch takes its place; the handler receives one reference either way.
    if (SUCCEEDED(object->QueryInterface(IID_IDispatch, &dispatch)) && dispatch != nullptr) {
        object->Release();
        object = static_cast<IDispatch*>(dispatch);
    }
    handler->AttachNativeObject(static_cast<IDispatch*>(object), nullptr);
    HandlerInfo().AddHandler(handler);
    return handler;
}

CWideString ItemTypeText(const CMetaObjectItem& item) {
    const MetaObj::CTypeDesc& type = item.GetTypeDesc();
    // An Enum is VT_I4 whatever its second name says. A bare VT_BYREF names no type that the table
    // knows, so it becomes VT_DISPATCH, as does an Object with no name; other texts pass
    // unchanged.
    if (type.GetKind() == MetaObj::kTypeEnum) {
        return CWideString(u"VT_I4");
    }
    if (type.GetSecondName().Compare(u"VT_BYREF") == 0) {
        return CWideString(u"VT_DISPATCH");
    }
    if (type.GetSecondName().IsEmpty() && type.GetKind() == MetaObj::kTypeObject) {
        return CWideString(u"VT_DISPATCH");
    }
    return type.GetSecondName();
}

// The cases are tried in a fixed order: omitted, array, null marker, by reference, then by value.
// Arrays come before the lookup because the table has only element names. The VARIANT is
// initialised first, so after a false result it is still fit for ReleaseArgument, which
// StructToRecord relies on.
bool ItemToVariant(CMetaObjectItem* item, VARIANT* variant, IDispatch* target) {
    VariantInit(variant);
    if (item == nullptr) {
        return false;
    }
    // COM marks a left-out optional argument with VT_ERROR and DISP_E_PARAMNOTFOUND. An omitted
    // item that does have a value goes on as a normal argument.
    if (item->IsOmitted() && item->HasNoValue()) {
        variant->vt = VT_ERROR;
        variant->scode = DISP_E_PARAMNOTFOUND;
        return true;
    }
    const MetaObj::CTypeDesc& type = item->GetTypeDesc();
    const int32_t direction = item->GetDirection();
    if (type.GetArrayBounds() != nullptr && type.GetArrayBounds()->GetCount() > 0) {
        if (direction != MetaObj::kInBound && direction != MetaObj::kInOutBound) {
            return false;
        }
        auto* array = dynamic_cast<MetaObj::CMetaObjectArray*>(item);
        return array != nullptr && ArrayItemToSafeArray(array, variant);
    }
    if (MetaObj::WideCompareNoCase(item->GetValueExpression().GetStringOrEmpty(),
                                   kNullObject.GetString()) == 0) {
        variant->vt = VT_NULL;
        return true;
    }
    const CWideString text = ItemTypeText(*item);
    const bool byReference = type.GetByReference() != 0;
    // A by-reference text may carry more than the type name, so it is searched; a by-value text
    // has to match in full.
    const NamedSlot* row = FindSlot(text, byReference);
    if (byReference) {
        if (row == nullptr && type.GetKind() == MetaObj::kTypeObject) {
            row = FindSlot(CWideString(u"VT_DISPATCH"), false);
        }
        if (row == nullptr || row->slot == Slot::kRecord) {
            return false;
        }
        VARIANT* cell = NewCell();
        if (cell == nullptr) {
            return false;
        }
        if (row->slot == Slot::kVariant) {
            // Whatever the item is, its text travels as a string inside the inner VARIANT. If the
            // callee puts another type there, InnerVariantIntoItem can read it back.
            cell->vt = VT_BSTR;
            cell->bstrVal = NewText(ItemText(*item));
        } else if (!FillSlot(*row, *item, cell, LOCALE_USER_DEFAULT)) {
            std::free(cell);
            return false;
        }
        // The cell is a VARIANT's value area; a VT_VARIANT reference points at the whole cell.
        variant->vt = static_cast<VARTYPE>(row->type | VT_BYREF);
        variant->byref = row->slot == Slot::kVariant ? static_cast<void*>(cell)
                                                     : static_cast<void*>(&cell->llVal);
        return true;
    }
    // No row matches the name, so the kind decides. An Unknown item goes out as VT_UI4 with its 32
    // bits; kinds other than that, Enum and Object fail.
    if (row == nullptr) {
        switch (type.GetKind()) {
            case MetaObj::kTypeEnum:
                row = FindSlot(CWideString(u"VT_I4"), false);
                break;
            case MetaObj::kTypeObject:
                row = FindSlot(CWideString(u"VT_DISPATCH"), false);
                break;
            case MetaObj::kTypeUnknown:
                variant->vt = VT_UI4;
                variant->ulVal = static_cast<ULONG>(ItemInteger(*item));
                return true;
            default:
                return false;
        }
    }
    if (row->slot == Slot::kVariant) {
        variant->vt = VT_BSTR;
        variant->bstrVal = NewText(ItemText(*item));
        return variant->bstrVal != nullptr;
    }
    if (row->slot == Slot::kObject && type.GetKind() != MetaObj::kTypeObject) {
        return false;
    }
    if (row->slot == Slot::kRecord) {
        return StructToRecord(item, target, variant);
    }
    VARIANT value;
    VariantInit(&value);
    // The value is built in a local VARIANT and handed over whole, so a failed conversion leaves
    // the caller's VARIANT empty. The type comes from the row, which sends VT_USERDEFINED out as
    // VT_I4.
    if (!FillSlot(*row, *item, &value, LOCALE_SYSTEM_DEFAULT)) {
        return false;
    }
    value.vt = row->type;
    *variant = value;
    return true;
}

// Counterpart of ItemToVariant. By-reference VARIANTs must come from there, because their cell is
// freed as memory from NewCell; one that points at a variable of the caller must not be passed.
// Other VARIANTs go through VariantClear, which frees strings, arrays, records and references.
void ReleaseArgument(VARIANT* variant) {
    if (variant == nullptr) {
        return;
    }
    if ((variant->vt & VT_BYREF) == 0) {
        VariantClear(variant);
        return;
    }
    const auto type = static_cast<VARTYPE>(variant->vt & ~VT_BYREF);
    void* cellValue = variant->byref;
    VARIANT* cell = nullptr;
    // A VT_VARIANT reference points at the start of the cell, so no offset is subtracted, and the
    // cell carries a type that VariantClear can act on.
    if (type == VT_VARIANT) {
        cell = static_cast<VARIANT*>(cellValue);
        VariantClear(cell);
    } else if (cellValue != nullptr) {
        // Steps back from the value area to the start that calloc returned: with the area at
        // offset 8, a byref of 0x1008 gives a cell at 0x1000. The cell's own vt is still 0, so
        // VariantClear would free nothing and the outer type decides what to release.
        cell = reinterpret_cast<VARIANT*>(static_cast<char*>(cellValue) - offsetof(VARIANT, llVal));
        if (type == VT_BSTR) {
            SysFreeString(cell->bstrVal);
        } else if ((type == VT_DISPATCH || type == VT_UNKNOWN) && cell->punkVal != nullptr) {
            cell->punkVal->Release();
        }
    }
    std::free(cell);
    VariantInit(variant);
}

// Updates an existing item, and only when the VARIANT has the very type the item's text names: a
// VT_I2 for a VT_I4 item gives kFailed, with no coercion. The item keeps its class, and the
// setters fit the value to it. The VARIANT stays the caller's to release.
Conversion VariantIntoItem(const VARIANT* variant, CMetaObjectItem* item) {
    if (variant == nullptr || item == nullptr) {
        return Conversion::kFailed;
    }
    const NamedSlot* row = FindSlot(ItemTypeText(*item), true);
    if (row == nullptr || row->slot == Slot::kRecord) {
        return Conversion::kFailed;
    }
    const bool byReference = (variant->vt & VT_BYREF) != 0;
    // Strips the flag so that VT_BYREF|VT_I4 (0x4003) compares as VT_I4 (3).
    const auto type = static_cast<VARTYPE>(variant->vt & ~VT_BYREF);
    if (type != row->type) {
        return Conversion::kFailed;
    }
    if (byReference && variant->byref == nullptr) {
        return Conversion::kFailed;
    }
    if (row->slot == Slot::kVariant) {
        if (byReference) {
            InnerVariantIntoItem(*variant->pvarVal, item);
        } else {
            InnerVariantIntoItem(*variant, item);
        }
        return Conversion::kDone;
    }
    // A by-reference value lies in its cell with the layout of a VARIANT's value area.
    const VARIANT* holder =
        byReference ? reinterpret_cast<const VARIANT*>(static_cast<const char*>(variant->byref) -
                                                       offsetof(VARIANT, llVal))
                    : variant;
    switch (row->type) {
        case VT_I1:
            SetItemInteger(item, static_cast<char16_t>(
                                     static_cast<int16_t>(static_cast<signed char>(holder->bVal))));
            break;
        case VT_UI1:
            SetItemInteger(item, holder->bVal);
            break;
        case VT_I2:
            SetItemInteger(item, holder->iVal);
            break;
        case VT_UI2:
            SetItemInteger(item, holder->uiVal);
            break;
        case VT_I8:
        case VT_UI8: {
            // SetItemInteger takes a signed 64-bit number, so a VT_UI8 with the top bit set is
            // refused rather than turned negative. Int items hold 32 bits, so 3000000000 gives
            // kOutOfRange for them, while a string item can show it.
            if (row->type == VT_UI8 && holder->ullVal > static_cast<ULONGLONG>(INT64_MAX)) {
                return Conversion::kOutOfRange;
            }
            if (dynamic_cast<MetaObj::CMetaObjectInt*>(item) != nullptr &&
                !FitsInt(holder->llVal)) {
                return Conversion::kOutOfRange;
            }
            SetItemInteger(item, holder->llVal);
            break;
        }
        case VT_R4:
            SetItemDouble(item, holder->fltVal);
            break;
        case VT_R8:
            SetItemDouble(item, holder->dblVal);
            break;
        case VT_BOOL:
            // VARIANT_TRUE is -1, and only that exact value counts as true.
            SetItemBool(item, holder->boolVal == VARIANT_TRUE);
            break;
        case VT_BSTR:
            item->SetValueText(TextOf(holder->bstrVal));
            break;
        case VT_CY: {
            BSTR text = nullptr;
            if (FAILED(VarBstrFromCy(holder->cyVal, LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE,
                                     &text))) {
                return Conversion::kFailed;
            }
            item->SetValueText(TakeText(text));
            break;
        }
        case VT_DATE: {
            BSTR text = nullptr;
            if (FAILED(
                    VarBstrFromDate(holder->date, LOCALE_USER_DEFAULT, VAR_DATEVALUEONLY, &text))) {
                return Conversion::kFailed;
            }
            item->SetValueText(TakeText(text));
            break;
        }
        case VT_DISPATCH:
        case VT_UNKNOWN:
            // For an item that is no Object, the interface is stored as the low 32 bits of its
            // address, as in ElementItem. No reference is taken, so the number does not keep the
            // object alive.
            if (row->type == VT_UNKNOWN && type == VT_UNKNOWN &&
                dynamic_cast<MetaObj::CMetaObjectObject*>(item) == nullptr) {
                SetItemInteger(item, static_cast<int64_t>(static_cast<uint32_t>(
                                         reinterpret_cast<uintptr_t>(holder->punkVal))));
                break;
            }
            // The handler takes a reference of its own: the argument keeps (and later
            // releases) the one it holds.
            if (holder->punkVal != nullptr) {
                holder->punkVal->AddRef();
            }
            if (!AttachToItem(item, holder->punkVal)) {
                return Conversion::kFailed;
            }
            break;
        default:
            SetItemInteger(item, holder->lVal);
            break;
    }
    return Conversion::kDone;
}

// Creates the item class that fits the VARIANT's type, where VariantIntoItem is bound to the item
// it is given. Null can mean a void value, a failed conversion or lack of memory; outcome singles
// out only a 64-bit number that does not fit, as kOutOfRange. The caller still has to clear the
// VARIANT.
CMetaObjectItem* VariantToNewItem(const VARIANT* variant, Conversion* outcome) {
    if (outcome != nullptr) {
        *outcome = Conversion::kDone;
    }
    if (variant == nullptr) {
        return nullptr;
    }
    if ((variant->vt & VT_BYREF) != 0) {
        VARIANT value;
        VariantInit(&value);
        // VariantCopyInd follows the reference and makes an owned copy, so the recursive call sees
        // a type without VT_BYREF.
        if (FAILED(VariantCopyInd(&value, variant))) {
            return nullptr;
        }
        CMetaObjectItem* item = VariantToNewItem(&value, outcome);
        VariantClear(&value);
        return item;
    }
    if ((variant->vt & VT_ARRAY) != 0) {
        // The mask keeps the element type and drops the flags: VT_ARRAY|VT_I4 is 0x2003 and gives
        // 3, VT_I4.
        return SafeArrayToArrayItem(variant->parray,
                                    static_cast<VARTYPE>(variant->vt & VT_TYPEMASK));
    }
    const VARTYPE type = variant->vt;
    CMetaObjectItem* item = nullptr;
    try {
        switch (VarTypeKind(type)) {
            case MetaObj::kTypeInt: {
                int64_t value = variant->lVal;
                if (type == VT_I2) {
                    value = variant->iVal;
                } else if (type == VT_UI2) {
                    value = variant->uiVal;
                } else if (type == VT_I8 || type == VT_UI8) {
                    // VT_UI8 is compared unsigned: read as signed, 0xFFFFFFFFFFFFFFFF would be -1
                    // and seem to fit. Once the check has passed, llVal and ullVal hold the same
                    // number.
                    const bool fits =
                        type == VT_I8 ? FitsInt(variant->llVal) : variant->ullVal <= INT32_MAX;
                    if (!fits) {
                        if (outcome != nullptr) {
                            *outcome = Conversion::kOutOfRange;
                        }
                        return nullptr;
                    }
                    value = variant->llVal;
                }
                item = new MetaObj::CMetaObjectInt(static_cast<int32_t>(value));
                break;
            }
            case MetaObj::kTypeReal: {
                double value = type == VT_R4 ? variant->fltVal : variant->dblVal;
                // A DECIMAL is laid over the VARIANT itself and not in dblVal, so it is converted
                // through VT_R8; if that fails the value is 0.
                if (type == VT_DECIMAL) {
                    VARIANT real;
                    VariantInit(&real);
                    value =
                        SUCCEEDED(VariantChangeType(&real, variant, 0, VT_R8)) ? real.dblVal : 0.0;
                }
                item = new MetaObj::CMetaObjectReal(value);
                break;
            }
            case MetaObj::kTypeString: {
                auto* text = new MetaObj::CMetaObjectString;
                if (type == VT_LPSTR) {
                    const auto* narrow = static_cast<const char*>(variant->byref);
                    text->SetValue(CWideString(narrow != nullptr ? narrow : ""));
                } else {
                    text->SetValue(TextOf(variant->bstrVal));
                }
                item = text;
                break;
            }
            case MetaObj::kTypeChar:
                item = new MetaObj::CMetaObjectChar(variant->bVal);
                break;
            case MetaObj::kTypeBool:
                item = new MetaObj::CMetaObjectBool(variant->boolVal == VARIANT_TRUE ? 1 : 0);
                break;
            case MetaObj::kTypeDate: {
                BSTR text = nullptr;
                if (FAILED(VarBstrFromDate(variant->date, LOCALE_SYSTEM_DEFAULT, VAR_DATEVALUEONLY,
                                           &text))) {
                    return nullptr;
                }
                auto* date = new MetaObj::CMetaObjectDate;
                date->SetValue(TakeText(text));
                item = date;
                break;
            }
            case MetaObj::kTypeCurrency: {
                BSTR text = nullptr;
                if (FAILED(VarBstrFromCy(variant->cyVal, LOCALE_SYSTEM_DEFAULT,
                                         LOCALE_NOUSEROVERRIDE, &text))) {
                    return nullptr;
                }
                auto* currency = new MetaObj::CMetaObjectCurrency;
                currency->SetValue(TakeText(text));
                item = currency;
                break;
            }
            case MetaObj::kTypeEnum:
                item = new MetaObj::CMetaObjectEnum(variant->lVal);
                break;
            case MetaObj::kTypeObject:
                // NewObjectItem consumes a reference while the VARIANT keeps its own, so one is
                // added first.
                if (variant->punkVal != nullptr) {
                    variant->punkVal->AddRef();
                }
                return NewObjectItem(variant->punkVal);
            case MetaObj::kTypeStruct: {
                auto* record = new MetaObj::CMetaObjectStruct;
                if (!RecordIntoStruct(variant, record)) {
                    delete record;
                    return nullptr;
                }
                item = record;
                break;
            }
            case MetaObj::kTypeVoid:
                return nullptr;
            default:
                item = new MetaObj::CMetaObjectUnknown(variant->ulVal);
                break;
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The item remembers its VARTYPE by name, which lets ItemTypeText and FindSlot choose the same
    // type when it is sent back. Object items have returned above and do not get this name.
    if (const char16_t* name = VarTypeNameOf(type)) {
        item->GetMutableTypeDesc().SetSecondName(CWideString(name));
    }
    return item;
}

// Here the VARIANT's type alone picks the conversion and the item's type text is not consulted, so
// a VT_I2 can go into a VT_I4 item, which VariantIntoItem refuses.
bool ElementIntoItem(const VARIANT* variant, CMetaObjectItem* item) {
    if (variant == nullptr || item == nullptr) {
        return false;
    }
    VARIANT value;
    VariantInit(&value);
    // The copy resolves a by-reference source, so the switch needs only plain types.
    if (FAILED(VariantCopyInd(&value, variant))) {
        return false;
    }
    bool done = true;
    switch (value.vt) {
        case VT_I2:
            SetItemInteger(item, value.iVal);
            break;
        case VT_I4:
        case VT_UINT:
        case VT_ERROR:
        case VT_INT:
        case VT_UI4:
            SetItemInteger(item, value.lVal);
            break;
        case VT_UI2:
            SetItemInteger(item, value.uiVal);
            break;
        case VT_R4:
            SetItemDouble(item, value.fltVal);
            break;
        case VT_R8:
            SetItemDouble(item, value.dblVal);
            break;
        case VT_BOOL:
            SetItemBool(item, value.boolVal == VARIANT_TRUE);
            break;
        case VT_BSTR:
            item->SetValueText(TextOf(value.bstrVal));
            break;
        case VT_CY:
        case VT_DATE: {
            VARIANT text;
            VariantInit(&text);
            done = SUCCEEDED(VariantChangeType(&text, &value, 0, VT_BSTR));
            if (done) {
                item->SetValueText(TextOf(text.bstrVal));
                VariantClear(&text);
            }
            break;
        }
        case VT_I1:
            SetItemInteger(item, static_cast<char16_t>(
                                     static_cast<int16_t>(static_cast<signed char>(value.bVal))));
            break;
        case VT_UI1:
            SetItemInteger(item, value.bVal);
            break;
        case VT_DISPATCH:
        case VT_UNKNOWN:
            if (value.punkVal != nullptr) {
                // AttachToItem takes one reference and VariantClear below drops the copy's, so the
                // item needs one of its own.
                value.punkVal->AddRef();
            }
            done = AttachToItem(item, value.punkVal);
            break;
        default:
            done = false;
            break;
    }
    VariantClear(&value);
    return done;
}

// Finds the record type by the GUID kept as the name of the struct's member list, looked up in the
// type library that holds the target object's own type. Without a target there is no library to
// search, so the conversion fails. A record is then created and filled field by field.
bool StructToRecord(CMetaObjectItem* item, IDispatch* target, VARIANT* variant) {
    VariantInit(variant);
    auto* structure = dynamic_cast<MetaObj::CMetaObjectStruct*>(item);
    const MetaObj::CStructMemberList* members = item->GetTypeDesc().GetStructMembers();
    GUID guid{};
    if (structure == nullptr || members == nullptr || target == nullptr ||
        !GuidFromText(corvane::com::NarrowFromWide(members->GetName().GetStringOrEmpty()), &guid)) {
        return false;
    }
    ITypeInfo* objectType = nullptr;
    if (FAILED(target->GetTypeInfo(0, LOCALE_USER_DEFAULT, &objectType)) || objectType == nullptr) {
        return false;
    }
    ITypeLib* library = nullptr;
    UINT index = 0;
    const HRESULT found = objectType->GetContainingTypeLib(&library, &index);
    // Type info, library and record type are each released once the next object has been asked
    // for, so the later failure returns have only the record and its record info to undo.
    objectType->Release();
    if (FAILED(found) || library == nullptr) {
        return false;
    }
    ITypeInfo* recordType = nullptr;
    IRecordInfo* recordInfo = nullptr;
    if (SUCCEEDED(library->GetTypeInfoOfGuid(guid, &recordType)) && recordType != nullptr) {
        GetRecordInfoFromTypeInfo(recordType, &recordInfo);
        recordType->Release();
    }
    library->Release();
    if (recordInfo == nullptr) {
        return false;
    }
    void* record = recordInfo->RecordCreate();
    if (record == nullptr) {
        recordInfo->Release();
        return false;
    }
    for (CMetaObjectItem* member : structure->GetMembers()) {
        if (member == nullptr) {
            continue;
        }
        // The third name, where RecordIntoStruct stores the field's name, wins over the item's
        // name, so a renamed member still reaches its field.
        const CWideString& field = member->GetTypeDesc().GetThirdName().IsEmpty()
                                       ? member->GetName()
                                       : member->GetTypeDesc().GetThirdName();
        VARIANT value;
        // The target goes along so that a member which is itself a struct can find its type.
        // PutField copies the value, so the temporary is released on success as well as on
        // failure; one bad member discards the whole record.
        if (!ItemToVariant(member, &value, target) ||
            FAILED(recordInfo->PutField(INVOKE_PROPERTYPUT, record, field.GetStringOrEmpty(),
                                        &value))) {
            ReleaseArgument(&value);
            recordInfo->RecordDestroy(record);
            recordInfo->Release();
            return false;
        }
        ReleaseArgument(&value);
    }
    // From here the VARIANT owns both the record and the reference to its record info, so neither
    // is released on success.
    variant->vt = VT_RECORD;
    variant->pvRecord = record;
    variant->pRecInfo = recordInfo;
    return true;
}

// Reads the fields the type info lists and turns them into new members through VariantToNewItem,
// so nested records recurse. A field that cannot be read or converted is left out and the result
// is still true; false means that the record or its type was not available.
bool RecordIntoStruct(const VARIANT* variant, MetaObj::CMetaObjectStruct* item) {
    if (variant == nullptr || item == nullptr || variant->vt != VT_RECORD ||
        variant->pRecInfo == nullptr || variant->pvRecord == nullptr) {
        return false;
    }
    ITypeInfo* type = nullptr;
    if (FAILED(variant->pRecInfo->GetTypeInfo(&type)) || type == nullptr) {
        return false;
    }
    TYPEATTR* attributes = nullptr;
    if (FAILED(type->GetTypeAttr(&attributes))) {
        type->Release();
        return false;
    }
    for (WORD n = 0; n < attributes->cVars; ++n) {
        VARDESC* description = nullptr;
        if (FAILED(type->GetVarDesc(n, &description))) {
            continue;
        }
        BSTR name = nullptr;
        UINT count = 0;
        // Only per-instance variables lie in the record; constants and static ones have no field
        // to read.
        if (description->varkind == VAR_PERINSTANCE &&
            SUCCEEDED(type->GetNames(description->memid, &name, 1, &count)) && count == 1) {
            VARIANT value;
            VariantInit(&value);
            if (SUCCEEDED(variant->pRecInfo->GetField(variant->pvRecord, name, &value))) {
                if (CMetaObjectItem* member = VariantToNewItem(&value)) {
                    member->SetName(TextOf(name));
                    member->GetMutableTypeDesc().SetThirdName(TextOf(name));
                    item->AddMember(member);
                }
            }
            VariantClear(&value);
        }
        // Runs for skipped variables too: SysFreeString accepts null, and a description from
        // GetVarDesc must be handed back to the same type info.
        SysFreeString(name);
        type->ReleaseVarDesc(description);
    }
    type->ReleaseTypeAttr(attributes);
    type->Release();
    return true;
}

// Builds the SAFEARRAY from the bounds in the item's type and then puts the elements one at a
// time. On success the VARIANT owns the array; on failure the array is destroyed and the VARIANT
// stays empty.
bool ArrayItemToSafeArray(const MetaObj::CMetaObjectArray* item, VARIANT* variant) {
    VariantInit(variant);
    const MetaObj::CTypeDesc& type = item->GetTypeDesc();
    const MetaObj::CArrayBoundList* boundList = type.GetArrayBounds();
    const int32_t dimensions = boundList != nullptr ? boundList->GetCount() : 0;
    if (dimensions <= 0) {
        return false;
    }
    std::vector<SAFEARRAYBOUND> bounds(dimensions);
    std::vector<int32_t> lower(dimensions), upper(dimensions), current(dimensions);
    int64_t total = 1;
    for (int32_t n = 0; n < dimensions; ++n) {
        int32_t lowerBound = 0;
        int32_t count = 0;
        boundList->GetBound(n, &lowerBound, &count);
        if (count < 0) {
            return false;  // a size nobody gave
        }
        bounds[n] = SAFEARRAYBOUND{static_cast<ULONG>(count), lowerBound};
        lower[n] = lowerBound;
        // The iterator works with inclusive upper bounds, SAFEARRAYBOUND with counts: lower bound
        // 1 and count 3 give the upper bound 3. A count of 0 makes total 0, so the loop over the
        // elements is skipped.
        upper[n] = lowerBound + count - 1;
        total *= count;
    }
    const CWideString& name = type.GetSecondName();
    // The second name has the form SafeArrayToArrayItem writes: "VT_I4|VT_ARRAY" has the bar at 5,
    // and the first 5 characters are "VT_I4". A name without the suffix is taken whole.
    const int32_t bar = name.Find(u"|VT_ARRAY");
    const CWideString elementName = bar >= 0 ? name.Mid(0, bar) : name;
    const auto elementType =
        static_cast<VARTYPE>(VarTypeFromName(elementName.GetStringOrEmpty()) & ~VT_BYREF);
    // An array of records would need its record info at creation, which SafeArrayCreate has no
    // parameter for.
    if (elementType == VT_VOID || elementType == VT_RECORD) {
        return false;
    }
    SAFEARRAY* array = SafeArrayCreate(elementType, static_cast<UINT>(dimensions), bounds.data());
    if (array == nullptr) {
        return false;
    }
    if (total > 0) {
        // The odometer starts wherever its indices stand: at the lower bounds.
        current = lower;
        MetaObj::CArrayIndexIterator iterator;
        iterator.Init(dimensions, lower.data(), upper.data(), current.data());
        for (; !iterator.IsDone(); iterator.Next()) {
            // The iterator works on current itself, so after Next it holds the new position; it is
            // copied to the LONG type that the COM call expects. GetElement reads the item at the
            // same position.
            std::vector<LONG> indices(current.begin(), current.end());
            if (!PutElement(array, indices.data(), elementType, item->GetElement(&iterator))) {
                SafeArrayDestroy(array);
                return false;
            }
        }
    }
    variant->vt = static_cast<VARTYPE>(elementType | VT_ARRAY);
    variant->parray = array;
    return true;
}

// Reads a SAFEARRAY the caller keeps and builds an array item with the same bounds. Null means no
// array, no dimensions, unreadable bounds or no memory for the item; an element that cannot be
// read is left empty and does not stop the rest.
MetaObj::CMetaObjectArray* SafeArrayToArrayItem(SAFEARRAY* array, VARTYPE elementType) {
    const UINT dimensions = array != nullptr ? SafeArrayGetDim(array) : 0;
    if (dimensions == 0) {
        return nullptr;
    }
    const uint32_t kind = VarTypeKind(elementType);
    MetaObj::CTypeDesc type(kind == MetaObj::kTypeVoid ? MetaObj::kTypeUnknown : kind, 0, true);
    const char16_t* elementName = VarTypeNameOf(elementType);
    // An element type without a name is written as VT_VARIANT, so the text still has the form that
    // ArrayItemToSafeArray splits at the bar.
    CWideString name(elementName != nullptr ? elementName : u"VT_VARIANT");
    name.Append(u"|VT_ARRAY");
    type.SetSecondName(name);
    std::vector<int32_t> lower(dimensions), upper(dimensions), current(dimensions);
    int64_t total = 1;
    for (UINT n = 0; n < dimensions; ++n) {
        LONG lowerBound = 0;
        LONG upperBound = -1;
        if (FAILED(SafeArrayGetLBound(array, n + 1, &lowerBound)) ||
            FAILED(SafeArrayGetUBound(array, n + 1, &upperBound))) {
            return nullptr;
        }
        // The bounds are inclusive, so -1 to 2 makes 4, and an empty dimension such as 0 to -1
        // makes 0. The 64-bit step keeps the subtraction from overflowing.
        const int64_t count = static_cast<int64_t>(upperBound) - lowerBound + 1;
        type.GetArrayBounds()->AddBound(lowerBound, static_cast<int32_t>(count));
        lower[n] = lowerBound;
        upper[n] = upperBound;
        total *= count;
    }
    auto* item = new (std::nothrow) MetaObj::CMetaObjectArray;
    if (item == nullptr) {
        return nullptr;
    }
    if (total <= 0 || !item->SetArrayType(type)) {
        // An empty array keeps its bounds and has no elements.
        item->GetMutableTypeDesc() = type;
        return item;
    }
    item->SetValueText(name);
    current = lower;
    MetaObj::CArrayIndexIterator iterator;
    iterator.Init(static_cast<int32_t>(dimensions), lower.data(), upper.data(), current.data());
    for (; !iterator.IsDone(); iterator.Next()) {
        std::vector<LONG> indices(current.begin(), current.end());
        CMetaObjectItem* element = nullptr;
        try {
            // Catching inside the loop costs only the one element that found no memory.
            element = ElementItem(array, indices.data(), elementType);
        } catch (const std::bad_alloc&) {
            element = nullptr;
        }
        // An element the array did not accept still belongs to this loop and is deleted; null
        // elements are not stored at all.
        if (element != nullptr && !item->SetElement(element, &iterator)) {
            delete element;
        }
    }
    return item;
}

}  // namespace comlink
