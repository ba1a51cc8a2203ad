#pragma once
// The test data sources for sources that also see the window layer: the driver manager's headers
// name some types as the window layer does, so those names are set aside while they are read.
// Include it after the window layer's headers: the driver manager's also define BOOL as a macro.

#define HWND OdbcHWND
#define HINSTANCE OdbcHINSTANCE
#define ULONG OdbcULONG
#define WCHAR OdbcWCHAR
#define LPWSTR OdbcLPWSTR
#define LPCWSTR OdbcLPCWSTR
#include "data/odbc_test_support.h"
#undef HWND
#undef HINSTANCE
#undef ULONG
#undef WCHAR
#undef LPWSTR
#undef LPCWSTR
