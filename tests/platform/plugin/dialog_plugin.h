#pragma once
// What the host's tests and the dialog plug-in module agree on.

#include "platform/win32/win_defs.h"

class CWnd;

constexpr UINT kPluginDialogId = 31501;
constexpr UINT kPluginNameEdit = 1001;
// Answered instead of showing anything when the module has a GUI layer of its own.
constexpr int kPluginNotShared = -2;

// The module's entry points, found with dlsym.
using PluginAskToSaveFn = int (*)(HWND owner);
using PluginAskForNameFn = int (*)(HWND owner, char* name, int size);
using PluginWindowOfFn = CWnd* (*)(HWND window);
