#pragma once
// The two name manglers of the stored files: application files keep action names as they are;
// class files put "Class.Method." in front so that the actions of every method can share one
// Actions element, and take back the part after the last "." when reading.
//
// Short-lived values made on the stack for one tree and passed by reference. Thread-safe (no
// state changes after construction).

#include <string>

#include "foundation/text.h"
#include "model/name_mangler.h"

class ApplicationMangler : public TNameMangler {
public:
    CText Unmangle(const std::string& text) const override;
    std::string Mangle(const CText& name) const override;
};

class ClassMangler : public TNameMangler {
public:
    // The prefix becomes "className.methodName.".
    ClassMangler(const CText& className, const CText& methodName);

    // The part after the last "." (the whole text without one). The prefix is not checked, so an
    // action name holding "." reads back as its part after the last ".".
    CText Unmangle(const std::string& text) const override;
    std::string Mangle(const CText& name) const override;

    const std::string& GetPrefix() const { return prefix_; }

private:
    std::string prefix_;
};
