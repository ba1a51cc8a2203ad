#pragma once
// How Java types and methods are named to the studio: the type descriptions made of Java type
// texts, the method identifiers of the bean handler's method cache, the studio's type keywords in
// Java, and the table of the object references that the plug-in has handed out.
//
// Thread-safety: the functions are pure except for the reference table, which holds its own lock.

#include <jni.h>

#include <cstdint>
#include <string>

#include "metaobj/type_desc.h"
#include "metaobj/wide_string.h"

namespace beanlink {

// The type description of a Java type text ("int", "I", "java.lang.Integer", "[[I",
// "[Ljava.lang.String;", ...): the kind from the primitive, wrapper and String table (Object for
// anything else), one bound pair (0, -1) per leading "[", the display text ("array of int") as
// the type name and the element type's name as the second name.
MetaObj::CTypeDesc TypeFromJava(const CWideString& javaType);

// "Get:", "Set:" or "Invoke:", the name, ":" and the cache position.
CWideString MethodIdentifier(uint32_t kind, const CWideString& name, uint32_t position);

// The middle part of an identifier (the whole text without ":") and its kind: 1 for "Get", 2 for
// "Set" (case ignored), else 0.
void SplitMethodIdentifier(const CWideString& identifier, CWideString& name, uint32_t& kind);

// The cache position an identifier names ("kind:name:position"); false when it has fewer than
// three parts or the position is not a number.
bool MethodIdentifierPosition(const CWideString& identifier, uint32_t& position);

// The Java type of a studio type keyword (case ignored): "TEXT" is java.lang.String, the other
// keywords name themselves; false for a word that is no keyword.
bool NativeTypeOfKeyword(const CWideString& keyword, CWideString& nativeName);

// The Java object references that Object items carry: a reference is entered while a handler of
// this plug-in holds it, so a decimal text can be taken back as a reference only when it names
// one of them. A text from anywhere else would otherwise be dereferenced by the machine.
void EnterIssuedReference(jobject reference);
void RemoveIssuedReference(jobject reference);
// The held reference the decimal text names, or null.
jobject IssuedReferenceOfText(const std::string& text);

// Texts to and from Java as UTF-16, so nothing of them is lost on the way.
jstring NewJavaString(const CWideString& text);
// "" for null.
CWideString WideOfJavaString(jstring text);
std::u16string U16(const CWideString& text);

}  // namespace beanlink
