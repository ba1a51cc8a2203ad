#pragma once
// One open method call or property access on a COM object: the member's dispatch identifier, the
// argument items (the caller's), and the IDispatch call that converts them, copies out-arguments
// back and turns the result into an item.

#include <cstdint>
#include <vector>

#include "metaobj/handler.h"
#include "metaobj/items.h"
#include "metaobj/type_desc.h"
#include "platform/com/com_interfaces.h"

class CCOMMethodInvoke {
public:
    // The member is resolved through GetIDsOfNames; its identifier stays -1 when that fails or
    // without an object. The kind is that of the method identifier (0 method, 1 property get, 2
    // put, 3 put by reference).
    CCOMMethodInvoke(IDispatch* dispatch, const CWideString& memberName, uint32_t kind);
    CCOMMethodInvoke(IDispatch* dispatch, DISPID member, uint32_t kind);
    virtual ~CCOMMethodInvoke();

    virtual uint32_t SetArguments(const MetaObj::CItemList* arguments);
    virtual uint32_t SetReturnType(const MetaObj::CTypeDesc& type);
    // 0 after a successful call, 7 otherwise (the status says why when the object or the argument
    // check does).
    virtual uint32_t Invoke(MetaObj::CMethodInvokeStatus* status,
                            MetaObj::CMetaObjectItem** result);
    // 1 past the end; 0xFFF0 (and no item) for an InBound argument.
    virtual uint32_t GetOutArgument(uint32_t index, MetaObj::CMetaObjectItem** item);
    // Each argument in order: the item when it goes out, a null entry when it only goes in.
    virtual uint32_t GetOutArguments(MetaObj::CItemList* list);

    DISPID GetDispatchId() const { return m_dispatchId; }

private:
    IDispatch* m_dispatch;
    DISPID m_dispatchId = -1;
    std::vector<MetaObj::CMetaObjectItem*> m_arguments;
    uint32_t m_kind;
    MetaObj::CTypeDesc m_returnType;
};

// Fills the status from a failed call's exception record (after the record's deferred fill-in,
// when it names one) and frees the record's texts.
void StatusFromException(EXCEPINFO* exception, MetaObj::CMethodInvokeStatus* status);
