// Opening the project's files (in the studio, or through the desktop's opener) and the project
// signature that every application file of the project carries.

#include <sys/stat.h>
#include <unistd.h>

#include <QMimeDatabase>
#include <QMimeType>
#include <QString>
#include <string>

#include "base/paths.h"
#include "foundation/text.h"
#include "platform/afx/afx_message_box.h"
#include "platform/core/file_api.h"
#include "platform/core/shell_execute.h"
#include "storage/zelta_file.h"
#include "studio/services/application_services.h"
#include "studio/shell/core/file_kinds.h"
#include "studio/shell/core/registry_values.h"
#include "studio/workspace/project_dialogs.h"
#include "studio/workspace/project_view.h"
#include "studio/workspace/project_writer.h"
#include "studio/workspace/resource_text.h"

namespace {

constexpr UINT IDS_MISSING_FILE = 64049;
constexpr UINT IDS_SIGNATURE_SAVE_FILES = 64186;
constexpr UINT IDS_FILES_NOT_UPDATED = 64187;
constexpr UINT IDS_FILES_NOT_UPDATED_CAPTION = 64299;
constexpr UINT IDS_SIGNATURE_NOT_UPDATED = 64298;

// The application-file versions that are current, and the two older ones a file may be
// converted from.
constexpr DWORD kVersionCurrent = 0x2000002;
// ApplySignatureToFile treats this version like kVersionCurrent: no conversion question, and a
// write only when the signature differs.
constexpr DWORD kVersionCurrentBareCR = 0x2000001;
constexpr DWORD kVersionThree = 0x1000001;
constexpr DWORD kVersionTwo = 0x1000002;

// Results of ApplySignatureToFile.
constexpr int kSignatureDone = 0;
// Also the result when a conversion is declined or an older file cannot be checked out, not just
// when no document could be made. ModifyProjectSignature lists these files for the user.
constexpr int kSignatureNotOpened = 1;
// Returned for an older file met after the conversion question was cancelled. The caller puts it
// in neither of its two report lists.
constexpr int kSignatureSkipped = 2;
constexpr int kSignatureNotWritten = 4;

std::string Native(const CString& path) {
    return ToNativePath(std::string_view(path.GetString(), size_t(path.GetLength())));
}

// TRUE for a regular file, with links followed by stat. An empty path, a directory or a failing
// stat gives FALSE, so OpenItem treats a directory at the stored path as a missing file.
BOOL FileExists(const CString& path) {
    struct stat info {};
    return !path.IsEmpty() && ::stat(Native(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Types whose "opening" by the desktop starts code: programs, libraries, launchers, scripts and
// archives that a runtime executes.
const char* const kRunnableTypes[] = {
    "application/x-executable",
    "application/x-pie-executable",
    "application/x-sharedlib",
    "application/x-msdownload",
    "application/x-ms-dos-executable",
    "application/x-desktop",
    "application/x-shellscript",
    "application/x-java-archive",
    "application/x-perl",
    "text/x-python",
    "application/x-ruby",
    "application/x-ms-shortcut",
    "application/x-msi",
    "application/x-bat",
};

// A file the desktop's opener must never be given: a program or library by its kind, a file
// any execute bit is set on, or one whose content or name makes it a runnable type. A file
// fetched from a site would otherwise run on a double-click.
BOOL IsRunnableFile(const CString& path) {
    // The tests run from cheap to costly: the file kind, then the mode bits, then the MIME lookup,
    // which may have to read the file. One hit is enough.
    if (GetFileKind(path) == kFileKindProgram)
        return TRUE;
    const std::string native = Native(path);
    struct stat info {};
    if (::stat(native.c_str(), &info) == 0 && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
        return TRUE;
    const QMimeDatabase types;
    const QMimeType type = types.mimeTypeForFile(QString::fromStdString(native));
    for (const char* runnable : kRunnableTypes) {
        // inherits() follows the MIME parent types as well, so a type derived from a listed one
        // matches without its own entry in the table.
        if (type.inherits(QString::fromLatin1(runnable)))
            return TRUE;
    }
    return FALSE;
}

// The program's text of a path with '/' separators, as the opener takes it.
CString SlashForm(const CString& path) {
    CString slashed = path;
    slashed.Replace('\\', '/');
    return slashed;
}

// Hands the file to the desktop's opener; TRUE when it started.
BOOL OpenWithDesktop(const CString& path, LPCSTR verb) {
    CWnd* main = AfxGetMainWnd();
    const HINSTANCE started = ::ShellExecute(main != nullptr ? main->GetSafeHwnd() : nullptr, verb,
                                             SlashForm(path), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecute reports success by a value above 32. Lower values are error codes, such as 2
    // for a file not found, and not handles to release.
    return reinterpret_cast<INT_PTR>(started) > 32;
}

// The studio's open application-file document of the stored path, or null.
CDocument* OpenStudioDocument(const CString& storedPath) {
    // Walks the open application-file documents and compares paths with SameStoredPath. A document
    // without a path, such as one not saved yet, cannot match and is passed over.
    CProjectDocumentAccess* access = GetProjectDocumentAccess();
    if (access == nullptr)
        return nullptr;
    CList<CDocument*, CDocument*> documents;
    access->GetOpenActionDocuments(documents);
    for (POSITION pos = documents.GetHeadPosition(); pos != nullptr;) {
        CDocument* document = documents.GetNext(pos);
        const CString path = document->GetPathName();
        if (!path.IsEmpty() && SameStoredPath(path, storedPath))
            return document;
    }
    return nullptr;
}

BOOL IsValidSignature(const CString& signature) {
    if (signature.GetLength() != 3)
        return FALSE;
    for (int i = 0; i < 3; ++i) {
        const char c = signature[i];
        const bool letter = c >= 'A' && c <= 'Z' && c != 'I' && c != 'O';
        if (!letter && !(c >= '0' && c <= '9'))
            return FALSE;
    }
    return TRUE;
}

}  // namespace

// ---- Opening ----------------------------------------------------------------------------------

void CProjectView::OnOpen() {
    // The items are gathered into a list before the first one is opened, so the loop does not walk
    // the tree while OpenItem expands or collapses folders in it.
    CProjectItemList selected;
    CollectItems(kProjectKindAnyFile, selected, 1, FALSE, FALSE);
    for (POSITION pos = selected.GetHeadPosition(); pos != nullptr;)
        OpenItem(selected.GetNext(pos));
}

BOOL CProjectView::UseBuiltInEditor() {
    // The :: is needed: without it the name would resolve to this member, which would call itself
    // without end.
    return ::UseBuiltInEditor();
}

// Tells whether the studio itself is the editor for the path. Text files count at once; for others
// the editor found by FindEditorForFile must be this very program, compared by full path without
// regard to case.
BOOL CProjectView::IsStudioEditor(LPCSTR lpszPath) {
    if (lpszPath == nullptr)
        return FALSE;
    if (GetFileKind(lpszPath) == kFileKindText)
        return TRUE;
    CString program;
    if (!FindEditorForFile(lpszPath, program))
        return FALSE;
    // The zeroed buffer has one character more than the size passed on, so the string stays
    // terminated even when the path fills it.
    char self[MAX_PATH + 1] = {};
    ::GetModuleFileName(nullptr, self, MAX_PATH);
    return program.CompareNoCase(self) == 0;
}

BOOL CProjectView::OpenItemInStudio(CProjectItem* item, BOOL useFirstTemplate) {
    if (item == nullptr || !item->IsFile())
        return FALSE;
    corvane::shell::CApplicationServices* app = corvane::shell::ApplicationServices();
    if (app == nullptr)
        return FALSE;
    // useFirstTemplate picks the entry point: OpenWithFirstTemplate, or OpenDocumentFile for the
    // normal route. The result is TRUE only when a document came back.
    const CString& path = static_cast<CProjectItemFile*>(item)->m_strPath;
    CDocument* document =
        useFirstTemplate ? app->OpenWithFirstTemplate(path) : app->OpenDocumentFile(path);
    return document != nullptr;
}

// Opens one item by its kind. A folder is toggled in the tree, other items that are not files are
// ignored, and a file missing on disk leads to AskRemoveMissingItem. Application, project and
// class files go to the studio; text and the remaining kinds choose between the studio and the
// desktop's opener.
void CProjectView::OpenItem(CProjectItem* item) {
    if (item == nullptr)
        return;
    if (!item->IsFile()) {
        if (item->IsFolder()) {
            if (HTREEITEM hItem = FindItem(item))
                tree.Expand(hItem, TVE_TOGGLE);
        }
        return;
    }
    const CString path = static_cast<CProjectItemFile*>(item)->m_strPath;
    if (!FileExists(path)) {
        AskRemoveMissingItem(item, IDS_MISSING_FILE);
        return;
    }
    corvane::shell::CApplicationServices* app = corvane::shell::ApplicationServices();
    switch (GetFileKind(path)) {
        case kFileKindApplication:
        case kFileKindProject:
        case kFileKindClass:
            // The open state is reset after the attempt whether or not a document was opened.
            OpenItemInStudio(item, FALSE);
            if (app != nullptr)
                app->ResetOpenState();
            return;
        // The tests short-circuit, so the opener is reached only when the built-in editor is off
        // and the file is not runnable. If the opener fails, the studio takes the file. With the
        // built-in editor on, the file opens by the normal route, otherwise with the first
        // template.
        case kFileKindText:
            // The desktop's opener takes what would be the outside editor's verbs.
            if (UseBuiltInEditor() || IsRunnableFile(path) || !OpenWithDesktop(path, "edit"))
                OpenItemInStudio(item, !UseBuiltInEditor());
            return;
        default:
            break;
    }
    // Programs and anything marked or typed runnable are shown, never started.
    if (IsRunnableFile(path) || (UseBuiltInEditor() && IsStudioEditor(path))) {
        OpenItemInStudio(item, TRUE);
        return;
    }
    // "open" is tried only after "edit" was refused. The broadcast belongs to this route alone; if
    // both verbs fail, the first template is the last resort.
    if (OpenWithDesktop(path, "edit") || OpenWithDesktop(path, "open")) {
        Broadcast(kBroadcastProjectItemOpened, reinterpret_cast<LPARAM>(item));
        return;
    }
    if (app != nullptr)
        app->OpenWithFirstTemplate(path);
}

// ---- The signature ----------------------------------------------------------------------------

void CProjectView::ResetConvertDecisions(int count) {
    // These answers are shared by all the ApplySignatureToFile calls of one run. They must be
    // cleared before the run, or choices from an earlier one would silently decide for its files.
    convertDecided2 = 0;
    convertDecided3 = 0;
    convertSkipAll = 0;
    convertAll2 = 0;
    convertAll3 = 0;
    // An "apply to all" answer is honoured only when this count is above 1.
    convertFileCount = count;
}

BOOL CProjectView::AnyDocumentOpen(const CProjectItemList& items) {
    for (POSITION pos = items.GetHeadPosition(); pos != nullptr;) {
        CProjectItem* item = items.GetNext(pos);
        if (item->IsFile() && OpenStudioDocument(static_cast<CProjectItemFile*>(item)->m_strPath))
            return TRUE;
    }
    return FALSE;
}

// Asks for a new signature, stores it in the project, then writes it into the project's
// application files one by one. Each return before SetSignature leaves the signature as it was;
// after that, failures of single files are collected and shown at the end without stopping the
// loop.
void CProjectView::ModifyProjectSignature() {
    if (!CheckOutProject())
        return;
    CString signature = projectDocument.GetSignature();
    // The dialog edits the local copy in place. With no dialog installed, the command ends as if
    // it had been cancelled.
    const auto& run = ProjectViewDialogServices().runModifySignature;
    if (!run || run(signature) != IDOK)
        return;
    // Must come before the check, which accepts capitals only: "ab1" becomes "AB1" and passes.
    signature.MakeUpper();
    // An empty signature is the user's way to clear the project's.
    if (!signature.IsEmpty() && !IsValidSignature(signature))
        return;
    CProjectItemList files;
    CollectItems(kProjectKindZAF, files, -1, FALSE, FALSE);
    if (AnyDocumentOpen(files) &&
        AfxMessageBox(ResourceText(IDS_SIGNATURE_SAVE_FILES, kSignatureSaveFilesQuestion),
                      MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
        return;
    // The signature has to be set before the loop, because ApplySignatureToFile reads it from the
    // project document and does not receive it as an argument.
    projectDocument.SetSignature(signature);
    SaveProjectDocument();

    CollectItems(kProjectKindZAF, files, -1, FALSE, FALSE);
    ResetConvertDecisions(static_cast<int>(files.GetCount()));
    CStringList notOpened;
    CStringList notWritten;
    for (POSITION pos = files.GetHeadPosition(); pos != nullptr;) {
        CProjectItem* item = files.GetNext(pos);
        const int result = ApplySignatureToFile(item);
        if (result == kSignatureNotOpened)
            notOpened.AddTail(static_cast<CProjectItemFile*>(item)->m_strPath);
        else if (result == kSignatureNotWritten)
            notWritten.AddTail(static_cast<CProjectItemFile*>(item)->m_strPath);
    }
    Broadcast(kBroadcastProjectSignatureModified);
    OnActivateView();
    ReportFilesNotUpdated(notOpened);
    ReportSignatureNotUpdated(notWritten);
}

// Brings one file to the project's signature. It takes the open document or reads one, settles
// whether an older version may be converted, and saves if something must change. The result code
// says which report, if any, the file goes into.
int CProjectView::ApplySignatureToFile(CProjectItem* item) {
    if (item == nullptr || !item->IsFile())
        return kSignatureNotOpened;
    CProjectDocumentAccess* access = GetProjectDocumentAccess();
    if (access == nullptr)
        return kSignatureNotOpened;
    const CString& path = static_cast<CProjectItemFile*>(item)->m_strPath;
    const CString signature = projectDocument.GetSignature();

    CDocument* document = OpenStudioDocument(path);
    // Decides the cleanup at the end: a document created here is deleted here, while one the
    // studio already had open must survive.
    const BOOL readHere = document == nullptr;
    if (readHere) {
        // A document the item read for its dependencies goes first: it would be stale after
        // the write.
        if (item->IsZAF() && static_cast<CProjectItemZAF*>(item)->OwnsDocument())
            static_cast<CProjectItemZAF*>(item)->ReleaseDocument();
        document = access->CreateDocument(FALSE, path);
        if (document == nullptr)
            return kSignatureNotOpened;
        document->SetPathName(path, FALSE);
    }
    // Null when the document is of another class, so each use below tests it first. Such a file
    // cannot be checked out and is therefore not written.
    auto* editable = dynamic_cast<CZeltaDocument*>(document);
    TZeltaFile* model = access->GetModel(document);
    int result = kSignatureDone;

    if (model != nullptr) {
        const DWORD version = model->GetVersion();
        if (version != kVersionCurrent && version != kVersionCurrentBareCR) {
            // The checkout comes before the question, so the user is not asked about a file that
            // could not be changed anyway.
            if (editable == nullptr || !editable->CheckOutForEdit(FALSE, TRUE, FALSE)) {
                result = kSignatureNotOpened;
            } else if (convertSkipAll) {
                result = kSignatureSkipped;
            } else if (version == kVersionThree || version == kVersionTwo) {
                // The references select the pair of flags for this version, so the answers for the
                // two older versions are kept apart. Say five files are processed and the user
                // picks convert and "apply to all" at the first kVersionThree file:
                // convertDecided3 and convertAll3 become 1, later files of that version pass
                // without a question, and a kVersionTwo file still asks.
                BYTE& decided = version == kVersionThree ? convertDecided3 : convertDecided2;
                BYTE& all = version == kVersionThree ? convertAll3 : convertAll2;
                if (!decided) {
                    ConvertForProjectFields fields;
                    fields.fileVersion = version;
                    fields.path = path;
                    fields.fileCount = convertFileCount;
                    const auto& ask = ProjectDialogServices().runConvertForProject;
                    const INT_PTR answer = ask ? ask(fields) : IDCANCEL;
                    if (answer != IDOK) {
                        // Cancelling ends the questions for the whole run. This file is reported
                        // as not updated, later older files that can be checked out are skipped,
                        // and files of a current version still get the signature.
                        convertSkipAll = 1;
                        result = kSignatureNotOpened;
                    } else {
                        if (fields.applyToAll && convertFileCount > 1) {
                            decided = 1;
                            all = fields.convert ? 1 : 0;
                        }
                        if (!fields.convert)
                            result = kSignatureNotOpened;
                    }
                } else if (!all) {
                    // An earlier "apply to all" answer for this version was not to convert, so the
                    // file is reported without asking again.
                    result = kSignatureNotOpened;
                }
                if (result == kSignatureDone && convertSkipAll)
                    result = kSignatureSkipped;
            } else {
                result = kSignatureNotOpened;
            }
        }
        if (result == kSignatureDone) {
            CText current;
            model->GetASTSignature(current);
            // An older file that got this far is saved even if its signature already matches; a
            // current one is saved only on a difference, which spares unchanged files a checkout
            // and a write.
            const BOOL converting = version != kVersionCurrent && version != kVersionCurrentBareCR;
            if (converting ||
                CString(current.GetString() != nullptr ? current.GetString() : "") != signature) {
                if (editable == nullptr || !editable->CheckOutForEdit(FALSE, TRUE, FALSE)) {
                    result = kSignatureNotWritten;
                } else {
                    model->SetASTSignature(CText(signature.GetString()));
                    if (!access->SaveDocument(document))
                        result = kSignatureNotWritten;
                }
            }
        }
    }

    if (readHere) {
        access->DeleteDocument(document);
    } else if (editable != nullptr) {
        // The open document is reloaded and its file stamp renewed whatever the result was, so it
        // follows the file on disk.
        editable->ReloadFromDisk();
        editable->UpdateFileStamp();
    }
    return result;
}

// Shows the files that were not opened or not converted. An empty list shows nothing, so the
// caller need not test it, and without an installed handler the report is dropped.
void CProjectView::ReportFilesNotUpdated(const CStringList& paths) {
    if (paths.IsEmpty())
        return;
    if (const auto& show = ProjectDialogServices().showConversionFailed)
        show(paths, ResourceText(IDS_FILES_NOT_UPDATED, kFilesNotUpdatedText),
             ResourceText(IDS_FILES_NOT_UPDATED_CAPTION, kFilesNotUpdatedCaption));
}

// Uses the same dialog and caption as ReportFilesNotUpdated with a different text, for files that
// were read but whose checkout or save failed.
void CProjectView::ReportSignatureNotUpdated(const CStringList& paths) {
    if (paths.IsEmpty())
        return;
    if (const auto& show = ProjectDialogServices().showConversionFailed)
        show(paths, ResourceText(IDS_SIGNATURE_NOT_UPDATED, kSignatureNotUpdatedText),
             ResourceText(IDS_FILES_NOT_UPDATED_CAPTION, kFilesNotUpdatedCaption));
}
