/*
 * Holds the set in a function-local static, built at first use.
 */
#include "studio/services/data_source_dialogs.h"

DataSourceDialogs& DataSourceDialogServices() {
    static DataSourceDialogs dialogs;
    return dialogs;
}
