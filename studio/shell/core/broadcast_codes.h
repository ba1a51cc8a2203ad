#pragma once
// The vocabulary of the studio's in-process notifications, and what a window-free layer calls to
// send one: the window library's broadcast service implements the sink, so a core that announces
// a change needs no window. The codes' families and data are described beside each code. Every
// code has one name, here (they travel in BroadcastMessage, window_messages.h): a new one takes a
// free number; tests/layering/check_command_ids.py refuses a bare code elsewhere and a second
// name for one.

#include "platform/win32/win_defs.h"
#include "studio/shell/core/window_messages.h"

class CWnd;

// The codes in use, by family: 0x10xx project, workspace and source control; 0x17B3 editor
// view setting; 0x185x progress of long operations; 0x20xx current workspace item; 0x60xx
// actions and data sources; 0x61xx sites; 0x70xx documents; 0x90xx class-file editing.
enum BroadcastCode : UINT {
    kBroadcastProjectItemOpened = 0x1001,
    kBroadcastProjectItemsAdded = 0x1002,
    kBroadcastProjectItemLabelEdited = 0x1003,
    kBroadcastProjectItemChanged = 0x1004,
    // Project items were deleted; the class file's methods view sends it after an edit command.
    kBroadcastProjectItemsDeleted = 0x1005,
    kBroadcastProjectSelectionChanged = 0x1006,
    kBroadcastProjectItemRenamed = 0x1007,
    kBroadcastProjectCreated = 0x1010,
    kBroadcastProjectOpened = 0x1011,
    kBroadcastProjectClosing = 0x1012,
    kBroadcastProject1013 = 0x1013,
    kBroadcastProjectSignatureModified = 0x1014,
    kBroadcastProjectSaved = 0x1015,
    // A download added items to a folder (data: a new CProjectItemList of carrier items, the
    // receiver deletes the items and the list); a downloaded file was removed (data: a new
    // CStringList holding its path, the receiver deletes it).
    kBroadcastFolderItemsDownloaded = 0x1016,
    kBroadcastDownloadedFileRemoved = 0x1017,
    kBroadcastSiteApplied = 0x1018,
    kBroadcastAddedToSourceControl = 0x1019,
    kBroadcastActionTree1020 = 0x1020,
    kBroadcastPropertiesCommand = 0x1021,
    kBroadcastSourceControlOpened = 0x1030,
    kBroadcastSourceControlClosed = 0x1031,
    kBroadcastSourceControlRefresh = 0x1032,
    kBroadcastSourceControlGotLatest = 0x1033,
    kBroadcastSourceControlCheckedIn = 0x1034,
    kBroadcastSourceControlCheckedOut = 0x1035,
    kBroadcastSourceControlUndoneCheckOut = 0x1036,
    kBroadcastSourceControlAdded = 0x1037,
    kBroadcastSourceControlRemoved = 0x1038,
    kBroadcastObjectItemAdded = 0x1050,
    kBroadcastObjectItemRemoving = 0x1051,
    // Sent only to the window that asked for an object's description, once it is built.
    kBroadcastObjectDescriptionBuilt = 0x1052,
    kBroadcastObjectView1054 = 0x1054,
    kBroadcastObjectView1055 = 0x1055,
    kBroadcastDataSourceProperties = 0x1070,
    kBroadcastDataSourceSelectionChanged = 0x1071,
    kBroadcastActionEditor1101 = 0x1101,
    kBroadcastActionEditor1102 = 0x1102,
    kBroadcastWordWrap = 0x17B3,
    // Progress of a long operation; a file transfer sends them as noted.
    kBroadcastProgressStart = 0x1850,
    kBroadcastProgressStep = 0x1851,              // a transfer: one full block moved
    kBroadcastProgressTransferComplete = 0x1852,  // a job ran through all its items
    kBroadcastProgressText = 0x1853,              // data: the text, valid during the call
    kBroadcastProgressComplete = 0x1854,          // a transfer: a file is done
    kBroadcastProgressReset = 0x1855,             // a transfer: a file begins
    kBroadcastProgressFinish = 0x1856,            // a transfer: a job ended early
    kBroadcastProjectViewActive = 0x2001,
    kBroadcastObjectViewActive = 0x2002,
    kBroadcastDataSourceViewActive = 0x2003,
    kBroadcastWorkspaceViewActive = 0x2004,
    kBroadcastEditorFocused = 0x2005,
    kBroadcastCurrentItem2006 = 0x2006,
    kBroadcastActionEditorActive = 0x2007,
    // The project is about to be edited (data: the view that edits it): the main frame shows
    // the workspace's project tab.
    kBroadcastShowWorkspace = 0x2011,
    kBroadcastDataSourceUndefined = 0x6000,
    kBroadcastDataSourceDefined = 0x6001,
    kBroadcastActionCurrent = 0x6002,
    kBroadcastActionPropertiesChanged = 0x6003,
    kBroadcastActionRenamed = 0x6004,
    kBroadcastWorkspace6005 = 0x6005,
    kBroadcastDataSourceSet = 0x6006,
    kBroadcastActionWrittenBack = 0x6007,
    kBroadcastSiteChosen = 0x6100,
    kBroadcastSiteCommand = 0x6101,
    kBroadcastApplicationFileOpening = 0x7000,
    kBroadcastApplicationFileOpened = 0x7001,
    kBroadcastFilePropertiesApplied = 0x7002,
    kBroadcastDocumentSaved = 0x7003,
    kBroadcastDocumentClosed = 0x7004,
    // Sent with the item when a dependency became resolved on request; the views refresh it.
    kBroadcastDependencyResolved = 0x7005,
    kBroadcastDebugFlagToggled = 0x7006,
    kBroadcastClassFile9002 = 0x9002,
    kBroadcastMethodRenamed = 0x9003,
    kBroadcastMethodDeleted = 0x9004,
    kBroadcastMethodSelectionChanged = 0x9005,
};

// Where a core hands its notifications; the broadcast service is the one in the program.
class CBroadcastSink {
public:
    // Delivers the code to its listeners, leaving out `exclude`; with `post` the datum must
    // outlive this call.
    virtual void Broadcast(UINT code, LPARAM data, BOOL post, CWnd* exclude = nullptr) = 0;
    // Delivers the code to one window whatever its registrations; nothing for a null window.
    virtual void SendToOneWindow(CWnd* window, UINT code, LPARAM data, BOOL post) = 0;

protected:
    ~CBroadcastSink() = default;
};
