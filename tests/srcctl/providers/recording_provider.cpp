// A provider library for the server's tests that records what it is called with: the window of
// its last call and how often it was initialised and uninitialised. It exports only a few entry
// points, so a server meets a provider that lacks the others (SccGetVersion among them).

#include <type_traits>

#include "platform/scc/scc_api.h"

#define RECORDING_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

HWND g_lastWindow = nullptr;
int g_initialized = 0;
int g_uninitialized = 0;
int g_context = 0;

}  // namespace

RECORDING_EXPORT LONG SccInitialize(void** context, HWND window, const char*, char* providerName,
                                    LONG* capabilities, char* auxPathLabel,
                                    LONG* checkoutCommentLength, LONG* commentLength) {
    *context = &g_context;
    g_lastWindow = window;
    ++g_initialized;
    providerName[0] = 'R';
    providerName[1] = '\0';
    auxPathLabel[0] = '\0';
    *capabilities = 0;
    *checkoutCommentLength = 0;
    *commentLength = 0;
    return SCC_OK;
}

RECORDING_EXPORT LONG SccUninitialize(void*) {
    ++g_uninitialized;
    return SCC_OK;
}

RECORDING_EXPORT LONG SccGet(void*, HWND window, LONG, const char**, LONG, void*) {
    g_lastWindow = window;
    return SCC_OK;
}

RECORDING_EXPORT LONG SccProperties(void*, HWND window, const char*) {
    g_lastWindow = window;
    return SCC_OK;
}

// What the tests read back.
RECORDING_EXPORT HWND RecordedWindow() {
    return g_lastWindow;
}
RECORDING_EXPORT int RecordedInitializations() {
    return g_initialized;
}
RECORDING_EXPORT int RecordedUninitializations() {
    return g_uninitialized;
}

static_assert(std::is_same_v<decltype(&SccInitialize), SccInitializeCall>);
static_assert(std::is_same_v<decltype(&SccUninitialize), SccUninitializeCall>);
static_assert(std::is_same_v<decltype(&SccGet), SccGetCall>);
static_assert(std::is_same_v<decltype(&SccProperties), SccPropertiesCall>);
