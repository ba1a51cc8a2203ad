/*
 * Holds the one pointer to the installed icon operations and frees icons through it, so an icon
 * passed in before installation is left alone.
 */
#include "studio/workspace/core/project_icons.h"

#include <utility>

namespace {

CProjectIconOperations* g_operations = nullptr;

}  // namespace

CProjectIconOperations* SetProjectIconOperations(CProjectIconOperations* operations) {
    return std::exchange(g_operations, operations);
}

CProjectIconOperations* GetProjectIconOperations() {
    return g_operations;
}

void DestroyProjectIcon(HICON icon) {
    if (icon != nullptr && g_operations != nullptr)
        g_operations->DestroyIcon(icon);
}
