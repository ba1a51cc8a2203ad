#pragma once
// CZCFMethodProperties: the properties window's page of a class-file method: the method's name
// (read only) and its comments, which every keystroke writes straight into the method definition
// and announces with the method-changed broadcast, so the class file that owns the method is
// marked modified. The methods view hands the method over wrapped in a CProjectItemZCFMethod in
// its selection broadcast; a page made after that broadcast asks the active class file's methods
// view. An edit command in the methods view or a closed document makes the page forget the
// method, so an edit here never reaches a deleted definition. The page also takes part in find
// and replace in a method's comments.
//
// GUI thread only.

#include "storage/zelta_file.h"
#include "studio/dialogs/file_pages.h"

class TMethodDef;

class CZCFMethodProperties : public CPropertyFilePageBase {
    DECLARE_DYNCREATE(CZCFMethodProperties)
public:
    static constexpr UINT kTemplate = 762;
    static constexpr UINT IDC_COMMENTS = corvane::editors::controls::MethodPage::kComments;
    static constexpr UINT IDC_METHOD_NAME = 1769;
    static constexpr int kCommentLimit = 1024;
    // The find dialog's property id of a method's comments.
    static constexpr int kCommentsPropertyId = TZeltaFile::kPropertyMethodComments;

    CZCFMethodProperties();
    ~CZCFMethodProperties() override;

    BOOL OnInitDialog() override;
    // The selection of the active class file's methods view.
    void RefreshItems(CProjectItemList& scratch) override;
    // Shows the method of a one-item list holding a method item of an ordinary method; TRUE
    // then. Otherwise the page shows no method and answers FALSE.
    BOOL SetItems(CProjectItemList* pItems) override;
    // Replaces the comment edit's selection (undoable); the edit's change stores the comment.
    BOOL ReplaceMatch(const CActionMatch* pMatch, const CString* pWhole,
                      const CString* pReplacement) override;
    // Brings the page forward; a comment match is selected in the edit.
    void ShowMatch(const CActionMatch* pMatch) override;
    // The comment edit is enabled only for a writable file.
    void UpdateControlStates() override;

    TMethodDef* GetMethod() const { return m_pMethod; }
    // A page with a window that shows the method; null. Find and replace on a method's comment
    // goes through the page that shows it, so the edit and the method stay alike.
    static CZCFMethodProperties* PageShowing(const TMethodDef* pMethod);

protected:
    LRESULT OnBroadcast(UINT code, LPARAM data) override;
    void MoveToControls() override;
    void ForgetMethod();
    void OnCommentChanged();
    DECLARE_MESSAGE_MAP()

    TMethodDef* m_pMethod = nullptr;
};
