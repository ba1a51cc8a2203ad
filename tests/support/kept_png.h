#pragma once
// PNG bytes of a test picture for the resource tables, which keep pointing at what they were
// given: the bytes live for the rest of the program. Main thread only.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <deque>
#include <span>

namespace corvane::test {

inline std::span<const unsigned char> KeptPng(const QImage& image) {
    static std::deque<QByteArray> kept;
    QByteArray& bytes = kept.emplace_back();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {reinterpret_cast<const unsigned char*>(bytes.constData()),
            static_cast<size_t>(bytes.size())};
}

}  // namespace corvane::test
