/*
 * Keeps one process-wide factory set, built empty on first use.
 */
#include "studio/services/editor_sheets.h"

namespace corvane::shell {

EditorSheetFactories& EditorSheets() {
    static EditorSheetFactories factories;
    return factories;
}

}  // namespace corvane::shell
