#pragma once
// CBranchActionWindow: the editor of a Branch action. The user picks the destination action in
// a tree of this file's actions or of another application file's (one of the project's, or one
// browsed for), says where the server finds that file (beside the source file, or under a typed
// prefix) and whether execution comes back after the branch. Target files are read from disk
// for their actions only and released at once; a missing one is asked for, and one moved within
// the project is found by its file name.
//
// A value the controls cannot show (a destination the target no longer holds, a server
// reference that does not end with the target's name) stays in the action as stored until the
// user changes what it depends on, so opening and closing the editor changes nothing.
//
// RegisterActionEditors makes it the Branch kind's editor in the kinds' registry; whoever binds
// it calls ReloadFromAction (LoadTarget) after SetAction.
//
// GUI thread only.

#include <memory>
#include <optional>
#include <vector>

#include "platform/afx/button_ctrl.h"
#include "platform/afx/combo_box.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/controls/trees/destination_tree_ctrl.h"
#include "studio/editors/action_window.h"
#include "studio/editors/core/property_tables.h"
#include "studio/shell/core/command_ids.h"

class CActionMatch;
class TBranchSpecification;
class TZeltaFile;

class CBranchActionWindow : public CActionWindow, public IDestinationTreeHost {
    DECLARE_DYNCREATE(CBranchActionWindow)
public:
    static constexpr UINT kFormTemplate = 163;
    static constexpr UINT IDC_ACTION_LABEL = 1492;
    static constexpr UINT IDC_DESTINATIONS = 1469;
    static constexpr UINT IDC_FILE_LABEL = 1493;
    static constexpr UINT IDC_FILES = 1468;
    static constexpr UINT IDC_BROWSE = 1702;
    static constexpr UINT IDC_SERVER_GROUP = 1494;
    static constexpr UINT IDC_SAME_PLACE = 1486;
    static constexpr UINT IDC_OTHER_PLACE = 1487;
    static constexpr UINT IDC_SERVER_PATH = corvane::editors::controls::Branch::kServerPath;
    static constexpr UINT IDC_RETURN = 1575;
    // The tree pictures of a Branch action with and without the return.
    static constexpr int kReturnImage = 68;
    static constexpr int kNoReturnImage = 52;

    CBranchActionWindow();
    ~CBranchActionWindow() override;

    void OnInitialUpdate() override;
    // Binds; in a class file the target can only be this file.
    void SetAction(CActionItem* pItem, void* pItemList) override;
    void SaveAction() override;
    void ReloadFromAction() override { LoadTarget(); }
    void EnableControls() override;
    void DetachAction() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Fills every control from the bound action.
    void LoadTarget();

    // Where a find starts in the server reference; the base shows and replaces the matches in
    // the path edit.
    BOOL GetFindStart(CActionMatch& match, BOOL bFromTop);

    // The Action popup with Go To Destination on top, at the screen point.
    void ShowContextMenu(int screenX, int screenY, int flags) override;
    // "Go To Destination " and, with a destination, "(action)" or "(file:action)".
    CString GetGoToDestinationText();

    CDestinationTreeCtrl& GetDestinationTree() { return m_destinations; }
    // The full paths of the drop-down's entries after "(Current)".
    const std::vector<CString>& GetFileList() const { return m_fileList; }
    // The full path of the target as last loaded or chosen; empty: this file.
    const CString& GetTargetPath() const { return m_strTargetPath; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void OnSize(UINT nType, int cx, int cy);
    void OnDestroy();
    void OnRButtonUp(UINT nFlags, CPoint point);
    LRESULT OnBroadcast(WPARAM code, LPARAM data);
    LRESULT OnDestinationModified(WPARAM wParam, LPARAM lParam);
    void OnFileChanged();
    void OnSameClicked();
    void OnOtherClicked();
    void OnPathChanged();
    void OnReturnClicked();
    // Shows the destinations of the file now chosen, keeping the given one when it is there.
    void TakeChosenFile(const CString& destination);
    void OnBrowse();
    void OnGoToDestination();
    void OnUpdateGoToDestination(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

    TBranchSpecification* Specification() const;
    CString SourcePath() const;
    // The file an action that keeps no full path names by its server reference alone (written
    // by hand or by another tool): as named, else by its name beside the source or in the
    // project; empty when the reference names none the studio finds.
    CString ReferencedTarget() const;
    // The application files of the open project, in project order.
    std::vector<CString> ProjectFiles() const;
    bool IsProjectFile(const CString& path) const;
    void FillFileList();
    int EntryOf(const CString& path) const;
    CString PathOfEntry(int entry) const;
    // The source path for "(Current)", else the selected entry's path.
    CString SelectedTarget() const;
    void SelectEntryOf(const CString& path);
    void FillDestinations();
    void FillTree(LPCSTR lpszRoot, const std::vector<const IActionItemView*>& items);
    // Reads the file for its actions, asking for a missing one when allowed; on success the
    // path is the one read. Null on failure, with the target's entry selected again.
    std::unique_ptr<TZeltaFile> LoadTargetFile(CString& path, BOOL bAllowQuestion);
    void FailLoading();
    void UpdatePathControls();
    void RefreshLists();
    void UpdateBranchImage();
    // The focus goes to the tree when the destination could be selected.
    BOOL SelectDestination(const CString& name);
    void SetPrompts(BOOL bOn);
    void CheckPlace(UINT id);
    void SetPathText(LPCSTR lpszText);

    // What the controls say the action's three texts are.
    struct Texts {
        CString fullName;
        CString documentName;
        CString actionName;
    };
    Texts ComposeTexts();

    CDestinationTreeCtrl m_destinations;
    CComboBox m_files;
    CButton m_browse;
    CSmartEdit m_serverPath;
    CButton m_samePlace;
    CButton m_otherPlace;
    int m_nReturn = 0;
    // The path edit's text as last set or seen.
    CString m_strPathText;

    CString m_strTargetPath;
    CString m_strDestination;
    std::vector<CString> m_fileList;
    std::vector<CString> m_extraFiles;
    BOOL m_bAskMissing = TRUE;
    BOOL m_bShowRunOnly = TRUE;
    BOOL m_bShowBadFormat = TRUE;
    BOOL m_bRefreshing = FALSE;
    // Set once LoadTarget filled the controls: a refresh before it has nothing to keep.
    BOOL m_bTargetLoaded = FALSE;
    // Set while the editor fills its own controls: their notices are no user's change.
    BOOL m_bFilling = FALSE;
    // The texts as loaded; a text is written back once it differs from its loaded form, and
    // from then on always.
    std::optional<CString> m_loadedFullName;
    std::optional<CString> m_loadedDocumentName;
    std::optional<CString> m_loadedActionName;
};
