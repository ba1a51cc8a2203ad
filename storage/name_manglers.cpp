/*
 * Translates action names between memory and stored text. For class files, reading undoes writing
 * only while the name itself holds no dot.
 */
#include "storage/name_manglers.h"

#include "model/action_xml.h"

CText ApplicationMangler::Unmangle(const std::string& text) const {
    return MakeText(text);
}

std::string ApplicationMangler::Mangle(const CText& name) const {
    return MakeStdString(name);
}

ClassMangler::ClassMangler(const CText& className, const CText& methodName)
    : prefix_(MakeStdString(className) + "." + MakeStdString(methodName) + ".") {}

CText ClassMangler::Unmangle(const std::string& text) const {
    // In "Shop.Run.Query1" the last dot is at index 8, so "Query1" comes back.
    const size_t dot = text.rfind('.');
    return MakeText(dot == std::string::npos ? text : text.substr(dot + 1));
}

std::string ClassMangler::Mangle(const CText& name) const {
    return prefix_ + MakeStdString(name);
}
