/*
 * Edits where a branch goes: the target file, the destination action in it, its path on the server
 * and whether to return. LoadTarget fills the controls from the specification, and ComposeTexts
 * reads them back for SaveAction. The texts composed right after loading are remembered, and each
 * is written only once it differs, so merely opening an action does not rewrite them. m_fileList
 * runs parallel to the file combo but one entry behind, since entry 0 stands for the source file.
 * m_bFilling is set while the code changes controls itself, so that the notices this causes are
 * not taken for the user's.
 */
#include "studio/editors/branch_editor.h"

#include <algorithm>
#include <initializer_list>

#include "base/paths.h"
#include "model/block_actions.h"
#include "model/jump_actions.h"
#include "model/property_search.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/common_dialogs.h"
#include "platform/afx/ddx.h"
#include "platform/afx/mdi_wnd.h"
#include "platform/afx/menu.h"
#include "platform/core/resources.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/storage_status.h"
#include "storage/zelta_file.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/actions_window.h"
#include "studio/editors/core/action_tree_model.h"
#include "studio/editors/core/branch_targets.h"
#include "studio/services/action_windows.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/shell_menus.h"
#include "studio/services/workspace_window.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/program_paths.h"
#include "studio/shell/core/registry_values.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/project_item.h"

namespace sh = corvane::shell;
namespace ed = corvane::editors;

