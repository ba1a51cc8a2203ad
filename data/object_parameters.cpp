/*
 * Moves values both ways between the engine's variables and the typed items of a method call.
 * Going in, ConvertVariableToItem chooses by the variable's kind: a scalar is then handled by its
 * flags, an array cell by cell. Coming back, AssignItemToVariable chooses by the item's type:
 * scalars and objects are written straight to the target, while structures and arrays are first
 * gathered in a temporary local array whose reference text is then assigned. Cell and member texts
 * pass through GetItemValueText and SetItemValueText, which refuse a non-scalar item. Nothing is
 * remembered between calls.
 */
#include "data/object_parameters.h"

#include <memory>
#include <sstream>
#include <string>

#include "data/create_object_generator.h"
#include "engine/object_pointer_text.h"
#include "engine/query_thread.h"
#include "engine/scopes.h"
#include "engine/server_context.h"
#include "engine/variable.h"
#include "metaobj/array_item.h"
#include "metaobj/items.h"
#include "metaobj/meta_object.h"
#include "metaobj/type_desc.h"
#include "xmltree/document.h"
#include "xmltree/node.h"

using MetaObj::CArrayIndexIterator;
using MetaObj::CMetaObject;
using MetaObj::CMetaObjectArray;
using MetaObj::CMetaObjectItem;
using MetaObj::CMetaObjectObject;
using MetaObj::CMetaObjectStruct;
using MetaObj::CTypeDesc;

namespace {

// A null narrow form becomes an empty text, so callers get a usable text in out whatever the wide
// string held.
void NarrowOf(const CWideString& wide, CText* out) {
    const char* narrow = wide.GetNarrow();
    out->AssignString(narrow != nullptr ? narrow : "");
}

// The range test relies on the kinds from kTypeInt to kTypeCurrency being numbered together: a new
// kind placed between them would at once count as scalar, and its items would be read and written
// as plain text.
bool IsScalarKind(uint32_t kind) {
    return (kind >= MetaObj::kTypeInt && kind <= MetaObj::kTypeCurrency) ||
           kind == MetaObj::kTypeUnknown || kind == MetaObj::kTypeEnum;
}

// The kind is tested before the cast because static_cast checks nothing itself; a null variable or
// one of another kind gives null.
const Scalar* AsScalar(const Variable* variable) {
    return variable != nullptr && variable->GetKind() == Variable::kKindScalar
               ? static_cast<const Scalar*>(variable)
               : nullptr;
}

// The iteration of an array's positions shared by both directions: one dimension when there is
// at most one column, the last index fastest.
struct ArrayWalk {
    // Upper bounds are inclusive, so 2 rows and 3 columns give upper {1, 2} and six positions from
    // (0,0) to (1,2), while 3 rows and 1 column give one dimension with upper {2, 0}. Zero rows
    // would give an upper bound of -1; both users of the walk test for an empty shape before they
    // make one.
    ArrayWalk(uint32_t rows, uint32_t columns)
        : dimensions(columns <= 1 ? 1 : 2),
          upper{static_cast<int32_t>(rows) - 1, static_cast<int32_t>(columns) - 1} {
        // The iterator advances the position in current, which Row and Column read back. A walk
        // must therefore stay where it was made: a copy's iterator would still work on the arrays
        // of the first one.
        iterator.Init(dimensions, lower, upper, current);
    }
    // Positions count from 0 here and the engine's array cells from 1, so callers add 1 to both.
    // With one dimension current[1] takes no part and the column is 0.
    uint32_t Row() const { return static_cast<uint32_t>(current[0]); }
    uint32_t Column() const { return dimensions == 2 ? static_cast<uint32_t>(current[1]) : 0; }

