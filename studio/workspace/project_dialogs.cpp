/*
 * Builds the set on the first call, with its entries still empty.
 */
#include "studio/workspace/project_dialogs.h"

ProjectDialogs& ProjectDialogServices() {
    static ProjectDialogs dialogs;
    return dialogs;
}
