/*
 * Turns a project document into its line-based text and back. Read takes the whole file into
 * memory, checks the three head lines and then the block structure of the body, and only then lets
 * ParseBody fill the document line by line, moving a current folder as blocks open and close.
 * Write builds the complete text first, walking the Files, Pages and Sites folders through
 * WriteItem, and then puts it on disk. Both keep the project's own path in m_strProjectPath, which
 * must be set before file paths are made relative or full again. A file in an older format is
 * converted by reading it and writing it back through WriteReplacing.
 */
#include "studio/workspace/project_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/paths.h"
#include "base/percent_coding.h"
#include "platform/afx/wnd.h"
#include "platform/core/codepage.h"
#include "platform/win32/message_box.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/shell_dialogs.h"
#include "studio/shell/core/file_kinds.h"
#include "studio/shell/core/file_operations.h"
#include "studio/shell/core/password_scrambler.h"
#include "studio/workspace/core/project_item.h"
#include "studio/workspace/project_dialogs.h"
#include "studio/workspace/project_document.h"
#include "studio/workspace/resource_text.h"

// Starts in mid-sentence because Read puts the quoted project path and a blank before it.
const char kConvertProjectQuestion[] =
    "is  a previous Zelta project and requires conversion before it can be opened.  Convert this "
    "project and all its application files to Corvane Studio 5.5 format?";
const char kConvertProjectWarning[] =
    "This action cannot be undone.  Make sure you have a backup of the project file and all the "
    "application files before continuing.  The previous Zelta Editor cannot read the new format.";
const char kConversionFailedMessage[] =
    "One or more files could not be opened.  The file(s) may be run-only, locked or may have been "
    "deleted or moved.";

namespace {

// The first line of a project must equal one of these without regard to case, once a "- Name" tail
// has been cut off. The first entry is the one Write puts out, so a change to one needs the same
// change to the other.
constexpr const char* kHeaders[] = {"#Corvane Studio Project File",
                                    "#Millbrook Zelta Editor Project File",
                                    "#Brantwood Zelta Editor Project File"};
// Head lines that ParseBody passes over when they turn up below the three lines Read has already
// taken.
constexpr const char* kOlderHeadLines[] = {
    "#Millbrook Zelta Editor Project File", "#Millbrook Zelta Editor Generated File",
    "#Brantwood Zelta Editor Project File",
    "#Brantwood Zelta Editor Generated File - Do Not Modify!"};

// The opening quote belongs to the keyword, so the folder's name starts right after its length;
// the closing quote is taken off separately.
constexpr const char kBeginFolder[] = "#Begin Folder \"";
constexpr const char kEndFolder[] = "#End Folder";
constexpr const char kBeginSourceFile[] = "#Begin Source File";
constexpr const char kEndSourceFile[] = "#End Source File";
constexpr const char kBeginSite[] = "#Begin Site Definition";
constexpr const char kEndSite[] = "#End Site Definition";

// A project file is a few kilobytes; anything this large is no project and is not read whole.
constexpr size_t kMaxProjectFileSize = 64u << 20;

// The length is tested first, so the view made of the line's first n bytes stays inside the text.
// As this is a prefix test, "SITENAME=Main" and "SITENAME = Main" both match "SITENAME".
bool StartsNoCase(const CString& line, const char* keyword) {
    const size_t n = std::strlen(keyword);
    return size_t(line.GetLength()) >= n &&
           Cp1252CompareNoCase(std::string_view(line.GetString(), n), keyword) == 0;
}

// Compares by length and bytes, so that case counts and a NUL inside a deciphered password does
// not end the comparison early.
bool SameBytes(const CString& a, const CString& b) {
    return a.GetLength() == b.GetLength() &&
           std::memcmp(a.GetString(), b.GetString(), size_t(a.GetLength())) == 0;
}

// Does nothing when there are no application services, so a project can be read without the
// program's windows around it.
void Broadcast(UINT code, LPARAM data) {
    if (corvane::shell::CApplicationServices* app = corvane::shell::ApplicationServices())
        app->GetBroadcast().Broadcast(code, data, FALSE);
}

// "C:\work" gives "C". A text without a colon, or one that starts with a colon, gives an empty
// drive.
CString DriveOf(const CString& path) {
    const int colon = path.Find(':');
    return colon > 0 ? path.Left(colon) : CString();
}

// The text after "=" (or after the keyword when there is none), left-trimmed.
CString ValueAfter(const CString& line, int keywordLength) {
    // "SITENAME = Main" with length 8 gives "Main", and "SITEPASSIVETRUE" with length 11 gives
    // "TRUE". The cut is made at the first "=", so a later one stays part of the value.
    CString value = line.Mid(keywordLength);
    const int equals = value.Find('=');
    if (equals >= 0)
        value = value.Mid(equals + 1);
    value.TrimLeft();
    return value;
}

// "1" counts as true for the EXPANDED line alone; the site lines pass false for allowOne.
bool IsTrue(const CString& value, bool allowOne) {
    return value.CompareNoCase("TRUE") == 0 || value.CompareNoCase("T") == 0 ||
           (allowOne && value == "1");
}

// The percent form of URL encoding (every byte but an ASCII letter or digit as "%XY"), over
// every byte: the enciphered form may hold NULs, at which the text encoders stop.
CString PercentEncoded(const CString& bytes) {
    // The leading "::" picks the general encoder instead of calling this function again. Lengths
    // are handed over explicitly, both here and to the CString, so that no text is measured by its
    // first NUL.
    const std::string out = ::PercentEncoded(std::string_view(bytes.GetString(), bytes.GetLength()),
                                             kAsciiAlphanumerics);
    return CString(out.c_str(), static_cast<int>(out.size()));
}

// "%XY" to its byte and "+" to a blank; anything else, a broken escape too, stays.
CString PercentDecoded(const CString& encoded) {
    const std::string out =
        ::PercentDecoded(std::string_view(encoded.GetString(), encoded.GetLength()), true);
    return CString(out.c_str(), static_cast<int>(out.size()));
}

// Undoes the two steps of WriteSite in reverse order: the escapes are resolved first, then the
// bytes are deciphered with the project key.
CString PasswordOfStoredValue(const CString& value) {
    CString password = PercentDecoded(value);
    DecipherStoredPassword(password, GetProjectPasswordKey().c_str());
    return password;
}

// Decides whether a file item is marked as missing. A directory, a path without a native name and
// a link that leads nowhere all count as not openable.
bool CanOpenFile(const CString& storedPath) {
    const std::string native =
        ToNativePath(std::string_view(storedPath.GetString(), size_t(storedPath.GetLength())));
    if (native.empty())
        return false;
    // Asked without opening: a project lists thousands of files, and opening a FIFO would
    // wait for a writer. The owner's read bit is the owner's access (an access list cannot
    // narrow it), so only other people's files need the kernel's full check.
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    // Asked once for the whole run, which holds as long as the program does not change its
    // effective user.
    static const uid_t effectiveUser = ::geteuid();
    if (info.st_uid == effectiveUser && (info.st_mode & S_IRUSR) != 0)
        return true;
    // AT_EACCESS makes the kernel judge by the effective user, the same one the owner test above
    // uses; without the flag it would judge by the real user.
    return ::faccessat(AT_FDCWD, native.c_str(), R_OK, AT_EACCESS) == 0;
}

// An empty result means that the path has no native name; the callers treat it as a failure before
// they touch the disk.
std::string NativeOf(const CString& path) {
    return ToNativePath(std::string_view(path.GetString(), size_t(path.GetLength())));
}

// The stored form of the project's own path, which comes as one of the program's texts
// (Windows-1252 with either separator, as the file dialog hands it), never as a native name.
CString StoredFormOfText(const CString& path) {
    // When this comes out empty, the writer has no project folder to measure from, and
    // MakeProjectRelativePath leaves the file paths whole.
    const std::string native = NativeOf(path);
    return native.empty() ? CString() : StoredProjectPath(CString(native.c_str()));
}

bool IsWritable(const std::string& native) {
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0)
        return false;
    // A file without any write bit is read-only whoever runs the program, the super-user too.
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           ::access(native.c_str(), W_OK) == 0;
}

}  // namespace