    int32_t dimensions;
    int32_t lower[2] = {0, 0};
    int32_t upper[2];
    int32_t current[2] = {0, 0};
    CArrayIndexIterator iterator;
};

// Takes the flags in a fixed order: document, object reference, not convertible, then plain text.
// An array item is refused before that, since a single value has no cells to give it.
int16_t ConvertScalar(const Scalar& scalar, CMetaObjectItem* item) {
    const CTypeDesc& type = item->GetTypeDesc();
    if (type.IsArray()) {
        return kObjectParameterError;
    }
    const uint32_t flags = scalar.GetFlags();
    if ((flags & Variable::kDocument) != 0) {
        if (type.GetKind() != MetaObj::kTypeString) {
            return kObjectParameterError;
        }
        // A document variable names its document the way an object variable names its facade:
        // only a live document is read.
        auto* document = static_cast<dom::Document*>(
            ParseObjectPointerText(scalar.GetData(), scalar.GetLength()));
        if (document == nullptr) {
            return kObjectParameterError;
        }
        std::ostringstream markup;
        // A document without a root element leaves the markup empty; the item then gets an empty
        // text and is marked as having no value, and the conversion still succeeds.
        if (dom::Element* root = document->getDocumentElement()) {
            root->output(markup, 0);
        }
        const std::string text = markup.str();
        item->SetValueText(CWideString(text.c_str()));
        item->SetNoValue(text.empty() ? 1 : 0);
        return 0;
    }
    if ((flags & Variable::kObjectReference) != 0) {
        auto* target = dynamic_cast<CMetaObjectObject*>(item);
        if (type.GetKind() != MetaObj::kTypeObject || target == nullptr) {
            return kObjectParameterError;
        }
        // A null object, or one whose facade is no longer live, yields no facade and so refuses
        // the argument. Otherwise the item's own proxy is filled from the facade, and the variable
        // goes on owning that facade.
        CMetaObject* facade = ParseVariableObjectPointer(scalar);
        if (facade == nullptr || target->GetProxy().CopyFrom(*facade) != 0) {
            return kObjectParameterError;
        }
        return 0;
    }
    // Tested after the document and object flags, so it bars only values that neither branch above
    // has already dealt with.
    if ((flags & Variable::kNotConvertible) != 0) {
        return kObjectParameterError;
    }
    CText text;
    text.AssignBytes(scalar.GetData(), scalar.GetLength());
    // An empty variable is passed as "no value" and not just as an empty text; the flag is also
    // set back to 0 for a filled one, so an item used before does not keep its old state.
    item->SetNoValue(text.IsEmpty() ? 1 : 0);
    return SetItemValueText(text, item);
}

// Builds the new shape in a type of its own, gives it to the item, then makes and fills one
// element for each position. Arrays of structures are refused, as a cell holds only one text.
int16_t ConvertArray(const Array& array, CMetaObjectItem* item) {
    const CTypeDesc& type = item->GetTypeDesc();
    auto* target = dynamic_cast<CMetaObjectArray*>(item);
    if (type.GetKind() == MetaObj::kTypeStruct || !type.IsArray() || target == nullptr) {
        return kObjectParameterError;
    }
    const uint32_t rows = array.GetRows();
    const uint32_t columns = array.GetColumns();
    // The shape is put together apart from the item, so a bound that cannot be added refuses the
    // call while the item still has its old elements. A 4 by 2 array gets the bounds (0, 4) and
    // (0, 2), a 4 by 1 array only (0, 4); each pair is a lower bound and a count, not an upper
    // bound.
    CTypeDesc arrayType(type.GetKind(), 0, false);
    arrayType.SetSecondName(type.GetSecondName());
    CreateBoundList(&arrayType);
    if (!arrayType.GetArrayBounds()->AddBound(0, static_cast<int32_t>(rows)) ||
        (columns > 1 && !arrayType.GetArrayBounds()->AddBound(0, static_cast<int32_t>(columns)))) {
        return kObjectParameterError;
    }
    // Old elements go before the type changes, as they belong to the shape being replaced. From
    // here on a failure no longer leaves the item as it was.
    target->FreeElements();
    if (rows == 0 || columns == 0) {
        // No positions: the item keeps the shape and no elements.
        target->GetMutableTypeDesc() = arrayType;
        return 0;
    }
    if (!target->SetArrayType(arrayType)) {
        return kObjectParameterError;
    }
    ArrayWalk walk(rows, columns);
    for (; !walk.iterator.IsDone(); walk.iterator.Next()) {
        // The element's type takes the second name only after it is made, so that an array's
        // variant name does not make each element an array again.
        CTypeDesc elementType(type.GetKind(), 0, false);
        // The element belongs to this pointer until the array accepts it, so a refusal by
        // SetElement frees it. After release the array owns it, and stored is the pointer used to
        // fill it.
        std::unique_ptr<CMetaObjectItem> element(MetaObj::CreateItemForType(elementType));
        if (!element) {
            return kObjectParameterError;
        }
        element->GetMutableTypeDesc().SetSecondName(arrayType.GetSecondName());
        CMetaObjectItem* stored = element.get();
        if (!target->SetElement(stored, &walk.iterator)) {
            return kObjectParameterError;
        }
        element.release();
        CText cell;
        cell.AssignBytes(array.GetElementData(walk.Row() + 1, walk.Column() + 1),
                         array.GetElementLength(walk.Row() + 1, walk.Column() + 1));
        // An element kind without a value text, such as Object, is refused here at the first cell,
        // when the item already has its new shape.
        if (SetItemValueText(cell, stored) != 0) {
            return kObjectParameterError;
        }
    }
    return 0;
}

// A temporary array of the request under a generated name and the local key.
std::unique_ptr<Array> MakeTemporaryArray(TQueryThread* request, uint32_t rows, uint32_t columns) {
    CText name;
    request->NextGeneratedName(&name);
    CText localKey;
    request->GetScopeKey(kScopeLocal, &localKey);
    return std::make_unique<Array>(TextOrEmpty(name), TextOrEmpty(localKey), nullptr, rows,
                                   columns);
}

// Turns the array's status into a plain yes or no: any result other than kStored counts as a
// failure.
bool SetCell(Array* array, uint32_t row, uint32_t column, const CText& text) {
    return array->SetElement(row, column, TextOrEmpty(text), text.GetCharCount()) == Array::kStored;
}

// Stores the temporary array in the local scope and gives its reference text.
int16_t StoreTemporaryArray(TQueryThread* request, const Array& array, CText* reference) {
    TServerContext* server = request->GetServerContext();
    const int32_t status =
        server->StoreVariable(request, array.Name(), CText("local"), &array, nullptr);
    // The reference text is made only once the array is in the local scope, so a failed store
    // leaves the caller's reference untouched.
    if (status != 0) {
        return static_cast<int16_t>(status);
    }
    MakeReferenceText(reference, array);
    return 0;
}

// Makes a one-row array with a column for each member. A structure with the members ID = 7 and
// NAME = Ann gives the headings ID, NAME in row 0 and the values 7, Ann in row 1. A missing
// member, or one that is itself a structure, array or object, stops the filling with an error.
int16_t StructToArray(TQueryThread* request, const CMetaObjectItem& item, CText* reference) {
    const auto* structure = dynamic_cast<const CMetaObjectStruct*>(&item);
    if (structure == nullptr) {
        return kObjectParameterError;
    }
    const auto& members = structure->GetMembers();
    std::unique_ptr<Array> array =
        MakeTemporaryArray(request, 1, static_cast<uint32_t>(members.size()));
    int16_t status = 0;
    for (uint32_t k = 0; k < members.size(); ++k) {
        CText memberName;
        CText value;
        if (members[k] == nullptr || GetItemValueText(*members[k], &value) != 0) {
            status = kObjectParameterError;
            break;
        }
        NarrowOf(members[k]->GetTypeDesc().GetThirdName(), &memberName);
        // Data columns count from 1; row 0 carries the member names as headings.
        if (!SetCell(array.get(), 0, k + 1, memberName) || !SetCell(array.get(), 1, k + 1, value)) {
            status = kObjectParameterError;
            break;
        }
    }
    // The store runs even after a failed member, with the cells filled so far. The conversion's
    // error takes precedence over the store's own result.
    const int16_t stored = StoreTemporaryArray(request, *array, reference);
    return status != 0 ? status : stored;
}

// A shape without cells still gives a stored array: an item with three dimensions, for instance,
// comes out as 0 by 0, and the loop is skipped.
int16_t ArrayToArray(TQueryThread* request, const CMetaObjectItem& item, CText* reference) {
    const auto* source = dynamic_cast<const CMetaObjectArray*>(&item);
    if (source == nullptr) {
        return kObjectParameterError;
    }
    uint32_t rows = 0;
    uint32_t columns = 0;
    GetItemArrayShape(item, &rows, &columns);
    std::unique_ptr<Array> array = MakeTemporaryArray(request, rows, columns);
    int16_t status = 0;
    if (rows > 0 && columns > 0) {
        ArrayWalk walk(rows, columns);
        for (; !walk.iterator.IsDone(); walk.iterator.Next()) {
            const CMetaObjectItem* element = source->GetElement(&walk.iterator);
            CText text;
            // A position without an element is no error; its text stays empty and an empty cell is
            // stored. An element that has no value text ends the copy.
            if ((element != nullptr && GetItemValueText(*element, &text) != 0) ||
                !SetCell(array.get(), walk.Row() + 1, walk.Column() + 1, text)) {
                status = kObjectParameterError;
                break;
            }
        }
    }
    const int16_t stored = StoreTemporaryArray(request, *array, reference);
    return status != 0 ? status : stored;
}

// Gives the variable a new facade copied from the item's proxy, so the item and the variable do
// not share one. An item whose auxiliary flag is 0 is refused before the target is touched.
int16_t AssignObject(CMetaObjectItem* item, TQueryThread* request, const CText& name,
                     const CText& scope, const VariableAttributes* attributes) {
    auto* object = dynamic_cast<CMetaObjectObject*>(item);
    if (object == nullptr) {
        return kObjectParameterError;
    }
    if (!item->GetAuxText().IsEmpty()) {
        object->GetProxy().SetHandlerName(item->GetAuxText());
    }
    if (item->GetAuxFlag() == 0) {
        return kObjectParameterError;
    }
    auto facade = std::make_unique<CMetaObject>();
    // The copy comes before the purge, so a failed copy leaves the target variable as it was.
    if (facade->CopyFrom(object->GetProxy()) != 0) {
        return kObjectParameterError;
    }
    TServerContext* server = request->GetServerContext();
    // After this the old value is gone for good: if the store below fails, the name has no
    // variable in this scope.
    server->PurgeVariables(request, name, scope);
    const int32_t status = StoreObjectVariable(request, name, scope, facade.get(), attributes);
    if (status != 0) {
        facade->Reset();
        return static_cast<int16_t>(status);
    }
    facade.release();  // the variable owns it now
    return 0;
}

}  // namespace

