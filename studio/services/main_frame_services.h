#pragma once
// What the windows below the shell ask of the studio's main frame: its status bar, its docking
// workspace window and the source-control commands it runs over the project. The shell's main
// frame implements it; the windows find it through MainFrameServices(), as they cannot know the
// frame's own class above them.
//
// GUI thread only.

#include <vector>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "studio/shell/core/command_ids.h"

class CActionItem;
class CActionMatch;
class CWnd;
class SECStatusBar;

namespace corvane::shell {

class CSearchDialog;
class CSourceControlClient;
class CWorkspaceWindowBase;
struct CPaletteEntry;

class CMainFrameServices {
public:
    virtual ~CMainFrameServices() = default;

    // Status bar text of a pane (null: "Ready").
    virtual void SetStatusText(LPCSTR lpszText, int pane) = 0;
    // Opens the modeless find (replace) dialog, closing the other one, or brings up the open one.
    // pTarget: the edit control or view to search, null for the open documents; a non-zero a or
    // b asks for the dialog even when the project has no files.
    virtual void ShowFindDialog(int a, CWnd* pTarget, int b) {
        (void)a;
        (void)pTarget;
        (void)b;
    }
    virtual void ShowReplaceDialog(int a, CWnd* pTarget, int b) {
        (void)a;
        (void)pTarget;
        (void)b;
    }
    // The find and replace dialogs stop searching in the window, which goes away.
    virtual void ForgetSearchTarget(CWnd* pWnd) { (void)pWnd; }
    // Both dialogs forget the action item as their last match: its editors are going away.
    virtual void ForgetActionItem(CActionItem* pItem) { (void)pItem; }
    // A find or replace dialog destroyed itself; the frame forgets its pointer.
    virtual void OnSearchDialogClosed(CSearchDialog* pDialog) { (void)pDialog; }
    // The text the find dialogs start with; setting it keeps its first line.
    virtual CString GetFindString() const { return CString(); }
    virtual void SetFindString(LPCSTR lpszText) { (void)lpszText; }
    // Whether activating the studio checks the open documents against their files on disk. The
    // Replace dialog turns it off while its own edits change documents and files.
    virtual BOOL IsDiskCheckOn() const { return TRUE; }
    virtual void SetDiskCheck(BOOL bOn) { (void)bOn; }
    // TRUE without a project or when the project holds no item.
    virtual BOOL IsProjectEmpty() { return TRUE; }
    virtual SECStatusBar& GetStatusBar() = 0;
    // Gives the text to the active HTML or text view, or to the e-mail body's edit control.
    virtual void InsertTextInActiveView(LPCSTR lpszText) { (void)lpszText; }
    // The docking workspace window; null before it is made.
    virtual CWorkspaceWindowBase* GetWorkspaceWindow() const = 0;
    // Shows or hides the properties window.
    virtual void ShowPropertyWindow(BOOL bShow) { (void)bShow; }
    // Shows the properties window when hidden, hides it when shown.
    virtual void TogglePropertyWindow() {}
    // The properties window shows a find match on one of its properties.
    virtual void ShowPropertyMatch(const CActionMatch& match) { (void)match; }
    // Offers to add a file just saved under a new name to the open project.
    virtual void OfferToAddFileToProject(LPCSTR lpszPath) = 0;

    // ---- The actions palette's current tool (32820 the pointer, 32821 to 32848 a kind) ----
    virtual UINT GetSelectedActionTool() const { return ID_PALETTE_SELECT; }
    virtual void SetSelectedActionTool(UINT nID) { (void)nID; }
    // The Actions bar's entry of the current tool; null for the pointer.
    virtual CPaletteEntry* GetSelectedPaletteEntry() { return nullptr; }

    // ---- Source control ----
    // Null when the program has no source-control client.
    virtual CSourceControlClient* GetSourceControl() const = 0;
    // Starts the provider and opens the project file's source-control project. 1 connected (or
    // no project to open), 0 cancelled or failed, -1 the project is unknown or the project file
    // is not under source control in it. Every text may be null.
    virtual int ConnectSourceControl(LPCSTR providerName, LPCSTR projectPath, LPCSTR user,
                                     LPCSTR projectName, LPCSTR auxPath, BOOL createIfNew,
                                     BOOL silent, BOOL force) = 0;
    virtual BOOL CloseSourceControlProject() = 0;
    // The command of an SCC number (0 get, 1 check out, 2 check in, 3 undo, 4 add, 5 remove).
    virtual void DoSccCommand(int number) = 0;
    // The project files a command works on, in project-tree order, and one check mark per file
    // (plus a spare) for those selected in the tree; the number of files.
    virtual int CollectSccFiles(int number, CStringList& files, std::vector<LONG>* pChecked,
                                BOOL askProvider) = 0;
    // TRUE when the operation succeeded, was cancelled or had nothing to do; FALSE after an
    // error message.
    virtual BOOL CheckOutFiles(const CStringList& files, LONG* pChecked, BOOL showDialog,
                               BOOL reloadModified) = 0;
    virtual BOOL CheckInFiles(const CStringList& files, LONG* pChecked, BOOL showDialog,
                              BOOL reloadModified) = 0;
    virtual BOOL AddFilesToSourceControl(const CStringList& files, LONG* pChecked,
                                         BOOL reloadModified) = 0;
};

// The main window as the main frame's services; null when there is none or it offers none.
CMainFrameServices* MainFrameServices();

}  // namespace corvane::shell
