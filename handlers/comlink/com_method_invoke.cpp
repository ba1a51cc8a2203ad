/*
 * Carries out one late-bound call on a COM object, from typed argument items to a status and a
 * result item. A constructor fixes the member's identifier, SetArguments gathers the items, and
 * Invoke turns them into VARIANTs, calls IDispatch::Invoke and writes outgoing values back into
 * the same items. GetOutArgument and GetOutArguments then hand those items out, so they show the
 * call's values only after Invoke. The object and the items are held as plain pointers, and the
 * caller must keep them alive until the last use.
 */
#include "handlers/comlink/com_method_invoke.h"

#include <new>

#include "handlers/comlink/com_values.h"
#include "handlers/comlink/comlink_module.h"
#include "handlers/comlink/comlink_resources.h"
#include "handlers/common/method_cache.h"
#include "platform/com/com.h"

namespace {

constexpr uint32_t kStatusSucceeded = 1;
constexpr uint32_t kStatusFailed = 0xFFFF;

bool GoesOut(const MetaObj::CMetaObjectItem* item) {
    const int32_t direction = item->GetDirection();
    return direction == MetaObj::kOutBound || direction == MetaObj::kInOutBound;
}

// An enumeration argument must hold one of its type's member values.
bool IsValidEnumeration(const MetaObj::CMetaObjectItem& item) {
    const MetaObj::CTypeDesc& type = item.GetTypeDesc();
    if (type.GetKind() != MetaObj::kTypeEnum) {
        return true;
    }
    const auto* value = dynamic_cast<const MetaObj::CMetaObjectEnum*>(&item);
    const MetaObj::CEnumMemberList* members = type.GetEnumMembers();
    // An enumeration type without a member list is refused, and so is an item that is no
    // CMetaObjectEnum. With members 1, 2 and 4 a value of 3 is refused too, because combined
    // values are not taken apart.
    if (value == nullptr || members == nullptr) {
        return false;
    }
    for (int32_t n = 0; n < members->GetCount(); ++n) {
        if (members->GetMember(n)->value == value->GetValue()) {
            return true;
        }
    }
    return false;
}

void Fail(MetaObj::CMethodInvokeStatus* status, UINT source, UINT message) {
    if (status == nullptr) {
        return;
    }
    status->m_status = kStatusFailed;
    status->m_source = comlink::LoadText(source);
    status->m_message = comlink::LoadText(message);
}

}  // namespace

void StatusFromException(EXCEPINFO* exception, MetaObj::CMethodInvokeStatus* status) {
    EXCEPINFO filled{};
    EXCEPINFO* record = exception;
    if (exception->pfnDeferredFillIn != nullptr &&
        SUCCEEDED(exception->pfnDeferredFillIn(&filled))) {
        record = &filled;
    }
    // Whatever the exception's code (E_NOTIMPL included), a failed call is a failure.
    if (status != nullptr) {
        status->m_status = kStatusFailed;
        // Source and message are judged separately, and an empty text leaves what the status
        // already held.
        if (record->bstrSource != nullptr && record->bstrSource[0] != 0) {
            status->m_source = CWideString(record->bstrSource);
        }
        if (record->bstrDescription != nullptr && record->bstrDescription[0] != 0) {
            status->m_message = CWideString(record->bstrDescription);
        }
    }
    // This stands outside the status check, so the texts are freed even when no status was asked
    // for, and only after they were read above. Without a deferred fill-in the second record holds
    // null texts, which SysFreeString ignores.
    for (EXCEPINFO* each : {exception, &filled}) {
        SysFreeString(each->bstrSource);
        SysFreeString(each->bstrDescription);
        SysFreeString(each->bstrHelpFile);
        each->bstrSource = each->bstrDescription = each->bstrHelpFile = nullptr;
    }
}

