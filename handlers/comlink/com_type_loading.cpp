// Type loading of the COM handler: the dispatch interfaces that describe the object become the
// method cache, from which the method and parameter queries answer.

#include <cstdio>
#include <new>

#include "handlers/comlink/com_handler.h"
#include "handlers/comlink/com_type_describe.h"
#include "handlers/comlink/comlink_module.h"
#include "handlers/comlink/comlink_resources.h"
#include "platform/com/com.h"

namespace {

// Members every dispatch interface inherits; they are not the object's own.
constexpr const char16_t* kInheritedMembers[] = {
    u"QueryInterface", u"AddRef",           u"Release", u"GetIDsOfNames",
    u"GetTypeInfo",    u"GetTypeInfoCount", u"Invoke",  u"_NewEnum"};

// Asked for functions only; variables enter the cache without this test.
bool IsInherited(const CWideString& name) {
    for (const char16_t* member : kInheritedMembers) {
        if (name == CWideString(member)) {
            return true;
        }
    }
    return false;
}

// A readable and writable property appears in the type library as separate functions under one
// name. The kind tells them apart in the method id and is also what GetMethodInfo reports as the
// flags.
uint32_t KindOfInvoke(INVOKEKIND kind) {
    switch (kind) {
        case INVOKE_PROPERTYGET:
            return kMethodKindGet;
        case INVOKE_PROPERTYPUT:
            return kMethodKindSet;
        case INVOKE_PROPERTYPUTREF:
            return kMethodKindSetRef;
        default:
            return kMethodKindInvoke;
    }
}

// Asks for the help text alone; a member whose documentation cannot be read gets an empty text and
// stays in the cache.
CWideString Documentation(ITypeInfo* info, MEMBERID member) {
    BSTR text = nullptr;
    if (FAILED(info->GetDocumentation(member, nullptr, &text, nullptr, nullptr))) {
        return CWideString();
    }
    CWideString documentation(text);
    SysFreeString(text);
    return documentation;
}

// Searches within the name, so "VT_VARIANT|VT_PTR" and "VT_VARIANT|VT_ARRAY" count as well as the
// plain type.
bool HoldsVariant(const MetaObj::CTypeDesc& type) {
    return type.GetSecondName().Find(u"VT_VARIANT") >= 0;
}

// The type has to be described before the variant test, which reads the name DescribeType stores.
// Its result is ignored on purpose of keeping positions: a parameter that could only be made an
// Object still takes its place in the list. PARAMFLAG_FIN with PARAMFLAG_FOPT gives direction 0
// and optional 1.
std::unique_ptr<CParamCacheEntry> MakeParam(const CWideString& name, const ELEMDESC& element,
                                            ITypeInfo* info) {
    auto param = std::make_unique<CParamCacheEntry>();
    param->m_name = name;
    DescribeType(&element.tdesc, info, param->m_type);
    param->m_direction = ParamDirection(element.paramdesc.wParamFlags);
    param->m_optional = (element.paramdesc.wParamFlags & PARAMFLAG_FOPT) != 0 ? 1 : 0;
    param->m_variant = HoldsVariant(param->m_type) ? 1 : 0;
    return param;
}

// Numbers start at 1, as the caller adds one to the index. Sixteen bytes hold any 32-bit number
// with its sign and terminator, twelve characters at most.
CWideString NumberedParamName(int32_t number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", number);
    CWideString name = comlink::LoadText(comlink::kIdsParam);
    name.Append(CWideString(digits).GetString());
    return name;
}

}  // namespace

