/*
 * Calls methods of Java beans through JNI: items become Java values, the method is found by its
 * name and a descriptor built from the declared types, and the answer becomes an item again. The
 * arguments and the return type are set first, then Invoke builds the call, makes it through a
 * copied call table and writes changed Java arrays back into the argument items, from where the
 * out arguments are read. Primitives and wrapper objects cross as text, other objects as global
 * references held by a bean handler. A map under one lock keeps at most one open call per thread
 * and owns it.
 */
#include "handlers/beanlink/bean_invoke.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "handlers/beanlink/bean_handler.h"
#include "handlers/beanlink/bean_types.h"
#include "handlers/beanlink/beanlink_module.h"
#include "metaobj/meta_object.h"

using namespace MetaObj;

namespace beanlink {

namespace {

// ---- The threads' open calls ----

std::mutex& OpenCallLock() {
    // Allocated once and never freed, so the lock and the map below remain usable while other
    // static objects are destroyed at exit.
    static auto* lock = new std::mutex;
    return *lock;
}

// The map owns the calls. Whoever reads or changes it must hold OpenCallLock, as the three
// open-call functions below do.
std::map<std::thread::id, std::unique_ptr<CBeanMethodInvoke>>& OpenCalls() {
    static auto* calls = new std::map<std::thread::id, std::unique_ptr<CBeanMethodInvoke>>;
    return *calls;
}

// ---- Texts ----

std::string Narrow(const CWideString& text) {
    const char* narrow = text.GetNarrow();
    // A std::string must not be built from a null pointer, so a missing narrow text counts as
    // empty.
    return narrow != nullptr ? narrow : "";
}

CWideString Wide(const std::string& text) {
    return CWideString(text.c_str());
}

// JNI wants slashes where Java source has dots: "java.lang.String" becomes "java/lang/String". The
// name is passed by value, so the caller's text keeps its dots.
std::string Slashed(std::string name) {
    for (char& c : name) {
        if (c == '.') {
            c = '/';
        }
    }
    return name;
}

// Leading blanks, a sign and digits, saturating at the 64-bit limits; 0 when no digit follows.
int64_t ParseInteger(const std::string& text) {
    errno = 0;
    // Parsing stops at the first character that is no digit, so "12.7" gives 12.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int64_t>(value);
}

// Returns 0 when the text starts with no number. The decimal point is that of the current C
// locale, the same one snprintf writes in ResultToItem.
double ParseFraction(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

// Int items are held to 32 bits: 2147483647 passes, 2147483648 does not. ObjectToItem and
// ResultToItem fail a Java long that does not pass.
bool FitsInt(int64_t value) {
    return value >= INT32_MIN && value <= INT32_MAX;
}

// Pairs a dotted class name with the kind that ObjectToItem sets on the type of the item it makes.
struct WrapperRow {
    const char* name;
    uint32_t kind;
};

// The classes whose objects cross as their text, and the item kind of that text.
constexpr WrapperRow kWrappers[] = {
    {"java.lang.Boolean", kTypeBool}, {"java.lang.Byte", kTypeInt},
    {"java.lang.Short", kTypeInt},    {"java.lang.Integer", kTypeInt},
    {"java.lang.Long", kTypeInt},     {"java.lang.Float", kTypeReal},
    {"java.lang.Double", kTypeReal},  {"java.lang.String", kTypeString},
    {"java.lang.Date", kTypeDate},    {"java.lang.Character", kTypeChar},
};

// The match is exact and on the dotted form, so "java/lang/Integer" is not found. Null tells
// ObjectFromText and ObjectToItem that the value crosses as a reference and not as text.
const WrapperRow* FindWrapper(const std::string& name) {
    for (const WrapperRow& row : kWrappers) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

// Ties a Java type name to its descriptor letter and to the call kind that selects the jvalue
// member and the JNI call.
struct PrimitiveRow {
    const char* name;
    const char* signature;
    int callKind;
};

// "void" is listed so that a return type can be looked up like the others. Where it makes no
// sense, as an argument or an array element, BuildCall, ElementSignature and the array conversions
// test for kCallVoid themselves.
constexpr PrimitiveRow kPrimitives[] = {
    {"boolean", "Z", kCallBoolean}, {"byte", "B", kCallByte},     {"char", "C", kCallChar},
    {"short", "S", kCallShort},     {"int", "I", kCallInt},       {"long", "J", kCallLong},
    {"float", "F", kCallFloat},     {"double", "D", kCallDouble}, {"void", "V", kCallVoid},
};

const PrimitiveRow* FindPrimitive(const std::string& name) {
    for (const PrimitiveRow& row : kPrimitives) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

// The Java value of a primitive type from a text; false for an object type.
bool PrimitiveValue(const PrimitiveRow& row, const CWideString& value, jvalue& out) {
    const std::string text = Narrow(value);
    // Clears all eight bytes first: a narrower member then leaves no stale bits beside it, and an
    // empty text yields 0, false or the character 0.
    out.j = 0;
    if (value.IsEmpty()) {
        return true;
    }
    switch (row.callKind) {
        case kCallInt:
            out.i = static_cast<jint>(ParseInteger(text));
            break;
        case kCallBoolean:
            // Three spellings count as true; every other text, "1" included, is false.
            out.z = text == "true" || text == "True" || text == "TRUE" ? JNI_TRUE : JNI_FALSE;
            break;
        case kCallByte:
            // The cast keeps the low 8 bits, so the text "200" arrives in Java as -56.
            out.b = static_cast<jbyte>(ParseInteger(text));
            break;
        case kCallChar:
            // Takes the first UTF-16 unit. The empty text has already returned above, so there is
            // one to read.
            out.c = static_cast<jchar>(value.GetString()[0]);
            break;
        case kCallShort:
            out.s = static_cast<jshort>(ParseInteger(text));
            break;
        case kCallLong:
            // All 64 bits: a long argument is not limited to the range of an Int item.
            out.j = static_cast<jlong>(ParseInteger(text));
            break;
        case kCallFloat:
            out.f = static_cast<jfloat>(ParseFraction(text));
            break;
        case kCallDouble:
            out.d = ParseFraction(text);
            break;
        default:
            break;
    }
    return true;
}

// Gives the descriptor of one element, without the leading "[": "int" gives "I",
// "java.lang.String" gives "Ljava/lang/String;".
std::string ElementSignature(const std::string& elementType) {
    const PrimitiveRow* row = FindPrimitive(elementType);
    if (row != nullptr && row->callKind != kCallVoid) {
        return row->signature;
    }
    return "L" + Slashed(elementType) + ";";
}

// A type without bounds counts as having 0 dimensions, which ArrayToJava and JavaArrayToItem both
// refuse.
int32_t DimensionsOf(const CTypeDesc& type) {
    return type.GetArrayBounds() != nullptr ? type.GetArrayBounds()->GetCount() : 0;
}

CWideString Decimal(uint64_t value) {
    return Wide(std::to_string(value));
}

// ---- Arrays to Java ----

// A one-dimensional Java array of the array item's elements; null on failure.
jarray OneDimensionToJava(const CMetaObjectItem* item, const std::string& elementType) {
    // The cast of a null pointer is null, so a missing row of a two-dimensional array leaves here
    // as well as an item that is no array.
    const auto* array = dynamic_cast<const CMetaObjectArray*>(item);
    if (array == nullptr) {
        return nullptr;
    }
    int32_t lower = 0;
    int32_t count = 0;
    // A missing or empty bound is read as one element, so the Java array made here has at least
    // one cell; if the item has no element at position 0, the conversion fails.
    if (!array->GetBound(0, &lower, &count) || count < 1) {
        count = 1;
    }
    std::vector<const CMetaObjectItem*> elements;
    // Collects all elements before the first Java object is made; a single missing one fails the
    // whole array.
    for (int32_t i = 0; i < count; ++i) {
        const CMetaObjectItem* element = array->GetElementAtPosition(i);
        if (element == nullptr) {
            return nullptr;
        }
        elements.push_back(element);
    }
    const PrimitiveRow* row = FindPrimitive(elementType);
    if (row != nullptr && row->callKind != kCallVoid) {
        // Each element goes through its text: for "int", an element whose text is "7" sets member
        // i to 7. An empty text becomes zero here, whereas BuildCall refuses it for a plain
        // primitive argument.
        std::vector<jvalue> values(elements.size());
        for (size_t i = 0; i < elements.size(); ++i) {
            CWideString text;
            elements[i]->FormatValue(text);
            PrimitiveValue(*row, text, values[i]);
        }
        const auto length = static_cast<jsize>(values.size());
        jarray result = nullptr;
        switch (row->callKind) {
// Copies one member of each jvalue into a packed vector of the element type, because the
// Set...ArrayRegion calls read adjacent cells of that type while a jvalue takes the size of its
// largest member. If New returns null, nothing is stored and the result stays null.
#define BEANLINK_PRIMITIVE_ARRAY(kind, jtype, member, New, Set) \
    case kind: {                                                \
        auto made = New(length);                                \
        if (made != nullptr) {                                  \
            std::vector<jtype> cells(values.size());            \
            for (size_t i = 0; i < values.size(); ++i) {        \
                cells[i] = values[i].member;                    \
            }                                                   \
            Set(made, 0, length, cells.data());                 \
        }                                                       \
        result = made;                                          \
        break;                                                  \
    }
            BEANLINK_PRIMITIVE_ARRAY(kCallInt, jint, i, jniNewIntArray, jniSetIntArrayRegion)
            BEANLINK_PRIMITIVE_ARRAY(kCallBoolean, jboolean, z, jniNewBooleanArray,
                                     jniSetBooleanArrayRegion)
            BEANLINK_PRIMITIVE_ARRAY(kCallByte, jbyte, b, jniNewByteArray, jniSetByteArrayRegion)
            BEANLINK_PRIMITIVE_ARRAY(kCallChar, jchar, c, jniNewCharArray, jniSetCharArrayRegion)
            BEANLINK_PRIMITIVE_ARRAY(kCallShort, jshort, s, jniNewShortArray,
                                     jniSetShortArrayRegion)
            BEANLINK_PRIMITIVE_ARRAY(kCallLong, jlong, j, jniNewLongArray, jniSetLongArrayRegion)
            BEANLINK_PRIMITIVE_ARRAY(kCallFloat, jfloat, f, jniNewFloatArray,
                                     jniSetFloatArrayRegion)
            BEANLINK_PRIMITIVE_ARRAY(kCallDouble, jdouble, d, jniNewDoubleArray,
                                     jniSetDoubleArrayRegion)
#undef BEANLINK_PRIMITIVE_ARRAY
            default:
                break;
        }
        // One test covers both the allocation and the region copy, whichever case ran.
        return JavaExceptionPending() ? nullptr : result;
    }
    std::vector<jobject> objects;
    for (const CMetaObjectItem* element : elements) {
        CWideString text;
        element->FormatValue(text);
        jobject object = nullptr;
        // An empty text leaves a null element, except for String, where it becomes an empty Java
        // string.
        if (!text.IsEmpty() || elementType == "java.lang.String") {
            bool issued = false;
            object = ObjectFromText(elementType, text, issued);
            if (object == nullptr) {
                return nullptr;  // a text that names no object fails the argument
            }
        }
        objects.push_back(object);
    }
    // The class of the new array is read from the first object, so without one there is nothing to
    // build it from.
    if (objects.empty() || objects[0] == nullptr) {
        return nullptr;
    }
    // This is the run-time class of the first object, not the declared element type. A later
    // object that is no instance of it makes the store below raise an exception, and the
    // conversion fails.
    jclass elementClass = jniGetObjectClass(objects[0]);
    if (JavaExceptionPending() || elementClass == nullptr) {
        return nullptr;
    }
    jobjectArray result =
        jniNewObjectArray(static_cast<jsize>(objects.size()), elementClass, nullptr);
    if (JavaExceptionPending() || result == nullptr) {
        return nullptr;
    }
    // The array was created filled with null, so null objects need no store.
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i] != nullptr) {
            jniSetObjectArrayElement(result, static_cast<jsize>(i), objects[i]);
            if (JavaExceptionPending()) {
                return nullptr;
            }
        }
    }
    return result;
}

// The signature part of an array type and, with an item, the Java array; false for more than
// two dimensions or a failed conversion.
bool ArrayToJava(const CMetaObjectItem* item, const CTypeDesc& type, std::string& signature,
                 jarray& out) {
    const int32_t dimensions = DimensionsOf(type);
    const std::string elementType = Narrow(type.GetSecondName());
    out = nullptr;
    if (dimensions < 1 || dimensions > 2 || elementType.empty()) {
        return false;
    }
    // For "int" the row signature is "[I"; with two dimensions the whole becomes "[[I".
    const std::string rowSignature = "[" + ElementSignature(elementType);
    signature = dimensions == 2 ? "[" + rowSignature : rowSignature;
    // Without an item only the signature is wanted: BuildCall asks this way for the return type.
    if (item == nullptr) {
        return true;
    }
    if (dimensions == 1) {
        out = OneDimensionToJava(item, elementType);
        return out != nullptr;
    }
    const auto* rows = dynamic_cast<const CMetaObjectArray*>(item);
    if (rows == nullptr) {
        return false;
    }
    int32_t lower = 0;
    int32_t count = 0;
    // Dimension 0 counts the rows. As in OneDimensionToJava, a missing or empty bound means one.
    if (!rows->GetBound(0, &lower, &count) || count < 1) {
        count = 1;
    }
    const std::string rowClassName =
        rowSignature.size() == 2 ? rowSignature : "[" + ElementSignature(elementType);
    // FindClass takes array classes in descriptor form, such as "[I" or "[Ljava/lang/String;",
    // whereas a plain class is given without "L" and ";".
    jclass rowClass = jniFindClass(rowClassName.c_str());
    if (JavaExceptionPending() || rowClass == nullptr) {
        return false;
    }
    jobjectArray result = jniNewObjectArray(count, rowClass, nullptr);
    if (JavaExceptionPending() || result == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        // Each row is converted from its own item, so rows may differ in length, but one that
        // cannot be converted fails the whole argument.
        jarray row = OneDimensionToJava(rows->GetElementAtPosition(i), elementType);
        if (row == nullptr) {
            return false;
        }
        jniSetObjectArrayElement(result, i, row);
        if (JavaExceptionPending()) {
            return false;
        }
    }
    out = result;
    return true;
}

// ---- Arrays from Java ----

CTypeDesc ArrayTypeOf(const std::string& elementType, int32_t dimensions, jsize length) {
    // Builds the Java type name that TypeFromJava reads: "int" with 2 dimensions gives "[[I". An
    // object name keeps its dots here, unlike in ElementSignature, whose text goes to JNI.
    std::string javaType(static_cast<size_t>(dimensions), '[');
    const PrimitiveRow* row = FindPrimitive(elementType);
    javaType += row != nullptr ? std::string(row->signature) : "L" + elementType + ";";
    CTypeDesc type = TypeFromJava(Wide(javaType));
    // Sets exactly one pair, starting at 0, whatever the number of dimensions; JavaArrayToItem
    // adds the second one itself.
    type.ResetArrayBounds().AddBound(0, length);
    return type;
}

// Hands the elements to the array and empties the vector's pointers as it goes. An element that
// SetElement accepts is set to null here, so the loop at the end deletes just those that were not
// taken. The one caller passes at least one element.
bool StoreElements(CMetaObjectArray* array, std::vector<CMetaObjectItem*>& elements) {
    const int32_t lower = 0;
    const int32_t upper = static_cast<int32_t>(elements.size()) - 1;
    int32_t current = 0;
    CArrayIndexIterator iterator;
    iterator.Init(1, &lower, &upper, &current);
    bool stored = true;
    for (CMetaObjectItem*& element : elements) {
        if (element != nullptr) {
            if (array->SetElement(element, &iterator)) {
                element = nullptr;
            } else {
                stored = false;
            }
        }
        // Advances for null elements too, so positions are kept: of {a, null, c}, c is stored at
        // index 2.
        iterator.Next();
    }
    for (CMetaObjectItem* element : elements) {
        delete element;
    }
    return stored;
}

// The items of a primitive Java array; false when one cannot be made or a long lies outside the
// range of an Int item.
bool PrimitiveElements(jarray array, const PrimitiveRow& row, jsize length,
                       std::vector<CMetaObjectItem*>& elements) {
    std::vector<jvalue> values(static_cast<size_t>(length));
    switch (row.callKind) {
// Fetches the whole array with one JNI call into cells of the exact type, then spreads them over
// jvalues, the form ResultToItem takes. The pasted name turns jint into jintArray for the cast.
#define BEANLINK_READ_ARRAY(kind, jtype, member, Get)                   \
    case kind: {                                                        \
        std::vector<jtype> cells(static_cast<size_t>(length));          \
        Get(static_cast<jtype##Array>(array), 0, length, cells.data()); \
        for (size_t i = 0; i < cells.size(); ++i) {                     \
            values[i].member = cells[i];                                \
        }                                                               \
        break;                                                          \
    }
        BEANLINK_READ_ARRAY(kCallInt, jint, i, jniGetIntArrayRegion)
        BEANLINK_READ_ARRAY(kCallBoolean, jboolean, z, jniGetBooleanArrayRegion)
        BEANLINK_READ_ARRAY(kCallByte, jbyte, b, jniGetByteArrayRegion)
        BEANLINK_READ_ARRAY(kCallChar, jchar, c, jniGetCharArrayRegion)
        BEANLINK_READ_ARRAY(kCallShort, jshort, s, jniGetShortArrayRegion)
        BEANLINK_READ_ARRAY(kCallLong, jlong, j, jniGetLongArrayRegion)
        BEANLINK_READ_ARRAY(kCallFloat, jfloat, f, jniGetFloatArrayRegion)
        BEANLINK_READ_ARRAY(kCallDouble, jdouble, d, jniGetDoubleArrayRegion)
#undef BEANLINK_READ_ARRAY
        default:
            return false;
    }
    if (JavaExceptionPending()) {
        return false;
    }
    // Serves only to reach ResultToItem. With no environment it gets no call table, and for
    // primitive kinds ResultToItem reads none of its members, so the empty method name and return
    // type do not matter.
    CBeanMethodInvoke converter(CWideString(), nullptr, nullptr);
    for (const jvalue& value : values) {
        bool ok = true;
        CMetaObjectItem* item = converter.ResultToItem(value, row.callKind, ok);
        if (!ok || item == nullptr) {
            delete item;
            // Items already appended stay in the vector; JavaArrayToItem deletes them when it sees
            // false.
            return false;
        }
        elements.push_back(item);
    }
    return true;
}

}  // namespace

// ---- Open calls ----

void EnterOpenCall(CBeanMethodInvoke* call) {
    // Declared outside the locked block so that the thread's former call is destroyed after the
    // lock is released. The map takes ownership of the new call, which must be a fresh object,
    // since the former one is deleted here.
    std::unique_ptr<CBeanMethodInvoke> previous;
    {
        std::lock_guard<std::mutex> hold(OpenCallLock());
        auto& slot = OpenCalls()[std::this_thread::get_id()];
        previous = std::move(slot);
        slot.reset(call);
    }
}

// The pointer is borrowed: it holds until the same thread opens another call or ends this one.
// Null when the thread has none.
CBeanMethodInvoke* OpenCall() {
    std::lock_guard<std::mutex> hold(OpenCallLock());
    auto found = OpenCalls().find(std::this_thread::get_id());
    return found != OpenCalls().end() ? found->second.get() : nullptr;
}

bool EndOpenCall() {
    // Takes the call out of the map under the lock and lets it be destroyed after the lock is
    // released. False means that the thread had no entry.
    std::unique_ptr<CBeanMethodInvoke> call;
    {
        std::lock_guard<std::mutex> hold(OpenCallLock());
        auto found = OpenCalls().find(std::this_thread::get_id());
        if (found == OpenCalls().end()) {
            return false;
        }
        call = std::move(found->second);
        OpenCalls().erase(found);
    }
    return true;
}

// ---- Conversions ----

jobject ObjectFromText(const std::string& typeName, const CWideString& value, bool& issued) {
    // Set to true only where an existing reference is found from the text, so a caller can tell it
    // from an object newly made here.
    issued = false;
    const WrapperRow* wrapper = FindWrapper(typeName);
    if (wrapper == nullptr) {
        jobject held = IssuedReferenceOfText(Narrow(value));
        issued = held != nullptr;
        return held;
    }
    jclass valueClass = jniFindClass(Slashed(typeName).c_str());
    if (JavaExceptionPending() || valueClass == nullptr) {
        return nullptr;
    }
    jobject object = nullptr;
    // Character has no constructor from a String, so the first UTF-16 unit is passed, or the
    // character 0 for an empty text.
    if (typeName == "java.lang.Character") {
        jmethodID constructor = jniGetMethodID(valueClass, "<init>", "(C)V");
        if (!JavaExceptionPending() && constructor != nullptr) {
            const jchar first = value.IsEmpty() ? 0 : static_cast<jchar>(value.GetString()[0]);
            object = jniNewObject(valueClass, constructor, first);
        }
    } else if (typeName == "java.lang.String" && value.IsEmpty()) {
        jmethodID constructor = jniGetMethodID(valueClass, "<init>", "()V");
        if (!JavaExceptionPending() && constructor != nullptr) {
            object = jniNewObject(valueClass, constructor);
        }
    } else {
        // The remaining classes are built from a String and parse it themselves: Integer accepts
        // "42", while "abc" raises NumberFormatException, which the last test turns into null.
        jmethodID constructor = jniGetMethodID(valueClass, "<init>", "(Ljava/lang/String;)V");
        jstring text = JavaExceptionPending() ? nullptr : NewJavaString(value);
        if (constructor != nullptr && text != nullptr) {
            object = jniNewObject(valueClass, constructor, text);
        }
        if (text != nullptr) {
            jniDeleteLocalRef(text);
        }
    }
    jniDeleteLocalRef(valueClass);
    if (JavaExceptionPending()) {
        return nullptr;
    }
    return object;
}

// An object type needs the reference and ignores the text; the other listed kinds are parsed from
// the text and ignore the reference. When null comes back, the reference still belongs to the
// caller, and ObjectToItem relies on that to delete its global one.
CMetaObjectItem* NewItemForType(const CTypeDesc& type, const CWideString& text, jobject reference) {
    switch (type.GetKind()) {
        case kTypeObject: {
            if (reference == nullptr) {
                return nullptr;
            }
            auto* item = new (std::nothrow) CMetaObjectObject;
            auto* handler = new (std::nothrow) CMetaObjectBeanHandler;
            // Both allocations are tested together. Deleting a null pointer does nothing, so
            // whichever one succeeded is freed.
            if (item == nullptr || handler == nullptr) {
                delete item;
                delete handler;
                return nullptr;
            }
            item->GetMutableTypeDesc() = type;
            handler->AttachNativeObject(reference, nullptr);
            handler->EnsureEnvironment();
            handler->AddRef();
            item->GetProxy().SetHandler(handler);
            item->SetAuxFlag(1);
            return item;
        }
        case kTypeInt:
        case kTypeReal:
        case kTypeString:
        case kTypeChar:
        case kTypeBool:
        case kTypeDate:
        case kTypeCurrency:
        case kTypeStruct:
        case kTypeEnum: {
            // Works on a copy without bounds, so an array type yields an item for a single value
            // and the caller's type stays as it is.
            CTypeDesc scalar = type;
            scalar.RemoveArrayBounds();
            CMetaObjectItem* item = CreateItemForType(scalar);
            if (item != nullptr) {
                item->ParseValue(text);
            }
            return item;
        }
        default:
            return nullptr;
    }
}

// Classes in kWrappers are read through their toString method into an item of the table's kind;
// any other object is kept alive by a global reference inside a bean handler. The caller keeps its
// own reference to the object in both cases. Null means a null object or a failure, which the
// caller must tell apart beforehand.
CMetaObjectItem* ObjectToItem(const CWideString& declaredType, jobject object) {
    if (object == nullptr) {
        return nullptr;
    }
    const std::string declared = Narrow(declaredType);
    const WrapperRow* wrapper = FindWrapper(declared);
    if (wrapper != nullptr) {
        jclass objectClass = jniGetObjectClass(object);
        jmethodID toText = objectClass != nullptr
                               ? jniGetMethodID(objectClass, "toString", "()Ljava/lang/String;")
                               : nullptr;
        if (objectClass != nullptr) {
            jniDeleteLocalRef(objectClass);
        }
        if (JavaExceptionPending() || toText == nullptr) {
            return nullptr;
        }
        auto text = static_cast<jstring>(jniCallObjectMethod(object, toText));
        if (JavaExceptionPending()) {
            return nullptr;
        }
        const CWideString value = WideOfJavaString(text);
        if (text != nullptr) {
            jniDeleteLocalRef(text);
        }
        // Long is the one wrapper checked for range: 3000000000 parses well but is refused.
        if (declared == "java.lang.Long" && !FitsInt(ParseInteger(Narrow(value)))) {
            return nullptr;  // an Int item would hold another number
        }
        CTypeDesc type = TypeFromJava(declaredType);
        // The kind comes from the table and replaces the one TypeFromJava chose for the class
        // name.
        type.SetKind(wrapper->kind);
        return NewItemForType(type, value);
    }
    // The reference passed in is local and goes away with its frame or when JavaArrayToItem
    // deletes it, while the item may live on, so it needs a global one.
    jobject global = jniNewGlobalRef(object);
    if (global == nullptr) {
        return nullptr;
    }
    CTypeDesc type(kTypeObject, declaredType, declaredType);
    CMetaObjectItem* item =
        NewItemForType(type, Decimal(reinterpret_cast<uintptr_t>(global)), global);
    // No item has taken the global reference, and without this the object could not be collected.
    if (item == nullptr) {
        jniDeleteGlobalRef(global);
    }
    return item;
}

// Converts a Java array into the given target, which is then also the result, or into a new array
// item that the caller owns. Because null can be a valid answer, ok carries the outcome: an empty
// Java array gives null with ok true, a failure gives null with ok false.
CMetaObjectItem* JavaArrayToItem(jarray array, const CWideString& elementType, int32_t dimensions,
                                 CMetaObjectItem* target, bool& ok) {
    ok = false;
    if (array == nullptr || dimensions < 1 || dimensions > 2) {
        return nullptr;
    }
    auto* targetArray = dynamic_cast<CMetaObjectArray*>(target);
    if (target != nullptr && targetArray == nullptr) {
        return nullptr;
    }
    const jsize length = jniGetArrayLength(array);
    if (JavaExceptionPending()) {
        return nullptr;
    }
    // With an empty array the target is left as it was.
    if (length <= 0) {
        ok = true;
        return nullptr;
    }
    const std::string element = Narrow(elementType);
    std::vector<CMetaObjectItem*> elements;
    bool converted = true;
    // Stays -1 until the first row that is not null, whose length then stands for the second
    // dimension: for {null, {1, 2}} it becomes 2.
    jsize innerLength = -1;
    if (dimensions == 2) {
        for (jsize i = 0; i < length && converted; ++i) {
            auto row =
                static_cast<jarray>(jniGetObjectArrayElement(static_cast<jobjectArray>(array), i));
            if (JavaExceptionPending()) {
                converted = false;
                break;
            }
            if (row != nullptr && innerLength < 0) {
                innerLength = jniGetArrayLength(row);
            }
            // A null row counts as converted and gives a null element. An empty row does the same
            // by way of the nested call.
            bool rowOk = true;
            CMetaObjectItem* rowItem =
                row != nullptr ? JavaArrayToItem(row, elementType, 1, nullptr, rowOk) : nullptr;
            converted = rowOk;
            elements.push_back(rowItem);
            if (row != nullptr) {
                jniDeleteLocalRef(row);
            }
        }
    } else if (const PrimitiveRow* row = FindPrimitive(element);
               row != nullptr && row->callKind != kCallVoid) {
        converted = PrimitiveElements(array, *row, length, elements);
    } else {
        for (jsize i = 0; i < length && converted; ++i) {
            jobject object = jniGetObjectArrayElement(static_cast<jobjectArray>(array), i);
            if (JavaExceptionPending()) {
                converted = false;
                break;
            }
            CMetaObjectItem* item = nullptr;
            if (object != nullptr) {
                item = ObjectToItem(elementType, object);
                // A null Java element remains a null item and is no failure, but an object that
                // cannot become an item fails the whole array.
                converted = item != nullptr;
                jniDeleteLocalRef(object);
            }
            elements.push_back(item);
        }
    }
    // The target has not been touched so far, so a failed conversion leaves its contents
    // unchanged.
    if (!converted) {
        for (CMetaObjectItem* item : elements) {
            delete item;
        }
        return nullptr;
    }
    CMetaObjectArray* result =
        targetArray != nullptr ? targetArray : new (std::nothrow) CMetaObjectArray;
    // Even for two dimensions the storage is set up as one, with one cell per row, since each row
    // is an array item of its own.
    if (result == nullptr || !result->SetArrayType(ArrayTypeOf(element, 1, length))) {
        // Deletes only an array made here; the target belongs to the caller.
        if (result != targetArray) {
            delete result;
        }
        for (CMetaObjectItem* item : elements) {
            delete item;
        }
        return nullptr;
    }
    StoreElements(result, elements);
    CTypeDesc& type = result->GetMutableTypeDesc();
    if (dimensions == 2) {
        // The rows are items of their own: the second pair records the dimension, not storage.
        const CTypeDesc full = ArrayTypeOf(element, 2, length);
        // For an int array of 2 rows of 3, the type is named after "[[I" and its bounds become (0,
        // 2) and (0, 3).
        type.SetTypeName(full.GetTypeName());
        type.GetArrayBounds()->AddBound(0, innerLength);
    }
    ok = true;
    return result;
}

// ---- The call ----

CBeanMethodInvoke::CBeanMethodInvoke(const CWideString& methodId, JNIEnv* env, jobject object)
    : m_env(env), m_object(object) {
    // A JNIEnv is valid only on its own thread, so one from another thread is replaced by the
    // current thread's. A null one stays null and no call table is copied; EnsureThreadState makes
    // up for that in Invoke. The object reference is stored as given and must remain valid until
    // the call is made.
    if (env != nullptr && env != CurrentThreadEnv()) {
        m_env = AttachCurrentThreadEnv();
    }
    if (m_env != nullptr) {
        m_callTable = CopyCallTable(m_env, nullptr);
    }
    uint32_t kind = 0;
    // Only the name part of the identifier is kept; the kind is not used.
    SplitMethodIdentifier(methodId, m_methodName, kind);
}

CBeanMethodInvoke::~CBeanMethodInvoke() {
    FreeCallTable(m_callTable);
}

// Appends and does not replace: a list of two followed by a list of one gives three arguments. The
// items are held by pointer and not deleted by this class, so they must outlive Invoke and the
// reading of the out arguments.
uint32_t CBeanMethodInvoke::SetArguments(CItemList* arguments) {
    if (arguments != nullptr) {
        m_arguments.insert(m_arguments.end(), arguments->begin(), arguments->end());
    }
    return kMetaObjOk;
}

uint32_t CBeanMethodInvoke::SetReturnType(const CTypeDesc& type) {
    m_returnType = type;
    return kMetaObjOk;
}

// Invoke may run on another thread than the constructor did. The environment and the call table
// are then renewed together, since CallFromTable is given both; false means that this thread has
// no usable pair.
bool CBeanMethodInvoke::EnsureThreadState() {
    JNIEnv* current = CurrentThreadEnv();
    if (current == nullptr || current != m_env || m_callTable == nullptr) {
        current = AttachCurrentThreadEnv();
        m_callTable = current != nullptr ? CopyCallTable(current, m_callTable) : nullptr;
        m_env = current;
    }
    return m_env != nullptr && m_callTable != nullptr;
}

// Fills the values and the descriptor in one pass, so that both follow the same order. Arguments
// "int" and "java.lang.String" without a return type give "(ILjava/lang/String;)V". Both vectors
// must already have one slot per argument, as Invoke sizes them.
bool CBeanMethodInvoke::BuildCall(std::vector<jvalue>& values, std::string& signature,
                                  int& callKind, std::vector<jobject>& arrays) {
    signature = "(";
    for (size_t n = 0; n < m_arguments.size(); ++n) {
        const CMetaObjectItem* item = m_arguments[n];
        if (item == nullptr) {
            return false;
        }
        const CTypeDesc& type = item->GetTypeDesc();
        if (type.IsArray()) {
            std::string part;
            jarray array = nullptr;
            if (!ArrayToJava(item, type, part, array)) {
                return false;
            }
            values[n].l = array;
            // Remembered separately so that Invoke knows which arguments to read back after the
            // call; the slots of other arguments stay null.
            arrays[n] = array;
            signature += part;
            continue;
        }
        const std::string typeName = Narrow(type.GetSecondName());
        CWideString text;
        item->FormatValue(text);
        // An empty text means a value that was not given and fails the call, except for String,
        // where it is a legitimate empty string.
        if (typeName.empty() || (text.IsEmpty() && typeName != "java.lang.String")) {
            return false;
        }
        if (const PrimitiveRow* row = FindPrimitive(typeName)) {
            if (row->callKind == kCallVoid) {
                return false;
            }
            PrimitiveValue(*row, text, values[n]);
            signature += row->signature;
            continue;
        }
        bool issued = false;
        jobject object = ObjectFromText(typeName, text, issued);
        if (object == nullptr) {
            return false;
        }
        values[n].l = object;
        signature += "L" + Slashed(typeName) + ";";
    }
    signature += ")";
    std::string returnName = Narrow(m_returnType.GetSecondName());
    // A return type that was not set means a method returning nothing.
    if (returnName.empty()) {
        returnName = "void";
    }
    // Keeps what follows the last blank, so "public int" becomes "int". ResultToItem cuts the name
    // the same way, and the two must agree.
    const size_t blank = returnName.rfind(' ');
    if (blank != std::string::npos) {
        returnName = returnName.substr(blank + 1);
    }
    if (m_returnType.IsArray()) {
        std::string part;
        jarray none = nullptr;
        CTypeDesc type = m_returnType;
        // ArrayToJava reads the element type from the second name, so it gets the shortened one on
        // a copy.
        type.SetSecondName(Wide(returnName));
        if (!ArrayToJava(nullptr, type, part, none)) {
            return false;
        }
        signature += part;
        callKind = kCallObject;
        return true;
    }
    const PrimitiveRow* row = FindPrimitive(returnName);
    signature += row != nullptr ? std::string(row->signature) : "L" + Slashed(returnName) + ";";
    // Taken from the same row as the descriptor's last part, so that the JNI function called
    // matches the return type of the method looked up.
    callKind = row != nullptr ? row->callKind : kCallObject;
    return true;
}

// A null item is not a failure in itself: for void, a null object or an empty array it comes with
// ok true. The numeric kinds write their text and leave the switch for the shared end; the others
// return directly.
CMetaObjectItem* CBeanMethodInvoke::ResultToItem(const jvalue& value, int callKind, bool& ok) {
    ok = true;
    char text[64] = "";
    const char* javaName = nullptr;
    switch (callKind) {
        case kCallBoolean:
            return NewItemForType(TypeFromJava(u"boolean"), value.z == 1 ? u"true" : u"false");
        case kCallByte:
            // The byte keeps its sign: its 8 bits are what the method defined.
            std::snprintf(text, sizeof text, "%d", static_cast<int>(value.b));
            javaName = "byte";
            break;
        case kCallChar: {
            // The second unit ends the string. A character 0 therefore gives an empty text.
            const char16_t character[2] = {static_cast<char16_t>(value.c), 0};
            return NewItemForType(TypeFromJava(u"char"), CWideString(character));
        }
        case kCallShort:
            std::snprintf(text, sizeof text, "%d", static_cast<int>(value.s));
            javaName = "short";
            break;
        case kCallInt:
            std::snprintf(text, sizeof text, "%d", static_cast<int>(value.i));
            javaName = "int";
            break;
        case kCallLong:
            if (!FitsInt(value.j)) {
                ok = false;  // an Int item cannot hold it: no silently different number
                return nullptr;
            }
            std::snprintf(text, sizeof text, "%" PRId64, static_cast<int64_t>(value.j));
            javaName = "long";
            break;
        case kCallFloat:
            std::snprintf(text, sizeof text, "%f", static_cast<double>(value.f));
            javaName = "float";
            break;
        case kCallDouble:
            std::snprintf(text, sizeof text, "%f", value.d);
            javaName = "double";
            break;
        case kCallVoid:
            return nullptr;
        case kCallObject: {
            if (value.l == nullptr) {
                return nullptr;
            }
            std::string declared = Narrow(m_returnType.GetSecondName());
            const size_t blank = declared.rfind(' ');
            if (blank != std::string::npos) {
                declared = declared.substr(blank + 1);
            }
            CMetaObjectItem* item = nullptr;
            // JavaArrayToItem sets ok itself, because an empty array is a success without an item;
            // for a single object, a missing item is a failure.
            if (m_returnType.IsArray()) {
                item = JavaArrayToItem(static_cast<jarray>(value.l), Wide(declared),
                                       DimensionsOf(m_returnType), nullptr, ok);
            } else {
                item = ObjectToItem(Wide(declared), value.l);
                ok = item != nullptr;
            }
            return item;
        }
        default:
            ok = false;
            return nullptr;
    }
    CMetaObjectItem* item = NewItemForType(TypeFromJava(Wide(javaName)), Wide(text));
    ok = item != nullptr;
    return item;
}

// Runs as a chain in which each step needs ok from those before it. Any failure, an exception
// thrown by the Java method included, leads to the same return value and to a null result.
uint32_t CBeanMethodInvoke::Invoke(CMethodInvokeStatus* status, CMetaObjectItem** result) {
    if (result != nullptr) {
        *result = nullptr;
    }
    bool ok = EnsureThreadState() && !m_methodName.IsEmpty() && m_object != nullptr;
    std::unique_ptr<LocalFrame> frame;
    if (ok) {
        // Gives room for 16 local references plus two for each argument, so 22 with three
        // arguments.
        frame = std::make_unique<LocalFrame>(static_cast<jint>(16 + 2 * m_arguments.size()));
        ok = frame->IsOpen();
    }
    std::vector<jvalue> values(m_arguments.size());
    std::vector<jobject> arrays(m_arguments.size(), nullptr);
    std::string signature;
    int callKind = kCallVoid;
    for (jvalue& value : values) {
        value.j = 0;
    }
    if (ok) {
        ok = BuildCall(values, signature, callKind, arrays);
    }
    jvalue answer{};
    if (ok) {
        jclass objectClass = jniGetObjectClass(m_object);
        jmethodID method = nullptr;
        if (!JavaExceptionPending() && objectClass != nullptr) {
            // The lookup needs the exact descriptor: an argument declared "int" does not find a
            // method that takes a long. It starts from the object's run-time class and so finds
            // inherited methods too.
            method = jniGetMethodID(objectClass, Narrow(m_methodName).c_str(), signature.c_str());
            if (JavaExceptionPending()) {
                method = nullptr;
            }
            jniDeleteLocalRef(objectClass);
        }
        ok = method != nullptr;
        if (ok) {
            answer = CallFromTable(m_callTable, callKind, m_env, m_object, method, values.data());
            ok = !JavaExceptionPending();
        }
    }
    if (ok) {
        // Java can change the contents of an array it was passed, so each one is converted back
        // into the very item it came from. Other arguments are not read back.
        for (size_t n = 0; n < m_arguments.size() && ok; ++n) {
            if (arrays[n] == nullptr) {
                continue;
            }
            const CTypeDesc& type = m_arguments[n]->GetTypeDesc();
            JavaArrayToItem(static_cast<jarray>(arrays[n]), type.GetSecondName(),
                            DimensionsOf(type), m_arguments[n], ok);
        }
        for (CMetaObjectItem* argument : m_arguments) {
            argument->SetAuxFlag(1);
        }
    }
    CMetaObjectItem* item = nullptr;
    if (ok) {
        item = ResultToItem(answer, callKind, ok);
    }
    // Closed only now, because the answer and the arrays are local references that the conversions
    // above still read. The finished item holds text or global references instead.
    frame.reset();
    if (ok && result != nullptr) {
        *result = item;
    } else {
        // Frees an item nobody receives, for instance when the caller passed no result pointer.
        // Otherwise the caller now owns it.
        delete item;
    }
    if (status != nullptr) {
        if (ok) {
            status->m_status = 1;
            status->m_source = CWideString(u"JavaBean method call successful");
            status->m_message = CWideString();
        } else {
            status->m_status = kMetaObjNoObject;
            status->m_source = CWideString((u"Method: " + U16(m_methodName)).c_str());
            status->m_message = CWideString(u"JavaBean method call failed");
        }
    }
    return ok ? kMetaObjOk : kMetaObjNotFound;
}

// The item is lent, not copied, and remains the one given to SetArguments. An index past the end
// leaves the output pointer untouched, while an argument that is inbound or null sets it to null.
uint32_t CBeanMethodInvoke::GetOutArgument(uint32_t index, CMetaObjectItem** item) {
    if (index >= m_arguments.size()) {
        return kMetaObjCountMismatch;
    }
    CMetaObjectItem* argument = m_arguments[index];
    const int32_t direction = argument != nullptr ? argument->GetDirection() : kInBound;
    if (direction == kOutBound || direction == kInOutBound) {
        if (item != nullptr) {
            *item = argument;
        }
        return kMetaObjOk;
    }
    if (item != nullptr) {
        *item = nullptr;
    }
    return kMetaObjNotApplicable;
}

// The caller owns the list but not the items in it.
uint32_t CBeanMethodInvoke::GetOutArguments(CItemList** list) {
    if (list == nullptr) {
        return kMetaObjNullArgument;
    }
    auto* out = new (std::nothrow) CItemList;
    if (out == nullptr) {
        return kMetaObjOutOfMemory;
    }
    for (CMetaObjectItem* argument : m_arguments) {
        const int32_t direction = argument != nullptr ? argument->GetDirection() : kInBound;
        // Inbound arguments leave a null, so positions match those of the arguments: in, out, in
        // gives {null, out, null}.
        out->push_back(direction == kOutBound || direction == kInOutBound ? argument : nullptr);
    }
    *list = out;
    return kMetaObjOk;
}

}  // namespace beanlink
