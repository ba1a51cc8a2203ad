#pragma once
// The Data Sources and Objects folders of a project are not stored in the project file: they
// hold one item per data source and object that the project's application files and actions
// use, counted by the number of uses and marked (kProjectItemUnresolved) when the data source is
// not defined on this machine or the object cannot be located. The project document builds,
// merges and releases them (project_document.h); the helpers here turn dependency lists into
// items, check them and resolve them on request.
//
// Items built here are reference counted (kProjectItemRefCounted) and owned by whoever holds
// the list until they are merged into the tree.
//
// GUI thread only.

#include "platform/core/afx_string.h"
#include "platform/win32/win_defs.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/command_ids.h"
#include "studio/workspace/core/project_item.h"

class TDependencyList;

// Messages 611, 612 and 614.
extern const char kLocateObjectQuestion[];
extern const char kDefineDataSourceQuestion[];
extern const char kDependencyNotResolvedMessage[];

// What the Objects tab's view does for the resolution of an object; the view derives from this
// as well as from its window class and is found by dynamic_cast.
class CObjectViewOps {
public:
    virtual ~CObjectViewOps() = default;
    // The handler's own add-objects dialog; the objects chosen go to the Objects tab.
    virtual BOOL AddObjectsWithHandler(const CString& handler) = 0;
};

// One new item per data-source or object dependency, in list order, appended to out; with
// resolve each is checked, with unique one equal to an item already in out is dropped. The
// number of items in out.
int BuildDependencyItems(const TDependencyList& dependencies, CProjectItemList& out, BOOL resolve,
                         BOOL unique);
// Sets or clears kProjectItemUnresolved of an object or data-source item: 1, 0 for any other.
int ResolveDependencyItem(CProjectItem* item);
// The unresolved-dependencies dialog with the items, unless the project is loading quietly, the
// list is empty or the user switched the warning off.
void ShowUnresolvedWarning(const CProjectItemList& items);
// The Resolve Dependency command on an unresolved item: offers to locate the object or define
// the data source, checks the item again and tells the views, or the user when it still fails.
void ResolveDependency(CProjectItem* item);
// Deletes the items of the list and empties it.
void DeleteDependencyItems(CProjectItemList& items);