namespace {

using Editor = CBranchActionWindow;

// The order is also the tab order. WS_GROUP on the first radio button opens the group that the
// second one joins, which makes the two exclude each other. The file combo has no CBS_SORT,
// because its entries must keep the order of m_fileList.
const corvane::res::DialogItemTemplate kItems[] = {
    {"STATIC", Editor::IDC_ACTION_LABEL, "A&ction:", 7, 7, 40, 8, WS_CHILD | WS_VISIBLE | SS_LEFT,
     0},
    {"SECTreeCtrl", Editor::IDC_DESTINATIONS, "", 7, 17, 140, 40,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES |
         TVS_LINESATROOT | TVS_SHOWSELALWAYS,
     0},
    {"STATIC", Editor::IDC_FILE_LABEL, "A&pplication file:", 7, 60, 60, 8,
     WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"COMBOBOX", Editor::IDC_FILES, "", 7, 70, 95, 80,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
    {"BUTTON", Editor::IDC_BROWSE, "&Browse...", 106, 69, 41, 14,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", Editor::IDC_SERVER_GROUP, "Path to target application file on server", 7, 86, 140,
     30, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0},
    {"BUTTON", Editor::IDC_SAME_PLACE, "&Same as source application file", 13, 96, 120, 10,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0},
    {"BUTTON", Editor::IDC_OTHER_PLACE, "&Other:", 13, 106, 35, 10,
     WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0},
    {"EDIT", Editor::IDC_SERVER_PATH, "", 50, 105, 92, 12,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0},
    {"BUTTON", Editor::IDC_RETURN, "&Return to next action after branch", 7, 118, 140, 10,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
};
const corvane::res::DialogTemplate kForm = {0, 0, 154, 130, WS_CHILD, 0, "", nullptr, 0, kItems};

constexpr char kCurrentFile[] = "(Current)";
constexpr char kDestinationMissing[] =
    "The destination action, %s, cannot be found in the application file. Please select a new "
    "destination.";
constexpr char kFileMissing[] =
    "This action's destination application file, %s, cannot be found. Do you want to look for "
    "it now?";
constexpr char kRunOnly[] =
    "This file is a \"Run-Only\" application file\nand can not be edited using Corvane Studio.";
constexpr char kBadFormat[] = "Corvane Studio does not understand the format of this file.";
constexpr char kFileFilter[] = "Corvane Application Files (*.zaf)|*.zaf|All Files (*.*)|*.*||";
constexpr char kGoToDestination[] = "Go To Destination ";

// Events that can change the project's files, and so the file list. The closing 0 ends the table,
// as RegisterCodes is given no count.
const UINT kListCodes[] = {kBroadcastProjectItemsAdded, kBroadcastProjectItemsDeleted,
                           kBroadcastProjectOpened, kBroadcastProjectClosing, 0};

// Null without a main frame; ProjectFiles then reports no files.
sh::CWorkspaceWindowBase* Workspace() {
    sh::CMainFrameServices* pMain = sh::MainFrameServices();
    return pMain != nullptr ? pMain->GetWorkspaceWindow() : nullptr;
}

// Ids without a control in the form are passed over.
void Enable(CWnd& form, std::initializer_list<UINT> ids, BOOL enable) {
    for (UINT id : ids) {
        if (CWnd* pControl = form.GetDlgItem(static_cast<int>(id)))
            pControl->EnableWindow(enable);
    }
}

// An action of a target file as the destination tree reads it; owns its copied specification.
struct TargetAction : CActionItemRecord {
    std::vector<TContainerSpecification*> containers;
    // The pointers come from LoadActionTree's results, which FillDestinations hands over without
    // keeping them. The tree sees these records through plain pointers, so they have to live until
    // it is filled.
    ~TargetAction() override {
        delete m_pSpecification;
        for (TContainerSpecification* pMarker : containers)
            delete pMarker;
    }
};

}  // namespace

IMPLEMENT_DYNCREATE(CBranchActionWindow, CActionWindow)

BEGIN_MESSAGE_MAP(CBranchActionWindow, CActionWindow)
ON_WM_SIZE()
ON_WM_DESTROY()
ON_WM_RBUTTONUP()
ON_MESSAGE(BroadcastMessage, &CBranchActionWindow::OnBroadcast)
ON_MESSAGE(WM_ACTIONMODIFIED, &CBranchActionWindow::OnDestinationModified)
ON_CBN_SELCHANGE(CBranchActionWindow::IDC_FILES, &CBranchActionWindow::OnFileChanged)
ON_BN_CLICKED(CBranchActionWindow::IDC_SAME_PLACE, &CBranchActionWindow::OnSameClicked)
ON_BN_CLICKED(CBranchActionWindow::IDC_OTHER_PLACE, &CBranchActionWindow::OnOtherClicked)
ON_EN_CHANGE(CBranchActionWindow::IDC_SERVER_PATH, &CBranchActionWindow::OnPathChanged)
ON_BN_CLICKED(CBranchActionWindow::IDC_RETURN, &CBranchActionWindow::OnReturnClicked)
ON_BN_CLICKED(CBranchActionWindow::IDC_BROWSE, &CBranchActionWindow::OnBrowse)
ON_COMMAND(ID_ACTIONS_GO_TO_DESTINATION, &CBranchActionWindow::OnGoToDestination)
ON_UPDATE_COMMAND_UI(ID_ACTIONS_GO_TO_DESTINATION, &CBranchActionWindow::OnUpdateGoToDestination)
END_MESSAGE_MAP()

CBranchActionWindow::CBranchActionWindow()
    : CActionWindow(corvane::res::RegisterDialogOnce(Editor::kFormTemplate, &kForm)) {}

CBranchActionWindow::~CBranchActionWindow() = default;

void CBranchActionWindow::DoDataExchange(CDataExchange* pDX) {
    CActionWindow::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BROWSE, m_browse);
    DDX_Control(pDX, IDC_SERVER_PATH, m_serverPath);
    DDX_Control(pDX, IDC_DESTINATIONS, m_destinations);
    DDX_Control(pDX, IDC_SAME_PLACE, m_samePlace);
    DDX_Control(pDX, IDC_OTHER_PLACE, m_otherPlace);
    DDX_Control(pDX, IDC_FILES, m_files);
    // The one plain value exchanged here: UpdateData(FALSE) shows m_nReturn in the check box and
    // UpdateData(TRUE) reads it back. The other lines attach controls.
    DDX_Check(pDX, IDC_RETURN, m_nReturn);
}

// --- Binding, loading and writing back ---------------------------------------------------------

void CBranchActionWindow::OnInitialUpdate() {
    CActionWindow::OnInitialUpdate();
    SizeParentFrame(CPoint(250, 260), CPoint(-1, -1), CPoint(360, 300));
    m_destinations.InitImages();
    m_serverPath.Initialize();
    // Undone in OnDestroy.
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->RegisterCodes(this, kListCodes);
}

// Null without an action or for a specification of another type, which callers have to check.
TBranchSpecification* CBranchActionWindow::Specification() const {
    return m_pActionItem != nullptr
               ? dynamic_cast<TBranchSpecification*>(m_pActionItem->GetSpecification())
               : nullptr;
}

// Ties the editor to the action but fills no controls; LoadTarget does that. So m_bLoaded alone
// does not mean that the target is shown, and m_bTargetLoaded is kept for it.
void CBranchActionWindow::SetAction(CActionItem* pItem, void* pItemList) {
    CActionWindow::SetAction(pItem, pItemList);
    if (GetSafeHwnd() != nullptr && IsClassFileAction())
        Enable(*this, {IDC_BROWSE, IDC_SERVER_PATH, IDC_FILES}, FALSE);
    m_bLoaded = TRUE;
}

void CBranchActionWindow::DetachAction() {
    // The remembered texts belong to the action being let go. If they stayed, SaveAction would
    // measure the next action's texts against this one's.
    m_bTargetLoaded = FALSE;
    m_loadedFullName.reset();
    m_loadedDocumentName.reset();
    m_loadedActionName.reset();
    CActionWindow::DetachAction();
}

void CBranchActionWindow::EnableControls() {
    // Sets the general state first; the steps after it only switch single controls off again, so
    // they have to come later.
    Enable(*this,
           {IDC_DESTINATIONS, IDC_SERVER_PATH, IDC_SAME_PLACE, IDC_OTHER_PLACE, IDC_FILES,
            IDC_SERVER_GROUP, IDC_FILE_LABEL, IDC_ACTION_LABEL, IDC_RETURN},
           m_bEditable);
    // The path edit takes a prefix only while "Other:" is chosen.
    if (m_serverPath.GetSafeHwnd() != nullptr && m_otherPlace.GetCheck() != BST_CHECKED)
        m_serverPath.EnableWindow(FALSE);
    if (IsClassFileAction())
        Enable(*this, {IDC_BROWSE, IDC_SERVER_PATH, IDC_FILES}, FALSE);
}

void CBranchActionWindow::LoadTarget() {
    TBranchSpecification* pBranch = Specification();
    if (pBranch == nullptr || GetSafeHwnd() == nullptr)
        return;
    // Stays set until everything is loaded. The order matters: the file list is filled and its
    // entry selected before the destinations, which are read from the selected file, and the path
    // controls depend on the selected entry too.
    m_bFilling = TRUE;
    m_extraFiles.clear();
    const CString source = SourcePath();
    // The file keeps the target relative to itself; the editor works with the whole path.
    const CString fullName = ToCString(pBranch->GetFullName());
    // The stored full name comes first. Without one the target is worked out from the server
    // reference, and an empty result means the source file itself.
    m_strTargetPath =
        fullName.IsEmpty() ? ReferencedTarget() : ed::CompleteBranchTarget(fullName, "", source);
    const CString prefix =
        ed::ReadBranchPrefix(ToCString(pBranch->GetDocumentName()), m_strTargetPath, source);
    m_strDestination = ToCString(pBranch->GetActionName());
    // Starts with an empty path and, as 0 is neither button's id, with no place checked.
    // UpdatePathControls settles the choice at the end.
    SetPathText("");
    CheckPlace(0);
    BOOL relocated = FALSE;
    // The file that will really be selected; it differs from the stored target only if the file
    // was found elsewhere.
    CString used = m_strTargetPath;
    if (!m_strTargetPath.IsEmpty() && !ed::SameBranchPath(m_strTargetPath, source)) {
        const CString name = ed::LastPathPart(m_strTargetPath);
        CString moved;
        // Looks for a project file of the same name in another folder. With a\menu.zaf stored and
        // b\menu.zaf in the project, the second becomes the candidate; the first such file wins.
        for (const CString& path : ProjectFiles()) {
            if (!ed::SameBranchPath(path, m_strTargetPath) && ed::LastPathPart(path) == name) {
                moved = path;
                break;
            }
        }
        CString path = m_strTargetPath;
        // The user is asked about a missing file only if the project offers no candidate. The
        // loaded file is dropped at once: this call finds out whether it can be read, and may
        // change the path to the one the user picked.
        if (LoadTargetFile(path, moved.IsEmpty()) != nullptr) {
            used = path;
        } else if (!moved.IsEmpty()) {
            path = moved;
            if (LoadTargetFile(path, TRUE) != nullptr)
                used = path;
        }
        // A target the user located, or found moved within the project, is taken at once.
        if (!ed::SameBranchPath(used, m_strTargetPath)) {
            pBranch->SetFullName(CText(used.GetString()));
            relocated = TRUE;
        }
        // The same-folder prefix is not shown: an empty edit later leads to "Same as source", any
        // other prefix to "Other:".
        if (!prefix.IsEmpty() && prefix.CompareNoCase(ed::kBranchSameFolderPrefix) != 0)
            SetPathText(prefix);
        // A file outside the project would have no entry in the combo, and SelectEntryOf would
        // fall back to the current file.
        if (!IsProjectFile(used))
            ed::InsertBranchPathSorted(m_extraFiles, used);
    }
    m_nReturn = pBranch->GetIsReturn() ? 1 : 0;
    UpdateData(FALSE);
    FillFileList();
    SelectEntryOf(used);
    // The file was tried above, with its questions and messages. FillDestinations reads it again,
    // and the user should not hear the same thing twice.
    SetPrompts(FALSE);
    FillDestinations();
    SetPrompts(TRUE);
    UpdatePathControls();
    // Taken from the combo, so from here on the member agrees with what is shown.
    m_strTargetPath = SelectedTarget();
    m_destinations.SetFocus();
    if (!m_strDestination.IsEmpty() && !SelectDestination(m_strDestination)) {
        CString text;
        text.Format(kDestinationMissing, m_strDestination.GetString());
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
    m_bFilling = FALSE;
    // Records what the controls show, not what is stored. If the stored destination is missing
    // from the tree, the action name here is empty; a later save composes the same empty text and
    // leaves the stored name alone.
    const Texts loaded = ComposeTexts();
    m_loadedFullName = loaded.fullName;
    m_loadedDocumentName = loaded.documentName;
    m_loadedActionName = loaded.actionName;
    m_bTargetLoaded = TRUE;
    // Marked only now, so that the write-back finds every control loaded; the server
    // reference follows the file's new name.
    if (relocated) {
        // Dropping both makes SaveAction treat them as changed. The action name stays on record,
        // because only the file has moved and not the destination.
        m_loadedFullName.reset();
        m_loadedDocumentName.reset();
        SetModified();
    }
}

CBranchActionWindow::Texts CBranchActionWindow::ComposeTexts() {
    Texts texts;
    const int entry = m_files.GetCurSel();
    // Entry 0 gives an empty path, and the test below leaves the document name empty as well: a
    // branch within its own file stores neither.
    texts.fullName = PathOfEntry(entry);
    if (entry >= 1 && entry < m_files.GetCount()) {
        CString fileName;
        m_files.GetLBText(entry, fileName);
        CString prefix;
        m_serverPath.GetWindowText(prefix);
        // Neither button checked is a case of its own and not the same as "Same".
        const ed::BranchServerPlace place =
            m_samePlace.GetCheck() == BST_CHECKED    ? ed::BranchServerPlace::kSame
            : m_otherPlace.GetCheck() == BST_CHECKED ? ed::BranchServerPlace::kOther
                                                     : ed::BranchServerPlace::kNone;
        texts.documentName = ed::BuildBranchDocumentName(fileName, place, prefix);
    }
    texts.actionName = m_destinations.GetSelectedDestination();
    return texts;
}

void CBranchActionWindow::SaveAction() {
    TBranchSpecification* pBranch = Specification();
    if (pBranch != nullptr && GetSafeHwnd() != nullptr && m_files.GetSafeHwnd() != nullptr) {
        UpdateData(TRUE);
        const Texts texts = ComposeTexts();
        // Tells whether a text has to be written, and forgets the remembered one as soon as they
        // differ. After loading A and choosing B, B is written; going back to A finds nothing to
        // compare with, so A is written too instead of passing for unchanged.
        const auto diverged = [](std::optional<CString>& loaded, const CString& now) {
            if (loaded.has_value() && *loaded == now)
                return false;
            loaded.reset();
            return true;
        };
        // A destination the target does not hold stays until the user picks another or
        // another file.
        if (diverged(m_loadedFullName, texts.fullName) &&
            ToCString(pBranch->GetFullName()) != texts.fullName) {
            pBranch->SetFullName(CText(texts.fullName.GetString()));
            // With another file the destination must be written even if it is as empty as it was
            // after loading, or the old file's action name would stay behind.
            m_loadedActionName.reset();
        }
        if (diverged(m_loadedDocumentName, texts.documentName))
            pBranch->SetDocumentName(CText(texts.documentName.GetString()));
        if (diverged(m_loadedActionName, texts.actionName))
            pBranch->SetActionName(CText(texts.actionName.GetString()));
        // Written each time, since the check box can show either value and needs no comparison.
        pBranch->SetIsReturn(m_nReturn != 0);
        UpdateBranchImage();
    }
    CActionWindow::SaveAction();
}

void CBranchActionWindow::UpdateBranchImage() {
    if (m_pActionItem == nullptr)
        return;
    // An action can have an entry in two trees: 1 belongs to the editor its frame holds, 2 to any
    // other.
    const int tree = m_pActionItem->GetFrameEditor() == this ? 1 : 2;
    CActionTreeCtrl* pTree = m_pTreeCtrl != nullptr ? m_pTreeCtrl : m_pActionItem->GetTree(tree);
    const HTREEITEM hEntry = m_pActionItem->GetTreeEntry(tree);
    if (hEntry == nullptr || pTree == nullptr || pTree->GetSafeHwnd() == nullptr)
        return;
    const int image = m_nReturn != 0 ? kReturnImage : kNoReturnImage;
    // The images come in pairs: the one for the selected entry follows the normal one.
    pTree->SetItemImage(hEntry, image, image + 1);
    pTree->RedrawItem(hEntry);
}

// --- Files -------------------------------------------------------------------------------------

CString CBranchActionWindow::ReferencedTarget() const {
    TBranchSpecification* pBranch = Specification();
    const CString source = SourcePath();
    // A document that was never saved has no path, so there is no folder to resolve the reference
    // against.
    if (pBranch == nullptr || source.IsEmpty())
        return CString();
    // The full name is left empty on purpose, so that the target comes from the server reference
    // alone.
    const CString named =
        ed::CompleteBranchTarget("", ToCString(pBranch->GetDocumentName()), source);
    if (named.IsEmpty())
        return CString();
    if (StoredFileExists(named))
        return named;
    // The reference's folder is the server's: the file is sought beside the source, then in the
    // project. One the studio cannot find leaves the action on this file, unasked.
    const CString name = ed::LastPathPart(named);
    // Only the name is passed on, which puts the file into the source's own folder.
    const CString beside = ed::CompleteBranchTarget(name, "", source);
    if (StoredFileExists(beside))
        return beside;
    for (const CString& path : ProjectFiles()) {
        if (ed::LastPathPart(path) == name && StoredFileExists(path))
            return path;
    }
    return CString();
}

CString CBranchActionWindow::SourcePath() const {
    CDocument* pOwner = GetOwnerDocument();
    return pOwner != nullptr ? pOwner->GetPathName() : CString();
}

std::vector<CString> CBranchActionWindow::ProjectFiles() const {
    std::vector<CString> files;
    sh::CWorkspaceWindowBase* pWorkspace = Workspace();
    if (pWorkspace == nullptr)
        return files;
    CStringList paths;
    pWorkspace->CollectItemPaths(kProjectKindZAF, -1, FALSE, TRUE, paths);
    for (POSITION pos = paths.GetHeadPosition(); pos != nullptr;)
        files.push_back(paths.GetNext(pos));
    return files;
}

bool CBranchActionWindow::IsProjectFile(const CString& path) const {
    const std::vector<CString> files = ProjectFiles();
    return std::any_of(files.begin(), files.end(),
                       [&](const CString& file) { return ed::SameBranchPath(file, path); });
}

// Rebuilds the combo and m_fileList together and leaves "(Current)" selected; callers have to save
// their choice first and select it again afterwards.
void CBranchActionWindow::FillFileList() {
    if (m_pActionItem == nullptr)
        return;
    UpdateData(FALSE);
    // Read before the combo is emptied and m_fileList replaced, as PathOfEntry needs the old state
    // of both.
    const CString remembered = PathOfEntry(m_files.GetCurSel());
    m_files.ResetContent();
    m_files.AddString(kCurrentFile);
    m_fileList = ed::BranchFileList(ProjectFiles(), m_extraFiles, SourcePath(), remembered);
    for (const CString& path : m_fileList) {
        if (ed::BranchPathSplits(path))
            m_files.AddString(ed::LastPathPart(path));
    }
    m_files.SetCurSel(0);
}

// A negative result means that the path is not listed; RefreshLists and OnBrowse test for it
// before selecting.
int CBranchActionWindow::EntryOf(const CString& path) const {
    return ed::BranchEntryOfPath(path, SourcePath(), m_fileList);
}

CString CBranchActionWindow::PathOfEntry(int entry) const {
    // Combo entry 1 is element 0. With three files, entry 3 gives element 2, while 0, 4 and the -1
    // of an empty selection all give an empty path.
    if (entry < 1 || entry > static_cast<int>(m_fileList.size()))
        return CString();
    return m_fileList[static_cast<size_t>(entry - 1)];
}

CString CBranchActionWindow::SelectedTarget() const {
    const int entry = m_files.GetCurSel();
    // Unlike PathOfEntry, this gives the source's path for entry 0. Without a selection the result
    // is empty.
    return entry == 0 ? SourcePath() : PathOfEntry(entry);
}

void CBranchActionWindow::SelectEntryOf(const CString& path) {
    const int entry = EntryOf(path);
    // An unlisted path selects the current file. Setting the selection from code sends no
    // CBN_SELCHANGE, so OnFileChanged does not run.
    m_files.SetCurSel(entry >= 0 ? entry : 0);
    UpdateData(FALSE);
}

void CBranchActionWindow::SetPrompts(BOOL bOn) {
    // LoadTargetFile looks at all three: the question about a missing file and the two messages
    // about files it cannot use.
    m_bAskMissing = bOn;
    m_bShowRunOnly = bOn;
    m_bShowBadFormat = bOn;
}

// Puts the combo back to m_strTargetPath, which still names the previous target because callers
// update it only after loading.
void CBranchActionWindow::FailLoading() {
    SelectEntryOf(m_strTargetPath);
}

// Gives the parsed file, or null once the combo has been put back. The path goes both ways: if the
// user locates a missing file, the caller gets the new path. The loop runs until a file opens or
// the user gives up.
std::unique_ptr<TZeltaFile> CBranchActionWindow::LoadTargetFile(CString& path,
                                                                BOOL bAllowQuestion) {
    TDataFile in;
    for (;;) {
        // The editor's paths are stored ones (the documents' and the file dialog's); the file
        // system is given its own form.
        const CText name(path.GetString());
        const CText native(
            ToNativePath(std::string_view(path.GetString(), path.GetLength())).c_str());
        // Open reports success as 0.
        if (in.Open(&native, TDiskFile::kModeReadAll) == 0) {
            in.SetName(name);
            break;
        }
        if (!bAllowQuestion || !m_bAskMissing) {
            FailLoading();
            return nullptr;
        }
        CString text;
        text.Format(kFileMissing, path.GetString());
        // A message box runs its own message loop, in which an activation or a broadcast can
        // reload the lists and end up here again. With the flag off, that nested call fails
        // quietly instead of asking a second time.
        m_bAskMissing = FALSE;
        const int answer = AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION);
        m_bAskMissing = TRUE;
        if (answer != IDYES) {
            FailLoading();
            return nullptr;
        }
        CFileDialog dialog(TRUE, "zaf", nullptr,
                           OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, kFileFilter,
                           this);
        CString lastDirectory;
        LoadLastDirectory(lastDirectory);
        if (!lastDirectory.IsEmpty())
            dialog.m_ofn.lpstrInitialDir = lastDirectory;
        // The two message flags may have been switched off by the caller, so their old values are
        // put back. m_bAskMissing needs no copy: the test above has shown that it was on.
        const BOOL runOnly = m_bShowRunOnly;
        const BOOL badFormat = m_bShowBadFormat;
        SetPrompts(FALSE);
        const INT_PTR chosen = dialog.DoModal();
        m_bAskMissing = TRUE;
        m_bShowRunOnly = runOnly;
        m_bShowBadFormat = badFormat;
        if (chosen != IDOK) {
            FailLoading();
            return nullptr;
        }
        // The loop starts again with the chosen file, which can fail to open in its turn and lead
        // to the question once more.
        path = dialog.GetPathName();
        SaveLastDirectory(path);
    }
    auto file = std::make_unique<TZeltaFile>(0);
    uint16_t status = kStorageBadVersion;
    try {
        TQuerySpecificationServer factory;
        status = file->Load(&in, &factory, nullptr, false, true);
    } catch (...) {
        // An exception from the reader counts as a format that is not understood, so the user gets
        // that message and nothing is thrown through the window's message handling.
        status = kStorageBadVersion;
    }
    in.Close();
    // This reader reports a file it cannot parse as corrupt where older readers failed on the
    // format: both are a format the studio does not understand.
    if (status == kStorageCorrupt)
        status = kStorageBadVersion;
    if (status == kStorageRunOnlyRefused || status == kStorageBadVersion) {
        // The combo is put back before the message appears, so it already shows the previous
        // target while the box is open.
        FailLoading();
        // A reference to the flag for this kind of message. It is off while the box is open, for
        // the same reason as with the question above.
        BOOL& shown = status == kStorageRunOnlyRefused ? m_bShowRunOnly : m_bShowBadFormat;
        if (shown) {
            shown = FALSE;
            AfxMessageBox(status == kStorageRunOnlyRefused ? kRunOnly : kBadFormat,
                          MB_OK | MB_ICONERROR);
            shown = TRUE;
        }
        return nullptr;
    }
    return file;
}

// --- The destination tree ----------------------------------------------------------------------

void CBranchActionWindow::FillDestinations() {
    if (m_pActionItem == nullptr || m_destinations.GetSafeHwnd() == nullptr)
        return;
    const int tree = m_pActionItem->GetFrameEditor() == this ? 1 : 2;
    CActionTreeCtrl* pActions = m_pActionItem->GetTree(tree);
    // The current file's actions are read from the item list, so the list first has to catch up
    // with changes made in the tree.
    if (pActions != nullptr && pActions->GetSafeHwnd() != nullptr)
        pActions->SyncItemListWithTree();
    const int entry = m_files.GetCurSel();
    if (entry == 0) {
        std::vector<const IActionItemView*> items;
        if (auto* pList = static_cast<CPtrList*>(m_pItemList)) {
            for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
                const auto* pItem = static_cast<const CActionItem*>(pList->GetNext(pos));
                // The root is no destination; its text only labels the top of the tree.
                if (pItem->GetType() != CActionItem::kRootType)
                    items.push_back(pItem);
            }
        }
        const CString root = pActions != nullptr && pActions->GetSafeHwnd() != nullptr
                                 ? pActions->GetItemText(pActions->GetFileEntry())
                                 : CString();
        m_destinations.m_strExclusionName = m_pActionItem->GetName();
        FillTree(root, items);
        return;
    }
    CString path = PathOfEntry(entry);
    if (path.IsEmpty())
        return;
    CString root;
    // Read before the file is loaded, as a failed load moves the combo to another entry.
    m_files.GetLBText(entry, root);
    std::vector<std::unique_ptr<TargetAction>> actions;
    if (std::unique_ptr<TZeltaFile> file = LoadTargetFile(path, TRUE)) {
        int counter = 0;
        for (ed::LoadedAction& loaded : ed::LoadActionTree(file->GetActionTree(), counter)) {
            // Takes over the specification and container pointers, which its destructor deletes.
            // The file itself is gone after this block, so nothing here may refer into it.
            auto action = std::make_unique<TargetAction>();
            action->m_nActionType = loaded.type;
            action->m_strName = loaded.name;
            action->m_strParentName = loaded.parentLink;
            action->m_pSpecification = loaded.spec;
            action->containers = std::move(loaded.containers);
            actions.push_back(std::move(action));
        }
    } else if (!m_strDestination.IsEmpty()) {
        // The stored destination stays in sight while its file cannot be read.
        auto action = std::make_unique<TargetAction>();
        action->m_strName = m_strDestination;
        actions.push_back(std::move(action));
    }
    // Plain pointers into actions, which is destroyed on return; they are good for the FillTree
    // call only.
    std::vector<const IActionItemView*> items;
    for (const auto& action : actions)
        items.push_back(action.get());
    // The name set for the current file must not linger: in another file an action of the same
    // name is a different action.
    m_destinations.m_strExclusionName.Empty();
    FillTree(root, items);
}

