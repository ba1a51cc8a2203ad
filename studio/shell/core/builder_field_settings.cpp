/*
 * Stores and fetches column labels in the preferences file under a joined key, and makes a label
 * from the column name when no record is found and the caller brought no text.
 */
#include "studio/shell/core/builder_field_settings.h"

#include <cstring>

#include "platform/core/global_memory.h"
#include "studio/shell/core/preferences_file.h"
#include "studio/shell/core/shell_memory.h"

namespace {

CString FieldKey(const CString& prefix, const CString& name) {
    return prefix + "." + name;
}

}  // namespace

bool WritePreferenceFieldRecord(const CString& prefix, const CString& name, const CString& text) {
    const CString key = FieldKey(prefix, name);
    return ReplaceKeyedPreferenceRecord(kPreferenceTagFieldLabel, key, text);
}

bool ReadPreferenceFieldRecord(const CString& prefix, const CString& name, CString& text) {
    CPreferencesFile file;
    if (file.EnsureOpen()) {
        HGLOBAL block = nullptr;
        uint16_t kind = 0;
        if (file.FindKeyedRecord(kPreferenceTagFieldLabel, FieldKey(prefix, name), block, kind)) {
            // The size is taken up front because it decides whether any text lies behind the key
            // area. The text is copied into a string of its own before the block is unlocked and
            // freed.
            const SIZE_T size = GlobalSize(block);
            CString stored;
            if (const auto* p = static_cast<const char*>(GlobalLock(block))) {
                // The block ends with a NUL; a record too short for its key area holds no text.
                if (size > kPreferenceKeyAreaSize)
                    stored = p + kPreferenceKeyAreaSize;
                GlobalUnlock(block);
            }
            GlobalFree(block);
            file.Close();
            // A record that was found wins even when its text is empty: the caller's text is
            // overwritten and no default label is made.
            text = stored;
            return true;
        }
        file.Close();
    }
    if (text.IsEmpty())
        text = DefaultFieldLabel(name);
    return false;
}

CString DefaultFieldLabel(const CString& name) {
    CString label = name;
    label.Replace('_', ' ');
    if (!label.IsEmpty()) {
        // Read as unsigned so that bytes from 0x80 up fail the range test and stay unchanged. For
        // example "first_name" becomes "First name".
        const unsigned char first = static_cast<unsigned char>(label.GetAt(0));
        if (first < 0x80 && first >= 'a' && first <= 'z')
            label.SetAt(0, static_cast<char>(first - 'a' + 'A'));
    }
    return label;
}
