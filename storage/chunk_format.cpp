/*
 * Holds the installed chunk format in one atomic pointer, so exchanging and reading it need no
 * lock.
 */
#include "storage/chunk_format.h"

#include <atomic>

namespace {

std::atomic<IChunkFileFormat*> installedFormat{nullptr};

}  // namespace

IChunkFileFormat* SetChunkFileFormat(IChunkFileFormat* format) {
    return installedFormat.exchange(format);
}

IChunkFileFormat* GetChunkFileFormat() {
    return installedFormat.load();
}