// The file's lines as read, and the reader's position among them.
class ProjectLines {
public:
    // Splits at "\n" and leaves a "\r" on the line for Next to trim. "a\r\nb" gives two lines and
    // sets m_bLastCut, while "a\r\nb\r\n" gives the same two lines without it, since nothing
    // follows the last line end.
    explicit ProjectLines(const std::string& content) {
        size_t start = 0;
        while (start < content.size()) {
            const size_t end = content.find('\n', start);
            if (end == std::string::npos) {
                m_lines.emplace_back(content.substr(start));
                m_bLastCut = true;
                break;
            }
            m_lines.emplace_back(content.substr(start, end - start));
            start = end + 1;
        }
    }

    // The next line that is neither blank nor a comment, trimmed; FALSE at the end.
    BOOL Next(CString& line) {
        // The position moves on before a line is judged, so blank lines and comments are used up
        // as well and Position points past the line that was returned.
        while (m_next < m_lines.size()) {
            const std::string& raw = m_lines[m_next++];
            CString text(raw.c_str(), static_cast<int>(raw.size()));
            text.Trim();
            if (text.IsEmpty() || text[0] == ';')
                continue;
            // The step is the trimmed length, without line ends and skipped lines, so the steps
            // add up to less than the file size that Read announces with kBroadcastProgressStart.
            if (m_bReporting && m_progress != nullptr)
                m_progress->Broadcast(kBroadcastProgressStep, static_cast<LPARAM>(text.GetLength()),
                                      FALSE);
            line = std::move(text);
            return TRUE;
        }
        return FALSE;
    }
    // TRUE when the line last returned was the file's last one and had no line end.
    BOOL LastWasCut() const { return m_bLastCut && m_next == m_lines.size(); }
    // Index of the line that comes next, not of the one last returned. IsBodyComplete saves it and
    // hands it to Seek, so that the body can be read a second time by ParseBody.
    size_t Position() const { return m_next; }
    // Whether each line read advances the progress dialog.
    void SetReporting(bool reporting) { m_bReporting = reporting; }
    void Seek(size_t position) { m_next = position; }

private:
    std::vector<std::string> m_lines;
    // Found once for the whole file rather than for each of its lines.
    CBroadcastNotify* m_progress = AfxGetBroadcast();
    // Equal to the number of lines once all are used up; together with m_bLastCut this tells
    // whether the line just returned was cut.
    size_t m_next = 0;
    bool m_bLastCut = false;
    bool m_bReporting = true;
};

