/*
 * Implements a growable in-memory file on top of one global memory block. Write and SetLength call
 * Reserve to make the block large enough, then lock it only while touching its bytes. The logical
 * length is kept apart from the block's size, which is usually larger because growth is rounded
 * up. Detach and SetHandle move whole blocks out of and into the file, and both leave the position
 * at the start.
 */
#include "platform/core/shared_file.h"

#include <algorithm>
#include <cstring>

CSharedFile::CSharedFile(UINT allocFlags, UINT growBytes)
    : CMemFile(growBytes), allocFlags_(allocFlags), growBytes_(growBytes) {}

CSharedFile::~CSharedFile() {
    Free();
}

void CSharedFile::Free() {
    if (block_ != nullptr)
        GlobalFree(block_);
    block_ = nullptr;
    length_ = 0;
    position_ = 0;
}

void CSharedFile::Reserve(ULONGLONG size) {
    const ULONGLONG have = block_ != nullptr ? GlobalSize(block_) : 0;
    // A request that already fits succeeds even when growing is not allowed.
    if (size <= have)
        return;
    if (!allowGrow_ || size > 0xFFFFFFFFull)
        AfxThrowMemoryException();
    ULONGLONG want = size;
    // Rounds up to a whole number of grow steps: with a step of 4096, 5000 bytes become 8192. A
    // step of 0 allocates the exact size.
    if (growBytes_ > 0)
        want = (size + growBytes_ - 1) / growBytes_ * growBytes_;
    HGLOBAL grown = block_ == nullptr
                        ? GlobalAlloc(allocFlags_, static_cast<SIZE_T>(want))
                        : GlobalReAlloc(block_, static_cast<SIZE_T>(want),
                                        GMEM_MOVEABLE | (allocFlags_ & GMEM_ZEROINIT));
    // block_ is assigned only after this test, so a failed growth keeps the old handle, length and
    // position.
    if (grown == nullptr)
        AfxThrowMemoryException();
    block_ = grown;
}

UINT CSharedFile::Read(void* buffer, UINT count) {
    // Seek may leave the position past the end; without this test length_ - position_ would wrap
    // to a huge count.
    if (position_ >= length_ || count == 0 || block_ == nullptr)
        return 0;
    const auto n = static_cast<UINT>(std::min<ULONGLONG>(count, length_ - position_));
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(block_));
    std::memcpy(buffer, bytes + position_, n);
    GlobalUnlock(block_);
    position_ += n;
    return n;
}

void CSharedFile::Write(const void* buffer, UINT count) {
    if (count == 0)
        return;
    const ULONGLONG end = position_ + count;
    // Must precede GlobalLock, because growing can move the block and make an earlier pointer
    // stale.
    Reserve(end);
    auto* bytes = static_cast<BYTE*>(GlobalLock(block_));
    // A write after a seek past the end leaves zeros in between, not old bytes.
    if (position_ > length_)
        std::memset(bytes + length_, 0, static_cast<size_t>(position_ - length_));
    std::memcpy(bytes + position_, buffer, count);
    GlobalUnlock(block_);
    position_ = end;
    length_ = std::max(length_, end);
}

// A position past the end is accepted and allocates nothing until a write. With length 10, -4 from
// end gives 6, while -11 gives -1 and throws, leaving the position unchanged.
ULONGLONG CSharedFile::Seek(LONGLONG offset, UINT from) {
    LONGLONG base = 0;
    if (from == current)
        base = static_cast<LONGLONG>(position_);
    else if (from == end)
        base = static_cast<LONGLONG>(length_);
    const LONGLONG target = base + offset;
    if (target < 0)
        throw new CFileException(CFileException::badSeek, 131, m_strFileName);
    position_ = static_cast<ULONGLONG>(target);
    return position_;
}

void CSharedFile::SetLength(ULONGLONG newLength) {
    if (newLength > length_) {
        Reserve(newLength);
        auto* bytes = static_cast<BYTE*>(GlobalLock(block_));
        // The block may still hold bytes from before an earlier shrink, so the extended part is
        // cleared.
        std::memset(bytes + length_, 0, static_cast<size_t>(newLength - length_));
        GlobalUnlock(block_);
    }
    // Shrinking keeps the block at its size; a position beyond the new end is pulled back to it.
    length_ = newLength;
    position_ = std::min(position_, length_);
}

void CSharedFile::Close() {
    Free();
}

HGLOBAL CSharedFile::Detach() {
    HGLOBAL block = block_;
    block_ = nullptr;
    length_ = 0;
    position_ = 0;
    // The growth limit belonged to the block just handed over, so a new one may grow again.
    allowGrow_ = TRUE;
    return block;
}

void CSharedFile::SetHandle(HGLOBAL block, BOOL allowGrow) {
    Free();
    block_ = block;
    // The whole block counts as content, including any padding from rounding.
    length_ = block != nullptr ? GlobalSize(block) : 0;
    allowGrow_ = allowGrow;
}
