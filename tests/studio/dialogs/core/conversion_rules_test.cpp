// The conversion dialogs' window-free rules: the texts by document version, the filled template
// texts and the failed-files dialog's layout.

#include "studio/dialogs/core/conversion_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/resources.h"

namespace dlg = corvane::dialogs;

namespace {

// Compares the conversion dialogs' string ids by the text they lead to, and checks template
// filling and layout arithmetic directly on values. Text turns an id into something a table can
// hold: id 0 reads "(template)", where the rules name no fixed string, and an id without a string
// reads "(missing)". The string tests therefore depend on the conversion strings being registered
// first. The other two tests need no setup.
std::string Text(UINT id) {
    if (id == 0)
        return "(template)";
    const char* text = corvane::res::FindString(id);
    return text != nullptr ? text : "(missing)";
}

}  // namespace

TEST(ConversionRules, TheNoticeNamesTheVersionItConverts) {
    // Registration comes before the first Text call, because Text resolves ids through FindString
    // and would report an unregistered one as "(missing)".
    dlg::RegisterConversionStrings();
    struct Case {
        DWORD version;
        const char* first;
        const char* second;
        const char* caption;
        const char* kind;
    };
    // The last row uses a version that is neither named constant. It shares the version 3 notices
    // but has no kind string of its own, so ConvertKindIdFor must give 0 there, not the version 3
    // kind.
    const Case cases[] = {
        {dlg::kVersion2QueryDocument,
         "You have selected Zelta 2 query document(s) that will be converted to Corvane Studio 5.5 "
         "format when saved.",
         "Once saved, the conversion to Corvane Studio 5.5 format cannot be undone.  The Zelta 2 "
         "Editor cannot read the new format.",
         "Convert QRY: ", "Zelta 2 query document(s)"},
        {dlg::kVersion3ApplicationFile,
         "You have selected Zelta 3 application file(s) that will be converted to Corvane Studio "
         "5.5 format when saved.",
         "Once saved, the conversion to Corvane Studio 5.5 format cannot be undone.  The Zelta 3 "
         "Editor cannot read the new format.",
         "(template)", "Zelta 3 application file(s)"},
        {0x2000002,
         "You have selected Zelta 3 application file(s) that will be converted to Corvane Studio "
         "5.5 format when saved.",
         "Once saved, the conversion to Corvane Studio 5.5 format cannot be undone.  The Zelta 3 "
         "Editor cannot read the new format.",
         "(template)", "(template)"},
    };
    for (const Case& c : cases) {
        const dlg::ConversionNoticeTexts texts = dlg::ConversionNoticeTextsFor(c.version);
        EXPECT_EQ(Text(texts.first), c.first) << std::hex << c.version;
        EXPECT_EQ(Text(texts.second), c.second) << std::hex << c.version;
        EXPECT_EQ(Text(texts.caption), c.caption) << std::hex << c.version;
        EXPECT_EQ(Text(dlg::ConvertKindIdFor(c.version)), c.kind) << std::hex << c.version;
    }
}

TEST(ConversionRules, TemplateTextsTakeTheirValueWhole) {
    struct Case {
        const char* format;
        const char* value;
        const char* filled;
    };
    // The second row puts percent signs into the value: "100%sure %d" must arrive unchanged, so
    // the value may not be read as a format in its turn. An empty format or one without a place
    // drops the value.
    const Case cases[] = {
        {"\"%s\" is  a previous Zelta project", "Shop", "\"Shop\" is  a previous Zelta project"},
        {"\"%s\" is", "100%sure %d", "\"100%sure %d\" is"},
        {"", "Shop", ""},
        {"no place", "Shop", "no place"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(dlg::FillTemplateText(c.format, c.value).GetString()), c.filled);
}

TEST(ConversionRules, FailedFilesLayoutCentresTheButtonBelowTheTree) {
    struct Case {
        CSize client;
        bool large;
        CRect tree;
        CPoint button;
    };
    // Message 16 high, button 75 x 23.
    const Case cases[] = {
        {CSize(440, 150), false, CRect(9, 25, 431, 114), CPoint(183, 119)},
        {CSize(601, 300), false, CRect(9, 25, 592, 264), CPoint(263, 269)},
        {CSize(440, 150), true, CRect(11, 27, 429, 111), CPoint(183, 117)},
    };
    // In the first case the margin is 9, so the tree starts at 9 + 16 = 25 and ends at 440 - 9 =
    // 431. The button's left edge is half of 440 - 75, which is 182.5 and expected as 183; its top
    // is 150 - 23 - 8 = 119, five below the tree. The large variant widens the margin to 11 and
    // those gaps to 10 and 6.
    for (const Case& c : cases) {
        const dlg::FailedFilesLayout layout =
            dlg::LayoutFailedFiles(c.client, 16, CSize(75, 23), c.large);
        EXPECT_EQ(layout.tree, c.tree) << c.client.cx << "x" << c.client.cy << " " << c.large;
        EXPECT_EQ(layout.button, c.button) << c.client.cx << "x" << c.client.cy << " " << c.large;
    }
}
