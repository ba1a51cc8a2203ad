#pragma once
// Turns action names into the ID texts of a document and back. Application files keep names as
// they are; class files prefix them with class and method. Storage provides the two manglers;
// every action's WriteXML and ReadXML get one by reference for their IDs and output references.

#include <string>

#include "foundation/text.h"

class TNameMangler {
public:
    virtual ~TNameMangler() = default;
    // Document text to action name.
    virtual CText Unmangle(const std::string& text) const = 0;
    // Action name to document text.
    virtual std::string Mangle(const CText& name) const = 0;
};
