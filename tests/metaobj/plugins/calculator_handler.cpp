#include "plugins/calculator_handler.h"

#include <dlfcn.h>

#include <cstring>
#include <string_view>

#include "metaobj/array_item.h"
#include "metaobj/items.h"
#include "metaobj/security.h"

namespace testplugin {

using namespace MetaObj;

MetaObj::CMetaObjectEnvironment* g_environment = nullptr;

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
    Dl_info where{};
    if (dladdr(reinterpret_cast<void*>(&State), &where) != 0 && where.dli_fname != nullptr) {
        m_modulePath = where.dli_fname;
        m_moduleDirectory = m_modulePath.substr(0, m_modulePath.rfind('/'));
    }
}

const char* CalculatorInfo::GetModulePath() {
    return m_modulePath.c_str();
}

const char* CalculatorInfo::GetModuleDirectory() {
    return m_moduleDirectory.c_str();
}

void CalculatorInfo::FreeTextList(MetaObj::CPointerList* list) {
    if (list == nullptr) {
        return;
    }
    for (void* block : *list) {
        free(block);
    }
    delete list;
}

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

struct CalculatorHandler::Method {
    const char16_t* name;
    uint32_t parameterCount;
    int32_t directions[2];
};

namespace {

constexpr int32_t kElements[] = {10, 20, 30};
constexpr uint32_t kElementCount = 3;

int32_t IntValue(const CMetaObjectItem* item) {
    CWideString text;
    item->GetValueText(text);
    return WideToInt32(text.GetString());
}

}  // namespace

const CalculatorHandler::Method* CalculatorHandler::FindMethod(const CWideString& methodId) {
    static const Method kMethods[] = {
        {u"Add", 2, {kInBound, kInBound}},
        {u"Twice", 1, {kInOutBound, kInBound}},
        {u"Fail", 0, {kInBound, kInBound}},
    };
    for (const Method& method : kMethods) {
        if (methodId.Compare(method.name) == 0) {
            return &method;
        }
    }
    return nullptr;
}

CalculatorHandler::CalculatorHandler() {
    ++State().liveHandlers;
}

CalculatorHandler::~CalculatorHandler() {
    --State().liveHandlers;
}

uint32_t CalculatorHandler::CreateObject(const char* identity, void* /*creationData*/) {
    if (m_state != 0) {
        return kMetaObjWrongState;
    }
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
    m_state = 2;
    m_references = 1;
    return kMetaObjOk;
}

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
    if (--m_references > 0) {
        return kMetaObjOk;
    }
    m_state = 0;
    m_identity.Clear();
    return kMetaObjLastReleased;
}

