/*
 * Hands the profile reader a lambda that looks the application up at each read and answers the
 * fallback without one.
 */
#include "studio/services/application_profile_reader.h"

#include "platform/afx/win_app.h"
#include "studio/shell/core/application_profile.h"

void InstallApplicationProfileReader() {
    SetApplicationProfileReader([](const char* section, const char* entry, const char* fallback) {
        CWinApp* app = AfxGetApp();
        return app != nullptr ? app->GetProfileString(section, entry, fallback) : CString(fallback);
    });
}
