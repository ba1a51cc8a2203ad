#pragma once
// CZCFMethodProperties: the properties window's page of a class-file method: the method's name
// (read only) and its comments, which every keystroke writes straight into the method definition
// and announces with the method-changed broadcast, so the class file that owns the method is
// marked modified. The methods view hands the method over wrapped in a CProjectItemZCFMethod in
// the item-selection broadcast; an edit command in the methods view or a closed document makes
// the page forget it, so an edit here never reaches a deleted definition. The page also takes
// part in find and replace in a method's comments.
//
// The page stands on the class library's property page and offers the calls the properties
// window makes of its pages (LoadItems, ShowMatch, ReplaceMatch, UpdateControlStates,
// OnBroadcast), with the file page's editable flag, file title and file path.
//
// GUI thread only.

#include "platform/afx/button_ctrl.h"
#include "platform/afx/edit_ctrl.h"
#include "platform/afx/property_sheet.h"

class CActionMatch;
class CProjectItemList;
class TMethodDef;

class CZCFMethodProperties : public CPropertyPage {
    DECLARE_DYNCREATE(CZCFMethodProperties)
public:
    static constexpr UINT kTemplate = 762;
    static constexpr UINT IDC_COMMENTS = 1410;
    static constexpr UINT IDC_METHOD_NAME = 1769;
    static constexpr int kCommentLimit = 1024;
    // The find dialog's property id of a method's comments.
    static constexpr int kCommentsPropertyId = 300;

    CZCFMethodProperties();
    ~CZCFMethodProperties() override;

    BOOL OnInitDialog() override;

    // --- The properties window's calls ---
    virtual void LoadItems(CProjectItemList* pItems);
    // Replaces the edit's selection (undoable); the edit's change stores the comment.
    virtual BOOL ReplaceMatch(const CActionMatch& match, LPCSTR lpszReplacement, LPARAM extra);
    // Brings the page forward; a comment match is selected in the edit.
    virtual void ShowMatch(const CActionMatch& match);
    // The comment edit is enabled only for a writable file.
    virtual void UpdateControlStates();
    // Shows the method of a one-item list holding a method item of an ordinary method; TRUE
    // then. Otherwise the page shows no method and answers FALSE.
    virtual BOOL FillFromItems(CProjectItemList* pItems);
    // The fields take the current method's name and comment while the page is visible.
    virtual void RefreshControls();
    virtual LRESULT OnBroadcast(UINT code, LPARAM data);

    TMethodDef* GetMethod() const { return m_pMethod; }
    // A page with a window that shows the method; null. Find and replace on a method's comment
    // goes through the page that shows it, so the edit and the method stay alike.
    static CZCFMethodProperties* PageShowing(const TMethodDef* pMethod);
    BOOL IsEditable() const { return m_bEditable; }
    const CString& GetFileTitle() const { return m_strFileTitle; }
    const CString& GetFilePath() const { return m_strFilePath; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // The file page's part: editable unless the file is read-only on disk.
    void SetFile(LPCSTR lpszPath, LPCSTR lpszTitle);
    void Forget();
    void OnCommentChanged();
    DECLARE_MESSAGE_MAP()

    BOOL m_bEditable = TRUE;
    CString m_strFileTitle;
    CString m_strFilePath;
    CEdit m_comment;
    CStatic m_name;
    CString m_strComment;
    TMethodDef* m_pMethod = nullptr;
};