void GetItemValueExpression(const CMetaObjectItem& item, CText* out) {
    NarrowOf(item.GetValueExpression(), out);
}

void GetItemVariableReference(const CMetaObjectItem& item, CText* name, CText* scope) {
    CWideString wideName;
    CWideString wideScope;
    item.GetVariableReference(wideName, wideScope);
    NarrowOf(wideName, name);
    NarrowOf(wideScope, scope);
}

// A type with bounds is never scalar, even when its elements are: an Int item passes, an array of
// Int does not.
bool IsScalarItem(const CMetaObjectItem& item) {
    const CTypeDesc& type = item.GetTypeDesc();
    return !type.IsArray() && IsScalarKind(type.GetKind());
}

int16_t GetItemValueText(const CMetaObjectItem& item, CText* out) {
    // Cleared first, so after a refusal the caller holds an empty text and not the value of an
    // earlier item.
    out->Clear();
    if (!IsScalarItem(item)) {
        return kObjectParameterError;
    }
    CWideString text;
    item.GetValueText(text);
    NarrowOf(text, out);
    return 0;
}

int16_t SetItemValueText(const CText& text, CMetaObjectItem* item) {
    if (item == nullptr || !IsScalarItem(*item)) {
        return kObjectParameterError;
    }
    item->SetValueText(CWideString(TextOrEmpty(text)));
    return 0;
}

