#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dom::internal {

// Appends UTF-8 text (as expat delivers it) as Windows-1252 bytes: code points up to U+00FF
// become the byte of the same value, the characters of the 0x80-0x9F row of Windows-1252 become
// that byte. Returns false at the first character that has no byte, with its code point in
// `unmappable` (0xFFFFFFFF for a broken sequence); `out` then holds a partial result.
bool appendWindows1252(std::string& out, const char* text, size_t length, uint32_t& unmappable);

}  // namespace dom::internal
