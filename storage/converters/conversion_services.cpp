/*
 * Holds the one shared services pointer in an atomic, so installing and reading it need no lock.
 */
#include "storage/converters/conversion_services.h"

#include <atomic>

namespace {

std::atomic<IConversionServices*> g_services{nullptr};

}  // namespace

IConversionServices* SetConversionServices(IConversionServices* services) {
    return g_services.exchange(services);
}

IConversionServices* GetConversionServices() {
    return g_services.load();
}
