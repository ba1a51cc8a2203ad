/*
 * Chooses the conversion texts by document version, fills "%s" templates, and computes the
 * failed-files dialog's layout as plain arithmetic on sizes. The text choosers return string ids,
 * which RegisterConversionStrings pairs with their texts.
 */
#include "studio/dialogs/core/conversion_rules.h"

#include "platform/core/resources.h"

namespace corvane::dialogs {

namespace {

// The gap below the tree that the button row takes.
constexpr int kButtonRow = 22;

}  // namespace

ConversionNoticeTexts ConversionNoticeTextsFor(DWORD version) {
    if (version == kVersion2QueryDocument)
        return {IDS_CONVERT_V2_NOTICE, IDS_CONVERT_V2_UNDONE, IDS_CONVERT_QRY_CAPTION};
    // Every version other than the version 2 code gets these texts, unlike ConvertKindIdFor, which
    // answers 0 for a version it does not know.
    return {IDS_CONVERT_V3_NOTICE, IDS_CONVERT_V3_UNDONE, 0};
}

UINT ConvertKindIdFor(DWORD version) {
    if (version == kVersion3ApplicationFile)
        return IDS_V3_FILES_KIND;
    if (version == kVersion2QueryDocument)
        return IDS_V2_FILES_KIND;
    return 0;
}

CString FillTemplateText(const CString& format, const CString& value) {
    if (format.IsEmpty())
        return format;
    // The template's text is a format of one "%s"; a value with "%" in it stays as typed.
    CString result(format);
    // Replaces each "%s" in the template. Plain replacement instead of formatting means a value
    // such as "50%d" is not read as a format.
    result.Replace("%s", value.GetString());
    return result;
}

FailedFilesLayout LayoutFailedFiles(const CSize& client, int messageHeight, const CSize& button,
                                    bool largeFont) {
    const int margin = largeFont ? 11 : 9;
    const int gap = largeFont ? 6 : 5;
    const int width = client.cx - 2 * margin;
    const int height = client.cy - 2 * margin;
    // The tree takes what the other parts leave. A 440 by 150 client with the small font and a
    // 20-high message gives 132 - 5 - 20 - 22 = 85, so the tree spans 29 to 114. The client must
    // be tall enough to keep this positive.
    const int treeHeight = height - gap - messageHeight - kButtonRow;
    FailedFilesLayout layout;
    layout.message = CRect(margin, margin, margin + width, margin + messageHeight);
    layout.tree = CRect(margin, margin + messageHeight, margin + width,
                        margin + messageHeight + treeHeight);
    // In that example the button starts at 119, and its 22-high row ends at 141, one margin above
    // the client's bottom.
    layout.button = CPoint(client.cx / 2 - button.cx / 2, layout.tree.bottom + gap);
    return layout;
}

void RegisterConversionStrings() {
    static const res::StringEntry strings[] = {
        {IDS_CONVERT_V3_NOTICE,
         "You have selected Zelta 3 application file(s) that will be converted to Corvane Studio "
         "5.5 format when saved."},
        {IDS_CONVERT_V2_NOTICE,
         "You have selected Zelta 2 query document(s) that will be converted to Corvane Studio 5.5 "
         "format when saved."},
        {IDS_V3_FILES_KIND, "Zelta 3 application file(s)"},
        {IDS_V2_FILES_KIND, "Zelta 2 query document(s)"},
        {IDS_CONVERT_V2_UNDONE,
         "Once saved, the conversion to Corvane Studio 5.5 format cannot be undone.  The Zelta 2 "
         "Editor cannot read the new format."},
        {IDS_CONVERT_QRY_CAPTION, "Convert QRY: "},
        {IDS_CONVERT_V3_UNDONE,
         "Once saved, the conversion to Corvane Studio 5.5 format cannot be undone.  The Zelta 3 "
         "Editor cannot read the new format."},
    };
    res::RegisterStrings(strings);
}

}  // namespace corvane::dialogs
