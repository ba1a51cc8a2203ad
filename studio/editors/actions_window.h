#pragma once
// CActionsWindow: the form view that shows one file's actions as a tree and owns the file's
// action items; CZAFActionsWindow is the one of an application file.
//
// GUI thread only.

#include "platform/afx/form_view.h"
#include "studio/services/shell_services.h"

class CActionItem;
class CActionTreeCtrl;
class CZeltaActionDocument;

class CActionsWindow;
class CZAFActionsWindow;
