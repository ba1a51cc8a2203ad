#pragma once
// PNG bytes of a test picture for the resource tables, which keep pointing at what they were
// given: the bytes live for the rest of the program. Main thread only.

#include <QByteArray>
#include <QImage>
#include <deque>
#include <span>

#include "platform/win32/encoded_image.h"

namespace corvane::test {

inline std::span<const unsigned char> KeptPng(const QImage& image) {
    static std::deque<QByteArray> kept;
    return corvane::res::BytesOf(kept.emplace_back(corvane::res::EncodePng(image)));
}

}  // namespace corvane::test