void CBranchActionWindow::FillTree(LPCSTR lpszRoot,
                                   const std::vector<const IActionItemView*>& items) {
    // The old value is put back instead of FALSE, because LoadTarget calls this with the flag
    // already set and still has controls to fill afterwards.
    const BOOL filling = m_bFilling;
    m_bFilling = TRUE;
    m_destinations.Fill(lpszRoot, items);
    m_bFilling = filling;
}

LRESULT CBranchActionWindow::OnDestinationModified(WPARAM wParam, LPARAM lParam) {
    // The tree forgetting its choice while the editor refills or closes it is no user's change.
    if (m_bFilling || m_bClosing || m_pActionItem == nullptr)
        return 0;
    return OnActionModified(wParam, lParam);
}

BOOL CBranchActionWindow::SelectDestination(const CString& name) {
    const BOOL filling = m_bFilling;
    m_bFilling = TRUE;
    const BOOL found = m_destinations.SelectDestination(name);
    m_bFilling = filling;
    if (!found)
        return FALSE;
    // The focus moves only if the name was found, so a failed search leaves it where it was.
    m_destinations.SetFocus();
    return TRUE;
}

// --- The server path ---------------------------------------------------------------------------

void CBranchActionWindow::CheckPlace(UINT id) {
    // Any other id, such as the 0 LoadTarget passes, clears both buttons. Setting a check from
    // code sends no BN_CLICKED, so the click handlers stay out of it.
    m_samePlace.SetCheck(id == IDC_SAME_PLACE ? BST_CHECKED : BST_UNCHECKED);
    m_otherPlace.SetCheck(id == IDC_OTHER_PLACE ? BST_CHECKED : BST_UNCHECKED);
}

