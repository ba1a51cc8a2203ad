#pragma once
// Pictures the program paints itself become image resources as PNG bytes. The resource tables
// keep pointing at the bytes they were given, so the caller keeps them for the rest of the run.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cstddef>
#include <span>

namespace corvane::res {

inline QByteArray EncodePng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline std::span<const unsigned char> BytesOf(const QByteArray& bytes) {
    return {reinterpret_cast<const unsigned char*>(bytes.constData()),
            static_cast<size_t>(bytes.size())};
}

}  // namespace corvane::res