namespace {

// TRUE when the body (from the reader's position) closes every block it opens and the file does
// not end in the middle of a line: a cut or damaged file is refused before any of it is used.
bool IsBodyComplete(ProjectLines& lines) {
    const size_t start = lines.Position();
    // The same lines are read again by ParseBody; with reporting left on, each would advance the
    // progress twice.
    lines.SetReporting(false);
    int depth = 0;
    bool inSource = false;
    bool complete = true;
    CString line;
    while (lines.Next(line)) {
        // A last line without a line end is accepted only when it is a whole end marker.
        // "SITENAME=Ma" could be the rest of "SITENAME=Main" and nothing would show it, whereas
        // "#End Fold" fails the comparison and is refused.
        if (lines.LastWasCut() && line.CompareNoCase(kEndFolder) != 0 &&
            line.CompareNoCase(kEndSite) != 0 && line.CompareNoCase(kEndSourceFile) != 0) {
            complete = false;
            break;
        }
        if (StartsNoCase(line, kBeginFolder)) {
            ++depth;
        } else if (StartsNoCase(line, kEndFolder)) {
            // Stops at zero, as ParseBody stays at the root on an extra "#End Folder"; a surplus
            // end must not make up for a folder opened later and left open.
            depth = depth > 0 ? depth - 1 : 0;
        } else if (StartsNoCase(line, kBeginSourceFile)) {
            // A flag is enough, as source blocks are not nested in one another.
            inSource = true;
        } else if (StartsNoCase(line, kEndSourceFile)) {
            inSource = false;
        } else if (StartsNoCase(line, "SOURCE")) {
            // The reader takes the next line with the file, whatever it is.
            CString next;
            // This has to use up the same lines as ParseBody does, or the two passes would
            // disagree about a line such as "#Begin Folder" right after a SOURCE line. A following
            // line that was cut is accepted only as a whole "#End Source File".
            if (!lines.Next(next) ||
                (lines.LastWasCut() && next.CompareNoCase(kEndSourceFile) != 0)) {
                complete = false;
                break;
            }
            if (next.CompareNoCase(kEndSourceFile) == 0)
                inSource = false;
        } else if (StartsNoCase(line, kBeginSite)) {
            // No separate test for a cut line is needed in here: a cut line that is not the full
            // end marker is the last one, so the loop runs out and ended stays false.
            bool ended = false;
            while (lines.Next(line)) {
                if (line.CompareNoCase(kEndSite) == 0) {
                    ended = true;
                    break;
                }
            }
            if (!ended) {
                complete = false;
                break;
            }
        }
    }
    // All the breaks lead here, so the reader is back at the start of the body and reporting again
    // whatever the verdict.
    lines.Seek(start);
    lines.SetReporting(true);
    // Two folders begun and one ended leave depth at 1, and the file is refused.
    return complete && depth == 0 && !inSource;
}

// A file item of the path's kind, added to the folder beside files of the same name: files
// whose names differ only in case, or that lie in different folders on disk, are different
// files and all stay. Items sort as folders do, by name without case, then by name and path
// with case so that the order does not depend on the order of adding. Refused (null) when the
// folder takes no files or already holds the path.
CProjectItem* AddFileItem(CProjectItemFolder* folder, const CString& name, const CString& path,
                          BOOL missing) {
    if (folder == nullptr)
        return nullptr;
    CProjectItemFile* item = nullptr;
    // The kind comes from the path and fixes the class of the item, which in turn decides whether
    // the folder accepts it below.
    switch (GetFileKind(path)) {
        case kFileKindApplication:
            item = new CProjectItemZAF(folder, 0);
            break;
        case kFileKindText:
            item = new CProjectItemText(folder, 0);
            break;
        case kFileKindClass:
            item = new CProjectItemZCF(folder, 0);
            break;
        default:
            item = new CProjectItemFile(folder, 0);
            break;
    }
    item->m_strName = name;
    item->m_strPath = path;
    item->m_dwFlags = missing ? kProjectItemMissing : 0;
    // Tested on the finished item, because the item itself knows its kind. It is not in the
    // folder's list yet, so it must be deleted here; once inserted, it belongs to the list.
    if (!item->MatchesKindMask(folder->m_dwAllowedKinds)) {
        delete item;
        return nullptr;
    }
    POSITION before = nullptr;
    for (POSITION pos = folder->m_children.GetHeadPosition(); pos != nullptr;) {
        POSITION here = pos;
        CProjectItem* child = folder->m_children.GetNext(pos);
        // Paths are compared byte by byte, so "A.zaf" and "a.zaf" in one directory are two files
        // and both are kept.
        if (child->IsFile() && SameBytes(static_cast<CProjectItemFile*>(child)->m_strPath, path)) {
            delete item;
            return nullptr;
        }
        // The loop goes on after the place is found instead of stopping, because the same path may
        // still turn up further down. Folders are passed over and do not decide the place.
        if (child->IsFolder() || before != nullptr)
            continue;
        // The sign tells where the child stands relative to the new item. With children "a.zaf"
        // and "c.zaf", adding "b.zaf" gives a negative and then a positive order, so the item goes
        // in before "c.zaf"; with no positive order it goes to the end.
        int order = child->m_strName.CompareNoCase(name);
        if (order == 0)
            order = child->m_strName.Compare(name);
        if (order == 0 && child->IsFile())
            order = static_cast<CProjectItemFile*>(child)->m_strPath.Compare(path);
        if (order > 0)
            before = here;
    }
    if (before != nullptr)
        folder->m_children.InsertBefore(before, item);
    else
        folder->m_children.AddTail(item);
    return item;
}

// Write into a new file beside the target, then rename it over the target with the target's
// mode: the old file stays whole until the new one is complete. 0, or 3.
int WriteReplacing(CProjectWriter& writer, CProjectDocument* document, const CString& path) {
    // Every failure ends in kProjectNotWritable, and once writing has begun the temporary file is
    // removed on the way out, so a failed save leaves the target as it was.
    const std::string target = NativeOf(path);
    if (target.empty())
        return kProjectNotWritable;
    CString temporary;
    MakeTempFileName(path, temporary);
    const std::string native = NativeOf(temporary);
    if (temporary.IsEmpty() || native.empty())
        return kProjectNotWritable;
    if (writer.Write(document, temporary) != kProjectOk) {
        ::unlink(native.c_str());
        return kProjectNotWritable;
    }
    struct stat info {};
    // After the rename the target is the new file, so the permission bits of the old one have to
    // be carried over by hand or the project would change its access rights with each save.
    mode_t mode = 0;
    if (::stat(target.c_str(), &info) == 0) {
        mode = info.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, so it is set to 0 and put back at once. With a
        // mask of 022 a project that did not exist before gets 0644, as an ordinary create would
        // give.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // The mode is set before the rename, so the target does not appear under its name with the
    // wrong rights.
    if (::chmod(native.c_str(), mode) != 0 || ::rename(native.c_str(), target.c_str()) != 0) {
        ::unlink(native.c_str());
        return kProjectNotWritable;
    }
    return kProjectOk;
}

}  // namespace

int WriteProjectFileReplacing(CProjectWriter& writer, CProjectDocument* document,
                              const CString& path) {
    return WriteReplacing(writer, document, path);
}

// Takes a path in native or stored form and adds it under its last part. Null means that the path
// has no stored form, holds a colon the project file cannot carry, ends in a backslash, or was
// refused by AddFileItem. A file that cannot be opened is still added, marked as missing.
CProjectItem* AddProjectFileItem(CProjectItemFolder* folder, const CString& path) {
    const CString stored = StoredProjectPath(path);
    if (stored.IsEmpty() || !CanStorePathInProject(stored))
        return nullptr;
    const int slash = stored.ReverseFind('\\');
    const CString name = stored.Mid(slash + 1);
    if (name.IsEmpty())
        return nullptr;
    return AddFileItem(folder, name, stored, !CanOpenFile(stored));
}

// ---- Paths ----------------------------------------------------------------------------------

CString StoredProjectPath(const CString& path) {
    // A path without a slash is taken to be in stored form already and comes back unchanged; one
    // with a slash is converted. Empty means that there is no stored form, and callers must check
    // for it.
    if (path.Find('/') < 0)
        return path;
    const std::optional<std::string> stored =
        TryStoredPath(std::string_view(path.GetString(), size_t(path.GetLength())));
    if (!stored)
        return CString();
    return CString(stored->c_str(), static_cast<int>(stored->size()));
}

// "C:\a" passes. "C:a:b" does not, because of its second colon, and neither does a path that
// starts with a colon, which is the relative form of the project file.
BOOL IsWindowsDrivePath(const CString& path) {
    return path.GetLength() >= 2 && path[0] != ':' && path[1] == ':' && path.Find(':', 2) < 0;
}

// The project file uses the colon as a separator, so a colon inside a name would come back from
// ConvertColonPath as a backslash and name a different file. The search starts at 2 for a drive
// path to let the drive's own colon through: "C:\a.zaf" is accepted, "C:\a:b.zaf" is not.
BOOL CanStorePathInProject(const CString& storedPath) {
    if (storedPath.IsEmpty())
        return FALSE;
    const int from =
        IsDrivePath(std::string_view(storedPath.GetString(), size_t(storedPath.GetLength()))) ? 2
                                                                                              : 0;
    return storedPath.Find(':', from) < 0 ? TRUE : FALSE;
}

// Writes a path as colons and a remainder: one colon stands for the project's folder, each further
// one for a folder above it. For the project "C:\work\app\p" the file "C:\work\lib\a.zaf" becomes
// "::lib\a.zaf", which ConvertColonPath turns back into the full path. Both paths must be in
// stored form, with backslashes.
void MakeProjectRelativePath(const CString& projectPath, CString& filePath) {
    const int lastSeparator = projectPath.ReverseFind('\\');
    if (lastSeparator < 0)
        return;  // no folder to be relative to: the path is kept whole
    CString folder = projectPath.Left(lastSeparator + 1);
    const CString projectDrive = DriveOf(folder);
    const CString fileDrive = DriveOf(filePath);
    // There is no common folder across drives, so the drive is kept and the separators become
    // colons: "D:\lib\a.zaf" is written as "D:lib:a.zaf".
    if (projectDrive.CompareNoCase(fileDrive) != 0) {
        const int colon = filePath.Find(':');
        if (colon <= 0)
            return;  // no drive of its own: a full path reads back as it is
        CString rest = filePath.Mid(colon + 1);
        rest.Replace('\\', ':');
        filePath = filePath.Left(colon) + rest;
        return;
    }
    // Drive paths compare without case as their file system does; other paths with case, as the
    // file system here does.
    const bool noCase = !projectDrive.IsEmpty();
    // The folder passed in ends in a backslash, so "C:\work\app2\x" is not mistaken for something
    // inside "C:\work\app".
    const auto startsWith = [&](const CString& text, const CString& prefix) {
        if (text.GetLength() < prefix.GetLength())
            return false;
        const CString head = text.Left(prefix.GetLength());
        return noCase ? head.CompareNoCase(prefix) == 0 : head.Compare(prefix) == 0;
    };
    CString prefix(":");
    // Each round adds a colon and drops the last folder. The trailing backslash is removed first,
    // because ReverseFind would otherwise find that one again and the folder would not get
    // shorter. An empty folder ends the loop when the two paths share no start.
    while (!folder.IsEmpty() && !startsWith(filePath, folder)) {
        prefix += ":";
        folder = folder.Left(folder.GetLength() - 1);
        const int up = folder.ReverseFind('\\');
        folder = up < 0 ? CString() : folder.Left(up + 1);
    }
    filePath = prefix + filePath.Mid(folder.GetLength());
}

// The reverse of MakeProjectRelativePath, given the same project path. A path without any colon is
// left unchanged.
void ConvertColonPath(const CString& projectPath, CString& path) {
    if (!path.IsEmpty() && path[0] == ':') {
        CString base(projectPath);
        int i = 0;
        // The first colon takes the project's file name off the base and each further one a
        // folder: from "C:\work\app\p", two colons leave "C:\work". Running out of folders leaves
        // an empty base instead of failing.
        for (; i < path.GetLength() && path[i] == ':'; ++i) {
            const int up = base.ReverseFind('\\');
            base = up < 0 ? CString() : base.Left(up);
        }
        CString rest = path.Mid(i);
        rest.Replace(':', '\\');
        path = base + "\\" + rest;
        return;
    }
    // The form with a drive: "D:lib:a.zaf" becomes "D:\lib\a.zaf".
    const int colon = path.Find(':');
    if (colon > 0) {
        CString rest = path.Mid(colon + 1);
        rest.Replace(':', '\\');
        path = path.Left(colon) + ":\\" + rest;
    }
}

// ---- Reading --------------------------------------------------------------------------------

BOOL CProjectWriterClassic::ParseFormatVersion(const CString& line) {
    // TRUE for version 55.0 alone, also when written as "55", since minor then keeps its 0. Any
    // other text, a missing version included, makes Read offer the conversion.
    if (!StartsNoCase(line, "#Format "))
        return FALSE;
    CString rest = line.Mid(8);
    rest.TrimLeft();
    if (!StartsNoCase(rest, "Version"))
        return FALSE;
    rest = rest.Mid(7);
    rest.TrimLeft();
    int major = -1;
    int minor = 0;
    if (std::sscanf(rest.GetString(), "%d.%d", &major, &minor) < 1)
        return FALSE;
    return major == 55 && minor == 0 ? TRUE : FALSE;
}

int CProjectWriterClassic::ReadSiteDefinition(const CString& line, CProjectItemSite& site,
                                              CString* stored) {
    // The position in this table is the case number in the switch below, so the two must be
    // changed together. No keyword is the beginning of another, so the first match is the right
    // one.
    static constexpr const char* kKeywords[] = {"SITEDEFAULT",  "SITENAME",     "SITEADDRESS",
                                                "SITEUSERNAME", "SITEPASSWORD", "SITEDIRECTORY",
                                                "SITEPASSIVE"};
    CString text(line);
    text.Trim();
    int which = -1;
    for (int i = 0; i < int(std::size(kKeywords)); ++i) {
        if (StartsNoCase(text, kKeywords[i])) {
            which = i;
            break;
        }
    }
    // An unknown line is reported with 0 and changes nothing; ParseBody ignores the result, so
    // such lines inside a site block are skipped.
    if (which < 0)
        return 0;
    const CString value = ValueAfter(text, static_cast<int>(std::strlen(kKeywords[which])));
    switch (which) {
        case 0:
            site.m_bDefaultSite = IsTrue(value, false) ? TRUE : FALSE;
            break;
        case 1:
            site.m_strSiteName = value;
            break;
        case 2:
            site.m_strAddress = value;
            break;
        case 3:
            site.m_strUserName = value;
            break;
        case 4:
            // The presence of the line, even with an empty value, is what marks the password as
            // saved. The text as read is handed back too, so that WriteSite can later put out the
            // same characters.
            site.m_strPassword = PasswordOfStoredValue(value);
            site.m_bSavePassword = TRUE;
            if (stored != nullptr)
                *stored = value;
            break;
        case 5:
            site.m_strRemoteDirectory = value;
            break;
        default:
            // The last keyword, SITEPASSIVE. WriteSite puts it out without "=", and ValueAfter
            // reads that form and "SITEPASSIVE=TRUE" alike.
            site.m_bPassive = IsTrue(value, false) ? TRUE : FALSE;
            break;
    }
    return 1;
}

int CProjectWriterClassic::Read(CProjectDocument* document, const CString& path) {
    // Without a document or a path there is nothing to load, and this counts as success.
    if (document == nullptr || path.IsEmpty())
        return kProjectOk;
    const std::string native = NativeOf(path);
    const int fd = native.empty() ? -1 : ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return kProjectUnreadable;
    std::string content;
    struct stat info {};
    // Asked of the open descriptor, so the answer is about the very file that is read. The size is
    // tested again while reading, because the file may grow in the meantime.
    bool readable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                    size_t(info.st_size) <= kMaxProjectFileSize;
    if (readable) {
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                readable = false;
                break;
            }
            content.append(buffer, size_t(n));
            if (content.size() > kMaxProjectFileSize) {
                readable = false;
                break;
            }
        }
    }
    ::close(fd);
    if (!readable)
        return kProjectUnreadable;

    // Needed in two places: to refuse a conversion that could not be saved, and to choose the
    // result at the end.
    const BOOL writable = IsWritable(native) ? TRUE : FALSE;
    document->UpdateFileStamp(path);
    // Must be set before the body is parsed, since ParseBody resolves the relative paths against
    // it.
    m_strProjectPath = StoredFormOfText(path);

    ProjectLines lines(content);
    CString line;
    if (!lines.Next(line))
        return kProjectUnreadable;
    // Remembered for the header test: a file that ends within its first line may be the start of a
    // project, so it is reported as unreadable and not as some other kind of file.
    const BOOL firstCut = lines.LastWasCut();
    // Cuts off what follows the product line, so that "#Corvane Studio Project File - Name" still
    // equals the known header.
    const int nameAt = line.Find("- Name");
    if (nameAt >= 0)
        line = line.Left(nameAt);
    line.TrimRight();
    bool header = false;
    for (const char* known : kHeaders)
        header = header || line.CompareNoCase(known) == 0;
    if (!header)
        return firstCut ? kProjectUnreadable : kProjectNotProjectFile;
    // Comes after the header test, so that a binary file of another kind is reported as not being
    // a project, while a NUL in a real project counts as damage.
    if (content.find('\0') != std::string::npos)
        return kProjectUnreadable;
    // The second line has to be there but its text does not matter; the third one must hold the
    // format. Next skips blank lines and comments, so these are counted without them.
    CString third;
    if (!lines.Next(line) || lines.LastWasCut() || !lines.Next(third))
        return kProjectUnreadable;
    if (lines.LastWasCut() || !IsBodyComplete(lines))
        return kProjectUnreadable;

    BOOL progress = FALSE;
    if (!ParseFormatVersion(third)) {
        const CString question = "\"" + path + "\" " + kConvertProjectQuestion;
        const ProjectDialogs& dialogs = ProjectDialogServices();
        // With no dialog installed the answer is IDCANCEL, so a project is not converted unless
        // someone agreed to it.
        const INT_PTR answer = dialogs.runConvertProject
                                   ? dialogs.runConvertProject(question, kConvertProjectWarning)
                                   : IDCANCEL;
        if (answer != IDOK)
            return kProjectConversionDeclined;
        m_bConverting = TRUE;
        // The conversion has to replace the project file, so it stops here before any application
        // file has been touched.
        if (!writable) {
            m_bConverting = FALSE;
            return kProjectConversionImpossible;
        }
        const CString title("Converting Project...");
        if (dialogs.openProgress) {
            dialogs.openProgress(title);
            progress = TRUE;
        }
        // The total is the size of the file in bytes; the steps towards it come from
        // ProjectLines::Next while the body is parsed below.
        Broadcast(kBroadcastProgressReset, 0);
        Broadcast(kBroadcastProgressText, reinterpret_cast<LPARAM>(title.GetString()));
        Broadcast(kBroadcastProgressStart, static_cast<LPARAM>(content.size()));
    }

    // Files is the starting folder for entries that stand outside any folder block. ParseBody
    // receives the variable by reference and moves it as blocks open and close.
    CProjectItemFolder* folder = document->GetFilesFolder();
    while (lines.Next(line))
        ParseBody(document, folder, line, lines);

    Broadcast(kBroadcastProgressComplete, 0);
    if (progress && ProjectDialogServices().closeProgress)
        ProjectDialogServices().closeProgress();

    if (m_bConverting) {
        // The document now holds everything, so it is written in the current format over the old
        // file. The list of application files that failed is shown whether or not this succeeds,
        // and it is emptied so that the next read starts with none.
        const int written = WriteReplacing(*this, document, path);
        document->SetModifiedFlag(FALSE);
        if (!m_failedFiles.IsEmpty()) {
            const ProjectDialogs& dialogs = ProjectDialogServices();
            if (dialogs.showConversionFailed)
                dialogs.showConversionFailed(m_failedFiles, kConversionFailedMessage, CString());
            else if (corvane::shell::Dialogs().showConversionFailed)
                corvane::shell::Dialogs().showConversionFailed(m_failedFiles, AfxGetMainWnd());
        }
        m_failedFiles.RemoveAll();
        m_bConverting = FALSE;
        if (written != kProjectOk)
            return kProjectConversionImpossible;
        // The rename has put a new file in place, so the stamp taken before parsing no longer
        // describes it.
        document->UpdateFileStamp(path);
    }
    // kProjectReadOnly still means that the project was loaded completely.
    return writable ? kProjectOk : kProjectReadOnly;
}