void CBranchActionWindow::UpdatePathControls() {
    if (m_pActionItem == nullptr)
        return;
    const BOOL filling = m_bFilling;
    m_bFilling = TRUE;
    // Entry 0 is the source file, for which there is no separate place on the server to choose.
    const BOOL another = m_files.GetCurSel() != 0;
    m_samePlace.EnableWindow(another);
    m_otherPlace.EnableWindow(another);
    if (another) {
        // "Other:" stays if it is already chosen, even with an empty path, so a user who has just
        // clicked it keeps it. Otherwise the text decides: a prefix put there by LoadTarget
        // selects "Other:", an empty edit "Same".
        if (m_otherPlace.GetCheck() != BST_CHECKED) {
            CString prefix;
            m_serverPath.GetWindowText(prefix);
            CheckPlace(prefix.IsEmpty() ? IDC_SAME_PLACE : IDC_OTHER_PLACE);
        }
    } else {
        // The prefix of an earlier target is dropped with it, so it does not come back when
        // another file is chosen.
        CheckPlace(IDC_SAME_PLACE);
        SetPathText("");
    }
    // The form of a class file keeps the edit disabled whichever place is chosen, in step with
    // EnableControls.
    m_serverPath.EnableWindow(m_otherPlace.GetCheck() == BST_CHECKED && !IsClassFileAction());
    UpdateData(FALSE);
    m_bFilling = filling;
}

