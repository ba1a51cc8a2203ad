#pragma once
// Where the Search Builder's page formats are kept between runs (one section of the user's
// profile per page, read only while the user's "SaveTableSettings" option is on) and how a page
// format becomes the <table> tag of a generated page.
//
// GUI thread only.

#include "platform/core/afx_string.h"
#include "platform/win32/win_types.h"
#include "studio/builders/core/field_options.h"

namespace corvane::builders {

// FALSE when the user's GeneralOptions key cannot be opened; otherwise TRUE unless
// "SaveTableSettings" holds a number other than 1 (a missing value counts as on).
BOOL IsSaveTableSettingsOn();

// Reads the five entries of the section (a string id) from the application's profile, with the
// page format's defaults for missing entries or when there is no application.
void LoadPageFormat(CPageFormat& format, UINT sectionId);

// Appends "<table border=..." with the attributes that are set, ">" and CR LF.
void WriteTableTag(const CPageFormat& format, CString& out);

}  // namespace corvane::builders