void CProjectWriterClassic::ParseBody(CProjectDocument* document, CProjectItemFolder*& folder,
                                      const CString& line, ProjectLines& lines) {
    // Handles one line, and reads on by itself where an entry spans several: the line after SOURCE
    // and the whole of a site block. Lines that match nothing are ignored, among them the source
    // block markers, which matter to IsBodyComplete alone.
    CProjectItemFolder* root = document->GetRootFolder();
    for (const char* older : kOlderHeadLines) {
        if (line.CompareNoCase(older) == 0)
            return;
    }
    if (StartsNoCase(line, "#Prop ")) {
        CString rest = line.Mid(6);
        rest.TrimLeft();
        // The first blank parts name and value, so "#Prop Title My App" gives "Title" and "My
        // App". Without a blank the property has an empty value.
        const int blank = rest.Find(' ');
        if (blank < 0)
            document->SetProperty(rest, CString());
        else
            document->SetProperty(rest.Left(blank), rest.Mid(blank + 1));
        return;
    }
    if (StartsNoCase(line, "#AST Signature=")) {
        CString rest = line.Mid(15);
        rest.TrimLeft();
        const int equals = rest.Find('=');
        if (equals >= 0)
            rest = rest.Mid(equals + 1);
        rest.Trim();
        document->SetSignature(rest);
        return;
    }
    if (StartsNoCase(line, "#Format ")) {
        CString rest = line.Mid(8);
        rest.TrimLeft();
        if (StartsNoCase(rest, "Version")) {
            rest = rest.Mid(7);
            int major = 0;
            int minor = 0;
            // Packs major into the upper and minor into the lower 16 bits: 55.0 becomes
            // 0x00370000. Read has already taken the third line of the file, so this sees a format
            // line that stands further down.
            if (std::sscanf(rest.GetString(), "%d.%d", &major, &minor) >= 1)
                document->SetFormatVersion(DWORD(major) << 16 | (DWORD(minor) & 0xFFFF));
        }
        return;
    }
    if (StartsNoCase(line, kBeginFolder)) {
        CString name = line.Mid(int(std::strlen(kBeginFolder)));
        if (!name.IsEmpty() && name[name.GetLength() - 1] == '"')
            name = name.Left(name.GetLength() - 1);
        CProjectItemFolder* found = nullptr;
        // The three fixed folders exist in the document already and are recognised by their
        // resource texts, at whatever depth the block stands; any other name is created as a
        // folder of its own.
        if (name.CompareNoCase(ResourceText(121, "Presentation Pages")) == 0)
            found = document->GetPagesFolder();
        else if (name.CompareNoCase(ResourceText(118, "Files")) == 0)
            found = document->GetFilesFolder();
        else if (name.CompareNoCase(ResourceText(124, "Sites")) == 0)
            found = document->GetSitesFolder();
        if (found == nullptr) {
            // At the root, where the reader is after the fixed folders were closed, a new folder
            // goes under Files.
            CProjectItemFolder* parent = folder == root ? document->GetFilesFolder() : folder;
            found = parent->AddFolder(name, 0, 0, FALSE);
            // A second block of a folder name continues the first folder, so that its
            // "#End Folder" closes that folder and nothing of it is lost.
            if (found == nullptr) {
                CProjectItem* same = parent->FindByName(name, FALSE);
                if (same != nullptr && same->IsFolder())
                    found = static_cast<CProjectItemFolder*>(same);
            }
        }
        if (found != nullptr)
            folder = found;
        return;
    }
    if (StartsNoCase(line, kEndFolder)) {
        // The root stays the floor: an extra "#End Folder" leaves the reader there.
        if (folder != root && folder->m_pParent != nullptr)
            folder = folder->m_pParent;
        return;
    }
    if (StartsNoCase(line, "EXPANDED")) {
        CString value = ValueAfter(line, 8);
        value.Trim();
        // Applies to the folder opened last, which is why WriteItem puts this line directly after
        // "#Begin Folder".
        folder->SetFolderFlags(kFolderExpanded, IsTrue(value, true) ? TRUE : FALSE);
        return;
    }
    if (StartsNoCase(line, "SOURCE")) {
        if (folder == root)
            folder = document->GetFilesFolder();
        CString path = ValueAfter(line, 6);
        ConvertColonPath(m_strProjectPath, path);
        const CString name = path.Mid(path.ReverseFind('\\') + 1);
        // While converting, the application file is converted before its item is added. A nonzero
        // result puts it on the list of failures, but the item is still added, so the project does
        // not lose the file.
        if (m_bConverting) {
            auto* frame = corvane::shell::MainFrameServices();
            if (frame != nullptr)
                frame->SetStatusText("Converting: " + path, 0);
            const CString text = "Converting: " + name;
            Broadcast(kBroadcastProgressText, reinterpret_cast<LPARAM>(text.GetString()));
            corvane::shell::CApplicationServices* app = corvane::shell::ApplicationServices();
            if (app != nullptr && app->ConvertProjectApplicationFile(path))
                m_failedFiles.AddTail(path);
            if (frame != nullptr)
                frame->SetStatusText(static_cast<LPCSTR>(nullptr), 0);
        }
        // A file that cannot be opened now stays in the project, marked: dropping it would
        // remove it from the project file at the next save.
        CProjectItem* item =
            name.IsEmpty() ? nullptr : AddFileItem(folder, name, path, !CanOpenFile(path));
        CString next;
        // The following line is taken first, even when the item was refused, to stay in step with
        // IsBodyComplete. It is either the page mark or "#End Source File", and the latter needs
        // no action.
        if (lines.Next(next) && next.CompareNoCase("PRESENTATIONPAGE") == 0 && item != nullptr)
            static_cast<CProjectItemFile*>(item)->m_dwPresentationPage = 1;
        return;
    }
    if (StartsNoCase(line, kBeginSite)) {
        // Gathers the block in a local record, as the site's name has to be known before AddSite
        // can accept or refuse it.
        CProjectItemSite site(nullptr, 0);
        CString stored;
        CString siteLine;
        while (lines.Next(siteLine) && siteLine.CompareNoCase(kEndSite) != 0)
            ReadSiteDefinition(siteLine, site, &stored);
        // Sites go to the Sites folder wherever the block stands, and the reader stays there until
        // the next "#End Folder".
        folder = document->GetSitesFolder();
        CProjectItem* added = folder->AddSite(site, 0, 0);
        if (added != nullptr && site.m_bSavePassword)
            document->RememberStoredPassword(static_cast<CProjectItemSite*>(added), stored);
        return;
    }
}