CMetaObject* ParseVariableObjectPointer(const Variable& variable) {
    const Scalar* scalar = AsScalar(&variable);
    if (scalar == nullptr || (scalar->GetFlags() & Variable::kObjectReference) == 0 ||
        (scalar->GetFlags() & Variable::kNullObject) != 0) {
        return nullptr;
    }
    return static_cast<CMetaObject*>(
        ParseObjectPointerText(scalar->GetData(), scalar->GetLength()));
}

// Only scalars and arrays can be arguments; a variable of another kind is refused like a null one.
int16_t ConvertVariableToItem(const Variable* variable, CMetaObjectItem* item) {
    if (variable == nullptr || item == nullptr) {
        return kObjectParameterError;
    }
    if (variable->GetKind() == Variable::kKindScalar) {
        return ConvertScalar(static_cast<const Scalar&>(*variable), item);
    }
    if (variable->GetKind() == Variable::kKindArray) {
        return ConvertArray(static_cast<const Array&>(*variable), item);
    }
    return kObjectParameterError;
}

// A structure with three members gives 1 by 3, a plain item 1 by 1, a list of five 5 by 1, and
// bounds of 4 and 2 give 4 by 2. A list of structures gets its rows but 0 columns. More than two
// dimensions match no branch and stay 0 by 0.
void GetItemArrayShape(const CMetaObjectItem& item, uint32_t* rows, uint32_t* columns) {
    *rows = 0;
    *columns = 0;
    const CTypeDesc& type = item.GetTypeDesc();
    const MetaObj::CArrayBoundList* bounds = type.GetArrayBounds();
    const int32_t dimensions = bounds != nullptr ? bounds->GetCount() : 0;
    auto count = [&](int32_t n) {
        int32_t lower = 0;
        int32_t elements = 0;
        bounds->GetBound(n, &lower, &elements);
        // A negative count becomes 0, since the cast would otherwise turn it into a huge number of
        // rows or columns.
        return elements > 0 ? static_cast<uint32_t>(elements) : 0u;
    };
    if (type.GetKind() == MetaObj::kTypeStruct) {
        if (bounds == nullptr) {
            const auto* structure = dynamic_cast<const CMetaObjectStruct*>(&item);
            *rows = 1;
            *columns =
                structure != nullptr ? static_cast<uint32_t>(structure->GetMembers().size()) : 0;
        } else if (dimensions == 1) {
            *rows = count(0);
        }
        return;
    }
    if (bounds == nullptr) {
        *rows = 1;
        *columns = 1;
    } else if (dimensions == 1) {
        *rows = count(0);
        *columns = 1;
    } else if (dimensions == 2) {
        *rows = count(0);
        *columns = count(1);
    }
}

