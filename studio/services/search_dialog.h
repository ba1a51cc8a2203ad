#pragma once
// The modeless find and replace dialogs, as the main frame and the editors reach them.
//
// GUI thread only.

class CActionItem;
class CWnd;

namespace corvane::shell {

// The modeless find and replace dialogs.
class CSearchDialog {
public:
    virtual ~CSearchDialog() = default;
    virtual CWnd* GetWindow() = 0;
    // Takes the search scope from the main frame's active view.
    virtual void RefreshScope() = 0;
    // Forgets the search target when it is the window.
    virtual void ForgetTarget(CWnd* pWnd) = 0;
    // Forgets the item as the last match shown: its editors are going away.
    virtual void ForgetActionItem(CActionItem* pItem) { (void)pItem; }
};

}  // namespace corvane::shell