// ---- Writing --------------------------------------------------------------------------------

namespace {

// Appends by length, and ends lines in CR LF; Next trims the CR off again when the file is read.
void WriteLine(std::string& out, const CString& line) {
    out.append(line.GetString(), size_t(line.GetLength()));
    out.append("\r\n");
}

// Fields that are empty or false are left out; on reading, the record then keeps what it was
// constructed with.
void WriteSite(std::string& out, const CProjectItemSite& site, CProjectDocument* document) {
    WriteLine(out, kBeginSite);
    if (site.m_bDefaultSite)
        WriteLine(out, "SITEDEFAULT=TRUE");
    if (!site.m_strSiteName.IsEmpty())
        WriteLine(out, "SITENAME=" + site.m_strSiteName);
    if (!site.m_strAddress.IsEmpty())
        WriteLine(out, "SITEADDRESS=" + site.m_strAddress);
    if (!site.m_strUserName.IsEmpty())
        WriteLine(out, "SITEUSERNAME=" + site.m_strUserName);
    if (site.m_bSavePassword) {
        // The enciphering is salted: the stored form read is written again as long as it still
        // gives the password, so that an unchanged project file stays byte for byte the same.
        CString stored;
        if (!document->GetStoredPassword(&site, stored) ||
            !SameBytes(PasswordOfStoredValue(stored), site.m_strPassword)) {
            // Works on a copy, because the enciphering changes its argument and the site must keep
            // the plain password.
            CString enciphered(site.m_strPassword);
            EncipherStoredPassword(enciphered, GetProjectPasswordKey().c_str());
            stored = PercentEncoded(enciphered);
        }
        WriteLine(out, "SITEPASSWORD=" + stored);
    }
    if (!site.m_strRemoteDirectory.IsEmpty())
        WriteLine(out, "SITEDIRECTORY=" + site.m_strRemoteDirectory);
    // Written without "="; ValueAfter then takes the rest after the keyword, "TRUE", as the value.
    if (site.m_bPassive)
        WriteLine(out, "SITEPASSIVETRUE");
    WriteLine(out, kEndSite);
}

}  // namespace

