#pragma once
// Small conversions between the class library's strings, the foundation's texts, wide strings
// and character buffers, and the rewriting of line ends between the editor's form and the form
// stored on disk. They keep no state and may be called from any thread.

#include <cstddef>

#include "foundation/md5.h"
#include "foundation/text.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "platform/win32/win_defs.h"

using WCHAR = char16_t;

void CopyStringToText(const CString& from, CText& to);
// An empty text gives an empty string. The string ends at the text's terminator: a text read from
// a file may count its terminator in its length.
void CopyTextToString(const CText& from, CString& to);
CString ToCString(const CText& text);
CText ToCText(const CString& text);
// At most size - 1 characters and a NUL; with size below 2 only the NUL; nothing for a null
// buffer or a size below 1.
void CopyStringToCharBuffer(const CString& from, char* buffer, short size);
// The block's bytes up to their first NUL (all of them when it holds none); a null handle gives
// an empty string.
void LocalHandleToString(HLOCAL handle, CString& to);
// *out receives a new NUL-terminated wide copy of the Windows-1252 text (a null text counts as
// empty), which the caller frees with delete[]. TRUE when *out was made.
BOOL ToWideString(const char* text, WCHAR** out);
// TRUE when the pointer, or the text it points to, is null or empty.
BOOL IsEmptyWideString(const WCHAR* const* text);
// Reads a decimal integer ("%d"); the number of fields read, 0 or 1 (*out untouched on 0).
int ParseInt(const CString& text, int* out);
void FormatLong(long value, CString& out);

// A CR before every LF that has none.
void ConvertLfToCrLf(CString& text);
// An LF after every CR that has none.
void ConvertCrToCrLf(CString& text);
// Every CR LF pair becomes a single CR.
void ConvertCrLfToCr(CText& text);
void ReplaceSpacesWithUnderscores(CString& text);
// "<@NAME>" becomes NAME: when the text starts with '<' and ends with '>', its first two
// characters and its last one go and the result is TRUE.
BOOL StripMetaTagBrackets(CString& text);
// NAME becomes "<@NAME>".
void WrapInMetaTagBrackets(CString& text);
// & > < " become &amp; &gt; &lt; &quot;.
void EncodeXmlEntities(CString& text);

// TRUE when the list holds the text, compared without regard to case.
BOOL StringListContainsNoCase(const CStringList& list, const char* text);
// Deletes every element of the list and empties it.
void DeleteObListContents(CObList& list);
// The MD5 digest of the bytes, left in the returned context's digest.
MD5Context ComputeMd5(const void* bytes, size_t length);
