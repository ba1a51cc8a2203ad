// File > Convert Text File: rewrites the meta tags of older text files in the current syntax,
// keeping each unconverted file beside the converted one under the extension ".old".

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "base/paths.h"
#include "foundation/text.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/cmd_target.h"
#include "platform/afx/common_dialogs.h"
#include "storage/converters/z3_tags_converter.h"
#include "storage/disk_file.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/core/file_operations.h"
#include "studio/shell/core/registry_values.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/shell_resources.h"
#include "studio/texteditor/core/message_queue.h"

namespace {

// The file layer's label of the conversion's reads and writes.
constexpr uint32_t kConversionTag = ('c' << 24) | ('o' << 16) | ('n' << 8) | 'v';

// The dialog's name buffer: 2047 characters of names and the terminator.
constexpr DWORD kNameBufferSize = 2048;

void Report(UINT nID, const CString& path, UINT icon = MB_ICONEXCLAMATION) {
    CString text;
    text.Format(CString(MAKEINTRESOURCE(nID)), static_cast<LPCSTR>(path));
    AfxMessageBox(text, icon);
}

CString NameOf(const CString& path) {
    const int cut = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    return cut < 0 ? path : path.Mid(cut + 1);
}

bool Exists(const std::string& native) {
    struct stat info;
    return ::lstat(native.c_str(), &info) == 0;
}

enum class ReadResult { kRead, kEmpty, kCannotOpen, kNoMemory };

ReadResult ReadWholeFile(const CString& path, CText& text) {
    const std::string native = ToNativePath(static_cast<LPCSTR>(path));
    struct stat info;
    if (native.empty() || ::stat(native.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return ReadResult::kCannotOpen;
    if (info.st_size == 0) {
        // The file layer refuses to read nothing; an empty file is told apart here.
        return ::access(native.c_str(), R_OK) == 0 ? ReadResult::kEmpty : ReadResult::kCannotOpen;
    }
    TDataFile file;
    const CText name(native.c_str());
    if (file.Open(&name, TDiskFile::kModeReadAll) != 0)
        return ReadResult::kCannotOpen;
    const uint32_t size = file.GetSize();
    std::vector<char> bytes;
    try {
        bytes.resize(size_t(size) + 1, '\0');
    } catch (const std::bad_alloc&) {
        file.Close();
        return ReadResult::kNoMemory;
    }
    const bool read = file.ReadAt(kConversionTag, 0, size, bytes.data()) == 0;
    file.Close();
    if (!read)
        return ReadResult::kCannotOpen;
    if (size == 0)
        return ReadResult::kEmpty;
    return text.AssignBytes(bytes.data(), size) ? ReadResult::kRead : ReadResult::kNoMemory;
}

// Writes the text to a new file beside the path with the path's permission bits; the new
// file's path, or empty after a failure (nothing left behind).
CString WriteBeside(const CString& path, const CText& text) {
    CString temporary;
    MakeTempFileName(path, temporary);
    if (temporary.IsEmpty())
        return CString();
    const std::string nativeTemporary = ToNativePath(static_cast<LPCSTR>(temporary));
    TDataFile file;
    const CText name(nativeTemporary.c_str());
    bool written = file.Open(&name, TDiskFile::kModeCreateUpdate) == 0;
    if (written && text.GetCharCount() > 0)
        written = file.WriteAt(kConversionTag, 0, text.GetCharCount(), text.GetString()) == 0;
    if (written)
        written = file.Sync() == 0;
    file.Close();
    struct stat info;
    if (written && ::stat(ToNativePath(static_cast<LPCSTR>(path)).c_str(), &info) == 0)
        written = ::chmod(nativeTemporary.c_str(), info.st_mode & 07777) == 0;
    if (!written) {
        ::unlink(nativeTemporary.c_str());
        return CString();
    }
    return temporary;
}

}  // namespace

CString TextConversionBackupName(LPCSTR lpszPath) {
    const CString path(lpszPath);
    const int dot = path.ReverseFind('.');
    const int separator = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    // A dot that starts the name (".profile") or sits in a folder name is no extension.
    if (dot <= separator + 1)
        return path + ".old";
    return path.Left(dot) + ".old";
}

int ConvertTextFile(LPCSTR lpszPath) {
    const CString path(lpszPath != nullptr ? lpszPath : "");
    const CString backup = TextConversionBackupName(path);
    const std::string native = ToNativePath(static_cast<LPCSTR>(path));
    const std::string nativeBackup = ToNativePath(static_cast<LPCSTR>(backup));
    if (!path.IsEmpty() && !native.empty() && Exists(nativeBackup)) {
        Report(IDS_CONVERT_BACKUP_EXISTS, NameOf(backup));
        return 1;
    }

    CText text;
    switch (ReadWholeFile(path, text)) {
        case ReadResult::kRead:
            break;
        case ReadResult::kEmpty:
            // Nothing to convert: said so, rather than leaving the user to guess.
            Report(IDS_CONVERT_EMPTY_SOURCE, path);
            return 1;
        case ReadResult::kNoMemory:
            Report(IDS_CONVERT_NO_MEMORY, path);
            return 1;
        case ReadResult::kCannotOpen:
            Report(IDS_CONVERT_CANNOT_OPEN, path);
            return 1;
    }
    {
        MessageQueue notes;
        CZ3TagsConverter converter(&notes);
        if (converter.Convert(&text) != 0) {
            Report(IDS_CONVERT_FAILED, path);
            return 1;
        }
        MessageObject note;
        while (notes.TakeNext(note)) {
        }
    }

    const CString temporary = WriteBeside(path, text);
    if (temporary.IsEmpty()) {
        Report(IDS_CONVERT_CANNOT_WRITE, path);
        return 1;
    }
    const std::string nativeTemporary = ToNativePath(static_cast<LPCSTR>(temporary));
    // A second name for the original first: link fails when the backup name is taken, even by
    // a file made since the test above, and the original never leaves its own name until the
    // converted file replaces it.
    if (::link(native.c_str(), nativeBackup.c_str()) != 0) {
        const int error = errno;
        ::unlink(nativeTemporary.c_str());
        if (error == EEXIST)
            Report(IDS_CONVERT_BACKUP_EXISTS, NameOf(backup));
        else
            Report(IDS_CONVERT_CANNOT_WRITE, path);
        return 1;
    }
    if (::rename(nativeTemporary.c_str(), native.c_str()) != 0) {
        ::unlink(nativeBackup.c_str());
        ::unlink(nativeTemporary.c_str());
        Report(IDS_CONVERT_CANNOT_WRITE, path);
        return 1;
    }
    return 0;
}

void CMainFrame::OnConvertTextFile() {
    const CString title(MAKEINTRESOURCE(IDS_CONVERT_TITLE));
    const CString filter(MAKEINTRESOURCE(IDS_CONVERT_FILTER));
    CFileDialog dialog(TRUE, nullptr, nullptr,
                       OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST, filter, this);
    dialog.m_ofn.lpstrTitle = title;
    std::vector<char> names(kNameBufferSize, '\0');
    dialog.m_ofn.lpstrFile = names.data();
    dialog.m_ofn.nMaxFile = kNameBufferSize - 1;
    CString folder;
    LoadLastDirectory(folder);
    if (!folder.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = folder;

    if (dialog.DoModal() != IDOK) {
        if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL)
            AfxMessageBox(IDS_CONVERT_TOO_MANY, MB_ICONEXCLAMATION);
        return;
    }
    SaveLastDirectory(dialog.GetPathName());

    int converted = 0;
    {
        CWaitCursor wait;
        for (POSITION pos = dialog.GetStartPosition(); pos != nullptr;) {
            if (ConvertTextFile(dialog.GetNextPathName(pos)) != 0)
                break;
            ++converted;
        }
    }
    if (converted > 0) {
        CString text;
        text.Format(CString(MAKEINTRESOURCE(IDS_CONVERT_DONE)), converted);
        AfxMessageBox(text, MB_ICONINFORMATION);
    }
}
