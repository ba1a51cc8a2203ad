#pragma once
// The recent-file list: most recent first, kept in the profile section "Recent File List" as
// "File1", "File2", ... and shown in the menu in place of the item ID_FILE_MRU_FIRST.
//
// GUI thread only.

#include <vector>

#include "platform/core/afx_string.h"

class CCmdUI;

class CRecentFileList {
public:
    CRecentFileList(UINT nStart, LPCSTR lpszSection, LPCSTR lpszEntryFormat, int nSize,
                    int nMaxDispLen = 40);
    virtual ~CRecentFileList() = default;

    int GetSize() const { return static_cast<int>(m_files.size()); }
    int GetMaxSize() const { return m_nSize; }
    CString operator[](int nIndex) const;
    // Moves the path to the top (an empty path is ignored). Paths compare with '\\' and '/' as
    // the same separator, so a file is listed once whichever form named it.
    virtual void Add(LPCSTR lpszPathName);
    virtual void Remove(int nIndex);
    virtual void ReadList();
    virtual void WriteList();
    // Replaces the recent-file items of the menu with the list ("&1 path", with '/' separators,
    // ...); with an empty
    // list the first item stays, disabled.
    virtual void UpdateMenu(CCmdUI* pCmdUI);

private:
    UINT m_nStart;
    CString m_strSectionName;
    CString m_strEntryFormat;
    int m_nSize;
    std::vector<CString> m_files;
};