// Fills the method cache from one of two sources: first the interfaces the identity leads to,
// then, if those give none, the type information the live object offers. A null text means the
// handler's own identity.
uint32_t CMetaObjectCOMHandler::LoadType(const char* identityText) {
    comlink::EnsureThreadCom();
    SetErrorText(CWideString());
    // A handler that already holds an object describes that object, so naming another type is
    // refused before the cache is touched.
    if (identityText != nullptr && m_native != nullptr) {
        return MetaObj::kMetaObjCountMismatch;
    }
    std::vector<ITypeInfo*> types;
    const bool ownIdentity = identityText == nullptr;
    // The identity is skipped only when it is the handler's own, is invalid and an object exists
    // to ask instead. With neither a valid identity nor an object, the block is entered and the
    // validity test ends the load.
    if (!ownIdentity || m_identity.IsValid() || m_native == nullptr) {
        const CCOMIdentity identity(ownIdentity ? m_identity.GetFullText().c_str() : identityText);
        if (!identity.IsValid()) {
            return MetaObj::kMetaObjCountMismatch;
        }
        identity.CollectInterfaceTypes(types, identity.GetAttribute("TypeLib"));
    }
    UINT count = 0;
    ITypeInfo* own = nullptr;
    // GetTypeInfo is called only after the object reports that it has type information. The
    // reference it returns joins the same vector, so the release loop below covers both sources.
    if (types.empty() && m_native != nullptr && SUCCEEDED(m_native->GetTypeInfoCount(&count)) &&
        count > 0 && SUCCEEDED(m_native->GetTypeInfo(0, GetUserDefaultLCID(), &own)) &&
        own != nullptr) {
        types.push_back(own);
    }
    if (types.empty()) {
        SetErrorText(comlink::LoadText(comlink::kIdsNoTypeLibrary));
        return MetaObj::kMetaObjNoTypeInfo;
    }
    const uint32_t result = BuildMethodCache(types);
    // The references are released whether or not the cache was built. The entries are filled with
    // names, kinds and type descriptions, not with these interfaces, so they remain usable
    // afterwards.
    for (ITypeInfo* type : types) {
        type->Release();
    }
    return result;
}

// Refuses whatever the arguments are; a cache loaded earlier stays as it was.
uint32_t CMetaObjectCOMHandler::LoadTypeFrom(const char*, uint32_t) {
    SetErrorText(CWideString());
    return MetaObj::kMetaObjNotLoadable;
}

// Drops the cached description and then lets COM unload server libraries no longer in use. The
// object itself is not released here.
uint32_t CMetaObjectCOMHandler::UnloadType() {
    SetErrorText(CWideString());
    ClearCache();
    CoFreeUnusedLibraries();
    return MetaObj::kMetaObjOk;
}

// Tries the load on a separate handler, so this one's cache and error text stay unchanged. A type
// that loads without any callable member still counts as available, because an empty cache is a
// successful result.
bool CMetaObjectCOMHandler::IsTypeAvailable(const char* identity) {
    CMetaObjectCOMHandler probe;
    const bool available = probe.LoadType(identity) == MetaObj::kMetaObjOk;
    probe.UnloadType();
    return available;
}

// List and flag are reset together, since the queries take the flag as proof that the cache is
// complete. Entries are owned by the cache, so a pointer obtained from it must not be kept across
// this call.
void CMetaObjectCOMHandler::ClearCache() {
    m_methodCache.clear();
    m_typeLoaded = false;
}

// Merges the members of all given interfaces into one cache, replacing the previous one. The
// loaded flag is set only after the last interface; if attributes cannot be read on the way, it
// stays false and the list and info queries refuse to answer.
uint32_t CMetaObjectCOMHandler::BuildMethodCache(const std::vector<ITypeInfo*>& types) {
    ClearCache();
    for (ITypeInfo* info : types) {
        TYPEATTR* attributes = nullptr;
        if (FAILED(info->GetTypeAttr(&attributes))) {
            return MetaObj::kMetaObjNoTypeInfo;
        }
        // Other type kinds are passed over without an error. Likewise, a single function or
        // variable that cannot be read is skipped and the rest still loads.
        if (attributes->typekind == TKIND_DISPATCH) {
            for (UINT index = 0; index < attributes->cFuncs; ++index) {
                FUNCDESC* function = nullptr;
                if (SUCCEEDED(info->GetFuncDesc(index, &function))) {
                    AddFunction(info, function);
                    info->ReleaseFuncDesc(function);
                }
            }
            for (UINT index = 0; index < attributes->cVars; ++index) {
                VARDESC* variable = nullptr;
                if (SUCCEEDED(info->GetVarDesc(index, &variable))) {
                    AddVariable(info, variable);
                    info->ReleaseVarDesc(variable);
                }
            }
        }
        info->ReleaseTypeAttr(attributes);
    }
    m_typeLoaded = true;
    return MetaObj::kMetaObjOk;
}

