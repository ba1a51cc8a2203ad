#pragma once
// Texts crossing into and out of Java: the program keeps Windows-1252 bytes, Java UTF-16, so
// every text goes through the code page's converters (never through modified UTF-8, which would
// misread every byte above 127). Any thread with a JNI environment.

#include <jni.h>

#include <cstdint>

#include "foundation/text.h"

// A Java string of Windows-1252 bytes; null (no exception left pending) when it cannot be made.
jstring NewJavaString(JNIEnv* env, const char* bytes, uint32_t length);
jstring NewJavaString(JNIEnv* env, const CText& text);

// Copies at most `limit` characters of the string into out as Windows-1252 bytes ('?' for a
// character the code page lacks, a surrogate pair counting as one, counted in *standIns when
// given); the number of bytes written.
uint32_t CopyJavaString(JNIEnv* env, jstring value, char* out, uint32_t limit,
                        uint32_t* standIns = nullptr);

// The whole string as Windows-1252 bytes.
void JavaStringToText(JNIEnv* env, jstring value, CText* out);
