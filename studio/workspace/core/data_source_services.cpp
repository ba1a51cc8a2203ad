/*
 * Holds one process-wide pointer to the view access, without owning it; null until one is
 * registered.
 */
#include "studio/workspace/core/data_source_services.h"

namespace {
CDataSourceViewAccess* g_viewAccess = nullptr;
}  // namespace

void SetDataSourceViewAccess(CDataSourceViewAccess* access) {
    g_viewAccess = access;
}

CDataSourceViewAccess* GetDataSourceViewAccess() {
    return g_viewAccess;
}
