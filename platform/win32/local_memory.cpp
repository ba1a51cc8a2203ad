/*
 * Finds a local block's handle through the global heap's lookup, GlobalHandle.
 */
#include "platform/win32/local_memory.h"

HLOCAL LocalHandle(LPCVOID address) {
    return GlobalHandle(address);
}
