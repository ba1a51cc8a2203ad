#pragma once
// The font faces a screen device context offers, for the pickers that list fixed-pitch faces:
// fontconfig's monospaced families, as the desktop's own font tools list them.
//
// Thread-safe: each call asks fontconfig afresh.

#include <string>
#include <vector>

namespace corvane::gdi {

// The first family name of every monospaced font, once each, in fontconfig's order.
std::vector<std::string> FixedPitchFaceNames();

}  // namespace corvane::gdi