// --- Changes -----------------------------------------------------------------------------------

void CBranchActionWindow::OnFileChanged() {
    // Read before the tree is refilled, which loses the selection.
    CString destination = m_destinations.GetSelectedDestination();
    const int entry = m_files.GetCurSel();
    // Still the previous target, since TakeChosenFile updates the member later. Empty stands for
    // the source.
    const CString target = m_strTargetPath.IsEmpty() ? SourcePath() : m_strTargetPath;
    if (entry == 0) {
        if (!ed::SameBranchPath(target, SourcePath()))
            destination.Empty();
    } else {
        CString path = PathOfEntry(entry);
        // A destination is kept only if the file is still the same one. If the load fails it is
        // kept as well, because the combo has then gone back to the previous target, where it
        // belongs.
        if (LoadTargetFile(path, TRUE) != nullptr && !ed::SameBranchPath(path, target))
            destination.Empty();
    }
    TakeChosenFile(destination);
}

void CBranchActionWindow::TakeChosenFile(const CString& destination) {
    // Set before the tree is filled: if the file cannot be read, FillDestinations shows this name
    // as the only entry.
    m_strDestination = destination;
    // Both callers have loaded the file already and shown any message, so this second read keeps
    // quiet.
    SetPrompts(FALSE);
    FillDestinations();
    SetPrompts(TRUE);
    UpdatePathControls();
    SelectDestination(destination);
    // Updated after the tree is filled, as a failing load in between goes back to the old value.
    m_strTargetPath = SelectedTarget();
    SetModified();
}

