#pragma once
// Texts between the plug-in and Java. They cross as UTF-16 (never as the JNI's modified UTF-8):
// the studio's texts are Windows-1252 bytes, file paths are the system's UTF-8 names.
//
// Thread-safety: each call uses the calling thread's environment through the JNI layer.

#include <jni.h>

#include <string>

namespace beanlink {

// A new Java string of Windows-1252 text; null without an environment or memory.
jstring NewJavaText(const std::string& text);
// A new Java string of a native path: UTF-8 decoded, a byte that is not UTF-8 taken as
// Windows-1252; null without an environment or memory.
jstring NewJavaPath(const std::string& path);
// A Java string as Windows-1252 text, '?' for a character the code page lacks; "" for null.
std::string JavaTextOf(jstring value);

}  // namespace beanlink
