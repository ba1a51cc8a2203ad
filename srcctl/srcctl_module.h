#pragma once
// The srcctl module: its load address (the handle its resources are registered under), its
// server state (factory, lock count) and its type library.

#include "platform/afx/ole_server.h"
#include "platform/win32/win_defs.h"

namespace srcctl {

// The module that holds this code: resources of the server (the message caption 100 and the
// error texts 12000-12025) are registered under it.
HINSTANCE ModuleInstance();

// The module's factories and its count of live objects and locks.
COleServerModule& ServerModule();

// A new type library of the automation interface (LIBID_SccManager, version 1.0).
HRESULT BuildTypeLib(ITypeLib** library);

}  // namespace srcctl