BOOL CProjectWriterClassic::WriteItem(CProjectItem* item, void* writerData, void* output,
                                      void* documentData) {
    // The untyped pointers must be exactly what Write passes: the writer, the output string and
    // the document. WalkTree hands them through to each call.
    auto* writer = static_cast<CProjectWriterClassic*>(writerData);
    auto& out = *static_cast<std::string*>(output);
    auto* document = static_cast<CProjectDocument*>(documentData);
    // A null item stands for the end of a folder. The writer's current folder then moves up one
    // level and stops at the root.
    if (item == nullptr) {
        WriteLine(out, kEndFolder);
        if (writer->m_pWriteFolder != nullptr && writer->m_pWriteFolder != writer->m_pWriteRoot)
            writer->m_pWriteFolder = writer->m_pWriteFolder->m_pParent;
        return TRUE;
    }
    // The first item is a fixed folder, so its parent is the root at which the climb above stops.
    if (writer->m_pWriteRoot == nullptr)
        writer->m_pWriteRoot = item->m_pParent;
    if (item->IsFolder()) {
        auto* folder = static_cast<CProjectItemFolder*>(item);
        WriteLine(out, CString(kBeginFolder) + folder->m_strName + "\"");
        const bool expanded = (folder->m_dwFolderFlags & kFolderExpanded) != 0 &&
                              !folder->m_children.IsEmpty() && document->IsExpandedPath(folder);
        WriteLine(out, expanded ? "EXPANDED=TRUE" : "EXPANDED=FALSE");
        writer->m_pWriteFolder = folder;
        return TRUE;
    }
    if (item->IsFile()) {
        const auto* file = static_cast<CProjectItemFile*>(item);
        // A copy, so that the item keeps its full path while the file gets the relative one.
        CString path(file->m_strPath);
        MakeProjectRelativePath(writer->m_strProjectPath, path);
        WriteLine(out, kBeginSourceFile);
        WriteLine(out, "SOURCE=" + path);
        // Must follow SOURCE directly: ParseBody looks for the mark in the next line and nowhere
        // else.
        if (file->m_dwPresentationPage != 0)
            WriteLine(out, "PRESENTATIONPAGE");
        WriteLine(out, kEndSourceFile);
        writer->m_pWriteFolder = item->m_pParent;
        return TRUE;
    }
    if (item->IsSite()) {
        WriteSite(out, *static_cast<CProjectItemSite*>(item), document);
        writer->m_pWriteFolder = item->m_pParent;
    }
    return TRUE;
}

