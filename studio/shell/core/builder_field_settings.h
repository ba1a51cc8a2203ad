#pragma once
// The builders' labels for database columns, remembered per user in the preferences file as
// 'FldT' records keyed "<prefix>.<name>". The prefix groups the fields of one table or page.

#include "platform/core/afx_string.h"

// Stores the text for the key prefix.name, replacing an earlier record of that key. A key of
// more than 128 characters does not fit the record's key area: nothing is written and the
// answer is false, as it is when the file cannot be written.
bool WritePreferenceFieldRecord(const CString& prefix, const CString& name, const CString& text);

// The stored text for the key prefix.name; when none is stored and `text` is empty, a label
// made from the name (each '_' a blank, a 7-bit first character in upper case). A `text` that
// is not empty on entry is kept when nothing is stored. True when a stored text was found.
bool ReadPreferenceFieldRecord(const CString& prefix, const CString& name, CString& text);

// The label made from a field name when none is stored.
CString DefaultFieldLabel(const CString& name);
