#pragma once
// Values between the studio's items and OLE automation VARIANTs: call arguments, out-arguments
// copied back, results, safe arrays and collection elements.
//
// An argument VARIANT made here owns everything it holds: its BSTR, one reference on an
// interface, its safe array, or the by-reference cell allocated for it together with the cell's
// own content (a BSTR, a referenced interface pointer, an inner VARIANT). That is the COM rule for
// in/out arguments, so a callee may free or replace what a cell holds; ReleaseArgument frees what
// is there after the call.

#include <cstdint>

#include "metaobj/array_item.h"
#include "metaobj/items.h"
#include "platform/com/com_interfaces.h"

class CMetaObjectCOMHandler;

namespace comlink {

// How a value went into an item.
enum class Conversion {
    kDone,
    kFailed,      // no rule for the type: the item is left as it was
    kOutOfRange,  // a 64-bit integer that an Int item cannot hold: the item is left as it was
};

// The text that decides an item's VARIANT type: "VT_I4" for an enumeration, "VT_DISPATCH" for an
// object reference ("VT_BYREF"), else the type's second name.
CWideString ItemTypeText(const MetaObj::CMetaObjectItem& item);

// The item as a call argument. False, with the VARIANT empty, for a type no rule fits, a text
// that does not parse as currency or date, or an object that is not a COM object of this
// plug-in.
// A record argument is made with the record information of the target object's type library.
bool ItemToVariant(MetaObj::CMetaObjectItem* item, VARIANT* variant, IDispatch* target = nullptr);
// Frees an argument made by ItemToVariant, the content of its cell and the cell; empties it.
void ReleaseArgument(VARIANT* variant);

// An out-argument's new value into its item, decided by the item's own type; the value is read
// through the VARIANT's cell when it has one. A VARIANT whose type is not the one the item's type
// makes is not read.
Conversion VariantIntoItem(const VARIANT* variant, MetaObj::CMetaObjectItem* item);

// A new item for a result or an array element; null for VT_EMPTY, a null VARIANT, a record and,
// with `outcome` kOutOfRange, a 64-bit integer outside the Int range.
MetaObj::CMetaObjectItem* VariantToNewItem(const VARIANT* variant, Conversion* outcome = nullptr);

// A collection element into an item made for its kind. False when its type has no rule (the item
// stays as it was).
bool ElementIntoItem(const VARIANT* variant, MetaObj::CMetaObjectItem* item);

// The array item's elements in index order (last index fastest) as a safe array VARIANT.
bool ArrayItemToSafeArray(const MetaObj::CMetaObjectArray* item, VARIANT* variant);
// A Struct item whose type names a record GUID as a VT_RECORD of the target's type library,
// each member stored under its field name (its type's third name, else its name).
bool StructToRecord(MetaObj::CMetaObjectItem* item, IDispatch* target, VARIANT* variant);
// The fields of a VT_RECORD as new members of the struct.
bool RecordIntoStruct(const VARIANT* variant, MetaObj::CMetaObjectStruct* item);
// A new array item with the array's bounds and its elements in index order; null when the array
// cannot be read.
MetaObj::CMetaObjectArray* SafeArrayToArrayItem(SAFEARRAY* array, VARTYPE elementType);

// A new handler attached to the object, listed with the handler information; it takes over one
// reference on the object (the caller's). Null for a null object.
CMetaObjectCOMHandler* NewAttachedHandler(IUnknown* object);

}  // namespace comlink
