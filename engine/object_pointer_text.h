#pragma once
// Object references written into texts: an object variable's value, and any other text that
// names a live object and is read back later. Such a text is the object's address as exactly 16
// upper-case hexadecimal digits; it is never the "%p" form, which differs between C libraries
// (glibc writes a null pointer as "(nil)") and cannot be checked when read back.
//
// A text is turned back into an object only when it has that exact form and the object is still
// registered in the process-wide table of live objects: an owner registers an object when it
// hands out its text and unregisters it before deleting it, so a stale or forged text yields null.
//
// Thread-safe: the table has its own lock.

#include <cstdint>

#include "foundation/text.h"

constexpr uint32_t kObjectPointerTextLength = 16;

// The 16-digit text of the address (a null pointer gives sixteen zeros).
void FormatObjectPointerText(const void* object, CText* out);

// Adds the object to the table of live objects (a null pointer is ignored).
void RegisterLiveObject(const void* object);
// Removes it; the texts that name it read back as null from now on.
void UnregisterLiveObject(const void* object);
bool IsLiveObject(const void* object);

// The registered object that the bytes name, or null: the bytes must be exactly 16 hexadecimal
// digits (either case) naming a non-null address that is in the table.
void* ParseObjectPointerText(const char* bytes, uint32_t length);
void* ParseObjectPointerText(const CText& text);