int16_t AssignItemToVariable(CMetaObjectItem* item, TQueryThread* request, const CText& name,
                             const CText& scope, int32_t /*flag*/,
                             const VariableAttributes* attributes) {
    if (item == nullptr || request == nullptr || request->GetServerContext() == nullptr) {
        return kObjectParameterError;
    }
    const CTypeDesc& type = item->GetTypeDesc();
    CText value;
    int16_t status = 0;
    // The bounds decide first: a structure with bounds goes the array way below, and only a single
    // one becomes a heading row and a value row.
    if (type.GetKind() == MetaObj::kTypeStruct && !type.IsArray()) {
        status = StructToArray(request, *item, &value);
    } else if (type.IsArray()) {
        status = ArrayToArray(request, *item, &value);
    } else if (type.GetKind() == MetaObj::kTypeObject) {
        // Returns at once because AssignObject has stored the variable itself; only structures and
        // arrays leave a reference text for the assignment at the end.
        return AssignObject(item, request, name, scope, attributes);
    } else {
        if (GetItemValueText(*item, &value) != 0) {
            return kObjectParameterError;
        }
        // A handler's text is stored as it is: read as a value reference it could copy another
        // variable of the request.
        return static_cast<int16_t>(request->GetServerContext()->AssignBytes(
            request, name, scope, TextOrEmpty(value), value.GetCharCount(), attributes));
    }
    // Leaving here keeps the target variable unchanged, as nothing has been assigned to it yet.
    if (status != 0) {
        return status;
    }
    // Unlike a scalar's text above, this value is meant to be read as a reference: it names the
    // temporary array whose content the target takes.
    return static_cast<int16_t>(
        request->GetServerContext()->AssignVariable(request, name, scope, value, attributes));
}

// ConvertArray uses the type's bound list directly after this call without testing for null, so
// the reset has to leave an empty list in place and not none.
bool CreateBoundList(CTypeDesc* type) {
    type->ResetArrayBounds();
    return true;
}
