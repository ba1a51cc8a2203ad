#include "studio/shell/shell_resources.h"

#include <QByteArray>
#include <QImage>
#include <iterator>
#include <span>
#include <vector>

#include "platform/win32/encoded_image.h"
#include "platform/win32/resources.h"
#include "studio/editors/core/action_kind_registry.h"
#include "studio/services/application_profile_reader.h"
#include "studio/services/project_icon_operations.h"
#include "studio/shell/compile_view.h"

namespace corvane::shell {

// The tables of the other resource files of the program.
void RegisterShellStrings();
void RegisterShellMenus();

namespace {

// The standard toolbar's buttons; the Actions and Attributes bars take their pictures from here
// too, so the strip holds them after the standard buttons: the pointer, then each action kind
// in the slot its registry row gives its picture.
const UINT kStandardStripButtons[] = {
    57600, 33179, 33126, 57601, 57603, 33148, 0,                //
    57643, 57644, 57635, 57634, 57637, 57632, 33064, 57670, 0,  //
    32772, 32774, 32773, 0,                                     //
};

std::span<const UINT> MainToolBarButtons() {
    static const std::vector<UINT> buttons = [] {
        std::vector<UINT> list(std::begin(kStandardStripButtons), std::end(kStandardStripButtons));
        list.push_back(corvane::editors::kPalettePointerCommand);
        const size_t first = list.size();
        list.resize(first + corvane::editors::kActionKindCount, 0);
        for (const corvane::editors::ActionKindRow& row : corvane::editors::ActionKindRows())
            list[first + row.paletteIcon] = row.paletteCommand;
        return list;
    }();
    return buttons;
}

const corvane::res::ToolBarTemplate& MainToolBar() {
    static const corvane::res::ToolBarTemplate toolBar = {16, 15, MainToolBarButtons()};
    return toolBar;
}

const UINT kHtmlToolBarButtons[] = {
    33251, 33252, 33253, 33254, 0,                              //
    33255, 33256, 33257, 33258, 33259, 33260, 33261, 33262, 0,  //
    33263, 33264, 33265, 33266, 33267, 0,                       //
    33268, 33269, 33270, 33271, 0,                              //
    33272, 33273, 33274,                                        //
};

const corvane::res::ToolBarTemplate kHtmlToolBar = {16, 15, kHtmlToolBarButtons};
// The SQL query window's bar: its first picture serves its Set Data Source button.
const UINT kSqlQueryToolBarButtons[] = {32864, 32865, 32866, 0, 32867, 32868, 32869};
const corvane::res::ToolBarTemplate kSqlQueryToolBar = {16, 15, kSqlQueryToolBarButtons};
constexpr UINT kSqlQueryToolBarId = 387;
// The builders register their bars' buttons; the pictures are painted here, in the same order.
const UINT kSearchBuilderToolBarButtons[] = {32799, 32797, 32798, 32796, 32774, 605, 606, 32807};
constexpr UINT kSearchBuilderToolBarId = 118;
const UINT kRecordBuilderToolBarButtons[] = {32799, 32797, 32798, 32800, 32796, 32807};
constexpr UINT kRecordBuilderToolBarId = 137;

// The encoded pictures, painted on first use and kept for the rest of the run, since the
// resource table refers to them; a second registration hands over the same bytes.
struct Pictures {
    QByteArray mainStrip;
    QByteArray htmlStrip;
    QByteArray sqlQueryStrip;
    QByteArray searchBuilderStrip;
    QByteArray recordBuilderStrip;
    QByteArray icon;
};

const Pictures& ThePictures() {
    static const Pictures* pictures = new Pictures{
        corvane::res::EncodePng(PaintButtonStrip(MainToolBarButtons())),
        corvane::res::EncodePng(PaintButtonStrip(kHtmlToolBarButtons)),
        corvane::res::EncodePng(PaintButtonStrip(kSqlQueryToolBarButtons)),
        corvane::res::EncodePng(PaintButtonStrip(kSearchBuilderToolBarButtons)),
        corvane::res::EncodePng(PaintButtonStrip(kRecordBuilderToolBarButtons)),
        corvane::res::EncodePng(PaintProgramIcon()),
    };
    return *pictures;
}

}  // namespace

}  // namespace corvane::shell

void RegisterShellResources() {
    using corvane::res::ImageKind;
    corvane::shell::RegisterShellStrings();
    corvane::shell::RegisterShellMenus();
    // The cores read the application's profile (the builders' page formats) through it.
    InstallApplicationProfileReader();
    // The project items and the object cache copy, store and free their icons through them.
    InstallProjectIconOperations();
    corvane::shell::RegisterCompileViewResources();
    corvane::res::RegisterToolBar(IDR_MAINFRAME, &corvane::shell::MainToolBar());
    corvane::res::RegisterToolBar(IDR_HTML_TOOLBAR, &corvane::shell::kHtmlToolBar);
    const corvane::shell::Pictures& pictures = corvane::shell::ThePictures();
    corvane::res::RegisterImage(ImageKind::kBitmap, IDR_MAINFRAME,
                                corvane::res::BytesOf(pictures.mainStrip));
    corvane::res::RegisterImage(ImageKind::kBitmap, IDR_HTML_TOOLBAR,
                                corvane::res::BytesOf(pictures.htmlStrip));
    corvane::res::RegisterToolBar(corvane::shell::kSqlQueryToolBarId,
                                  &corvane::shell::kSqlQueryToolBar);
    corvane::res::RegisterImage(ImageKind::kBitmap, corvane::shell::kSqlQueryToolBarId,
                                corvane::res::BytesOf(pictures.sqlQueryStrip));
    corvane::res::RegisterImage(ImageKind::kBitmap, corvane::shell::kSearchBuilderToolBarId,
                                corvane::res::BytesOf(pictures.searchBuilderStrip));
    corvane::res::RegisterImage(ImageKind::kBitmap, corvane::shell::kRecordBuilderToolBarId,
                                corvane::res::BytesOf(pictures.recordBuilderStrip));
    corvane::res::RegisterImage(ImageKind::kIcon, IDR_MAINFRAME,
                                corvane::res::BytesOf(pictures.icon));
}
