/*
 * Converts between the program's byte strings and Java's UTF-16 strings through the jni layer.
 * Plain text is Windows-1252 in both directions, while paths are read as UTF-8. Failures leave no
 * Java exception pending: the makers answer null and JavaTextOf answers "".
 */
#include "handlers/beanlink/beanlink_text.h"

#include <vector>

#include "base/utf8_windows1252.h"
#include "base/windows1252.h"
#include "handlers/beanlink/jni_layer.h"

namespace beanlink {

namespace {

jstring NewJavaString(const std::vector<jchar>& units) {
    jstring made = jniNewString(units.data(), static_cast<jsize>(units.size()));
    if (made == nullptr) {
        // A pending exception would make most later JNI calls on this thread invalid.
        jniExceptionClear();
    }
    return made;
}

}  // namespace

jstring NewJavaText(const std::string& text) {
    std::vector<jchar> units;
    units.reserve(text.size());
    for (char byte : text) {
        units.push_back(Windows1252ToUnicode(static_cast<uint8_t>(byte)));
    }
    return NewJavaString(units);
}

jstring NewJavaPath(const std::string& path) {
    std::vector<jchar> units;
    units.reserve(path.size());
    size_t i = 0;
    while (i < path.size()) {
        size_t taken = 0;
        char32_t codePoint = DecodeUtf8(path.data() + i, path.size() - i, &taken);
        // A byte that is not valid UTF-8 is taken alone as Windows-1252, so a lone E9 becomes
        // U+00E9 and the loop still advances.
        if (codePoint == kInvalidUtf8) {
            codePoint = Windows1252ToUnicode(static_cast<uint8_t>(path[i]));
            taken = 1;
        }
        i += taken;
        // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, giving D83D and DE00.
        if (codePoint >= 0x10000) {
            codePoint -= 0x10000;
            units.push_back(static_cast<jchar>(0xD800 + (codePoint >> 10)));
            units.push_back(static_cast<jchar>(0xDC00 + (codePoint & 0x3FF)));
        } else {
            units.push_back(static_cast<jchar>(codePoint));
        }
    }
    return NewJavaString(units);
}

std::string JavaTextOf(jstring value) {
    std::string text;
    if (value == nullptr) {
        return text;
    }
    jsize length = jniGetStringLength(value);
    if (length <= 0) {
        return text;
    }
    std::vector<jchar> units(static_cast<size_t>(length));
    jniGetStringRegion(value, 0, length, units.data());
    if (jniExceptionCheck()) {
        jniExceptionClear();
        return text;
    }
    AppendWindows1252OfUtf16(text, reinterpret_cast<const char16_t*>(units.data()), units.size());
    return text;
}

}  // namespace beanlink
