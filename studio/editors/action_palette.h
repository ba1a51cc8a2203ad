#pragma once
// CActionsPalette: the Actions bar, one button per action kind after the pointer tool. A click
// on a kind makes it the main frame's current tool, and the next click into an action tree
// places one action of it there; dragging a kind's button onto a tree drops a new action
// (WM_DROPACTIONS with the palette's payload; Ctrl at the release keeps its editor closed, Esc
// cancels). A press with Alt, or on the pointer, never drags.
//
// The palette keeps one template item per kind (type and proposed name, no specification);
// what it hands to a tree is a clone of one.
//
// GUI thread only.

#include <memory>
#include <vector>

#include "platform/afx/image_list.h"
#include "studio/controls/painted/fixed_toolbar.h"
#include "studio/editors/core/action_kind_registry.h"
#include "studio/services/command_targets.h"
#include "studio/shell/core/command_ids.h"

class CActionItem;
class CActionItemSet;

namespace corvane::shell {

// A kind of the Actions bar: its template item.
struct CPaletteEntry {
    CActionItem* pTemplate = nullptr;
};

}  // namespace corvane::shell

class CActionsPalette : public CFixedToolbar, public corvane::shell::CActionsPaletteEntries {
public:
    static constexpr int kKinds = corvane::editors::kActionKindCount;

    CActionsPalette();
    ~CActionsPalette() override;

    // The entry of palette index 0 to 27 (action type index + 1); null outside.
    corvane::shell::CPaletteEntry* GetPaletteEntry(int index) override;
    // The template of a kind's palette command; null for any other id.
    CActionItem* GetTemplateForCommand(UINT nID);
    // The palette's payload with a clone of the pressed kind's template, its point the screen
    // point and its editor opening unless bCopy; null (payload empty) when no kind is pressed.
    CActionItemSet* BuildDragPayload(CPoint screen, BOOL bCopy);

    BOOL IsArmed() const { return m_bArmed; }
    BOOL IsDragging() const { return m_bDragging; }
    int GetPressedKind() const { return m_nPressed; }

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()

private:
    void EndDrag();
    CPoint ImagePoint(CPoint screen) const;

    CImageList m_dragImages;
    CPoint m_imageOffset{0, 0};
    int m_nPressed = 0;
    BOOL m_bArmed = FALSE;
    BOOL m_bDragging = FALSE;
    CPoint m_lastDragPoint{0, 0};
    HCURSOR m_hDragCursor = nullptr;
    std::vector<std::unique_ptr<CActionItem>> m_templates;
    std::vector<corvane::shell::CPaletteEntry> m_entries;
};

namespace corvane::editors {

// Lets the shell make the Actions bar as the palette.
void RegisterActionsPalette();

}  // namespace corvane::editors