int CProjectWriterClassic::Write(CProjectDocument* document, const CString& path) {
    if (document == nullptr)
        return kProjectNotWritable;
    const std::string native = NativeOf(path);
    if (native.empty())
        return kProjectNotWritable;
    // Paths are made relative to where the project file lives, not to a temporary file beside
    // it: a temporary copy is always written in the project's own folder.
    const CString projectPath = document->GetPathName().IsEmpty() ? path : document->GetPathName();
    // Set before the walk, since WriteItem makes each file path relative to it.
    m_strProjectPath = StoredFormOfText(projectPath);

    // The text is complete in memory before the file is opened, so the file is not truncated until
    // there is something to put in it.
    std::string out;
    // Read relies on this order: the header first, any second line, then the format as the third.
    // The blank lines are skipped there and serve the human reader.
    WriteLine(out, "#Corvane Studio Project File");
    WriteLine(out, "#Corvane Studio Generated File - Do Not Modify!");
    CString format;
    format.Format("#Format %s %d.%d", "Version", 55, 0);
    WriteLine(out, format);
    WriteLine(out, "");
    WriteLine(out, "#AST Signature=" + document->GetSignature());
    const CPropertyList& properties = document->GetProperties();
    for (POSITION pos = properties.GetHeadPosition(); pos != nullptr;) {
        const CProjectProperty* property = properties.GetNext(pos);
        CString text;
        text.Format("%s%s %s", "#Prop ", property->m_strName.GetString(),
                    property->m_strValue.GetString());
        WriteLine(out, text);
    }
    WriteLine(out, "");

    m_pWriteRoot = nullptr;
    m_pWriteFolder = nullptr;
    // Each fixed folder is put out by a direct call first, and the walk then adds its contents.
    for (CProjectItemFolder* folder :
         {document->GetFilesFolder(), document->GetPagesFolder(), document->GetSitesFolder()}) {
        WriteItem(folder, this, &out, document);
        CProjectItemIterator(folder, kProjectKindAll).WalkTree(&WriteItem, this, &out, document);
    }
    m_pWriteRoot = nullptr;
    m_pWriteFolder = nullptr;

    // Truncates an existing file in place; to keep the old content until the new one is complete,
    // callers go through WriteReplacing, which passes a temporary path.
    const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return kProjectNotWritable;
    // write may take fewer bytes than offered, so the loop goes on from where it stopped; a call
    // interrupted by a signal is repeated.
    size_t done = 0;
    bool ok = true;
    while (done < out.size()) {
        const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        done += size_t(n);
    }
    // Forces the data to disk before WriteReplacing renames the file, so that the project's name
    // does not come to point at content still waiting to be stored.
    if (ok && ::fsync(fd) != 0)
        ok = false;
    // Some file systems report a failed write only on closing, so this result counts as well.
    if (::close(fd) != 0)
        ok = false;
    return ok ? kProjectOk : kProjectNotWritable;
}
