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
#include "studio/shell/core/command_ids.h"

namespace corvane::shell {

// The tables of the other resource files of the program.
void RegisterShellStrings();
void RegisterShellMenus();

namespace {

// The main frame's picture strip: the standard bar's buttons, then the Attributes bar's, then the
// Actions bar's pointer and each action kind in the slot its registry row gives its picture.
std::span<const UINT> MainToolBarButtons() {
    static const std::vector<UINT> buttons = [] {
        std::vector<UINT> list(std::begin(kStandardToolBarButtons),
                               std::end(kStandardToolBarButtons));
        list.push_back(0);
        list.insert(list.end(), std::begin(kAttributeToolBarButtons),
                    std::end(kAttributeToolBarButtons));
        list.push_back(0);
        list.push_back(ID_PALETTE_SELECT);
        const size_t first = list.size();
        list.resize(first + corvane::editors::kActionKindCount, 0);
        for (const corvane::editors::ActionKindRow& row : corvane::editors::ActionKindRows())
            list[first + row.paletteIcon] = row.PaletteCommand();
        return list;
    }();
    return buttons;
}

const corvane::res::ToolBarTemplate& MainToolBar() {
    static const corvane::res::ToolBarTemplate toolBar = {16, 15, MainToolBarButtons()};
    return toolBar;
}

const corvane::res::ToolBarTemplate kHtmlToolBar = {16, 15, kHtmlToolBarButtons};
// The SQL query window's bar: its first picture serves its Set Data Source button.
const UINT kSqlQueryToolBarButtons[] = {ID_SQL_DATA_SOURCE, ID_SQL_CONNECT,  ID_SQL_DISCONNECT, 0,
                                        ID_SQL_COMMIT,      ID_SQL_ROLLBACK, ID_SQL_EXECUTE};
const corvane::res::ToolBarTemplate kSqlQueryToolBar = {16, 15, kSqlQueryToolBarButtons};
// The builders register their bars' buttons; the pictures are painted here, in the same order.
const UINT kSearchBuilderToolBarButtons[] = {ID_HEADER_HTML,
                                             ID_FOOTER_HTML,
                                             ID_PAGE_FORMAT,
                                             ID_BUTTON_TITLES,
                                             ID_ACTION_NO_RESULTS_HTML,
                                             ID_DELETE_RESPONSE,
                                             ID_UPDATE_RESPONSE,
                                             ID_FIELD_PROPERTIES};
const UINT kRecordBuilderToolBarButtons[] = {ID_HEADER_HTML,   ID_FOOTER_HTML,
                                             ID_PAGE_FORMAT,   ID_NEW_RECORD_RESPONSE_HTML,
                                             ID_BUTTON_TITLES, ID_FIELD_PROPERTIES};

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
    corvane::res::RegisterToolBar(IDR_SQL_QUERY_TOOLBAR, &corvane::shell::kSqlQueryToolBar);
    corvane::res::RegisterImage(ImageKind::kBitmap, IDR_SQL_QUERY_TOOLBAR,
                                corvane::res::BytesOf(pictures.sqlQueryStrip));
    corvane::res::RegisterImage(ImageKind::kBitmap, IDR_SEARCH_BUILDER_TOOLBAR,
                                corvane::res::BytesOf(pictures.searchBuilderStrip));
    corvane::res::RegisterImage(ImageKind::kBitmap, IDR_RECORD_BUILDER_TOOLBAR,
                                corvane::res::BytesOf(pictures.recordBuilderStrip));
    corvane::res::RegisterImage(ImageKind::kIcon, IDR_MAINFRAME,
                                corvane::res::BytesOf(pictures.icon));
}
