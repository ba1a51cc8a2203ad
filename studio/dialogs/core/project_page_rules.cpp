/*
 * Counts project items and turns a file's status into display texts. ReadFileStatusTexts converts
 * the path, queries the file once and passes the results to FileSizeText and FileTimeText, while
 * the counts come from the folder itself or from a masked walk.
 */
#include "studio/dialogs/core/project_page_rules.h"

#include <sys/stat.h>

#include <string>

#include "base/paths.h"
#include "platform/core/afx_time.h"
#include "studio/workspace/core/project_item.h"

namespace corvane::dialogs {

int CountFolderItems(const CProjectItemFolder& folder) {
    return folder.CountDescendants();
}

int CountProjectItems(CProjectItemFolder& root) {
    int count = 0;
    CProjectItemIterator walk(&root, kProjectCountMask);
    for (CProjectItem* item = walk.First(); item != nullptr; item = walk.Next())
        ++count;
    return count;
}

CString FileSizeText(int64_t size, const CString& format) {
    // The step through uint32_t drops the high half: 4294967301 shows as 5, and 3000000000 as
    // -1294967296.
    const auto low = static_cast<int32_t>(static_cast<uint32_t>(size));
    CString text = format;
    const int at = text.Find("%d");
    // A format without "%d" comes back unchanged, with no size in it.
    if (at < 0)
        return text;
    return text.Left(at) + CString(std::to_string(low).c_str()) + text.Mid(at + 2);
}

CString FileTimeText(time_t when) {
    return CTime(when).Format("%x %X");
}

FileStatusTexts ReadFileStatusTexts(const CString& path, const CString& sizeFormat) {
    FileStatusTexts texts;
    struct stat status {};
    const std::string native = ToNativePath(std::string(path));
    // An empty native path counts as unreadable, like a failed stat.
    if (native.empty() || ::stat(native.c_str(), &status) != 0)
        return texts;
    texts.readable = true;
    texts.size = FileSizeText(static_cast<int64_t>(status.st_size), sizeFormat);
    texts.modified = FileTimeText(status.st_mtime);
    return texts;
}

}  // namespace corvane::dialogs