uint32_t CalculatorHandler::ReleaseObject() {
    if (m_state >= 2) {
        uint32_t code = Release();
        if (code != kMetaObjLastReleased) {
            return code;
        }
    }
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

bool CalculatorHandler::IsTypeAvailable(const char* identity) {
    CObjectIdentity parsed(identity != nullptr ? identity : "");
    return parsed.GetObjectName() == kCalculatorObject;
}

uint32_t CalculatorHandler::LoadType(const char* identity) {
    if (m_state != 0) {
        return kMetaObjOk;
    }
    if (identity == nullptr) {
        return kMetaObjNullArgument;
    }
    m_identity.AssignText(identity);
    if (!m_identity.IsValid()) {
        return kMetaObjInvalidIdentity;
    }
    if (m_identity.GetObjectName() != kCalculatorObject) {
        m_lastError.AssignNarrow("no such class");
        return kMetaObjClassNotFound;
    }
    m_state = 1;
    return kMetaObjOk;
}

uint32_t CalculatorHandler::UnloadType() {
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
    auto* methods = new CWideStringList;
    for (const char16_t* name : {u"Add", u"Twice", u"Fail"}) {
        methods->push_back(new CWideString(name));
    }
    *list = methods;
    return kMetaObjOk;
}

uint32_t CalculatorHandler::GetMethodCount() {
    return m_state == 0 ? kMetaObjNoTypeInfo : 3;
}

uint32_t CalculatorHandler::GetMethodInfo(const CWideString& methodId, uint32_t mask,
                                          MetaObj::CMethodInfo** info, uint32_t userData) {
    const Method* method = m_state != 0 ? FindMethod(methodId) : nullptr;
    if (method == nullptr) {
        return kMetaObjNoTypeInfo;
    }
    auto* record = new CMethodInfo;
    record->m_userData = userData;
    record->m_methodId = methodId;
    if (mask & kMethodInfoName) {
        record->m_name = methodId;
    }
    if (mask & kMethodInfoReturnType) {
        record->m_returnType = CTypeDesc(kTypeInt, 0, false);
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
    if (mask & kParamInfoType) {
        record->m_type = CTypeDesc(kTypeInt, 0, false);
    }
    if (mask & kParamInfoDirection) {
        record->m_direction = static_cast<uint32_t>(method->directions[index]);
    }
    *info = record;
    return kMetaObjOk;
}

uint32_t CalculatorHandler::GetObjectInfo(MetaObj::CObjectInfo** info, const char* identity,
                                          bool withProperties) {
    auto* record = new CObjectInfo;
    record->m_kind = 1;
    record->m_firstText.AssignNarrow(identity != nullptr ? identity
                                                         : m_identity.GetFullText().c_str());
    if (withProperties) {
        record->AddProperty(CObjectProperty(CWideString("Method Count"), CWideString("3"), 1));
    }
    *info = record;
    return kMetaObjOk;
}

uint32_t CalculatorHandler::ParseMethodId(const CWideString& methodId, CWideString& name,
                                          uint32_t* kind, uint32_t /*flag*/) {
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
    if (argumentTypes != nullptr && argumentTypes->size() != method->parameterCount) {
        return kMetaObjCountMismatch;
    }
    methodId = name;
    return kMetaObjOk;
}

uint32_t CalculatorHandler::MapNativeType(const CWideString& keyword, CWideString& nativeName,
                                          uint32_t /*byReference*/) {
    if (keyword.CompareNoCase(u"INT") != 0) {
        return kMetaObjBadType;
    }
    nativeName = CWideString("int32_t");
    return kMetaObjOk;
}

uint32_t CalculatorHandler::BeginInvoke(const CWideString& methodId) {
    if (m_state != 2) {
        return kMetaObjWrongState;
    }
    m_method = FindMethod(methodId);
    if (m_method == nullptr) {
        return kMetaObjNotFound;
    }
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
    m_arguments = *arguments;
    return kMetaObjOk;
}

uint32_t CalculatorHandler::Invoke(MetaObj::CMethodInvokeStatus* status,
                                   MetaObj::CMetaObjectItem** result) {
    if (m_state != 3) {
        return kMetaObjWrongState;
    }
    if (m_arguments.size() != m_method->parameterCount) {
        return kMetaObjNotFound;
    }
    int32_t value = 0;
    if (m_method->name == std::u16string_view(u"Add")) {
        value = IntValue(m_arguments[0]) + IntValue(m_arguments[1]);
    } else if (m_method->name == std::u16string_view(u"Twice")) {
        value = 2 * IntValue(m_arguments[0]);
        m_arguments[0]->SetValueText(WideFromInt32(value));
    } else {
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
    m_state = 2;
    return kMetaObjOk;
}

uint32_t CalculatorHandler::BeginEnumeration() {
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

uint32_t CalculatorHandler::NextElement(MetaObj::CItemList* items, uint32_t count,
                                        uint32_t* delivered) {
    if (delivered != nullptr) {
        *delivered = 0;
    }
    if (!m_enumerating || items == nullptr) {
        return kMetaObjNotSupported;
    }
    for (; count > 0 && m_position < kElementCount; --count, ++m_position) {
        items->push_back(new CMetaObjectInt(kElements[m_position]));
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
    m_position = count >= kElementCount - m_position ? kElementCount : m_position + count;
    return kMetaObjOk;
}

uint32_t CalculatorHandler::GetElementCount(uint32_t* count) {
    if (!m_enumerating) {
        return kMetaObjNotSupported;
    }
    *count = kElementCount;
    return kMetaObjOk;
}

uint32_t CalculatorHandler::EndEnumeration() {
    if (!m_enumerating) {
        return kMetaObjNotSupported;
    }
    m_enumerating = false;
    return kMetaObjOk;
}

}  // namespace testplugin