// Makes one cache entry from a function, or none when it has no name, is restricted or hidden, or
// is an inherited member.
void CMetaObjectCOMHandler::AddFunction(ITypeInfo* info, const FUNCDESC* function) {
    // One slot for the member's name and one per parameter: a function with two parameters asks
    // for three. Fewer may come back, which is why `count` and not the parameter count limits what
    // is read.
    const UINT maxNames = static_cast<UINT>(function->cParams) + 1;
    std::vector<BSTR> names(maxNames, nullptr);
    UINT count = 0;
    if (FAILED(info->GetNames(function->memid, names.data(), maxNames, &count)) || count == 0) {
        return;
    }
    std::vector<CWideString> texts;
    // All returned strings are freed here, ahead of the filter, so its early return has nothing
    // left to release.
    for (UINT index = 0; index < count; ++index) {
        texts.emplace_back(names[index]);
        SysFreeString(names[index]);
    }
    const CWideString& member = texts[0];
    if ((function->wFuncFlags & (FUNCFLAG_FRESTRICTED | FUNCFLAG_FHIDDEN)) != 0 ||
        IsInherited(member)) {
        return;
    }
    auto entry = std::make_unique<CMethodCacheEntry>();
    entry->m_documentation = Documentation(info, function->memid);
    entry->m_kind = KindOfInvoke(function->invkind);
    DescribeType(&function->elemdescFunc.tdesc, info, entry->m_returnType);
    entry->m_memberName = member;
    // Needs the kind and the return type set above. Plain methods and set-by-reference properties
    // keep the member name as it stands.
    entry->m_displayName = entry->m_kind == kMethodKindGet || entry->m_kind == kMethodKindSet
                               ? AccessorName(member, entry->m_kind,
                                              entry->m_returnType.GetKind() == MetaObj::kTypeBool,
                                              comlink::LoadAccessorWords())
                               : member;
    // A function without parameters keeps a null list, so readers have to check the count before
    // using it.
    if (function->cParams > 0) {
        entry->m_params = std::make_unique<CParamCacheList>();
        for (SHORT index = 0; index < function->cParams; ++index) {
            // Names are offset by one because texts[0] is the member. The new value of a property
            // has no name in the type library: for a put of "Title" with one parameter, count is
            // 1, the name comes out empty and "Title" is used. Other unnamed parameters are
            // numbered by position.
            CWideString name =
                static_cast<UINT>(index) + 1 < count ? texts[index + 1] : CWideString();
            if (name.IsEmpty() && entry->m_kind == kMethodKindSet) {
                name = member;
            }
            if (name.IsEmpty()) {
                name = NumberedParamName(index + 1);
            }
            entry->m_params->push_back(MakeParam(name, function->lprgelemdescParam[index], info));
        }
    }
    AddEntry(std::move(entry));
}

// A dispatch variable has no accessor functions of its own, so it is presented as two entries, a
// setter with one parameter and a getter with a return type, sharing name and documentation.
void CMetaObjectCOMHandler::AddVariable(ITypeInfo* info, const VARDESC* variable) {
    BSTR nameText = nullptr;
    UINT count = 0;
    if (FAILED(info->GetNames(variable->memid, &nameText, 1, &count)) || count == 0) {
        return;
    }
    const CWideString name(nameText);
    SysFreeString(nameText);
    const CWideString documentation = Documentation(info, variable->memid);
    const AccessorWords words = comlink::LoadAccessorWords();

    auto put = std::make_unique<CMethodCacheEntry>();
    put->m_kind = kMethodKindSet;
    put->m_memberName = name;
    put->m_documentation = documentation;
    put->m_displayName = words.set;
    put->m_displayName.Append(name.GetString());
    // Works on a copy because the description belongs to the type information. Replacing the flags
    // makes the value a required input: direction 0, optional 0.
    ELEMDESC element = variable->elemdescVar;
    element.paramdesc.wParamFlags = PARAMFLAG_FIN;
    put->m_params = std::make_unique<CParamCacheList>();
    put->m_params->push_back(MakeParam(name, element, info));
    AddEntry(std::move(put));

    auto get = std::make_unique<CMethodCacheEntry>();
    get->m_kind = kMethodKindGet;
    get->m_memberName = name;
    get->m_documentation = documentation;
    DescribeType(&variable->elemdescVar.tdesc, info, get->m_returnType);
    get->m_displayName = AccessorName(name, kMethodKindGet,
                                      get->m_returnType.GetKind() == MetaObj::kTypeBool, words);
    AddEntry(std::move(get));
}

