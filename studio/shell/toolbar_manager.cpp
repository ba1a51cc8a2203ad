#include "studio/shell/toolbar_manager.h"

#include <iterator>
#include <vector>

#include "platform/afx/win_app.h"
#include "studio/editors/core/action_kind_registry.h"
#include "studio/services/shell_parts.h"
#include "studio/shell/shell_resources.h"

IMPLEMENT_DYNAMIC(CToolBarManager, CFixedToolbarManager)

namespace {

constexpr UINT kStandardButtons[] = {57600, 33179, 33126, 57601, 57603, 33148, 0, 57643,
                                     57644, 57635, 57634, 57637, 57632, 33064, 0, 57670};
// Select, then the action kinds in the order of their types (the palette's button of a kind
// is its type).
const std::vector<UINT>& ActionButtons() {
    static const std::vector<UINT> buttons = [] {
        std::vector<UINT> list(1 + corvane::editors::kActionKindCount, 0);
        list[0] = corvane::editors::kPalettePointerCommand;
        for (const corvane::editors::ActionKindRow& row : corvane::editors::ActionKindRows())
            list[row.type] = row.paletteCommand;
        return list;
    }();
    return buttons;
}
constexpr UINT kAttributeButtons[] = {32772, 32774, 32773};
constexpr UINT kHtmlButtons[] = {
    33251, 33252, 33253, 33254, 0, 33255, 33256, 33257, 33258, 33259, 33260, 33261, 33262, 0, 33263,
    33264, 33265, 33266, 33267, 0, 33268, 33269, 33270, 33271, 0,     33272, 33273, 33274};

}  // namespace

CToolBarManager::CToolBarManager(CFrameWnd* pFrameWnd) : CFixedToolbarManager(pFrameWnd) {}

CToolBarManager::~CToolBarManager() = default;

SECCustomToolBar* CToolBarManager::CreateToolBarObject(const SECToolBarDefinition& def) {
    if (def.strTitle == CString(MAKEINTRESOURCE(IDS_ACTIONS_TITLE)) &&
        corvane::shell::Parts().createActionsPalette)
        return corvane::shell::Parts().createActionsPalette();
    return new CFixedToolbar;
}

void CToolBarManager::DefineStudioToolBars() {
    LoadToolBarResource(IDR_MAINFRAME);
    LoadToolBarResource(IDR_HTML_TOOLBAR);
    DefineDefaultToolBar(AFX_IDW_TOOLBAR, CString(MAKEINTRESOURCE(IDS_TOOLBAR_TITLE)),
                         static_cast<UINT>(std::size(kStandardButtons)), kStandardButtons,
                         CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_TOP);
    DefineDefaultToolBar(0xE804, CString(MAKEINTRESOURCE(IDS_ACTIONS_TITLE)),
                         static_cast<UINT>(ActionButtons().size()), ActionButtons().data(),
                         CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_LEFT);
    DefineDefaultToolBar(0xE805, CString(MAKEINTRESOURCE(IDS_ATTRIBUTES_TITLE)),
                         static_cast<UINT>(std::size(kAttributeButtons)), kAttributeButtons,
                         CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_TOP, AFX_IDW_TOOLBAR);
    DefineDefaultToolBar(0xE806, CString(MAKEINTRESOURCE(IDS_HTML_TITLE)),
                         static_cast<UINT>(std::size(kHtmlButtons)), kHtmlButtons, CBRS_ALIGN_ANY,
                         AFX_IDW_DOCKBAR_TOP);
    EnableCoolLook(TRUE, 0x300);
}