CCOMMethodInvoke::CCOMMethodInvoke(IDispatch* dispatch, const CWideString& memberName,
                                   uint32_t kind)
    : m_dispatch(dispatch), m_kind(kind) {
    if (m_dispatch == nullptr || memberName.IsEmpty()) {
        return;
    }
    // GetIDsOfNames takes a non-const name pointer, so the name goes into a local buffer that
    // lives through the call.
    std::u16string name(memberName.GetString());
    LPOLESTR names[] = {name.data()};
    DISPID id = -1;
    if (SUCCEEDED(m_dispatch->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) {
        m_dispatchId = id;
    }
}

CCOMMethodInvoke::CCOMMethodInvoke(IDispatch* dispatch, DISPID member, uint32_t kind)
    : m_dispatch(dispatch), m_dispatchId(member), m_kind(kind) {}

CCOMMethodInvoke::~CCOMMethodInvoke() = default;

uint32_t CCOMMethodInvoke::SetArguments(const MetaObj::CItemList* arguments) {
    if (arguments != nullptr) {
        // Items are appended, not replaced: a call with two and then one with three leaves five
        // for Invoke.
        m_arguments.insert(m_arguments.end(), arguments->begin(), arguments->end());
    }
    return MetaObj::kMetaObjOk;
}

uint32_t CCOMMethodInvoke::SetReturnType(const MetaObj::CTypeDesc& type) {
    m_returnType = type;
    return MetaObj::kMetaObjOk;
}

uint32_t CCOMMethodInvoke::Invoke(MetaObj::CMethodInvokeStatus* status,
                                  MetaObj::CMetaObjectItem** result) {
    if (result != nullptr) {
        *result = nullptr;
    }
    if (m_dispatchId == -1 || m_dispatch == nullptr) {
        return MetaObj::kMetaObjNotFound;
    }
    WORD flags = DISPATCH_METHOD;
    DISPID namedArgument = DISPID_PROPERTYPUT;
    UINT namedCount = 0;
    switch (m_kind) {
        case kMethodKindGet:
            flags = DISPATCH_PROPERTYGET;
            break;
        case kMethodKindSet:
            flags = DISPATCH_PROPERTYPUT;
            // COM expects the new value of a put to be named DISPID_PROPERTYPUT. Named arguments
            // come first in the array, and the reversal below puts the last item, the value, at
            // index 0.
            namedCount = 1;
            break;
        case kMethodKindSetRef:
            flags = DISPATCH_PROPERTYPUTREF;
            namedCount = 1;
            break;
        default:
            break;
    }
    const size_t count = m_arguments.size();
    // A put without its value names no argument: more names than arguments is malformed.
    if (count == 0) {
        namedCount = 0;
    }
    // The size is final here, since slot and DISPPARAMS refer to the elements. With three items,
    // item 0 sits at index 2 and item 2 at index 0.
    std::vector<VARIANT> arguments(count);
    // Each VARIANT is initialised before the first conversion, since releaseAll walks the whole
    // array even when a conversion fails halfway.
    for (VARIANT& argument : arguments) {
        VariantInit(&argument);
    }
    // IDispatch takes the last argument first.
    const auto slot = [&](size_t i) -> VARIANT& { return arguments[count - 1 - i]; };
    const auto releaseAll = [&] {
        for (VARIANT& argument : arguments) {
            comlink::ReleaseArgument(&argument);
        }
    };
    for (size_t i = 0; i < count; ++i) {
        MetaObj::CMetaObjectItem* item = m_arguments[i];
        // A null item keeps its place as an empty VARIANT, so the positions of the others do not
        // shift.
        if (item == nullptr) {
            continue;
        }
        const int32_t direction = item->GetDirection();
        // Only values that go in are checked; a pure out-argument may hold anything before the
        // call.
        if ((direction == MetaObj::kInBound || direction == MetaObj::kInOutBound) &&
            !IsValidEnumeration(*item)) {
            Fail(status, comlink::kIdsValidationError, comlink::kIdsIllegalEnum);
            releaseAll();
            return MetaObj::kMetaObjNotFound;
        }
        if (!comlink::ItemToVariant(item, &slot(i), m_dispatch)) {
            releaseAll();
            return MetaObj::kMetaObjNotFound;
        }
    }
    DISPPARAMS parameters{count > 0 ? arguments.data() : nullptr,
                          namedCount > 0 ? &namedArgument : nullptr, static_cast<UINT>(count),
                          namedCount};
    VARIANT returned;
    VariantInit(&returned);
    EXCEPINFO exception{};
    UINT argumentError = 0;
    const HRESULT hr = m_dispatch->Invoke(m_dispatchId, GUID_NULL, LOCALE_USER_DEFAULT, flags,
                                          &parameters, &returned, &exception, &argumentError);
    uint32_t code = MetaObj::kMetaObjOk;
    if (FAILED(hr)) {
        StatusFromException(&exception, status);
        code = MetaObj::kMetaObjNotFound;
    } else {
        bool outOfRange = false;
        for (size_t i = 0; i < count; ++i) {
            MetaObj::CMetaObjectItem* item = m_arguments[i];
            // The object has already acted by now. A value that does not fit does not stop the
            // loop, so later out-arguments are still stored although the call is reported as
            // failed below.
            if (item != nullptr && GoesOut(item) &&
                comlink::VariantIntoItem(&slot(i), item) == comlink::Conversion::kOutOfRange) {
                outOfRange = true;
            }
        }
        // A member that returns nothing leaves VT_EMPTY; the result then stays null while the code
        // still reports success.
        if (result != nullptr && returned.vt != VT_EMPTY && !outOfRange) {
            comlink::Conversion outcome = comlink::Conversion::kDone;
            *result = comlink::VariantToNewItem(&returned, &outcome);
            outOfRange = outcome == comlink::Conversion::kOutOfRange;
        }
        if (outOfRange) {
            // A wrong number is worse than none: the caller learns the value did not fit.
            Fail(status, comlink::kIdsConversionError, comlink::kIdsOutOfRange);
            code = MetaObj::kMetaObjNotFound;
        } else if (status != nullptr) {
            status->m_status = kStatusSucceeded;
            status->m_message = comlink::LoadText(comlink::kIdsCallSucceeded);
        }
    }
    // The arguments are released this late because copying the out-values back still reads them.
    releaseAll();
    VariantClear(&returned);
    return code;
}

uint32_t CCOMMethodInvoke::GetOutArgument(uint32_t index, MetaObj::CMetaObjectItem** item) {
    if (item == nullptr) {
        return MetaObj::kMetaObjNullArgument;
    }
    *item = nullptr;
    if (index >= m_arguments.size()) {
        return MetaObj::kMetaObjCountMismatch;
    }
    MetaObj::CMetaObjectItem* argument = m_arguments[index];
    if (argument == nullptr || !GoesOut(argument)) {
        return MetaObj::kMetaObjNotApplicable;
    }
    *item = argument;
    return MetaObj::kMetaObjOk;
}

uint32_t CCOMMethodInvoke::GetOutArguments(MetaObj::CItemList* list) {
    if (list == nullptr) {
        return MetaObj::kMetaObjNullArgument;
    }
    for (MetaObj::CMetaObjectItem* argument : m_arguments) {
        // Null entries keep the positions: the third entry appended belongs to argument 2 even
        // when arguments 0 and 1 only go in.
        list->push_back(argument != nullptr && GoesOut(argument) ? argument : nullptr);
    }
    return MetaObj::kMetaObjOk;
}
