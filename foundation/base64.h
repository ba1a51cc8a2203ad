#pragma once
// Base64 with the standard alphabet (A-Z, a-z, 0-9, "+", "/") and "=" fill, as MIME bodies and
// the HTTP Authorization header carry it.

#include <cstddef>
#include <string>

// Characters EncodeBase64 writes for count bytes: four per group of three (the last group
// rounded up) and a CR LF after every 57 bytes.
size_t Base64EncodedSize(size_t count);

// MIME form: a CR LF after every 76 characters of whole groups, so a multiple of 57 bytes ends
// with CR LF while a padded last group gets none. destination must hold Base64EncodedSize(count)
// characters and is not terminated. The number of characters written.
size_t EncodeBase64(const void* bytes, size_t count, char* destination);

// The same characters on one line, without any line break.
std::string EncodeBase64Line(const void* bytes, size_t count);
