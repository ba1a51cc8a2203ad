/*
 * Finds a local block's handle by forwarding to the global lookup.
 */
#include "platform/core/local_memory.h"

HLOCAL LocalHandle(LPCVOID address) {
    return GlobalHandle(address);
}
