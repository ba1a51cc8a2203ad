#pragma once
// What the loader tests and their plug-in modules share: the state a plug-in records about the
// calls it received, read by the tests through the export "GetTestPluginState".

#include <cstdint>

struct TestPluginState {
    int32_t setEnvironmentCalls;
    const void* lastEnvironment;
    // What the plug-in's own code read from the block it was handed.
    int32_t objectPathCount;
    char firstObjectPath[256];
    char colorAttribute[64];  // attribute "Color" of handler "GOOD", "" when absent
    int32_t setJavaVMCalls;
    void* javaVM;
    void* threadEnvSet;
    int32_t initCalls;
    int32_t initResult;  // what "InitHandler" answers; 1 unless a test changes it
    int32_t liveHandlers;
};

extern "C" {
using GetTestPluginStateExport = TestPluginState* (*)();
}

// For this key the good plug-in answers null to "GetHandlerObject" and "GetHandlerInfo".
inline constexpr char kRefusedKey[] = "GOODNULL";
// The calculator's object name, and the handler's display name.
inline constexpr char kCalculatorObject[] = "Calculator";
inline constexpr char kCalculatorKindName[] = "Calculator Objects";
// The handler's second object, whose methods cover the engine's argument and result conversions.
inline constexpr char kWorkbenchObject[] = "Workbench";
// The capability bits of the calculator kind (0x2000: its methods may be invoked).
constexpr uint32_t kCalculatorCapabilities = 0x2F0F;
