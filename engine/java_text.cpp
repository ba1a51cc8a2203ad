/*
 * Converts text between Windows-1252 bytes and Java strings, one UTF-16 unit at a time. Both
 * NewJavaString overloads end in one JNI NewString call; JavaStringToText sizes a buffer and
 * leaves the conversion to CopyJavaString.
 */
#include "engine/java_text.h"

#include <algorithm>
#include <string>
#include <vector>

#include "metaobj/wide_string.h"

jstring NewJavaString(JNIEnv* env, const char* bytes, uint32_t length) {
    std::vector<jchar> units(length);
    for (uint32_t i = 0; i < length; ++i) {
        units[i] = MetaObj::WideFromCp1252(static_cast<unsigned char>(bytes[i]));
    }
    jstring made = env->NewString(units.data(), static_cast<jsize>(length));
    // A failed NewString leaves an exception pending, in which state most JNI calls are forbidden;
    // null alone reports the failure.
    if (made == nullptr) {
        env->ExceptionClear();
    }
    return made;
}

jstring NewJavaString(JNIEnv* env, const CText& text) {
    return NewJavaString(env, text.IsEmpty() ? "" : text.GetString(), text.GetCharCount());
}

uint32_t CopyJavaString(JNIEnv* env, jstring value, char* out, uint32_t limit, uint32_t* standIns) {
    jsize length = env->GetStringLength(value);
    uint32_t take = std::min(static_cast<uint32_t>(std::max<jsize>(length, 0)), limit);
    thread_local std::vector<jchar> units;
    units.resize(take);
    if (take > 0) {
        env->GetStringRegion(value, 0, static_cast<jsize>(take), units.data());
    }
    uint32_t written = 0;
    for (uint32_t i = 0; i < take; ++i) {
        char16_t unit = static_cast<char16_t>(units[i]);
        unsigned char byte = '?';
        // The limit counts UTF-16 units, so a pair that it cuts in two is met here as a lone high
        // surrogate.
        bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < take && units[i + 1] >= 0xDC00 &&
                    units[i + 1] <= 0xDFFF;
        if (pair) {
            ++i;  // one character outside the code page
        } else if (!MetaObj::Cp1252FromWide(unit, &byte)) {
            byte = '?';
        }
        // A question mark that really stands in the string is not counted.
        if ((pair || byte == '?') && unit != u'?' && standIns != nullptr) {
            ++*standIns;
        }
        out[written++] = static_cast<char>(byte);
    }
    return written;
}

void JavaStringToText(JNIEnv* env, jstring value, CText* out) {
    jsize length = env->GetStringLength(value);
    // One byte per UTF-16 unit is enough: "a" and a surrogate pair are three units but two bytes.
    std::string bytes(static_cast<size_t>(std::max<jsize>(length, 0)), '\0');
    uint32_t written =
        CopyJavaString(env, value, bytes.data(), static_cast<uint32_t>(bytes.size()));
    out->AssignBytes(bytes.data(), written);
}
