/*
 * Casts the current main window at run time on each call, caching nothing.
 */
#include "studio/services/main_frame_services.h"

#include "platform/afx/wnd.h"

namespace corvane::shell {

CMainFrameServices* MainFrameServices() {
    return dynamic_cast<CMainFrameServices*>(AfxGetMainWnd());
}

}  // namespace corvane::shell
