#pragma once
// CSharedFile: a memory file whose bytes live in a global memory block (global_memory.h), the
// form the clipboard and drag data take. Writing grows the block by the grow step; Detach
// hands the block over (its size is what it grew to, at least the length written) and leaves
// the file empty. SetHandle makes an existing block the file's contents: its length is the
// block's size, and writing past it grows the block only when allowed. A block that cannot
// grow throws a CMemoryException.
//
// The file owns its block until it is detached: Close and the destructor free it, also a
// block given by SetHandle, as the class library does; Detach a block that belongs to
// someone else (the clipboard's) before the file goes.
//
// A file object is used by one thread at a time.

#include "platform/core/afx_file.h"
#include "platform/core/global_memory.h"

class CSharedFile : public CMemFile {
public:
    explicit CSharedFile(UINT allocFlags = GMEM_DDESHARE | GMEM_MOVEABLE, UINT growBytes = 4096);
    ~CSharedFile() override;
    CSharedFile(const CSharedFile&) = delete;
    CSharedFile& operator=(const CSharedFile&) = delete;

    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return position_; }
    ULONGLONG GetLength() const override { return length_; }
    void SetLength(ULONGLONG newLength) override;
    void Close() override;
    void Abort() override { Close(); }

    // The block (null when nothing was written); the file is empty afterwards and no longer
    // frees it.
    HGLOBAL Detach();
    // Frees the current block and takes this one (positioned at the start).
    void SetHandle(HGLOBAL block, BOOL allowGrow = TRUE);

private:
    // Makes the block hold at least `size` bytes, growing by the grow step.
    void Reserve(ULONGLONG size);
    void Free();

    UINT allocFlags_;
    UINT growBytes_;
    HGLOBAL block_ = nullptr;
    ULONGLONG length_ = 0;
    ULONGLONG position_ = 0;
    BOOL allowGrow_ = TRUE;
};
