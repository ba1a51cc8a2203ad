// The handler's method calls and collection walks: one open call and one open enumerator per
// handler object and calling thread, kept in the thread's record.

#include <algorithm>
#include <new>
#include <vector>

#include "handlers/comlink/com_handler.h"
#include "handlers/comlink/com_method_invoke.h"
#include "handlers/comlink/com_type_describe.h"
#include "handlers/comlink/com_unknown_item.h"
#include "handlers/comlink/com_values.h"
#include "handlers/comlink/comlink_module.h"
#include "handlers/common/method_cache.h"
#include "platform/com/com.h"

namespace {

// Elements are fetched in batches of this size, for the caller's walk and for counting.
constexpr ULONG kBatch = 250;

// The dispatch identifier a collection's count is asked under.
constexpr DISPID kCountMember = 1;

// Fetches up to `count` elements into `elements` (cleared and freed by the caller). The
// enumerator's answer, or E_OUTOFMEMORY.
HRESULT FetchBatch(IEnumVARIANT* enumerator, ULONG count, std::vector<VARIANT>& elements,
                   ULONG* fetched) {
    *fetched = 0;
    // The old contents are overwritten without being cleared, so a caller that reuses the buffer
    // must run ClearBatch between two fetches or lose what the elements own.
    try {
        elements.assign(count, VARIANT{});
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // Slots the enumerator leaves unfilled stay VT_EMPTY, which lets ClearBatch run over the whole
    // buffer and not just the fetched part.
    for (VARIANT& element : elements) {
        VariantInit(&element);
    }
    // The reported number is capped at the request, so loops that run up to it stay inside the
    // buffer. S_FALSE, the usual answer for a short batch, is passed on unchanged.
    const HRESULT result = enumerator->Next(count, elements.data(), fetched);
    *fetched = std::min(*fetched, count);
    return result;
}

// Releases the strings and interface references the elements own. VariantClear leaves each one
// VT_EMPTY, and the vector keeps its size.
void ClearBatch(std::vector<VARIANT>& elements) {
    for (VARIANT& element : elements) {
        VariantClear(&element);
    }
}

// An element as a new item of the kind its type gives; null for a type without a kind.
MetaObj::CMetaObjectItem* NewElementItem(const VARIANT& element) {
    // The by-reference flag is masked off so that a reference gets the same kind as the value it
    // points to: VT_BYREF | VT_I4 (0x4003) is looked up as VT_I4 (3).
    const uint32_t kind = VarTypeKind(static_cast<VARTYPE>(element.vt & ~VT_BYREF));
    if (kind == MetaObj::kTypeVoid) {
        return nullptr;
    }
    MetaObj::CMetaObjectItem* item = nullptr;
    if (kind == MetaObj::kTypeUnknown) {
        item = new (std::nothrow) MetaObj::CMetaObjectUnknown;
    } else {
        item = MetaObj::CreateItemForType(MetaObj::CTypeDesc(kind, 0, false));
    }
    if (item != nullptr) {
        // The element remains the caller's to clear, which NextElement does once the whole batch
        // has been turned into items.
        comlink::ElementIntoItem(&element, item);
    }
    return item;
}

}  // namespace

// The record belongs to the calling thread, so a call begun on one thread is not found from
// another. The handler's address is only the lookup key, and the map's key type is the reason for
// the const_cast.
CCOMMethodInvoke* CMetaObjectCOMHandler::OpenCall() const {
    ComThreadState* state = comlink::GetThreadState();
    if (state == nullptr) {
        return nullptr;
    }
    const auto found = state->openCalls.find(const_cast<CMetaObjectCOMHandler*>(this));
    return found != state->openCalls.end() ? found->second : nullptr;
}

IEnumVARIANT* CMetaObjectCOMHandler::OpenEnumerator() const {
    ComThreadState* state = comlink::GetThreadState();
    if (state == nullptr) {
        return nullptr;
    }
    const auto found = state->openEnumerations.find(const_cast<CMetaObjectCOMHandler*>(this));
    return found != state->openEnumerations.end() ? found->second : nullptr;
}

uint32_t CMetaObjectCOMHandler::BeginInvoke(const CWideString& methodId) {
    SetErrorText(CWideString());
    comlink::EnsureThreadCom();
    // An earlier call that was never ended is deleted here. Otherwise the assignment to the map
    // below would overwrite its pointer and leak it.
    EndInvoke();
    CWideString name;
    const uint32_t kind = SplitMethodId(methodId, &name);
    auto* call = new (std::nothrow) CCOMMethodInvoke(m_native, name, kind);
    if (call == nullptr) {
        return MetaObj::kMetaObjOutOfMemory;
    }
    ComThreadState* state = comlink::GetThreadState();
    if (state == nullptr) {
        // Nowhere to keep it: the call cannot be continued, so it must not be kept either.
        delete call;
        return MetaObj::kMetaObjOk;
    }
    state->openCalls[this] = call;
    return MetaObj::kMetaObjOk;
}

// This and the following steps only forward to the call BeginInvoke stored. Before BeginInvoke,
// after EndInvoke or on another thread they answer kMetaObjNotFound.
uint32_t CMetaObjectCOMHandler::SetArguments(MetaObj::CItemList* arguments) {
    CCOMMethodInvoke* call = OpenCall();
    return call != nullptr ? call->SetArguments(arguments) : MetaObj::kMetaObjNotFound;
}

uint32_t CMetaObjectCOMHandler::SetReturnType(const MetaObj::CTypeDesc& type) {
    CCOMMethodInvoke* call = OpenCall();
    return call != nullptr ? call->SetReturnType(type) : MetaObj::kMetaObjNotFound;
}

uint32_t CMetaObjectCOMHandler::Invoke(MetaObj::CMethodInvokeStatus* status,
                                       MetaObj::CMetaObjectItem** result) {
    CCOMMethodInvoke* call = OpenCall();
    return call != nullptr ? call->Invoke(status, result) : MetaObj::kMetaObjNotFound;
}

uint32_t CMetaObjectCOMHandler::GetOutArgument(uint32_t index, MetaObj::CMetaObjectItem** item) {
    CCOMMethodInvoke* call = OpenCall();
    return call != nullptr ? call->GetOutArgument(index, item) : MetaObj::kMetaObjNotFound;
}

uint32_t CMetaObjectCOMHandler::GetOutArguments(MetaObj::CItemList** list) {
    CCOMMethodInvoke* call = OpenCall();
    if (call == nullptr) {
        return MetaObj::kMetaObjNotFound;
    }
    if (list == nullptr) {
        return MetaObj::kMetaObjNullArgument;
    }
    // A list created here is handed to the caller even when the call below answers an error, so
    // the caller has to free it in either case. A list passed in is used as it is.
    if (*list == nullptr) {
        *list = new (std::nothrow) MetaObj::CItemList;
        if (*list == nullptr) {
            return MetaObj::kMetaObjOutOfMemory;
        }
    }
    return call->GetOutArguments(*list);
}

// Having no open call is not an error, which is why BeginInvoke can run this unconditionally. The
// error text is emptied too, so a caller that wants the text of a failed call must read it first.
uint32_t CMetaObjectCOMHandler::EndInvoke() {
    if (ComThreadState* state = comlink::GetThreadState()) {
        const auto found = state->openCalls.find(this);
        if (found != state->openCalls.end()) {
            delete found->second;
            state->openCalls.erase(found);
        }
    }
    SetErrorText(CWideString());
    return MetaObj::kMetaObjOk;
}

// The test is a real attempt to open an enumerator. One that is already open answers at once and
// keeps its position; one opened just for the test is closed again, so nothing stays in the
// thread's record.
bool CMetaObjectCOMHandler::IsCollection() {
    if (OpenEnumerator() != nullptr) {
        return true;
    }
    if (BeginEnumeration() != MetaObj::kMetaObjOk) {
        return false;
    }
    EndEnumeration();
    return true;
}

uint32_t CMetaObjectCOMHandler::BeginEnumeration() {
    SetErrorText(CWideString());
    if (m_native == nullptr) {
        return MetaObj::kMetaObjNotSupported;
    }
    comlink::EnsureThreadCom();
    // Beginning twice keeps the open enumerator and its position; ResetEnumeration is the way back
    // to the start.
    if (OpenEnumerator() != nullptr) {
        return MetaObj::kMetaObjOk;
    }
    // Checked before the object is asked, so that an enumerator is not obtained with nowhere to
    // keep it.
    ComThreadState* state = comlink::GetThreadState();
    if (state == nullptr) {
        return MetaObj::kMetaObjNotSupported;
    }
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception{};
    UINT argumentError = 0;
    // Objects expose their enumerator either as a property or as a method, so a failed property
    // read is followed by a method call under the same identifier.
    HRESULT hr = m_native->Invoke(DISPID_NEWENUM, GUID_NULL, LOCALE_USER_DEFAULT,
                                  DISPATCH_PROPERTYGET, &none, &result, &exception, &argumentError);
    if (FAILED(hr)) {
        StatusFromException(&exception, nullptr);
        // The second attempt reuses these variables and must not start with leftovers of the
        // first.
        exception = EXCEPINFO{};
        VariantClear(&result);
        hr = m_native->Invoke(DISPID_NEWENUM, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                              &none, &result, &exception, &argumentError);
    }
    if (FAILED(hr)) {
        StatusFromException(&exception, nullptr);
        VariantClear(&result);
        return MetaObj::kMetaObjNotSupported;
    }
    // Both types can be read through punkVal: the union's pointers share their storage, and
    // IDispatch derives from IUnknown.
    if ((result.vt != VT_UNKNOWN && result.vt != VT_DISPATCH) || result.punkVal == nullptr) {
        VariantClear(&result);
        return MetaObj::kMetaObjNotSupported;
    }
    void* enumerator = nullptr;
    // QueryInterface adds a reference of its own, so clearing the result gives up only the one the
    // object returned.
    hr = result.punkVal->QueryInterface(IID_IEnumVARIANT, &enumerator);
    VariantClear(&result);
    if (FAILED(hr) || enumerator == nullptr) {
        return MetaObj::kMetaObjNotSupported;
    }
    // The record now holds that reference until EndEnumeration releases it.
    state->openEnumerations[this] = static_cast<IEnumVARIANT*>(enumerator);
    return MetaObj::kMetaObjOk;
}

uint32_t CMetaObjectCOMHandler::ResetEnumeration() {
    IEnumVARIANT* enumerator = OpenEnumerator();
    if (enumerator == nullptr || FAILED(enumerator->Reset())) {
        return MetaObj::kMetaObjNotSupported;
    }
    return MetaObj::kMetaObjOk;
}

uint32_t CMetaObjectCOMHandler::NextElement(MetaObj::CItemList* items, uint32_t count,
                                            uint32_t* delivered) {
    if (delivered != nullptr) {
        *delivered = 0;
    }
    IEnumVARIANT* enumerator = OpenEnumerator();
    if (enumerator == nullptr) {
        return MetaObj::kMetaObjNotSupported;
    }
    // A large request is fetched in batches, so that the element buffer stays small whatever
    // number the caller names.
    uint32_t appended = 0;
    uint32_t wanted = count;
    std::vector<VARIANT> elements;
    // A count of 600 is fetched as 250, 250 and 100. A count of 0 still makes one pass, with an
    // empty batch.
    do {
        const ULONG batch = std::min<ULONG>(wanted, kBatch);
        ULONG fetched = 0;
        const HRESULT result = FetchBatch(enumerator, batch, elements, &fetched);
        if (result == E_OUTOFMEMORY) {
            return MetaObj::kMetaObjOutOfMemory;
        }
        if (FAILED(result)) {
            ClearBatch(elements);
            return MetaObj::kMetaObjBadType;
        }
        for (ULONG n = 0; n < fetched; ++n) {
            MetaObj::CMetaObjectItem* item = NewElementItem(elements[n]);
            // Elements without a kind, and those whose item could not be created, are passed over,
            // so the delivered number can be lower than the number fetched.
            if (item == nullptr) {
                continue;
            }
            // Without a list the walk still advances past the elements, but none is counted as
            // delivered.
            if (items != nullptr) {
                items->push_back(item);
                ++appended;
            } else {
                delete item;
            }
        }
        ClearBatch(elements);
        wanted -= batch;
        // This test follows the conversion because a short last batch still carries elements.
        // Subtracting the full batch above is harmless, since a short one ends the loop here.
        if (result != S_OK || fetched < batch) {
            break;
        }
    } while (wanted > 0);
    if (delivered != nullptr) {
        *delivered = appended;
    }
    return MetaObj::kMetaObjOk;
}

uint32_t CMetaObjectCOMHandler::SkipElements(uint32_t count) {
    IEnumVARIANT* enumerator = OpenEnumerator();
    // S_FALSE is a success code, so skipping past the end of the collection answers kMetaObjOk.
    if (enumerator == nullptr || FAILED(enumerator->Skip(count))) {
        return MetaObj::kMetaObjNotSupported;
    }
    return MetaObj::kMetaObjOk;
}

// Needs an open enumeration. The object's own count is tried first because it costs one call;
// walking the elements is the fallback.
uint32_t CMetaObjectCOMHandler::GetElementCount(uint32_t* count) {
    IEnumVARIANT* enumerator = OpenEnumerator();
    if (enumerator == nullptr || m_native == nullptr) {
        return MetaObj::kMetaObjNotSupported;
    }
    // Member 1 counts only when it answers an integer: on another object it is whatever
    // property happens to have that identifier.
    CCOMMethodInvoke countCall(m_native, kCountMember, kMethodKindGet);
    MetaObj::CMethodInvokeStatus status;
    MetaObj::CMetaObjectItem* answer = nullptr;
    if (countCall.Invoke(&status, &answer) == MetaObj::kMetaObjOk && answer != nullptr) {
        const auto* number = dynamic_cast<const MetaObj::CMetaObjectInt*>(answer);
        // A negative integer is not taken as a count: an answer of -1 leads to the walk below. The
        // outcome is kept in a variable because the number points into the answer, which is
        // deleted before the outcome is used again.
        const bool counted = number != nullptr && number->GetValue() >= 0;
        if (counted && count != nullptr) {
            *count = static_cast<uint32_t>(number->GetValue());
        }
        delete answer;
        if (counted) {
            return MetaObj::kMetaObjOk;
        }
    } else {
        delete answer;
    }
    // A clone walks the collection so that the open enumeration keeps its position.
    IEnumVARIANT* clone = nullptr;
    if (FAILED(enumerator->Clone(&clone)) || clone == nullptr) {
        return MetaObj::kMetaObjNotSupported;
    }
    // A clone starts at the position of the original, so without the reset the elements already
    // walked would be left out of the total.
    clone->Reset();
    uint32_t total = 0;
    std::vector<VARIANT> elements;
    // With 600 elements the batches bring 250, 250 and 100, and the short one ends the walk. With
    // exactly 500, a third fetch that brings nothing may be needed to see the end.
    for (;;) {
        ULONG fetched = 0;
        const HRESULT result = FetchBatch(clone, kBatch, elements, &fetched);
        if (result == E_OUTOFMEMORY) {
            clone->Release();
            return MetaObj::kMetaObjOutOfMemory;
        }
        ClearBatch(elements);
        if (FAILED(result)) {
            break;
        }
        total += fetched;
        if (result != S_OK || fetched < kBatch) {
            break;
        }
    }
    clone->Release();
    if (count != nullptr) {
        *count = total;
    }
    return MetaObj::kMetaObjOk;
}

// Unlike EndInvoke, this answers kMetaObjNotSupported when nothing is open, and then leaves the
// error text alone.
uint32_t CMetaObjectCOMHandler::EndEnumeration() {
    ComThreadState* state = comlink::GetThreadState();
    if (state == nullptr) {
        return MetaObj::kMetaObjNotSupported;
    }
    const auto found = state->openEnumerations.find(this);
    if (found == state->openEnumerations.end()) {
        return MetaObj::kMetaObjNotSupported;
    }
    if (found->second != nullptr) {
        found->second->Release();
    }
    // With the entry gone, the next BeginEnumeration asks the object for a new enumerator.
    state->openEnumerations.erase(found);
    SetErrorText(CWideString());
    return MetaObj::kMetaObjOk;
}
