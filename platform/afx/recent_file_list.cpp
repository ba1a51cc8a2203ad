/*
 * Keeps a most-recent-first list of file paths, stores it in the application's profile and shows
 * it as menu items. ReadList fills the list from numbered profile entries, Add and Remove change
 * it in memory, and WriteList puts it back, so a change lasts only once WriteList has run. Add and
 * ReadList both compare paths through SameFile, which keeps one file from taking two places.
 * UpdateMenu rebuilds the items from the list at each call.
 */
#include "platform/afx/recent_file_list.h"

#include <QAction>
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/afx/menu.h"
#include "platform/afx/win_app.h"

// A negative size becomes 0, and with that Add and ReadList keep nothing. The last argument is
// ignored, so menu paths are not shortened.
CRecentFileList::CRecentFileList(UINT nStart, LPCSTR lpszSection, LPCSTR lpszEntryFormat, int nSize,
                                 int)
    : m_nStart(nStart),
      m_strSectionName(lpszSection),
      m_strEntryFormat(lpszEntryFormat),
      m_nSize(std::max(0, nSize)) {}

CString CRecentFileList::operator[](int nIndex) const {
    if (nIndex < 0 || nIndex >= GetSize())
        return CString();
    return m_files[static_cast<size_t>(nIndex)];
}

namespace {

// The path with '/' for every separator, runs of them as one: the stored form ('\\') and the
// native form ('/') of one file compare equal.
std::string Unified(const CString& path) {
    // For example, a\\b//c becomes a/b/c. Letter case is kept, so names that differ only in case
    // count as two files.
    std::string out;
    for (const char* at = path.GetString(); *at != '\0'; ++at) {
        const char c = *at == '\\' ? '/' : *at;
        if (c != '/' || out.empty() || out.back() != '/')
            out.push_back(c);
    }
    return out;
}

bool SameFile(const CString& a, const CString& b) {
    return Unified(a) == Unified(b);
}

}  // namespace

void CRecentFileList::Add(LPCSTR lpszPathName) {
    if (lpszPathName == nullptr || *lpszPathName == '\0' || m_nSize == 0)
        return;
    const CString path(lpszPathName);
    // Erasing the old entry before inserting moves a known file to the top instead of repeating
    // it, and the newest spelling of the path wins.
    m_files.erase(std::remove_if(m_files.begin(), m_files.end(),
                                 [&](const CString& listed) { return SameFile(listed, path); }),
                  m_files.end());
    m_files.insert(m_files.begin(), path);
    if (GetSize() > m_nSize)
        m_files.resize(static_cast<size_t>(m_nSize));
}

void CRecentFileList::Remove(int nIndex) {
    if (nIndex < 0 || nIndex >= GetSize())
        return;
    m_files.erase(m_files.begin() + nIndex);
}

namespace {

// "File%d" with 3 gives "File3". The number is spliced in by hand, so any other percent sign in
// the format stays literal; without %d it goes at the end.
CString EntryName(const CString& format, int number) {
    // The format holds one %d (the class library's "File%d").
    const int at = format.Find("%d");
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", number);
    if (at < 0)
        return format + digits;
    return format.Left(at) + digits + format.Mid(at + 2);
}

}  // namespace

void CRecentFileList::ReadList() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    m_files.clear();
    for (int i = 0; i < m_nSize; ++i) {
        const CString value =
            app->GetProfileString(m_strSectionName, EntryName(m_strEntryFormat, i + 1), "");
        // Empty and repeated entries are skipped and later ones move up: if File2 is empty, File3
        // becomes the second file.
        const bool listed = std::any_of(m_files.begin(), m_files.end(),
                                        [&](const CString& file) { return SameFile(file, value); });
        if (!value.IsEmpty() && !listed)
            m_files.push_back(value);
    }
}

void CRecentFileList::WriteList() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    // The section holds exactly the current list.
    app->WriteProfileString(m_strSectionName, nullptr, nullptr);
    for (int i = 0; i < GetSize(); ++i)
        app->WriteProfileString(m_strSectionName, EntryName(m_strEntryFormat, i + 1),
                                m_files[static_cast<size_t>(i)]);
}

void CRecentFileList::UpdateMenu(CCmdUI* pCmdUI) {
    CMenu* menu = pCmdUI->m_pMenu;
    if (menu == nullptr) {
        pCmdUI->Enable(GetSize() > 0);
        return;
    }
    const UINT first = ID_FILE_MRU_FIRST + m_nStart;
    if (m_files.empty()) {
        // Keep the first item, disabled, as its placeholder.
        for (int i = 1; i < m_nSize; ++i)
            menu->DeleteMenu(first + static_cast<UINT>(i), MF_BYCOMMAND);
        pCmdUI->Enable(FALSE);
        return;
    }
    // Removes the ids of a full list, not just of the current one, since an earlier update may
    // have inserted more items.
    for (int i = 0; i < m_nSize; ++i)
        menu->DeleteMenu(first + static_cast<UINT>(i), MF_BYCOMMAND);
    for (int i = 0; i < GetSize(); ++i) {
        // Shown with '/' as the system writes paths; an '&' of the name is no mnemonic.
        std::string shown;
        for (char c : Unified(m_files[static_cast<size_t>(i)])) {
            shown.push_back(c);
            if (c == '&')
                shown.push_back('&');
        }
        CString text;
        text.Format("&%d %s", i + 1, shown.c_str());
        // With the placeholder at position 5 and three files, the items land at 5, 6 and 7, and
        // m_nIndex ends at 7.
        menu->InsertMenu(pCmdUI->m_nIndex + static_cast<UINT>(i), MF_STRING | MF_BYPOSITION,
                         first + static_cast<UINT>(i), text);
    }
    // The update loop continues after the inserted items.
    pCmdUI->m_nIndex += static_cast<UINT>(GetSize()) - 1;
    pCmdUI->m_nIndexMax = menu->GetMenuItemCount();
    pCmdUI->m_bEnableChanged = TRUE;
}
