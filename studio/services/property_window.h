#pragma once
// The floating properties window, as the editors and the shell reach it.
//
// GUI thread only.

#include "platform/core/afx_string.h"
#include "platform/sec/sec_dialog_bar.h"

class CActionMatch;

namespace corvane::shell {

// The floating properties window (a dialog bar on template 387).
class CPropertyWindowBase : public SECDialogBar {
public:
    virtual CString GetCaption() const = 0;
    // Stores the text and shows it on the bar, its parent and its parent frame, when it differs
    // from the stored caption and the window exists.
    virtual void SetCaption(LPCSTR lpszText) = 0;
    // Lets the active page update the states of its controls.
    virtual void Refresh() = 0;
    // Shows a find match on a property the window edits (the action's comments, its
    // properties): the page and the control of the match's property id.
    virtual void ShowMatch(const CActionMatch& match) { (void)match; }
    // Replaces a match shown there with the replacement text (a control without a selection
    // takes the new whole text); FALSE when no page took it.
    virtual BOOL ReplaceMatch(const CActionMatch& match, LPCSTR lpszWhole, LPCSTR lpszReplacement) {
        (void)match;
        (void)lpszWhole;
        (void)lpszReplacement;
        return FALSE;
    }
};

}  // namespace corvane::shell
