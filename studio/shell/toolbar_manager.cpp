/*
 * Sets up the studio's toolbars on top of the fixed toolbar manager. DefineStudioToolBars loads
 * the button images and registers the bar definitions; CreateToolBarObject picks the class of a
 * bar from the title in the definition it is given. The two meet in the Actions title resource, so
 * both have to read the same string. The Actions buttons are computed from the action kind
 * registry, not listed by hand.
 */
#include "studio/shell/toolbar_manager.h"

#include <iterator>
#include <vector>

#include "platform/afx/win_app.h"
#include "studio/editors/core/action_kind_registry.h"
#include "studio/services/shell_parts.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/shell_resources.h"

IMPLEMENT_DYNAMIC(CToolBarManager, CFixedToolbarManager)

namespace {

// Select, then the action kinds in the order of their types (the palette's button of a kind
// is its type).
const std::vector<UINT>& ActionButtons() {
    // Built on the first call and kept for the life of the program, so the pointer from data()
    // stays valid after DefineStudioToolBars returns.
    static const std::vector<UINT> buttons = [] {
        std::vector<UINT> list(1 + corvane::editors::kActionKindCount, 0);
        list[0] = ID_PALETTE_SELECT;
        // Slot 0 holds Select, so a kind of type 3 lands in list[3]. Types must lie in 1 to
        // kActionKindCount: 0 would replace Select, and a larger one would write past the end.
        for (const corvane::editors::ActionKindRow& row : corvane::editors::ActionKindRows())
            list[row.type] = row.PaletteCommand();
        return list;
    }();
    return buttons;
}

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
                         static_cast<UINT>(std::size(kStandardToolBarButtons)),
                         kStandardToolBarButtons, CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_TOP);
    DefineDefaultToolBar(0xE804, CString(MAKEINTRESOURCE(IDS_ACTIONS_TITLE)),
                         static_cast<UINT>(ActionButtons().size()), ActionButtons().data(),
                         CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_LEFT);
    DefineDefaultToolBar(0xE805, CString(MAKEINTRESOURCE(IDS_ATTRIBUTES_TITLE)),
                         static_cast<UINT>(std::size(kAttributeToolBarButtons)),
                         kAttributeToolBarButtons, CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_TOP,
                         AFX_IDW_TOOLBAR);
    DefineDefaultToolBar(0xE806, CString(MAKEINTRESOURCE(IDS_HTML_TITLE)),
                         static_cast<UINT>(std::size(kHtmlToolBarButtons)), kHtmlToolBarButtons,
                         CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_TOP);
    EnableCoolLook(TRUE, 0x300);
}
