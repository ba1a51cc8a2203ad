/*
 * Keeps one process-wide service set, built on the first call.
 */
#include "studio/services/editor_services.h"

namespace corvane::shell {

EditorServices& Editors() {
    static EditorServices services;
    return services;
}

}  // namespace corvane::shell
