/*
 * Loads, converts, saves and reloads application documents, and keeps title and modified mark in
 * step. Opening goes through LoadFile, which parses the file into a TZeltaFile, upgrades older
 * versions and hands the model to the document. SaveFile and the run-only command both put the
 * form text into the model, turn branch paths relative, write, and turn them absolute again, so
 * those steps have to stay paired. The last path tried stands in for the path name while that is
 * empty. Other windows hear of opened, saved and closed documents through broadcasts.
 */
#include "studio/shell/zaf_document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/paths.h"
#include "foundation/text.h"
#include "model/action_node.h"
#include "model/dependency.h"
#include "model/jump_actions.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/common_dialogs.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/view.h"
#include "platform/afx/wnd.h"
#include "platform/core/afx_res.h"
#include "storage/atomic_save.h"
#include "storage/converters/z3_document_converter.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/storage_status.h"
#include "storage/zelta_file.h"
#include "studio/editors/core/action_kind_registry.h"
#include "studio/services/action_windows.h"
#include "studio/services/broadcast.h"
#include "studio/services/editor_services.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/data_source_fixup.h"
#include "studio/shell/core/registry_values.h"
#include "studio/shell/main_frame.h"
#include "studio/texteditor/core/message_queue.h"

namespace {

constexpr char kRunOnlyMessage[] =
    "This file is a \"Run-Only\" application file\nand can not be edited using Corvane Studio.";
constexpr char kParseErrorMessage[] =
    "Corvane Studio has encountered an error parsing your Corvane file.  It may be corrupt or may "
    "not be a valid Corvane file.  The file cannot be opened in Corvane Studio.";
// The first %s takes the path and the second the declared encoding, in the order
// UnreadableFileMessage passes them.
constexpr char kEncodingMessage[] =
    "%s\n\nThis file declares the encoding \"%s\".  Corvane application files are stored in "
    "ISO-8859-1 (Windows-1252), so the file is not in Corvane Studio's encoding and cannot be "
    "opened in Corvane Studio.";
constexpr char kConversionErrorMessage[] =
    "An error occurred during conversion. Corvane Studio was unable to convert this Zelta 2.x "
    "query document to a new  Zelta 3 application file.";
constexpr char kAccessMessage[] =
    "Could not save \"%s\" because you do not have the necessary access privledges.";
constexpr char kWriteErrorMessage[] = "Error writing to file.  Error #%d";
constexpr char kRunOnlyFilter[] =
    "Run-Only Corvane Application Files (*.zaf)|*.zaf|All Files (*.*)|*.*||";

// LoadFile compares the stored version with these two: kVersion2 sends the model through the
// converter, kVersion3 only has its data sources fixed up.
constexpr uint32_t kVersion2 = 0x1000001;
constexpr uint32_t kVersion3 = 0x1000002;

// The open, stat, access and write calls take this form of a path; messages, broadcasts and the
// document's members keep the stored one.
std::string Native(const CString& stored) {
    return ToNativePath(std::string_view(stored.GetString(), stored.GetLength()));
}

CMainFrame* MainFrame() {
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

// Callers here pass FALSE for bPost together with a pointer into a local string. A posted message
// could outlive that string, which is why the file-opened broadcast allocates its own copy.
void Broadcast(UINT code, LPARAM data, BOOL post) {
    if (CAdminApplication* pApp = AfxGetAdminApp())
        pApp->GetBroadcast().Broadcast(code, data, post);
}

void AddConversionFailure(const CString& path) {
    if (CAdminApplication* pApp = AfxGetAdminApp())
        pApp->AddConversionFailure(path);
}

// The encoding named by an XML declaration at the start of the bytes; empty when there is no
// declaration or it names none.
std::string DeclaredEncoding(const std::string& head) {
    // The five characters must be the very first bytes, in upper or lower case; otherwise no
    // encoding is reported and the caller falls back to the parse message.
    if (head.size() < 5 || !std::equal(head.begin(), head.begin() + 5, "<?xml",
                                       [](char a, char b) { return AsciiToLower(a) == b; }))
        return std::string();
    // When the bytes read hold no closing mark, find gives npos and substr takes the whole head.
    const std::string declaration = head.substr(0, head.find("?>"));
    const size_t at = declaration.find("encoding");
    if (at == std::string::npos)
        return std::string();
    // The 8 steps over the word "encoding" itself; blanks are allowed on either side of the equals
    // sign.
    size_t i = declaration.find_first_not_of(" \t\r\n", at + 8);
    if (i == std::string::npos || declaration[i] != '=')
        return std::string();
    i = declaration.find_first_not_of(" \t\r\n", i + 1);
    if (i == std::string::npos || (declaration[i] != '"' && declaration[i] != '\''))
        return std::string();
    // The closing quote must be the same character as the opening one: encoding='UTF-8' gives
    // UTF-8, and a value left open gives an empty string.
    const size_t end = declaration.find(declaration[i], i + 1);
    return end == std::string::npos ? std::string() : declaration.substr(i + 1, end - i - 1);
}

// Compares in lower case, so ISO-8859-1 and iso-8859-1 both match. An empty name returns false,
// which is why the caller tests for that first.
bool IsStudioEncoding(const std::string& encoding) {
    std::string lower;
    for (const char c : encoding)
        lower += AsciiToLower(c);
    return lower == "iso-8859-1";
}

// Why a file that did not load cannot be opened, naming the file: a file in another encoding
// says so; otherwise the parse message, with the reader's own words when it has them (the
// character it refused and its line).
CString UnreadableFileMessage(const CString& path, const std::string& head,
                              const std::string& parseError) {
    CString text;
    const std::string encoding = DeclaredEncoding(head);
    if (!encoding.empty() && !IsStudioEncoding(encoding)) {
        text.Format(kEncodingMessage, path.GetString(), encoding.c_str());
        return text;
    }
    text = path + "\n\n" + kParseErrorMessage;
    if (!parseError.empty())
        text += CString("\n\nReason: ") + parseError.c_str() + ".";
    return text;
}

// Going through int16_t shows a status with its high bit set as a negative number: 0xFFFE is
// printed as -2.
void ShowWriteError(uint16_t status) {
    CString text;
    text.Format(kWriteErrorMessage, static_cast<int>(static_cast<int16_t>(status)));
    AfxMessageBox(text, MB_ICONERROR);
}

// Cuts at the last separator of either kind: /work/a.zaf gives /work. A bare file name gives an
// empty folder, and with that both branch path functions return their target unchanged.
std::string FolderOfStored(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace

namespace corvane::shell {

namespace {

// Empty parts are dropped, so leading, trailing and doubled separators leave no trace: /a//b/
// gives a and b. Callers that care about the root must test IsRooted on the original path.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : path) {
        if (c == '\\' || c == '/') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// Only a leading separator counts. A drive path such as C:\x is not rooted here, so
// MakeRelativeBranchPath leaves it alone.
bool IsRooted(const std::string& path) {
    return !path.empty() && (path[0] == '\\' || path[0] == '/');
}

}  // namespace

// Drops the leading parts the two paths share, climbs once for each part left in the base, then
// descends to the target. For /work/lib/x.zaf from /work/app, one part is shared, app costs one
// climb, and the result is ..\lib\x.zaf. Parts are compared with regard to case, and the result
// uses backslashes whatever the input used.
std::string MakeRelativeBranchPath(const std::string& target, const std::string& baseFolder) {
    if (!IsRooted(target) || !IsRooted(baseFolder))
        return target;
    const std::vector<std::string> to = SplitPath(target);
    const std::vector<std::string> from = SplitPath(baseFolder);
    size_t common = 0;
    while (common < to.size() && common < from.size() && to[common] == from[common])
        ++common;
    std::string relative;
    for (size_t i = common; i < from.size(); ++i)
        relative += "..\\";
    for (size_t i = common; i < to.size(); ++i) {
        relative += to[i];
        if (i + 1 < to.size())
            relative += '\\';
    }
    return relative;
}

// The reverse of MakeRelativeBranchPath: ..\lib\x.zaf against /work/app starts with work and app,
// drops app, adds lib and x.zaf, and gives /work/lib/x.zaf. A target that is empty, rooted or on a
// drive is returned as it is, so a second pass changes nothing.
std::string MakeAbsoluteBranchPath(const std::string& target, const std::string& baseFolder) {
    if (target.empty() || IsRooted(target) || IsDrivePath(target) || !IsRooted(baseFolder))
        return target;
    std::vector<std::string> parts = SplitPath(baseFolder);
    for (const std::string& part : SplitPath(target)) {
        // A climb above the root is ignored, since there is no part left to remove.
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (part != ".") {
            parts.push_back(part);
        }
    }
    // The separator comes from the base folder, so the backslashes of a relative path turn into
    // the style of the document's own path.
    const char separator = baseFolder[0];
    std::string absolute;
    for (const std::string& part : parts)
        absolute += separator + part;
    // When the climbs used up every part, the root alone is left.
    return absolute.empty() ? std::string(1, separator) : absolute;
}

}  // namespace corvane::shell

IMPLEMENT_DYNCREATE(CZAFDocument, CZeltaActionDocument)

BEGIN_MESSAGE_MAP(CZAFDocument, CZeltaActionDocument)
ON_COMMAND(ID_FILE_SAVE, &CZAFDocument::OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, &CZAFDocument::OnFileSaveAsCommand)
ON_COMMAND(ID_FILE_SAVE_AS_RUN_ONLY, &CZAFDocument::OnFileSaveAsRunOnlyCommand)
ON_UPDATE_COMMAND_UI(ID_ACTION_DEBUG_FILE, &CZAFDocument::OnUpdateDebugFile)
END_MESSAGE_MAP()

CZAFDocument::CZAFDocument() = default;

CZAFDocument::~CZAFDocument() = default;

CView* CZAFDocument::GetFirstView() const {
    POSITION pos = GetFirstViewPosition();
    return pos != nullptr ? GetNextView(pos) : nullptr;
}

// Parses the file, installs the model and upgrades older versions. bQuiet leaves out the messages,
// the conversion notice and the check-out. A FALSE result also records the path as a conversion
// failure, except for a .zep path, which is passed to the main frame as a project and is no
// document at all.
BOOL CZAFDocument::LoadFile(LPCSTR lpszPath, BOOL bQuiet) {
    const CString path(lpszPath != nullptr ? lpszPath : "");
    m_strLastFilePath = path;
    if (path.GetLength() >= 4 && path.Right(4).CompareNoCase(".zep") == 0) {
        if (CMainFrame* pFrame = MainFrame())
            pFrame->OpenProject(path);
        return FALSE;
    }

    TDataFile file;
    const CText nativePath(Native(path).c_str());
    if (nativePath.IsEmpty() || file.Open(&nativePath, 1) != kStorageOk) {
        AddConversionFailure(path);
        return FALSE;
    }
    auto factory = std::make_unique<TQuerySpecificationServer>(nullptr);
    // Held here until SetZeltaFile takes it over, so a file that is refused frees its model on
    // return and the document's previous model stays in place.
    auto model = std::make_unique<TZeltaFile>(TZeltaFile::kKindUnknown);
    uint16_t status = kStorageOk;
    try {
        status = model->Load(&file, factory.get(), nullptr, false, true);
    } catch (...) {
        // An exception from the reader is turned into a status, so it takes the same message and
        // failure path as a damaged file.
        status = kStorageBadVersion;
    }
    // The start of the file, to say why it did not load.
    std::string head;
    // This has to happen before Close. A run-only refusal has a message of its own and needs no
    // head; otherwise up to 256 bytes are read, fewer for a shorter file.
    if (status != kStorageOk && status != kStorageRunOnlyRefused) {
        CData bytes;
        const uint32_t count = std::min<uint32_t>(file.GetSize(), 256);
        if (count > 0 && file.ReadBlock(0, 0, count, &bytes) == kStorageOk)
            head.assign(bytes.GetBuffer(), bytes.GetLength());
    }
    file.Close();
    factory.reset();

    BOOL result = TRUE;
    if (status == kStorageRunOnlyRefused) {
        m_bRunOnlyRefused = TRUE;
        if (!bQuiet)
            AfxMessageBox(kRunOnlyMessage, MB_ICONERROR);
        result = FALSE;
    } else if (status == kStorageBadVersion || status == kStorageCorrupt ||
               model->GetKind() != TZeltaFile::kKindApplication) {
        // A file that parsed but is not of the application kind also ends here; its parse error
        // may be empty, and the message then carries no reason.
        if (!bQuiet)
            AfxMessageBox(UnreadableFileMessage(path, head, model->GetParseError()), MB_ICONERROR);
        result = FALSE;
    } else {
        SetZeltaFile(model.release());
        TakeFormTextFromModel();
    }

    BOOL converted = FALSE;
    if (result && m_pZeltaFile != nullptr) {
        const uint32_t version = m_pZeltaFile->GetVersion();
        const BOOL needsConversion = version == kVersion2 || version == kVersion3;
        // Conversion will change the document, so the file is checked out for editing first, and a
        // refused check-out fails the load.
        if (needsConversion && !bQuiet) {
            if (CAdminApplication* pApp = AfxGetAdminApp())
                pApp->ShowConversionNoticeOnce(version);
            UpdateFileStamp(path);
            if (!CheckOutForEdit(FALSE, TRUE, TRUE, path))
                result = FALSE;
        }
        if (result && version == kVersion2) {
            result = ConvertFromVersion2(bQuiet);
            converted = result;
        } else if (result && version == kVersion3) {
            // The callback gives the driver description for a data source name, or an empty string
            // while there is no main frame or workspace window.
            corvane::shell::FixUpBrantwoodDataSources(
                m_pZeltaFile, [](const std::string& name) -> std::string {
                    CMainFrame* pFrame = MainFrame();
                    corvane::shell::CWorkspaceWindowBase* pWorkspace =
                        pFrame != nullptr ? pFrame->GetWorkspaceWindow() : nullptr;
                    if (pWorkspace == nullptr)
                        return std::string();
                    return pWorkspace->GetDataSourceDriverDescription(name.c_str()).Str();
                });
            converted = TRUE;
        }
    }
    // A failed conversion has cleared the model, hence the test. After a load refused earlier,
    // this reads the model the document already had.
    if (m_pZeltaFile != nullptr)
        m_bDebug = m_pZeltaFile->IsDebugEnabled() ? TRUE : FALSE;
    if (result) {
        UpdateFileStamp(path);
        // A converted model differs from the file on disk, so the document starts out modified and
        // SaveModified will ask about it.
        if (converted)
            SetModifiedAndRefresh(TRUE);
    } else {
        AddConversionFailure(path);
    }
    return result;
}

// Converts the installed model in place; Convert reports success as 0. On failure the model is
// removed, so code running afterwards must test m_pZeltaFile for null.
BOOL CZAFDocument::ConvertFromVersion2(BOOL bQuiet) {
    MessageQueue queue;
    BOOL result = FALSE;
    {
        // The block ends the converter, which was given the queue, before the queue is drained
        // below.
        CZ3DocumentConverter converter(&queue);
        result = converter.Convert(m_pZeltaFile) == 0;
    }
    if (result) {
        SetModifiedAndRefresh(TRUE);
        // Set after SetModifiedAndRefresh on purpose of order: that call may run SetTitle, which
        // would use up the flag before the document gets its real title.
        m_bConverted = TRUE;
    } else {
        SetZeltaFile(nullptr);
        if (!bQuiet)
            AfxMessageBox(kConversionErrorMessage, MB_ICONERROR);
    }
    // The converter's notes are for a batch report this studio does not show.
    MessageObject note;
    while (queue.TakeNext(note)) {
    }
    return result;
}

BOOL CZAFDocument::OnOpenDocument(LPCSTR lpszPathName) {
    if (LoadFile(lpszPathName, FALSE)) {
        CAdminApplication* pApp = AfxGetAdminApp();
        // Without an application object the check still runs; it is skipped only when the
        // application asks for that.
        if (m_pZeltaFile != nullptr && (pApp == nullptr || !pApp->GetSuppressDependencyCheck())) {
            TDependencyList dependencies;
            m_pZeltaFile->AddDependencies(dependencies);
            CMainFrame* pFrame = MainFrame();
            if (pFrame != nullptr && pFrame->GetWorkspaceWindow() != nullptr)
                pFrame->GetWorkspaceWindow()->ResolveDependencies(dependencies);
        }
        // The receiver (the project view, the code's one listener) releases the posted string;
        // without a listener nobody would.
        if (pApp != nullptr &&
            pApp->GetBroadcast().ListenerCount(kBroadcastApplicationFileOpened) == 1) {
            // The count must be exactly one: with two listeners, both would release the same
            // string.
            auto* posted = new CString(lpszPathName);
            pApp->GetBroadcast().Broadcast(kBroadcastApplicationFileOpened,
                                           reinterpret_cast<LPARAM>(posted), TRUE);
        }
        return TRUE;
    }
    struct stat st {};
    const std::string native = Native(CString(lpszPathName != nullptr ? lpszPathName : ""));
    // LoadFile has already reported a file it could read but not accept. The general failure
    // message is kept for a path that is empty, missing or unreadable, so the user does not get
    // two messages for one file.
    if (native.empty() || ::stat(native.c_str(), &st) != 0 || ::access(native.c_str(), R_OK) != 0)
        ReportSaveLoadException(lpszPathName, nullptr, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
    return FALSE;
}

BOOL CZAFDocument::OnNewDocument() {
    if (!CDocument::OnNewDocument())
        return FALSE;
    SetZeltaFile(new TZeltaFile(TZeltaFile::kKindApplication));
    return m_pZeltaFile != nullptr;
}

// Both kinds of save write through here and get the storage status back. m_pZeltaFile must not be
// null; the callers test it first.
int CZAFDocument::WriteModel(const CString& strPath, BOOL bRunOnly) {
    return SaveZeltaFileAtomically(*m_pZeltaFile, Native(strPath), bRunOnly != FALSE, true);
}

// The target is the given path, else the document's path name, else the last path tried; with none
// of these, or no model, nothing is written. The modified flag is cleared only after a good write,
// so a failed save still leaves the document modified.
BOOL CZAFDocument::SaveFile(LPCSTR lpszPath, BOOL bQuiet) {
    CString name(lpszPath != nullptr ? lpszPath : "");
    if (name.IsEmpty())
        name = GetPathName();
    if (name.IsEmpty())
        name = m_strLastFilePath;
    if (name.IsEmpty() || m_pZeltaFile == nullptr)
        return FALSE;

    CWaitCursor wait;
    // Asked before anything is changed, so a refused target leaves the model, the paths and the
    // last file path as they were.
    if (!CanWriteNewFileAt(name)) {
        if (!bQuiet) {
            CString text;
            text.Format(kAccessMessage, name.GetString());
            AfxMessageBox(text, MB_ICONERROR);
        }
        return FALSE;
    }
    PutFormTextIntoModel();
    // Set before the paths are rewritten, because RewriteBranchPaths takes its folder from here
    // when the document has no path name yet.
    m_strLastFilePath = name;
    m_bRunOnlyWrite = FALSE;
    MakeBranchPathsRelative();
    const int status = WriteModel(name, FALSE);
    m_bRunOnlyRefused = FALSE;
    if (status != kStorageOk) {
        if (!bQuiet)
            ShowWriteError(static_cast<uint16_t>(status));
        // The document keeps the paths it shows, whatever happened to the file.
        MakeBranchPathsAbsolute();
        return FALSE;
    }
    MakeBranchPathsAbsolute();
    SetModifiedAndRefresh(FALSE);
    UpdateFileStamp(nullptr);
    return TRUE;
}

// Has the open actions window, if there is one, commit its edits. SaveFile does not do this
// itself, so a caller must do it first, as OnSaveDocument does.
void CZAFDocument::CommitActions() {
    if (m_pActionsWindow != nullptr)
        m_pActionsWindow->CommitActions();
}

BOOL CZAFDocument::OnSaveDocument(LPCSTR lpszPathName) {
    CommitActions();
    return SaveFile(lpszPathName, FALSE);
}

void CZAFDocument::OnCloseDocument() {
    // Copied before the base call, which can delete the document and its strings with it.
    const CString path = !GetPathName().IsEmpty() ? GetPathName() : m_strLastFilePath;
    CZeltaActionDocument::OnCloseDocument();
    // The document is gone: only locals from here on.
    Broadcast(kBroadcastDocumentClosed, reinterpret_cast<LPARAM>(path.GetString()), FALSE);
}

BOOL CZAFDocument::SaveModified() {
    if (!IsModified())
        return TRUE;
    return AskToSaveModified();
}

BOOL CZAFDocument::DoSave(LPCSTR lpszPathName, BOOL bReplace) {
    return CZeltaActionDocument::DoSave(lpszPathName, bReplace);
}

// Saves in place when the file exists and has at least one write bit; otherwise DoSave gets a null
// name and asks for one. Mode 0644 is saved in place, while 0444 or a deleted file leads to the
// prompt.
BOOL CZAFDocument::DoFileSave() {
    const std::string native = Native(GetPathName());
    struct stat st {};
    const bool usable = !native.empty() && ::stat(native.c_str(), &st) == 0 &&
                        (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    const BOOL saved = usable ? DoSave(GetPathName(), TRUE) : DoSave(nullptr, TRUE);
    if (!saved)
        return FALSE;
    // Read after the save, since saving under a new name changes it.
    const CString path = GetPathName();
    Broadcast(kBroadcastDocumentSaved, reinterpret_cast<LPARAM>(path.GetString()), FALSE);
    return TRUE;
}

// Broadcast only after a save that took place: a cancelled or failed Save As changed nothing.
BOOL CZAFDocument::OnFileSaveAs() {
    if (!DoSave(nullptr, TRUE))
        return FALSE;
    const CString path = GetPathName();
    Broadcast(kBroadcastDocumentSaved, reinterpret_cast<LPARAM>(path.GetString()), FALSE);
    return TRUE;
}

// Writes a separate run-only copy. The document's path name, last file path, modified flag and
// file stamp are not updated for it, because the document still belongs to its editable file.
BOOL CZAFDocument::OnFileSaveAsRunOnly() {
    if (m_pZeltaFile == nullptr)
        return FALSE;
    CString target;
    CString fileName;
    if (!PromptRunOnlyTarget("zaf", kRunOnlyFilter, m_strRunOnlyFileName, OFN_NOREADONLYRETURN,
                             target, &fileName))
        return FALSE;
    m_bRunOnlyWrite = TRUE;
    m_strRunOnlyTarget = target;
    m_strRunOnlyFileName = fileName;
    CommitActions();

    if (!CheckRunOnlyTarget(target)) {
        // The flag marks a run-only write in progress, so each way out after it is set has to
        // clear it.
        m_bRunOnlyWrite = FALSE;
        return FALSE;
    }
    PutFormTextIntoModel();
    // A run-only copy is never written in debug mode; the document keeps its own setting.
    const bool debug = m_pZeltaFile->GetDebugFlag();
    m_pZeltaFile->SetDebug(false);
    MakeBranchPathsRelative();
    const int status = WriteModel(target, TRUE);
    // Paths and debug setting are put back before the status is looked at, so a failed write
    // restores them just as a good one does.
    MakeBranchPathsAbsolute();
    m_pZeltaFile->SetDebug(debug);
    m_bRunOnlyWrite = FALSE;
    if (status != kStorageOk) {
        ShowWriteError(static_cast<uint16_t>(status));
        return FALSE;
    }
    return TRUE;
}

void CZAFDocument::OnUpdateDebugFile(CCmdUI* pCmdUI) {
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(m_bDebug ? 1 : 0);
}

// Strips the modified marker and adds it again according to IsModified, so repeated calls do not
// pile markers up. The marker has to be two characters long for this to work.
void CZAFDocument::SetTitle(LPCSTR lpszTitle) {
    CString base(lpszTitle != nullptr ? lpszTitle : "");
    if (base.Right(2) == kModifiedTitleMarker)
        base = base.Left(base.GetLength() - 2);
    if (m_bConverted) {
        // A converted document is saved under a name of its own.
        ClearPathName();
        const CString ending = base.Right(4);
        // A converted "Sales Report.qry" becomes Sales_Report, with the marker added below while
        // the document is modified.
        if (ending.CompareNoCase(".qry") == 0 || ending.CompareNoCase(".zaf") == 0)
            base = base.Left(base.GetLength() - 4);
        base.Replace(' ', '_');
        // Cleared so that this happens once; later calls keep the path name and the title they are
        // given.
        m_bConverted = FALSE;
    }
    CZeltaActionDocument::SetTitle(IsModified() ? base + kModifiedTitleMarker : base);
}

// Sets the flag only where that can matter and rewrites the title only when the state really
// changed. The editor of the selected action is told on each call with TRUE, even if the document
// was modified already.
void CZAFDocument::SetModifiedAndRefresh(BOOL bModified) {
    const BOOL wasModified = IsModified();
    if (!wasModified || !bModified)
        SetModifiedFlag(bModified);
    const auto& items = corvane::shell::Editors().actionItems;
    if (bModified && m_pSelectedAction != nullptr && items)
        items->ShowEditorModified(m_pSelectedAction);
    if (wasModified != IsModified())
        SetTitle(GetTitle());
}

// Reads the file again through OnOpenDocument, which replaces the model, then rebuilds each action
// tree shown for it. A document without a path name has nothing to reload and returns FALSE.
BOOL CZAFDocument::ReloadFromDisk() {
    if (GetPathName().IsEmpty() || !OnOpenDocument(GetPathName()))
        return FALSE;
    int rebuilt = 0;
    for (POSITION pos = GetFirstViewPosition(); pos != nullptr;) {
        if (auto* pWindow = dynamic_cast<corvane::shell::CActionTreeWindow*>(GetNextView(pos))) {
            pWindow->RebuildTree();
            ++rebuilt;
        }
    }
    // The selection pointed into the tree as it was before the rebuild, so it is dropped along
    // with the capabilities.
    m_pSelectedAction = nullptr;
    SetActionCapabilities(0);
    SetModifiedAndRefresh(FALSE);
    (void)rebuilt;
    return TRUE;
}

void CZAFDocument::MakeBranchPathsRelative() {
    RewriteBranchPaths(TRUE);
}

void CZAFDocument::MakeBranchPathsAbsolute() {
    RewriteBranchPaths(FALSE);
}

// Rewrites the branch names held by the action items and, when turning relative, those in the
// model's tree too. Without the editor services or an item list it does nothing, for the model as
// well.
void CZAFDocument::RewriteBranchPaths(BOOL bRelative) {
    const auto& items = corvane::shell::Editors().actionItems;
    const auto& typeOf = corvane::shell::Editors().actionTypeOf;
    CPtrList* pList = GetActionItemList();
    if (!items || !typeOf || pList == nullptr)
        return;
    const CString base = !GetPathName().IsEmpty() ? GetPathName() : m_strLastFilePath;
    const std::string folder = FolderOfStored(base.Str());
    for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
        auto* pItem = static_cast<CActionItem*>(pList->GetNext(pos));
        if (typeOf(pItem) != corvane::editors::kActionBranch)
            continue;
        auto* branch = dynamic_cast<TBranchSpecification*>(items->GetSpecification(pItem));
        if (branch == nullptr)
            continue;
        const std::string fullName(
            branch->GetFullName().GetString() != nullptr ? branch->GetFullName().GetString() : "");
        const std::string rewritten =
            bRelative ? corvane::shell::MakeRelativeBranchPath(fullName, folder)
                      : corvane::shell::MakeAbsoluteBranchPath(fullName, folder);
        // An unchanged name is skipped, which spares the item a needless text refresh.
        if (rewritten == fullName)
            continue;
        branch->SetFullName(CText(rewritten.c_str()));
        items->RefreshText(pItem);
    }
    // The absolute pass ends here, as it only has to restore what the items show.
    if (!bRelative || m_pZeltaFile == nullptr)
        return;
    // The model was committed from the items before they turned relative: what is written
    // takes the relative form too, so a file saved unchanged keeps its bytes.
    TActionNode* root = m_pZeltaFile->GetActionTree();
    // The walk includes the root, and an empty tree ends it at once. A name that is already
    // relative is not rooted, so MakeRelativeBranchPath returns it unchanged.
    for (TActionNode* node = root; node != nullptr; node = TActionNode::NextPreOrder(node, root)) {
        auto* branch = dynamic_cast<TBranchSpecification*>(node->specification);
        if (branch == nullptr || branch->GetFullName().GetString() == nullptr)
            continue;
        const std::string fullName(branch->GetFullName().GetString());
        const std::string relative = corvane::shell::MakeRelativeBranchPath(fullName, folder);
        if (relative != fullName)
            branch->SetFullName(CText(relative.c_str()));
    }
}

BOOL CZAFDocument::BrowseSaveAs(CString& rName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                CDocTemplate* pTemplate) {
    return corvane::shell::PromptForDocumentFile(rName, nIDSTitle, lFlags, bOpenFileDialog,
                                                 pTemplate, nullptr);
}
