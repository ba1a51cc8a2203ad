#pragma once
// The value rules of the object pages: an attribute's shown value by its value kind, and the
// text of an object's thread safety.
//
// Thread-safe (no state).

#include <cstdint>

#include "platform/core/afx_string.h"

namespace MetaObj {
class CObjectProperty;
}

namespace corvane::dialogs {

// Value kinds of an object's attribute.
constexpr uint32_t kObjectValueText = 1;
constexpr uint32_t kObjectValueNumber = 2;

// The text value for kind 1, the number in decimal for kind 2, empty for any other kind.
CString ObjectDetailValue(const MetaObj::CObjectProperty& property);

// The string of an object's thread safety: "No" (2141) for 0, "Yes" (2140) for 1, "Unknown"
// (2139) for anything else.
constexpr UINT kThreadSafeUnknownTextId = 2139;
constexpr UINT kThreadSafeYesTextId = 2140;
constexpr UINT kThreadSafeNoTextId = 2141;
UINT ThreadSafetyTextId(uint32_t value);

}  // namespace corvane::dialogs
