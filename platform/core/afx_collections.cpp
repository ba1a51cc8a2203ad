/*
 * Saves and loads the string array, string list and object list as a count followed by the
 * elements in order. One Serialize handles both directions, chosen by the archive's mode, so both
 * branches must keep the same layout.
 */
#include "platform/core/afx_collections.h"

#include "platform/core/afx_archive.h"

IMPLEMENT_SERIAL(CStringArray, CObject, 0)
IMPLEMENT_SERIAL(CStringList, CObject, 0)
IMPLEMENT_SERIAL(CObList, CObject, 0)

void CStringArray::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<uint64_t>(GetSize()));
        for (INT_PTR i = 0; i < GetSize(); ++i) {
            ar << GetAt(i);
        }
        return;
    }
    // Loading replaces the array's contents; the two lists below append instead.
    RemoveAll();
    const uint64_t count = ar.ReadCount();
    for (uint64_t i = 0; i < count; ++i) {
        CString s;
        ar >> s;
        Add(s);
    }
}

void CStringList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<uint64_t>(GetCount()));
        for (POSITION pos = GetHeadPosition(); pos;) {
            ar << GetNext(pos);
        }
        return;
    }
    const uint64_t count = ar.ReadCount();
    for (uint64_t i = 0; i < count; ++i) {
        CString s;
        ar >> s;
        AddTail(s);
    }
}

// An object listed twice is written once and referenced after, so both loaded elements point to
// the same object. Null elements keep their places.
void CObList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<uint64_t>(GetCount()));
        for (POSITION pos = GetHeadPosition(); pos;) {
            ar << GetNext(pos);
        }
        return;
    }
    const uint64_t count = ar.ReadCount();
    for (uint64_t i = 0; i < count; ++i) {
        CObject* object = nullptr;
        ar >> object;
        AddTail(object);
    }
}
