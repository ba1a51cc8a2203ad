/*
 * Implements a small handler for two object names: a calculator with three methods and a workbench
 * with more result shapes. A handler moves through m_state: 0 is empty, 1 has a type, 2 is an
 * instance with counted references, and 3 is an instance with an open call. LoadType or
 * CreateObject stores the identity, and that identity selects the method table which the
 * description, argument and call methods all read. Enumeration runs beside this, with its own flag
 * and position. A shared state block counts the handlers alive, so that tests can detect one that
 * was not released.
 */
#include "plugins/calculator_handler.h"

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>
#include <string_view>

#include "metaobj/array_item.h"
#include "metaobj/items.h"
#include "metaobj/meta_object.h"
#include "metaobj/security.h"

namespace testplugin {

using namespace MetaObj;

// Null until it is set from outside, and CreateObject then skips the security question.
MetaObj::CMetaObjectEnvironment* g_environment = nullptr;

// Built on first use, so it is ready even when another static object asks for it during start-up.
// The fields start value-initialised, except initResult, which starts at 1.
TestPluginState& State() {
    static TestPluginState state = [] {
        TestPluginState initial{};
        initial.initResult = 1;
        return initial;
    }();
    return state;
}

// ---- CalculatorInfo ----

CalculatorInfo::CalculatorInfo(const char* shortName) : m_shortName(shortName) {
    // Looks up the binary that contains the code of State, which is the plugin module or the test
    // program, depending on where this source was linked. If the lookup fails, both paths stay
    // empty.
    Dl_info where{};
    if (dladdr(reinterpret_cast<void*>(&State), &where) != 0 && where.dli_fname != nullptr) {
        m_modulePath = where.dli_fname;
        // Cuts at the last slash, so "/opt/x/calc.so" gives "/opt/x". A path without a slash is
        // kept whole, because rfind then returns npos.
        m_moduleDirectory = m_modulePath.substr(0, m_modulePath.rfind('/'));
    }
}

// The pointer refers to the member string, so it is valid only as long as this info object.
const char* CalculatorInfo::GetModulePath() {
    return m_modulePath.c_str();
}

const char* CalculatorInfo::GetModuleDirectory() {
    return m_moduleDirectory.c_str();
}

// The entries are raw blocks released with free, so they must come from malloc or a relative of
// it, while the list itself must come from new.
void CalculatorInfo::FreeTextList(MetaObj::CPointerList* list) {
    if (list == nullptr) {
        return;
    }
    for (void* block : *list) {
        free(block);
    }
    delete list;
}

// Unlike the text list, these entries are objects and need delete so that their destructors run.
void CalculatorInfo::FreeAddObjectList(MetaObj::CAddObjectInfoList* list) {
    if (list == nullptr) {
        return;
    }
    for (CAddObjectInfo* entry : *list) {
        delete entry;
    }
    delete list;
}

// ---- CalculatorHandler ----

// Parameter and result shapes, one letter each: i Int, s String, v variant (a text unless the
// caller types it), o Object, a Int array, g two-dimensional Int array, t structure, 0 Void,
// b Bool, e an enumeration of colours, p an optional Int.
struct CalculatorHandler::Method {
    // Serves both as the name and as the method id; FindMethod compares against it exactly.
    const char16_t* name;
    uint32_t parameterCount;
    // Four slots limit a method to four parameters, since GetParamInfo and GetOutArgument index
    // this array by parameter number.
    int32_t directions[4];
    // The calculator's table leaves this out and gets two Ints. parameterCount still decides how
    // many letters count, so Twice uses only the first.
    const char* parameters = "ii";
    char result = 'i';
};

namespace {

constexpr int32_t kElements[] = {10, 20, 30};
constexpr uint32_t kElementCount = 3;
// The workbench's collection is long enough to take several batches: 10, 20, ... 200.
constexpr uint32_t kWorkbenchElementCount = 20;

// Reads the number through the item's text, not through a cast to CMetaObjectInt, so it also works
// for other item kinds whose text is a number.
int32_t IntValue(const CMetaObjectItem* item) {
    CWideString text;
    item->GetValueText(text);
    return WideToInt32(text.GetString());
}

// Letters without a case become a plain Int. That covers i and p, and also g, whose two dimensions
// therefore do not show in the described type.
CTypeDesc TypeOfShape(char shape) {
    switch (shape) {
        case 's':
            return CTypeDesc(kTypeString, 0, false);
        case 'v': {
            CTypeDesc type(kTypeString, 0, false);
            type.SetSecondName(CWideString("VARIANT"));
            return type;
        }
        case 'o':
            return CTypeDesc(kTypeObject, 0, false);
        case 'a': {
            CTypeDesc type(kTypeInt, 0, false);
            type.SetTypeName(CWideString("int array"));
            // One dimension with lower bound 0 and count 0: the described type names no length, as
            // the real one depends on the call.
            type.ResetArrayBounds().AddBound(0, 0);
            return type;
        }
        case 't':
            return CTypeDesc(kTypeStruct, 0, false);
        case '0':
            return CTypeDesc(kTypeVoid, 0, false);
        case 'b':
            return CTypeDesc(kTypeBool, 0, false);
        case 'e': {
            CTypeDesc type(kTypeEnum, 0, false);
            type.SetTypeName(CWideString("Colour"));
            type.SetEnumerationFromText(CWideString("Red=3,Green=7,Blue=-2"));
            return type;
        }
        default:
            return CTypeDesc(kTypeInt, 0, false);
    }
}

// An Int array of the counts (one or two dimensions) holding 1, 2, ... in iterator order.
CMetaObjectItem* MakeCountingArray(int32_t rows, int32_t columns) {
    CTypeDesc type(kTypeInt, 0, false);
    type.ResetArrayBounds().AddBound(0, rows);
    if (columns > 0) {
        type.GetArrayBounds()->AddBound(0, columns);
    }
    auto* array = new CMetaObjectArray;
    // With no rows, or with a type the array refuses, the result still carries the type descriptor
    // but gets no elements.
    if (rows <= 0 || !array->SetArrayType(type)) {
        array->GetMutableTypeDesc() = type;
        return array;
    }
    const int32_t dimensions = columns > 0 ? 2 : 1;
    int32_t lower[2] = {0, 0};
    // Bounds are inclusive here, while AddBound took counts. Two rows and three columns give upper
    // bounds 1 and 2, and the loop stores 1 to 6. For one dimension the second entry is -1 and is
    // not looked at.
    int32_t upper[2] = {rows - 1, columns - 1};
    int32_t current[2] = {0, 0};
    CArrayIndexIterator iterator;
    iterator.Init(dimensions, lower, upper, current);
    for (int32_t value = 1; !iterator.IsDone(); iterator.Next(), ++value) {
        array->SetElement(new CMetaObjectInt(value), &iterator);
    }
    return array;
}

// The elements of an Int array argument added up; the argument comes from the host's module, so
// it is read through its type and not through a cast of this module's type information.
int32_t SumOf(const CMetaObjectItem* item) {
    // This check comes before the cast: the static_cast is valid only for an item that really is
    // an array. Anything else adds up to 0.
    if (!item->GetTypeDesc().IsArray()) {
        return 0;
    }
    const auto* array = static_cast<const CMetaObjectArray*>(item);
    int32_t sum = 0;
    for (int32_t i = 0; i < array->GetElementCount(); ++i) {
        // A position may hold no element; it then counts as nothing.
        if (const CMetaObjectItem* element = array->GetElementAtPosition(i)) {
            sum += IntValue(element);
        }
    }
    return sum;
}

// The member name travels in the third name of the type descriptor, so it must be set before the
// item goes into a structure.
CMetaObjectItem* NamedInt(const char* name, int32_t value) {
    auto* member = new CMetaObjectInt(value);
    member->GetMutableTypeDesc().SetThirdName(CWideString(name));
    return member;
}

CWideString TextOf(const CMetaObjectItem* item) {
    CWideString text;
    item->GetValueText(text);
    return text;
}

}  // namespace

// The calculator's three methods stay as the loader and facade tests know them; the workbench
// has the shapes the engine's method calls convert.
const CalculatorHandler::Method* CalculatorHandler::Methods(uint32_t* count) const {
    // Static tables, because FindMethod returns pointers into them and m_method keeps such a
    // pointer for as long as a call is open.
    static const Method kCalculatorMethods[] = {
        {u"Add", 2, {kInBound, kInBound}},
        {u"Twice", 1, {kInOutBound, kInBound}},
        {u"Fail", 0, {kInBound, kInBound}},
    };
    // The letters must match the parameter count: Settle has four parameters and "bept" stands for
    // Bool, enumeration, optional Int and structure. A method added here also needs a branch in
    // InvokeWorkbench, or calling it just yields a Void.
    static const Method kWorkbenchMethods[] = {
        {u"Add", 2, {kInBound, kInBound}, "ii", 'i'},
        {u"Twice", 1, {kInOutBound, kInBound}, "i", 'i'},
        {u"Pair", 0, {kInBound, kInBound}, "", 't'},
        {u"Range", 1, {kInBound, kInBound}, "i", 'a'},
        {u"Grid", 0, {kInBound, kInBound}, "", 'g'},
        {u"Sum", 1, {kInBound, kInBound}, "a", 'i'},
        {u"Echo", 1, {kInBound, kInBound}, "s", 's'},
        {u"Spawn", 0, {kInBound, kInBound}, "", 'o'},
        {u"Describe", 1, {kInBound, kInBound}, "o", 's'},
        {u"Store", 1, {kInBound, kInBound}, "v", 's'},
        {u"Nothing", 0, {kInBound, kInBound}, "", '0'},
        {u"Settle", 4, {kInBound, kInBound, kInBound, kInBound}, "bept", '0'},
        {u"Missing", 0, {kInBound, kInBound}, "", 'i'},
        {u"Throw", 0, {kInBound, kInBound}, "", 'i'},
    };
    // With an empty identity this picks the calculator's table, so callers that need a loaded type
    // check m_state themselves.
    if (IsWorkbench()) {
        *count = sizeof(kWorkbenchMethods) / sizeof(kWorkbenchMethods[0]);
        return kWorkbenchMethods;
    }
    *count = sizeof(kCalculatorMethods) / sizeof(kCalculatorMethods[0]);
    return kCalculatorMethods;
}

// The comparison is exact, including case. The result is null for an unknown id, and otherwise a
// row that stays valid for the life of the module.
const CalculatorHandler::Method* CalculatorHandler::FindMethod(const CWideString& methodId) const {
    uint32_t count = 0;
    const Method* methods = Methods(&count);
    for (uint32_t i = 0; i < count; ++i) {
        if (methodId.Compare(methods[i].name) == 0) {
            return &methods[i];
        }
    }
    return nullptr;
}

// Follows the stored identity and not m_state, so the answer changes as soon as LoadType assigns
// the text or the identity is cleared.
bool CalculatorHandler::IsWorkbench() const {
    return m_identity.GetObjectName() == kWorkbenchObject;
}

uint32_t CalculatorHandler::ElementCount() const {
    return IsWorkbench() ? kWorkbenchElementCount : kElementCount;
}

CalculatorHandler::CalculatorHandler() {
    // Paired with the decrement in the destructor, so the difference is the number of handlers not
    // yet deleted.
    ++State().liveHandlers;
}

CalculatorHandler::~CalculatorHandler() {
    --State().liveHandlers;
}

// Works only on an empty handler; one that already has a type is refused too. The security
// question comes before LoadType, so a refusal leaves the state at 0 and stores no identity.
uint32_t CalculatorHandler::CreateObject(const char* identity, void* /*creationData*/) {
    if (m_state != 0) {
        return kMetaObjWrongState;
    }
    // A null identity is parsed as empty text, so the callback can still be asked. LoadType then
    // rejects the null itself.
    CObjectIdentity parsed(identity != nullptr ? identity : "");
    // The security callback travels in the host's environment block.
    if (g_environment != nullptr && g_environment->m_securityCallback != nullptr) {
        CMetaObjectSecurityInfo info(Info().GetShortName(), parsed.GetObjectName().c_str());
        if (!g_environment->m_securityCallback(&info)) {
            return kMetaObjCreationRefused;
        }
    }
    uint32_t code = LoadType(identity);
    if (code != kMetaObjOk) {
        return code;
    }
    // LoadType has just set state 1. Moving on to 2 makes this an instance, and the single
    // reference belongs to whoever created it.
    m_state = 2;
    m_references = 1;
    return kMetaObjOk;
}

// References exist only for an instance. With just a type loaded there is nothing to count, and
// the count is left alone.
uint32_t CalculatorHandler::AddRef() {
    if (m_state < 2) {
        return kMetaObjWrongState;
    }
    ++m_references;
    return kMetaObjOk;
}

uint32_t CalculatorHandler::Release() {
    if (m_state < 2) {
        return kMetaObjWrongState;
    }
    // The last reference empties the handler but does not delete it. The object could be loaded
    // again; deleting it is the job of ReleaseObject.
    if (--m_references > 0) {
        return kMetaObjOk;
    }
    m_state = 0;
    m_identity.Clear();
    return kMetaObjLastReleased;
}

// An instance first gives up one reference: with a count of 2 it returns kMetaObjOk and lives on,
// with a count of 1 it is deleted. A handler without an instance has no references and is deleted
// straight away.
uint32_t CalculatorHandler::ReleaseObject() {
    if (m_state >= 2) {
        uint32_t code = Release();
        if (code != kMetaObjLastReleased) {
            return code;
        }
    }
    // After this line no member may be touched, and a caller that receives kMetaObjLastReleased
    // must drop its pointer.
    delete this;
    return kMetaObjLastReleased;
}

void CalculatorHandler::FreeTextList(MetaObj::CWideStringList* list) {
    if (list == nullptr) {
        return;
    }
    for (CWideString* text : *list) {
        delete text;
    }
    delete list;
}

// Answers from the object name alone and leaves the handler unchanged. Null counts as empty text
// and gives false.
bool CalculatorHandler::IsTypeAvailable(const char* identity) {
    CObjectIdentity parsed(identity != nullptr ? identity : "");
    return parsed.GetObjectName() == kCalculatorObject ||
           parsed.GetObjectName() == kWorkbenchObject;
}

uint32_t CalculatorHandler::LoadType(const char* identity) {
    // Checked before the argument, so a handler that already has a type reports success even for
    // null or for another class, and keeps the type it has.
    if (m_state != 0) {
        return kMetaObjOk;
    }
    if (identity == nullptr) {
        return kMetaObjNullArgument;
    }
    // The identity is stored before it is checked. On failure m_state stays 0, so a later call
    // simply replaces it.
    m_identity.AssignText(identity);
    if (!m_identity.IsValid()) {
        return kMetaObjInvalidIdentity;
    }
    if (m_identity.GetObjectName() != kCalculatorObject &&
        m_identity.GetObjectName() != kWorkbenchObject) {
        // Kept in the handler for the caller to fetch, which is why the handler has to survive a
        // failed load.
        m_lastError.AssignNarrow("no such class");
        return kMetaObjClassNotFound;
    }
    m_state = 1;
    return kMetaObjOk;
}

uint32_t CalculatorHandler::UnloadType() {
    // With an instance or an open call this does nothing and still reports success.
    if (m_state == 1) {
        m_state = 0;
        m_identity.Clear();
    }
    return kMetaObjOk;
}

uint32_t CalculatorHandler::GetMethodList(MetaObj::CWideStringList** list) {
    if (m_state == 0) {
        return kMetaObjNoTypeInfo;
    }
    // The caller receives the list together with its strings and hands both back through
    // FreeTextList. They follow the order of the table.
    auto* methods = new CWideStringList;
    uint32_t count = 0;
    const Method* table = Methods(&count);
    for (uint32_t i = 0; i < count; ++i) {
        methods->push_back(new CWideString(table[i].name));
    }
    *list = methods;
    return kMetaObjOk;
}

uint32_t CalculatorHandler::GetMethodCount() {
    uint32_t count = 0;
    Methods(&count);
    // The count and the error code share one return value, so a caller must compare with
    // kMetaObjNoTypeInfo before using it as a number.
    return m_state == 0 ? kMetaObjNoTypeInfo : count;
}

uint32_t CalculatorHandler::GetMethodInfo(const CWideString& methodId, uint32_t mask,
                                          MetaObj::CMethodInfo** info, uint32_t userData) {
    // Without a loaded type, and for an unknown id, there is no row to describe; the caller's
    // pointer is then not written.
    const Method* method = m_state != 0 ? FindMethod(methodId) : nullptr;
    if (method == nullptr) {
        return kMetaObjNoTypeInfo;
    }
    // The id and the user data are filled in whatever the mask says, while the other fields keep
    // their defaults unless their bit is set.
    auto* record = new CMethodInfo;
    record->m_userData = userData;
    record->m_methodId = methodId;
    if (mask & kMethodInfoName) {
        record->m_name = methodId;
    }
    if (mask & kMethodInfoReturnType) {
        record->m_returnType = TypeOfShape(method->result);
    }
    if (mask & kMethodInfoParamCount) {
        record->m_paramCount = method->parameterCount;
    }
    *info = record;
    return kMetaObjOk;
}

uint32_t CalculatorHandler::GetParamInfo(const CWideString& methodId, uint32_t index, uint32_t mask,
                                         MetaObj::CParamInfo** info, uint32_t userData) {
    const Method* method = m_state != 0 ? FindMethod(methodId) : nullptr;
    if (method == nullptr || index >= method->parameterCount) {
        return kMetaObjNoTypeInfo;
    }
    auto* record = new CParamInfo;
    record->m_userData = userData;
    record->m_methodId = methodId;
    record->m_index = index;
    // A parameter beyond the end of the letters counts as an Int, so a short string cannot be read
    // past its end.
    const char shape = index < std::strlen(method->parameters) ? method->parameters[index] : 'i';
    if (mask & kParamInfoType) {
        record->m_type = TypeOfShape(shape);
    }
    if (mask & kParamInfoName) {
        static const char* const kNames[] = {"first", "second", "third", "fourth"};
        // Names go by position, so index 2 is "third". The clamp keeps the index inside the four
        // names.
        record->m_name = CWideString(kNames[index < 4 ? index : 3]);
    }
    if (mask & kParamInfoDirection) {
        record->m_direction = static_cast<uint32_t>(method->directions[index]);
    }
    if (mask & kParamInfoVariant) {
        record->m_variant = shape == 'v' ? 1 : 0;
    }
    if (mask & kParamInfoOptional) {
        record->m_optional = shape == 'p' ? 1 : 0;
    }
    *info = record;
    return kMetaObjOk;
}

// A null identity means the type this handler has loaded. m_state is not checked, so another
// identity can be described without loading it.
uint32_t CalculatorHandler::GetObjectInfo(MetaObj::CObjectInfo** info, const char* identity,
                                          bool withProperties) {
    auto* record = new CObjectInfo;
    const CObjectIdentity described(identity != nullptr ? identity
                                                        : m_identity.GetFullText().c_str());
    // A workbench asks its callers to wait around its calls only when its identity says so.
    record->m_kind =
        described.GetObjectName() != kWorkbenchObject || !described.GetAttribute("Wait").empty()
            ? 1
            : 2;
    record->m_firstText.AssignNarrow(described.GetFullText().c_str());
    if (withProperties) {
        record->AddProperty(CObjectProperty(CWideString("Method Count"), CWideString("3"), 1));
    }
    *info = record;
    return kMetaObjOk;
}

uint32_t CalculatorHandler::ParseMethodId(const CWideString& methodId, CWideString& name,
                                          uint32_t* kind, uint32_t /*flag*/) {
    // The id and the name are the same text in this handler, so nothing is parsed and the kind is
    // reported as 0.
    name = methodId;
    if (kind != nullptr) {
        *kind = 0;
    }
    return kMetaObjOk;
}

uint32_t CalculatorHandler::MakeMethodId(CWideString& methodId, const CWideString& name,
                                         uint32_t /*kind*/,
                                         const MetaObj::CTypeDescList* argumentTypes,
                                         uint32_t /*reserved*/) {
    const Method* method = FindMethod(name);
    if (method == nullptr) {
        return kMetaObjNotFound;
    }
    // Only the number of arguments is compared, not their types. For the calculator, Add with one
    // type is a mismatch, while a null list skips the check. The workbench accepts lists of other
    // lengths.
    if (!IsWorkbench() && argumentTypes != nullptr &&
        argumentTypes->size() != method->parameterCount) {
        return kMetaObjCountMismatch;
    }
    methodId = name;
    return kMetaObjOk;
}

// Keywords match without regard to case, and TEXT is known to the workbench alone. For an unknown
// keyword nativeName keeps its old content.
uint32_t CalculatorHandler::MapNativeType(const CWideString& keyword, CWideString& nativeName,
                                          uint32_t /*byReference*/) {
    if (keyword.CompareNoCase(u"INT") == 0) {
        nativeName = CWideString("int32_t");
    } else if (IsWorkbench() && keyword.CompareNoCase(u"TEXT") == 0) {
        nativeName = CWideString("string");
    } else {
        return kMetaObjBadType;
    }
    return kMetaObjOk;
}

// Needs exactly state 2, so a second call cannot be opened before EndInvoke. An unknown method
// leaves the state at 2.
uint32_t CalculatorHandler::BeginInvoke(const CWideString& methodId) {
    if (m_state != 2) {
        return kMetaObjWrongState;
    }
    m_method = FindMethod(methodId);
    if (m_method == nullptr) {
        return kMetaObjNotFound;
    }
    // Clearing the old arguments lets Invoke notice when SetArguments was left out.
    m_arguments.clear();
    m_state = 3;
    return kMetaObjOk;
}

uint32_t CalculatorHandler::SetArguments(MetaObj::CItemList* arguments) {
    if (m_state != 3) {
        return kMetaObjWrongState;
    }
    if (arguments == nullptr || arguments->size() != m_method->parameterCount) {
        return kMetaObjCountMismatch;
    }
    // Copies the pointers and not the items, so the caller's items must stay alive until
    // EndInvoke. Twice relies on this to write its result back.
    m_arguments = *arguments;
    return kMetaObjOk;
}

uint32_t CalculatorHandler::Invoke(MetaObj::CMethodInvokeStatus* status,
                                   MetaObj::CMetaObjectItem** result) {
    if (m_state != 3) {
        return kMetaObjWrongState;
    }
    // If Add is invoked without SetArguments, the list has 0 entries instead of 2 and the call
    // stops here. A method without parameters passes.
    if (m_arguments.size() != m_method->parameterCount) {
        return kMetaObjNotFound;
    }
    if (IsWorkbench()) {
        return InvokeWorkbench(status, result);
    }
    int32_t value = 0;
    // The view makes this compare characters; comparing the two plain pointers would compare
    // addresses.
    if (m_method->name == std::u16string_view(u"Add")) {
        value = IntValue(m_arguments[0]) + IntValue(m_arguments[1]);
    } else if (m_method->name == std::u16string_view(u"Twice")) {
        value = 2 * IntValue(m_arguments[0]);
        // The item belongs to the caller, so its value changes there: 21 becomes 42, and the
        // result carries the same number.
        m_arguments[0]->SetValueText(WideFromInt32(value));
    } else {
        // What remains is Fail. It reports through the status and the return code and leaves the
        // result pointer unwritten.
        if (status != nullptr) {
            status->m_status = 0xFFFF;
            status->m_message.AssignNarrow("the call failed");
        }
        return kMetaObjNotFound;
    }
    if (status != nullptr) {
        status->m_status = 1;
    }
    if (result != nullptr) {
        *result = new CMetaObjectInt(value);
    }
    return kMetaObjOk;
}

// The type is checked but not stored, so it has no influence on what Invoke returns. Only the
// workbench objects to an unknown kind.
uint32_t CalculatorHandler::SetReturnType(const MetaObj::CTypeDesc& type) {
    return IsWorkbench() && type.GetKind() == kTypeUnknown ? kMetaObjBadType : kMetaObjOk;
}

// Reached from Invoke after the state and argument checks, so m_arguments[0] exists for every
// method that declares a parameter.
uint32_t CalculatorHandler::InvokeWorkbench(MetaObj::CMethodInvokeStatus* status,
                                            MetaObj::CMetaObjectItem** result) {
    const std::u16string_view name(m_method->name);
    if (name == u"Missing") {
        if (status != nullptr) {
            // The status value equals that of a successful call, so only the return code and the
            // message show the failure.
            status->m_status = 1;
            status->m_source.AssignNarrow("Workbench");
            status->m_message.AssignNarrow("Missing is not implemented");
        }
        return kMetaObjNotFound;
    }
    if (name == u"Throw") {
        // Thrown before any item is made, so nothing is left behind. The call stays open in state
        // 3 and still needs its EndInvoke.
        throw std::runtime_error("the workbench threw");
    }
    CMetaObjectItem* made = nullptr;
    if (name == u"Add") {
        made = new CMetaObjectInt(IntValue(m_arguments[0]) + IntValue(m_arguments[1]));
    } else if (name == u"Twice") {
        const int32_t value = 2 * IntValue(m_arguments[0]);
        m_arguments[0]->SetValueText(WideFromInt32(value));
        made = new CMetaObjectInt(value);
    } else if (name == u"Pair") {
        auto* pair = new CMetaObjectStruct;
        pair->AddMember(NamedInt("a", 1));
        pair->AddMember(NamedInt("b", 2));
        made = pair;
    } else if (name == u"Range") {
        // An argument of 3 gives 1, 2, 3, while 0 or a negative number gives a typed array without
        // elements.
        made = MakeCountingArray(IntValue(m_arguments[0]), 0);
    } else if (name == u"Grid") {
        made = MakeCountingArray(2, 3);
    } else if (name == u"Sum") {
        made = new CMetaObjectInt(SumOf(m_arguments[0]));
    } else if (name == u"Echo" || name == u"Store") {
        // Both return the argument as text, so a caller can see how its value arrived. They differ
        // in the declared parameter shape: a String for Echo, a variant for Store.
        auto* text = new CMetaObjectString;
        text->SetValue(TextOf(m_arguments[0]));
        made = text;
    } else if (name == u"Spawn") {
        // Makes a second, independent handler from this one's identity. Its CreateObject asks the
        // security callback again, so Spawn can fail although this instance exists.
        auto* spawned = new CalculatorHandler;
        if (spawned->CreateObject(m_identity.GetBaseText().c_str(), nullptr) != kMetaObjOk) {
            // Creation failed, so there is no instance, and ReleaseObject deletes the new handler
            // at once.
            spawned->ReleaseObject();
            return kMetaObjNotFound;
        }
        auto* object = new CMetaObjectObject;
        // The reference from CreateObject passes to the item's proxy along with the handler; this
        // method neither adds nor releases one.
        object->GetProxy().SetHandler(spawned);
        object->SetAuxFlag(1);
        object->SetAuxText(CWideString(Info().GetShortName()));
        made = object;
    } else if (name == u"Describe") {
        // The object argument arrives with its own handler: a live workbench answers its name.
        const auto* object = static_cast<const CMetaObjectObject*>(m_arguments[0]);
        // The proxy is read only once the descriptor says Object; any other item counts as having
        // no handler and is answered with "none".
        CMetaObjectHandler* handler = m_arguments[0]->GetTypeDesc().GetKind() == kTypeObject
                                          ? object->GetProxy().GetHandler()
                                          : nullptr;
        auto* text = new CMetaObjectString;
        text->SetValue(CWideString(handler != nullptr && handler->GetNativeObject() != nullptr
                                       ? kWorkbenchObject
                                       : "none"));
        made = text;
    } else {
        // Nothing and Settle end here; a Void item stands for a call that has no value to return.
        made = new CMetaObjectVoid;
    }
    if (status != nullptr) {
        status->m_status = 1;
    }
    if (result != nullptr) {
        *result = made;
    } else {
        // A caller that did not ask for the result cannot free it, so it has to go here.
        delete made;
    }
    return kMetaObjOk;
}

uint32_t CalculatorHandler::GetOutArgument(uint32_t index, MetaObj::CMetaObjectItem** item) {
    if (m_state != 3) {
        return kMetaObjWrongState;
    }
    if (index >= m_arguments.size()) {
        return kMetaObjCountMismatch;
    }
    *item = m_method->directions[index] != kInBound ? m_arguments[index] : nullptr;
    return kMetaObjOk;
}

// The new list contains all arguments, including those only passed in, which differs from
// GetOutArgument. The caller deletes the list; the items in it are still its own.
uint32_t CalculatorHandler::GetOutArguments(MetaObj::CItemList** list) {
    if (m_state != 3) {
        return kMetaObjWrongState;
    }
    *list = new CItemList(m_arguments);
    return kMetaObjOk;
}

uint32_t CalculatorHandler::EndInvoke() {
    if (m_state != 3) {
        return kMetaObjWrongState;
    }
    m_arguments.clear();
    m_method = nullptr;
    // Back to an instance without an open call, so BeginInvoke works again. The reference count is
    // not touched here.
    m_state = 2;
    return kMetaObjOk;
}

uint32_t CalculatorHandler::BeginEnumeration() {
    // An instance is required, with or without an open call. Beginning again while an enumeration
    // is open just goes back to the first element.
    if (m_state < 2) {
        return kMetaObjWrongState;
    }
    m_enumerating = true;
    m_position = 0;
    return kMetaObjOk;
}

uint32_t CalculatorHandler::ResetEnumeration() {
    if (!m_enumerating) {
        return kMetaObjNotSupported;
    }
    m_position = 0;
    return kMetaObjOk;
}

// The delivered count is cleared first, so it is valid on failure too. Items are appended to the
// list and belong to the caller.
uint32_t CalculatorHandler::NextElement(MetaObj::CItemList* items, uint32_t count,
                                        uint32_t* delivered) {
    if (delivered != nullptr) {
        *delivered = 0;
    }
    if (!m_enumerating || items == nullptr) {
        return kMetaObjNotSupported;
    }
    const uint32_t total = ElementCount();
    // Stops at the end of the collection: from position 1 of 3, a request for 5 adds two items and
    // returns kMetaObjOk. A short or empty delivery is the only sign of the end.
    for (; count > 0 && m_position < total; --count, ++m_position) {
        // The workbench computes its values, from 10 at position 0 to 200 at position 19; the
        // calculator reads them from its table.
        const int32_t value =
            IsWorkbench() ? int32_t(10 * (m_position + 1)) : kElements[m_position];
        items->push_back(new CMetaObjectInt(value));
        if (delivered != nullptr) {
            ++*delivered;
        }
    }
    return kMetaObjOk;
}

uint32_t CalculatorHandler::SkipElements(uint32_t count) {
    if (!m_enumerating) {
        return kMetaObjNotSupported;
    }
    const uint32_t total = ElementCount();
    // Compares with the elements left instead of adding first, so a huge count cannot wrap around.
    // From position 1 of 3, a count of 1 leads to 2, and 2 or more lead to 3, the end.
    m_position = count >= total - m_position ? total : m_position + count;
    return kMetaObjOk;
}

// Reports the size of the whole collection, not what is left after the current position.
uint32_t CalculatorHandler::GetElementCount(uint32_t* count) {
    if (!m_enumerating) {
        return kMetaObjNotSupported;
    }
    *count = ElementCount();
    return kMetaObjOk;
}

uint32_t CalculatorHandler::EndEnumeration() {
    if (!m_enumerating) {
        return kMetaObjNotSupported;
    }
    // The position stays as it is, because BeginEnumeration sets it to 0 anyway.
    m_enumerating = false;
    return kMetaObjOk;
}

}  // namespace testplugin
