#pragma once
// The conversion dialogs' rules that need no window: which texts a document version shows, and
// where the failed-files dialog puts its tree and button when it is resized.
//
// Thread-safe (no state).

#include "platform/core/afx_geometry.h"
#include "platform/core/afx_string.h"
#include "platform/win32/win_types.h"

namespace corvane::dialogs {

// Document version codes of the two earlier formats.
constexpr DWORD kVersion2QueryDocument = 0x1000001;
constexpr DWORD kVersion3ApplicationFile = 0x1000002;

constexpr UINT IDS_CONVERT_V3_NOTICE = 64275;
constexpr UINT IDS_CONVERT_V2_NOTICE = 64276;
constexpr UINT IDS_V3_FILES_KIND = 64280;
constexpr UINT IDS_V2_FILES_KIND = 64281;
constexpr UINT IDS_CONVERT_V2_UNDONE = 64293;
constexpr UINT IDS_CONVERT_QRY_CAPTION = 64294;
constexpr UINT IDS_CONVERT_V3_UNDONE = 64295;

// The conversion notice's two texts and its caption (0: the template's) for a version.
struct ConversionNoticeTexts {
    UINT first;
    UINT second;
    UINT caption;
};
ConversionNoticeTexts ConversionNoticeTextsFor(DWORD version);
// The kind of file the convert-for-project question names (0 for an unknown version).
UINT ConvertKindIdFor(DWORD version);
// A template text with "%s" filled in; an empty template stays empty.
CString FillTemplateText(const CString& format, const CString& value);

// Where the failed-files dialog places its parts in a client area of that size, given the height
// of its message and the size of its button.
struct FailedFilesLayout {
    CRect message;
    CRect tree;
    CPoint button;
};
FailedFilesLayout LayoutFailedFiles(const CSize& client, int messageHeight, const CSize& button,
                                    bool largeFont);
constexpr int kFailedFilesMinWidth = 440;
constexpr int kFailedFilesMinHeight = 150;

// The texts above, for the string table (the failed-update texts are the project view's).
void RegisterConversionStrings();

}  // namespace corvane::dialogs
