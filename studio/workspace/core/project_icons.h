#pragma once
// What the project items and the object cache do with icons. An icon is an opaque handle here:
// making, copying, storing and freeing one belongs to the window layer, which installs the
// operations at start-up. Without them no icon is copied, stored or read back, and none is
// freed.
//
// GUI thread only.

#include <vector>

#include "platform/win32/win_defs.h"

class CMemFile;

class CProjectIconOperations {
public:
    virtual ~CProjectIconOperations() = default;
    // A new icon of the same picture that DestroyIcon frees on its own; null for null.
    virtual HICON CopyIcon(HICON icon) = 0;
    virtual void DestroyIcon(HICON icon) = 0;
    // The icon as the image-list stream of a one-image list of side by side pixels, and in copy
    // the icon read back from that list. Empty bytes (copy null) when there is no icon.
    virtual std::vector<BYTE> WriteIconStream(HICON icon, int side, HICON* copy) = 0;
    // The first image of the list stream at the file's position; null when the stream is not
    // whole.
    virtual HICON ReadIconStream(CMemFile& file) = 0;
    // The shared icon of an object group that brings none; never destroyed.
    virtual HICON DefaultGroupIcon() = 0;
    // The sides of the large and the small icons, in pixels.
    virtual int LargeIconSide() = 0;
    virtual int SmallIconSide() = 0;
};

// Installed once at start-up; null means none. Returns the operations installed before.
CProjectIconOperations* SetProjectIconOperations(CProjectIconOperations* operations);
CProjectIconOperations* GetProjectIconOperations();

// Frees an icon the items or the cache own; nothing for null.
void DestroyProjectIcon(HICON icon);
