#pragma once
// CPropertyDlgPage: the base of every page of the properties window. A page loads the item of the
// current selection when its window is made and again on the broadcasts it registers for, writes
// every change of a control into the item at once (there is no Apply), and enables its controls
// from its editable flag. The plain page (template 388) says "No properties available.".
//
// The layer reports an edit's change also for text the program sets, so a page loads inside a
// Loading scope and its change handlers write nothing while one is open.
//
// GUI thread only.

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/afx/property_sheet.h"
#include "studio/shell/core/broadcast_codes.h"

class CActionMatch;
class CProjectItemList;
class CPropertyDlgSheet;

class CPropertyDlgPage : public CPropertyPage {
    DECLARE_DYNCREATE(CPropertyDlgPage)
public:
    static constexpr UINT kTemplate = 388;

    CPropertyDlgPage();
    CPropertyDlgPage(UINT nIDTemplate, UINT nIDCaption);
    ~CPropertyDlgPage() override;

    // Fills the scratch list with the sheet's current selection, loads it and frees what it
    // made; the base does nothing.
    virtual void RefreshItems(CProjectItemList& scratch) { (void)scratch; }
    // Replaces the match with the replacement text (a control without a selection takes the new
    // whole text); TRUE when the page took it.
    virtual BOOL ReplaceMatch(const CActionMatch* pMatch, const CString* pWhole,
                              const CString* pReplacement);
    // Brings the page forward and selects the match in the control of its property.
    virtual void ShowMatch(const CActionMatch* pMatch) { (void)pMatch; }
    virtual void UpdateControlStates() {}
    // Loads the page from the items; TRUE when it took them.
    virtual BOOL SetItems(CProjectItemList* pItems);

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    // Escape hides the properties window, wherever the page sits.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Nothing to validate: every change is written when it happens.
    BOOL OnKillActive() override { return TRUE; }

    void EnableControl(UINT nID, BOOL bEnable);
    // The properties sheet the page is a tab of; null otherwise.
    CPropertyDlgSheet* GetDlgSheet() const;
    // The window the sheet's selection came from while it still is a window; null otherwise.
    CWnd* GetSelectionSource() const;
    // Whether the window two levels up (the properties window, or the editor hosting the sheet)
    // is shown.
    BOOL IsHostVisible() const;
    BOOL IsLoading() const { return m_nLoading > 0; }

    int editable = TRUE;

protected:
    // Open while the page puts values into its controls.
    class Loading {
    public:
        explicit Loading(CPropertyDlgPage* page) : page_(page) { ++page_->m_nLoading; }
        ~Loading() { --page_->m_nLoading; }
        Loading(const Loading&) = delete;
        Loading& operator=(const Loading&) = delete;

    private:
        CPropertyDlgPage* page_;
    };

    // Puts a text into an edit without announcing it as a change. A stored text longer than the
    // edit's limit raises the limit for it, so the text shows whole and stays whole.
    void ShowText(UINT nID, const CString& text, int limit);
    CString ControlText(UINT nID) const;
    // Registers the page for the zero-terminated codes.
    void RegisterBroadcasts(const UINT* codes);
    // Makes the page the active tab of its sheet.
    void ActivateSelf();
    // Selects the range in an edit (or a combo box's edit part) and gives it the focus.
    void SelectRange(UINT nID, int start, int length, BOOL bComboBox = FALSE);
    // Replaces an edit's selection as one undoable step.
    void ReplaceSelection(UINT nID, const CString& text);

    virtual LRESULT OnBroadcast(UINT code, LPARAM data);
    LRESULT OnBroadcastMessage(WPARAM wParam, LPARAM lParam);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

    int m_nLoading = 0;
};

// A page that follows a selection: it registers for its broadcast codes when its window is made
// and loads the items of every selection change announced to it.
class CSelectionFollowingPage : public CPropertyDlgPage {
    DECLARE_DYNAMIC(CSelectionFollowingPage)
public:
    BOOL OnInitDialog() override;

protected:
    // The codes end in 0 and outlive the page.
    CSelectionFollowingPage(UINT nIDTemplate, UINT nIDCaption, const UINT* codes);

    LRESULT OnBroadcast(UINT code, LPARAM data) override;

private:
    const UINT* m_codes;
};

namespace corvane::dialogs {

// What the project view announces about its items and its project, in the order pages register.
inline constexpr std::array<UINT, 10> kProjectItemCodes = {
    kBroadcastProjectItemOpened,  kBroadcastProjectItemsAdded,   kBroadcastProjectItemLabelEdited,
    kBroadcastProjectItemChanged, kBroadcastProjectItemsDeleted, kBroadcastProjectSelectionChanged,
    kBroadcastProjectItemRenamed, kBroadcastProjectCreated,      kBroadcastProjectOpened,
    kBroadcastProjectClosing};
// What source control announces about the project's files.
inline constexpr std::array<UINT, 6> kSourceControlFileCodes = {
    kBroadcastSourceControlOpened,     kBroadcastSourceControlClosed,
    kBroadcastSourceControlGotLatest,  kBroadcastSourceControlCheckedIn,
    kBroadcastSourceControlCheckedOut, kBroadcastSourceControlUndoneCheckOut};

// The lists one after the other and a closing 0, as RegisterBroadcasts takes them.
template <size_t... N>
constexpr std::array<UINT, (N + ... + 1)> ZeroEndedCodes(const std::array<UINT, N>&... lists) {
    std::array<UINT, (N + ... + 1)> codes{};
    size_t at = 0;
    ((std::copy(lists.begin(), lists.end(), codes.begin() + at), at += N), ...);
    return codes;
}

}  // namespace corvane::dialogs
