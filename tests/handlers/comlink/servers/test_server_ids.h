#pragma once
// The classes, interfaces and library of comlink's test server, shared by the server module and
// the tests that register and use it.

#include "platform/com/com_types.h"

namespace comlink_test {

// "Comlink.Widget": registered with a type library (versions 1.0, 1.a and 2.0).
inline constexpr CLSID kWidgetClass = {
    0x6A1D0001, 0x51C3, 0x4E0B, {0x9A, 0x11, 0x20, 0x61, 0x70, 0x00, 0x00, 0x01}};
inline constexpr char kWidgetClassText[] = "6A1D0001-51C3-4E0B-9A11-206170000001";
// "Comlink.Bare": no type library registered; its objects describe themselves.
inline constexpr CLSID kBareClass = {
    0x6A1D0002, 0x51C3, 0x4E0B, {0x9A, 0x11, 0x20, 0x61, 0x70, 0x00, 0x00, 0x02}};
// "Comlink.Gadget": a second co-class of the library.
inline constexpr CLSID kGadgetClass = {
    0x6A1D0003, 0x51C3, 0x4E0B, {0x9A, 0x11, 0x20, 0x61, 0x70, 0x00, 0x00, 0x03}};
// An old class that is treated as the widget.
inline constexpr CLSID kOldWidgetClass = {
    0x6A1D0004, 0x51C3, 0x4E0B, {0x9A, 0x11, 0x20, 0x61, 0x70, 0x00, 0x00, 0x04}};
// "Comlink.Calls": an object whose members take and give every kind of value; no type library.
inline constexpr CLSID kCallsClass = {
    0x6A1D0006, 0x51C3, 0x4E0B, {0x9A, 0x11, 0x20, 0x61, 0x70, 0x00, 0x00, 0x06}};
inline constexpr GUID kLibrary = {
    0x6A1D0100, 0x51C3, 0x4E0B, {0x9A, 0x11, 0x20, 0x61, 0x70, 0x00, 0x01, 0x00}};
inline constexpr char kLibraryText[] = "{6A1D0100-51C3-4E0B-9A11-206170000100}";
inline constexpr IID kWidgetInterface = {
    0x6A1D0201, 0x51C3, 0x4E0B, {0x9A, 0x11, 0x20, 0x61, 0x70, 0x00, 0x02, 0x01}};
inline constexpr IID kOtherInterface = {
    0x6A1D0202, 0x51C3, 0x4E0B, {0x9A, 0x11, 0x20, 0x61, 0x70, 0x00, 0x02, 0x02}};
inline constexpr IID kPlainInterface = {
    0x6A1D0203, 0x51C3, 0x4E0B, {0x9A, 0x11, 0x20, 0x61, 0x70, 0x00, 0x02, 0x03}};
inline constexpr IID kBareInterface = {
    0x6A1D0204, 0x51C3, 0x4E0B, {0x9A, 0x11, 0x20, 0x61, 0x70, 0x00, 0x02, 0x04}};
inline constexpr GUID kPointRecord = {
    0x6A1D0301, 0x51C3, 0x4E0B, {0x9A, 0x11, 0x20, 0x61, 0x70, 0x00, 0x03, 0x01}};

// Indexes of the library's types.
enum TypeIndex : int {
    kColourEnum = 0,
    kPointRecordType,
    kPointAlias,
    kHandleAlias,
    kPlainType,
    kOtherType,
    kWidgetType,
    kWidgetCoClass,
    kGadgetCoClass,
};

// The references of the counting object made last (-1 once it is gone).
using CounterReferencesExport = long (*)();

}  // namespace comlink_test

extern "C" {
// The server's live objects.
using ServerObjectCountExport = long (*)();
}
