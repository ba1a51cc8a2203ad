#pragma once
// The toolkit's workspace manager: named layouts of a frame's bars (where each bar docks or
// floats, its size and whether it shows), kept as one file per layout name in the
// "workspaces" folder of the configuration folder. The studio names its layout after the
// login name, so each user gets the layout left at the last close.
//
// A file holds a header line and the frame's QMainWindow::saveState bytes. Opening a layout
// needs the same bars (by id) to exist in the frame: bars the layout does not know keep their
// place.
//
// GUI thread only.

#include <string>

#include "platform/core/afx_object.h"
#include "platform/core/afx_string.h"

class CFrameWnd;

class SECWorkspaceManager : public CObject {
    DECLARE_DYNAMIC(SECWorkspaceManager)
public:
    SECWorkspaceManager() = default;

    // The frame whose bars are saved and restored; the application's main window when null.
    void SetFrameWnd(CFrameWnd* pFrame) { m_pFrame = pFrame; }
    CFrameWnd* GetFrameWnd() const;
    // The Windows version's registry key of the layouts; kept for the callers that set it.
    void SetRegistryKey(LPCSTR lpszKey) { m_strRegistryKey = lpszKey; }
    CString GetRegistryKey() const { return m_strRegistryKey; }

    BOOL WorkspaceExists(LPCSTR lpszName) const;
    // A new, empty layout; FALSE when the name is taken or unusable, or nothing could be
    // written.
    BOOL AddWorkspace(LPCSTR lpszName);
    // Stores the frame's current arrangement under the name (the layout is made if missing).
    BOOL SaveWorkspace(LPCSTR lpszName);
    // Arranges the frame's bars as stored. An empty layout changes nothing. FALSE when the
    // layout is missing or damaged, or there is no frame; the bars are then left as they were.
    BOOL OpenWorkspace(LPCSTR lpszName);
    // The name of the layout last opened or saved, empty before.
    CString GetCurrentWorkspace() const { return m_strCurrent; }

    // The file of a layout name (names are encoded so any name makes one file name in the
    // folder); empty for an empty name.
    static std::string WorkspaceFile(LPCSTR lpszName);

private:
    CFrameWnd* m_pFrame = nullptr;
    CString m_strRegistryKey;
    CString m_strCurrent;
};
