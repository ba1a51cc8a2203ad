/*
 * Builds the shared dialog set on first call, both entries still empty.
 */
#include "studio/workspace/site_dialogs.h"

SiteDialogs& SiteDialogServices() {
    static SiteDialogs dialogs;
    return dialogs;
}
