/*
 * Finds the running application's services by a cast at each call and passes any missing link on
 * as null.
 */
#include "studio/services/application_services.h"

#include "platform/afx/win_app.h"
#include "studio/services/object_store_base.h"

namespace corvane::shell {

CApplicationServices* ApplicationServices() {
    // The application's class must derive from both CWinApp and the interface for this cast to
    // succeed; a null pointer casts to null.
    return dynamic_cast<CApplicationServices*>(AfxGetApp());
}

}  // namespace corvane::shell

CBroadcastNotify* AfxGetBroadcast() {
    corvane::shell::CApplicationServices* app = corvane::shell::ApplicationServices();
    return app != nullptr ? &app->GetBroadcast() : nullptr;
}

CObjectContainer* GetApplicationObjectContainer() {
    corvane::shell::CApplicationServices* app = corvane::shell::ApplicationServices();
    corvane::shell::CObjectStore* store = app != nullptr ? app->GetObjectStore() : nullptr;
    return store != nullptr ? store->GetObjectContainer() : nullptr;
}