// The first of two equal entries wins, so a member repeated by a later interface is listed once,
// at its first position. The rejected entry is destroyed with its pointer.
void CMetaObjectCOMHandler::AddEntry(std::unique_ptr<CMethodCacheEntry> entry) {
    for (const auto& cached : m_methodCache) {
        if (*cached == *entry) {
            return;
        }
    }
    m_methodCache.push_back(std::move(entry));
}

// The ids come in cache order and are built from name and kind; the info queries take them back to
// find the entry. List and strings are newly allocated and handed over to the caller. On failure
// `list` is not written.
uint32_t CMetaObjectCOMHandler::GetMethodList(MetaObj::CWideStringList** list) {
    if (!m_typeLoaded) {
        return MetaObj::kMetaObjNoTypeInfo;
    }
    auto* identifiers = new MetaObj::CWideStringList;
    for (const auto& entry : m_methodCache) {
        auto* identifier = new CWideString;
        MakeMethodId(*identifier, entry->m_memberName, entry->m_kind, nullptr, 0);
        identifiers->push_back(identifier);
    }
    *list = identifiers;
    return MetaObj::kMetaObjOk;
}

uint32_t CMetaObjectCOMHandler::GetMethodCount() {
    return static_cast<uint32_t>(m_methodCache.size());
}

// An unloaded type and an unknown id give the same error, with `info` left unwritten. The id and
// user data are filled in regardless of the mask; other fields are set only when their bit is
// requested. The result is a new object for the caller.
uint32_t CMetaObjectCOMHandler::GetMethodInfo(const CWideString& methodId, uint32_t mask,
                                              MetaObj::CMethodInfo** info, uint32_t userData) {
    const CMethodCacheEntry* entry = m_typeLoaded ? FindMethod(methodId) : nullptr;
    if (entry == nullptr) {
        return MetaObj::kMetaObjNoTypeInfo;
    }
    auto* description = new MetaObj::CMethodInfo;
    description->m_methodId = methodId;
    description->m_userData = userData;
    if ((mask & MetaObj::kMethodInfoName) != 0) {
        description->m_name = entry->m_displayName;
    }
    if ((mask & MetaObj::kMethodInfoReturnType) != 0) {
        description->m_returnType = entry->m_returnType;
    }
    if ((mask & MetaObj::kMethodInfoParamCount) != 0) {
        description->m_paramCount = entry->GetParamCount();
    }
    if ((mask & MetaObj::kMethodInfoFlags) != 0) {
        description->m_flags = entry->m_kind;
    }
    if ((mask & MetaObj::kMethodInfoDescription) != 0) {
        description->m_description = entry->m_documentation;
    }
    *info = description;
    return MetaObj::kMetaObjOk;
}

uint32_t CMetaObjectCOMHandler::GetParamInfo(const CWideString& methodId, uint32_t index,
                                             uint32_t mask, MetaObj::CParamInfo** info,
                                             uint32_t userData) {
    const CMethodCacheEntry* entry = m_typeLoaded ? FindMethod(methodId) : nullptr;
    if (entry == nullptr) {
        return MetaObj::kMetaObjNoTypeInfo;
    }
    // The index is zero-based: with two parameters, 0 and 1 pass and 2 is a count mismatch. This
    // test must stay ahead of the access below, because m_params is null for a method without
    // parameters.
    if (index >= entry->GetParamCount()) {
        return MetaObj::kMetaObjCountMismatch;
    }
    const CParamCacheEntry& param = *(*entry->m_params)[index];
    auto* description = new MetaObj::CParamInfo;
    description->m_methodId = methodId;
    description->m_userData = userData;
    description->m_index = index;
    if ((mask & MetaObj::kParamInfoType) != 0) {
        description->m_type = param.m_type;
    }
    if ((mask & MetaObj::kParamInfoName) != 0) {
        description->m_name = param.m_name;
    }
    if ((mask & MetaObj::kParamInfoDirection) != 0) {
        description->m_direction = param.m_direction;
    }
    if ((mask & MetaObj::kParamInfoOptional) != 0) {
        description->m_optional = param.m_optional;
    }
    if ((mask & MetaObj::kParamInfoVariant) != 0) {
        description->m_variant = param.m_variant;
    }
    *info = description;
    return MetaObj::kMetaObjOk;
}