void CBranchActionWindow::OnBrowse() {
    CFileDialog dialog(TRUE, "zaf", nullptr,
                       OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, kFileFilter, this);
    CString lastDirectory;
    LoadLastDirectory(lastDirectory);
    if (!lastDirectory.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = lastDirectory;
    // The dialog runs a message loop too; a refresh during it should bring up no questions of its
    // own.
    SetPrompts(FALSE);
    const INT_PTR chosen = dialog.DoModal();
    SetPrompts(TRUE);
    if (chosen != IDOK)
        return;
    CString destination = m_destinations.GetSelectedDestination();
    CString path = dialog.GetPathName();
    SaveLastDirectory(path);
    // Loaded before it enters any list, so a file that cannot be read is never added. The combo
    // and the destination then stay with the previous target.
    if (LoadTargetFile(path, TRUE) != nullptr) {
        const CString target = m_strTargetPath.IsEmpty() ? SourcePath() : m_strTargetPath;
        if (EntryOf(path) >= 0) {
            SelectEntryOf(path);
            if (!ed::SameBranchPath(path, target))
                destination.Empty();
        } else {
            // FillFileList builds the combo from m_extraFiles, so the path goes in first. It also
            // resets the selection, which is why the entry is selected after it.
            ed::InsertBranchPathSorted(m_extraFiles, path);
            FillFileList();
            SelectEntryOf(path);
            // The file was not listed before, so the old destination cannot belong to it.
            destination.Empty();
        }
    }
    TakeChosenFile(destination);
}

void CBranchActionWindow::OnSameClicked() {
    // The path edit is enabled only while "Other:" is chosen, so a disabled one means that "Same"
    // already was. A repeated click then does not mark the action modified.
    if (m_bFilling || !m_serverPath.IsWindowEnabled())
        return;
    m_bFilling = TRUE;
    m_serverPath.EnableWindow(FALSE);
    SetPathText("");
    UpdateData(FALSE);
    // Set to FALSE directly, as the test at the top has shown that it was not set.
    m_bFilling = FALSE;
    SetModified();
}

void CBranchActionWindow::OnOtherClicked() {
    // The reverse test: an enabled edit means that "Other:" was already chosen.
    if (m_bFilling || m_serverPath.IsWindowEnabled())
        return;
    m_serverPath.EnableWindow(TRUE);
    UpdateData(FALSE);
    SetModified();
}

void CBranchActionWindow::OnPathChanged() {
    // A notice may come late for a text the editor put there itself.
    CString text;
    m_serverPath.GetWindowText(text);
    // The comparison also catches notices that come after m_bFilling is off again: a text equal to
    // the last one put there by the editor is no change.
    if (m_bFilling || !m_bLoaded || text == m_strPathText)
        return;
    m_strPathText = text;
    SetModified();
}

void CBranchActionWindow::SetPathText(LPCSTR lpszText) {
    // Remembered before the edit is set, because the edit sends its change notice while
    // SetWindowText is still running.
    m_strPathText = lpszText;
    const BOOL filling = m_bFilling;
    m_bFilling = TRUE;
    m_serverPath.SetWindowText(lpszText);
    m_bFilling = filling;
}

void CBranchActionWindow::OnReturnClicked() {
    // Read straight from the button, while m_nReturn still holds the old value to compare it with.
    // UpdateData(TRUE) then brings the member up to date, which UpdateBranchImage depends on.
    const int shown = IsDlgButtonChecked(IDC_RETURN) == BST_CHECKED ? 1 : 0;
    if (m_bFilling || shown == m_nReturn)
        return;
    UpdateData(TRUE);
    SetModified();
    UpdateBranchImage();
    if (m_pActionItem != nullptr && !m_bRefreshing) {
        // Keeps an activation or a broadcast that arrives during the refresh from starting another
        // one inside it.
        m_bRefreshing = TRUE;
        RefreshLists();
        m_bRefreshing = FALSE;
    }
}

// Rebuilds both lists and puts the user's choice back. Unlike LoadTarget it takes that choice from
// the controls, so changes not yet saved survive.
void CBranchActionWindow::RefreshLists() {
    if (m_pActionItem == nullptr || m_files.GetSafeHwnd() == nullptr)
        return;
    CString destination = m_destinations.GetSelectedDestination();
    // Without a selection in the tree, the destination last asked for is used, so it is found
    // again once its file can be read.
    if (destination.IsEmpty())
        destination = m_strDestination;
    // Taken before FillFileList, which selects the current file.
    CString path = SelectedTarget();
    if (path.IsEmpty())
        path = m_strTargetPath;
    FillFileList();
    // If the path has left the list, the combo stays on "(Current)", and the old destination is
    // not looked for in that file.
    const int entry = EntryOf(path);
    if (entry >= 0)
        SelectEntryOf(path);
    m_strDestination = destination;
    FillDestinations();
    UpdatePathControls();
    if (entry >= 0 && !SelectDestination(destination))
        m_destinations.SetFocus();
}

void CBranchActionWindow::OnActivateView(BOOL bActivate, CView* pActivateView,
                                         CView* pDeactiveView) {
    // Files and actions may have changed while another window was in front. Before LoadTarget has
    // run, the controls do not show the action yet, so there is no choice to keep.
    if (bActivate && m_pActionItem != nullptr && m_bLoaded && !m_bRefreshing && m_bTargetLoaded) {
        m_bRefreshing = TRUE;
        RefreshLists();
        m_bRefreshing = FALSE;
    }
    CActionWindow::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

LRESULT CBranchActionWindow::OnBroadcast(WPARAM, LPARAM) {
    // The code is not looked at, since the ones registered for all concern the project's files.
    // Without an action RefreshLists returns by itself.
    if (!m_bRefreshing) {
        m_bRefreshing = TRUE;
        RefreshLists();
        m_bRefreshing = FALSE;
    }
    return 0;
}

// --- Go To Destination -------------------------------------------------------------------------

CString CBranchActionWindow::GetGoToDestinationText() {
    // For a destination Start in the source file this becomes "Go To Destination (Start)", and for
    // one in b\menu.zaf "Go To Destination (b\menu.zaf:Start)". Without a destination the bare
    // text is returned.
    CString text = kGoToDestination;
    const CString destination = m_destinations.GetSafeHwnd() != nullptr
                                    ? m_destinations.GetSelectedDestination()
                                    : CString();
    if (destination.IsEmpty())
        return text;
    const CString source = SourcePath();
    if (m_strTargetPath.IsEmpty() || m_strTargetPath == source)
        text += "(" + destination + ")";
    else
        text += "(" + m_strTargetPath + ":" + destination + ")";
    return text;
}

void CBranchActionWindow::ShowContextMenu(int screenX, int screenY, int) {
    CMenu menu;
    CMenu* pPopup = LoadContextMenu(kContextMenuAction, &menu);
    if (pPopup == nullptr)
        return;
    // Positions 0 and 1 put the command and a separator above the entries of the shared action
    // menu.
    pPopup->InsertMenu(0, MF_BYPOSITION | MF_STRING, ID_ACTIONS_GO_TO_DESTINATION,
                       GetGoToDestinationText());
    pPopup->InsertMenu(1, MF_BYPOSITION | MF_SEPARATOR);
    TrackContextMenu(screenX, screenY, pPopup);
}

void CBranchActionWindow::OnRButtonUp(UINT, CPoint point) {
    // The click comes in client coordinates, while the menu is placed on the screen.
    ClientToScreen(&point);
    ShowContextMenu(point.x, point.y, 0);
}

void CBranchActionWindow::OnUpdateGoToDestination(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_destinations.GetSafeHwnd() != nullptr &&
                   !m_destinations.GetSelectedDestination().IsEmpty());
}

void CBranchActionWindow::OnGoToDestination() {
    const CString destination = m_destinations.GetSelectedDestination();
    if (destination.IsEmpty() || m_pActionItem == nullptr)
        return;
    CActionsWindow* pWindow = nullptr;
    // The source file's tree is already open, so its window is only brought to the front. Any
    // other file has to be opened as a document first.
    if (m_strTargetPath.IsEmpty() || m_strTargetPath == SourcePath()) {
        const int tree = m_pActionItem->GetFrameEditor() == this ? 1 : 2;
        CActionTreeCtrl* pTree =
            m_pTreeCtrl != nullptr ? m_pTreeCtrl : m_pActionItem->GetTree(tree);
        if (pTree == nullptr || pTree->GetSafeHwnd() == nullptr)
            return;
        if (auto* pChild = dynamic_cast<CMDIChildWnd*>(pTree->GetParentFrame()))
            pChild->MDIActivate();
        pWindow = dynamic_cast<CActionsWindow*>(pTree->GetParent());
    } else {
        sh::CApplicationServices* pApp = sh::ApplicationServices();
        // A missing application object, a file that does not open and a document of another type
        // all end as null here, and the command then does nothing.
        auto* pDocument = dynamic_cast<CZeltaActionDocument*>(
            pApp != nullptr ? pApp->OpenDocumentFile(m_strTargetPath) : nullptr);
        if (pDocument == nullptr)
            return;
        sh::CActionTreeWindow* pTarget = pDocument->GetActionsWindow();
        if (pTarget == nullptr)
            pTarget = pDocument->FindActionsWindow();
        pWindow = dynamic_cast<CActionsWindow*>(pTarget);
    }
    if (pWindow != nullptr)
        pWindow->SelectActionByName(destination);
}

// --- Find and replace --------------------------------------------------------------------------

BOOL CBranchActionWindow::GetFindStart(CActionMatch& match, BOOL bFromTop) {
    // Searching from the top starts at character 0, otherwise where the path edit's selection
    // begins. The item is -1 because this editor has no rows.
    int start = 0;
    int end = 0;
    if (!bFromTop)
        m_serverPath.GetSel(start, end);
    match.SetLocation(TBranchSpecification::kPropertyDocumentName, -1);
    match.SetRange(start, 0);
    return TRUE;
}

// --- Window ------------------------------------------------------------------------------------

BOOL CBranchActionWindow::PreTranslateMessage(MSG* pMsg) {
    // 0x43 is the C key, so this is Alt+C, the mnemonic in the "A&ction:" label. The message is
    // used up here, and the focus goes to the tree.
    if (pMsg->message == WM_SYSKEYDOWN && pMsg->wParam == 0x43) {
        m_destinations.SetFocus();
        return TRUE;
    }
    return CActionWindow::PreTranslateMessage(pMsg);
}

void CBranchActionWindow::OnSize(UINT nType, int cx, int cy) {
    CFormView::OnSize(nType, cx, cy);
    // Sizes arrive before the controls are attached to their members.
    if (m_files.GetSafeHwnd() == nullptr || m_destinations.GetSafeHwnd() == nullptr)
        return;
    const BOOL large = IsLargeDialogFont();
    const int m = large ? 11 : 9;
    const int g = large ? 6 : 5;
    CRect client;
    GetClientRect(&client);
    CRect label, tree, fileLabel, files, browse, group, same, other, edit, check;
    CRect browseNow;
    m_browse.GetWindowRect(&browseNow);
    // Places the controls from top to bottom. Each call fills in the rectangle from which the next
    // position is worked out, so the layout stops at the first one that fails.
    if (!PlaceControl(IDC_ACTION_LABEL, label, CPoint(m, m), 0, 0))
        return;
    const int treeTop = label.bottom + g;
    // The tree gets the height the rest leaves over; 150 pixels, or 188 with large fonts, are kept
    // for what lies below it. A client 300 high with the label ending at 22 gives a top of 27 and
    // a height of 300 - 150 - 27 = 123.
    const int treeHeight = client.bottom - (large ? 188 : 150) - treeTop;
    if (!PlaceControl(IDC_DESTINATIONS, tree, CPoint(m, treeTop), client.Width() - 2 * m,
                      treeHeight))
        return;
    if (!PlaceControl(IDC_FILE_LABEL, fileLabel, CPoint(m, tree.bottom + g), 0, 0))
        return;
    // The combo shares its line with the Browse button: in a client 360 wide, with a button of 62,
    // it gets 360 - 18 - 5 - 62 = 275.
    if (!PlaceControl(IDC_FILES, files, CPoint(m, fileLabel.bottom + g),
                      client.Width() - 2 * m - g - browseNow.Width(), 0))
        return;
    if (!PlaceControl(IDC_BROWSE, browse, CPoint(files.right + g, files.top), 0, 0))
        return;
    if (!PlaceControl(IDC_SERVER_GROUP, group, CPoint(m, files.bottom + g), client.Width() - 2 * m,
                      large ? 88 : 70))
        return;
    if (!PlaceControl(IDC_SAME_PLACE, same, CPoint(group.left + m, group.top + (large ? 21 : 17)),
                      0, 0))
        return;
    if (!PlaceControl(IDC_OTHER_PLACE, other, CPoint(group.left + m, same.bottom + g), 0, 0))
        return;
    // Reaches from the "Other:" button to the right side of the group, less the margin.
    PlaceControl(IDC_SERVER_PATH, edit, CPoint(other.right + g, other.top),
                 group.right - m - (other.right + g), 0);
    PlaceControl(IDC_RETURN, check, CPoint(m, group.bottom + g), 0, 0);
}

void CBranchActionWindow::OnDestroy() {
    // Done first, so that no broadcast asks for a refresh while the window is being taken down.
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Unregister(this);
    CActionWindow::OnDestroy();
    // Emptied only after the base class call, so that a selected entry can still be turned into
    // its path during it.
    m_fileList.clear();
    m_extraFiles.clear();
}
