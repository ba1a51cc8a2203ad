#include "model/engine_seams.h"

#include <atomic>

namespace {

std::atomic<IDataAccess*> g_dataAccess{nullptr};
std::atomic<ServerModeProbe> g_serverModeProbe{nullptr};

}  // namespace

IDataAccess* SetDataAccess(IDataAccess* access) {
    return g_dataAccess.exchange(access);
}

IDataAccess* GetDataAccess() {
    return g_dataAccess.load();
}

ServerModeProbe SetServerModeProbe(ServerModeProbe probe) {
    return g_serverModeProbe.exchange(probe);
}

bool IsServerMode() {
    const ServerModeProbe probe = g_serverModeProbe.load();
    return probe != nullptr && probe();
}
