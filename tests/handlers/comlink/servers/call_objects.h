#pragma once
// The test server's call objects (see call_objects.cpp).

#include "platform/com/com_interfaces.h"

namespace comlink_test {

// The class object of "Comlink.Calls".
HRESULT CallsClassObject(REFIID riid, void** object);
// The live call objects, counters, collections and enumerators.
long CallObjectCount();
// The references of the counting object made last; -1 once it is gone.
long LastCounterReferences();

// The widget library's IWidget type information (widget_server.cpp): the calls object describes
// itself with it, so that its callers find the library's record types.
HRESULT WidgetTypeInfo(ITypeInfo** info);

}  // namespace comlink_test
