// The Classes part of class files: class definitions with constructor, destructor, methods and
// instance variables; every body is an ActionRef tree whose actions share the file's Actions.

#include <string>

#include "model/action_xml.h"
#include "storage/name_manglers.h"
#include "storage/storage_status.h"
#include "storage/zelta_file.h"
#include "xmltree/dom.h"

namespace {

// Method names for the two special bodies as ClassMangler gets them. Writer and reader both take
// them from here, so the two directions agree; the element names On_Create and On_Destroy are
// spelled out separately below.
const CText kConstructorName("On_Create");
const CText kDestructorName("On_Destroy");

// A comment node that cannot be created is left out, because ReadClasses does not look at
// comments. A failed element, by contrast, makes WriteClasses give up.
void AppendComment(dom::Document* document, dom::Node* parent, const char* text) {
    if (dom::Comment* comment = document->createComment(text))
        parent->appendChild(comment);
}

// The element comes back already linked under its parent, and callers fill it afterwards. Null
// means that nothing was appended.
dom::Element* AppendElement(dom::Document* document, dom::Node* parent, const char* name) {
    dom::Element* element = document->createElement(name);
    if (element != nullptr)
        parent->appendChild(element);
    return element;
}

// The type name written for a code. A code no reader could take back is written as "Any", so
// the file stays one that opens.
std::string TypeNameOf(int32_t code) {
    // FormatParamType leaves the preset name alone for an unknown code: code 4 gives "Document",
    // code 9 keeps "Any".
    CText name("Any");
    FormatParamType(code, name);
    return MakeStdString(name);
}

std::string DirectionNameOf(int32_t code) {
    CText name("In");
    FormatParamDirection(code, name);
    return MakeStdString(name);
}

// An attribute's text, with the name that counts when it is absent or empty.
CText AttributeOr(const dom::Element* element, const char* name, const char* fallback) {
    const std::string value = element->getAttribute(name);
    return MakeText(value.empty() ? std::string(fallback) : value);
}

}  // namespace

// Writes classes_ as one Classes element in front of programActionsComment. Returns the document,
// or null as soon as an element or a body cannot be written; nodes added before the failure stay
// in the tree. Elements that ReadClasses insists on are written even when they have no content.
dom::Document* TZeltaFile::WriteClasses(dom::Element* root, dom::Node* programActionsComment,
                                        dom::Element* actions, dom::Element* outputs,
                                        dom::Element* dataSources, dom::Document* document) {
    if (root == nullptr || document == nullptr)
        return nullptr;
    dom::Comment* comment = document->createComment("Defined Classes");
    dom::Element* classes = document->createElement("Classes");
    if (comment != nullptr)
        root->insertBefore(comment, programActionsComment);
    if (classes == nullptr)
        return nullptr;
    root->insertBefore(classes, programActionsComment);

    // A body's ActionRef tree under its Implementation element.
    auto writeBody = [&](dom::Node* parent, const TClassDef& definition, const CText& methodName,
                         TActionNode* body) -> bool {
        dom::Element* implementation = AppendElement(document, parent, "Implementation");
        if (implementation == nullptr)
            return false;
        // The mangler is built from the class name and the method name, and ReadClasses builds its
        // own from the same pair. A change to either argument has to be made on both sides.
        const ClassMangler mangler(definition.name, methodName);
        return WriteActionRefs(body, implementation, actions, outputs, dataSources, document,
                               mangler) != nullptr;
    };
    // Writes a constructor or destructor, which gets only a body and optional comments. It has no
    // Name, parameters or return value, since the element name tells which of the two it is;
    // methodName serves the mangler alone.
    auto writeSpecial = [&](dom::Node* parent, const char* elementName, const TClassDef& definition,
                            const CText& methodName, const TMethodDef& method) -> bool {
        dom::Element* element = AppendElement(document, parent, elementName);
        if (element == nullptr || !writeBody(element, definition, methodName, method.GetBody()))
            return false;
        return method.comments.IsEmpty() ||
               WriteTextElement(document, element, "Comments", method.comments) != nullptr;
    };

    for (const TClassDef& definition : classes_) {
        dom::Element* classDef = AppendElement(document, classes, "ClassDef");
        if (classDef == nullptr ||
            WriteTextElement(document, classDef, "Name", definition.name) == nullptr) {
            return nullptr;
        }
        AppendComment(document, classDef, "Class constructor");
        if (!writeSpecial(classDef, "On_Create", definition, kConstructorName,
                          definition.constructor)) {
            return nullptr;
        }
        AppendComment(document, classDef, "Class destructor");
        if (!writeSpecial(classDef, "On_Destroy", definition, kDestructorName,
                          definition.destructor)) {
            return nullptr;
        }

        AppendComment(document, classDef, "Methods of this class");
        dom::Element* methods = AppendElement(document, classDef, "Methods");
        if (methods == nullptr)
            return nullptr;
        for (const TMethodDef& method : definition.methods) {
            // ReadClasses answers kStorageCorrupt for a MethodDef with an empty Name, so an
            // unnamed method is left out instead of spoiling the whole file.
            if (method.name.IsEmpty())
                continue;
            dom::Element* methodDef = AppendElement(document, methods, "MethodDef");
            if (methodDef == nullptr ||
                WriteTextElement(document, methodDef, "Name", method.name) == nullptr) {
                return nullptr;
            }
            // Written for a method without parameters too, because the reader requires the list
            // element; an empty list just yields no items.
            dom::Element* list = AppendElement(document, methodDef, "MethodParameterList");
            if (list == nullptr)
                return nullptr;
            for (const TParamDef& parameter : method.parameters) {
                dom::Element* item = AppendElement(document, list, "MethodParameterItem");
                if (item == nullptr)
                    return nullptr;
                item->setAttribute("DataType", TypeNameOf(parameter.type));
                item->setAttribute("Direction", DirectionNameOf(parameter.direction));
                if (WriteTextElement(document, item, "Name", parameter.name) == nullptr)
                    return nullptr;
                if (!parameter.comments.IsEmpty() &&
                    WriteTextElement(document, item, "Comments", parameter.comments) == nullptr) {
                    return nullptr;
                }
            }
            if (!writeBody(methodDef, definition, method.name, method.GetBody()))
                return nullptr;
            if (!method.comments.IsEmpty() &&
                WriteTextElement(document, methodDef, "Comments", method.comments) == nullptr) {
                return nullptr;
            }
            // The type is written only next to a name, so a type set on a method without a return
            // value name does not reach the file. With a name present, code 1 goes out as "Text".
            if (!method.returnValueName.IsEmpty()) {
                if (WriteTextElement(document, methodDef, "ReturnValueName",
                                     method.returnValueName) == nullptr ||
                    WriteTextElement(document, methodDef, "ReturnValueType",
                                     MakeText(TypeNameOf(method.returnValueType))) == nullptr) {
                    return nullptr;
                }
            }
            // Only the element's presence counts when it is read back, so false is expressed by
            // leaving it out; writing the text FALSE would still read as true.
            if (method.useReturnValue &&
                WriteTextElement(document, methodDef, "UseReturnValue", CText("TRUE")) == nullptr) {
                return nullptr;
            }
        }

        AppendComment(document, classDef, "Instance variables for this class");
        dom::Element* variables = AppendElement(document, classDef, "Variables");
        if (variables == nullptr)
            return nullptr;
        for (const TVariableDef& variable : definition.variables) {
            dom::Element* variableDef = AppendElement(document, variables, "VariableDef");
            if (variableDef == nullptr)
                return nullptr;
            variableDef->setAttribute("DataType", TypeNameOf(variable.type));
            if (WriteTextElement(document, variableDef, "Name", variable.name) == nullptr)
                return nullptr;
        }
    }
    return document;
}

// Adds the ClassDef elements under Classes to this file's model. Null arguments give
// kStorageBadVersion, a missing required element or an empty name gives kStorageCorrupt, and an
// error from ReadActionRefs is passed on as it is. Reading stops at the first error without taking
// back what was added, so the model may then be partly filled. With readBodies false everything
// but the action trees is read.
uint16_t TZeltaFile::ReadClasses(dom::Element* root, dom::Document* document, bool readBodies) {
    if (root == nullptr || document == nullptr)
        return kStorageBadVersion;
    dom::Element* classes = FindChildElement(root, "Classes");
    dom::Element* actions = FindChildElement(root, "Actions");
    // Actions is required even when no bodies are wanted. Outputs and DataSources may be missing;
    // their null pointers are then handed on to ReadActionRefs.
    if (classes == nullptr || actions == nullptr)
        return kStorageCorrupt;
    dom::Element* outputs = FindChildElement(root, "Outputs");
    dom::Element* dataSources = FindChildElement(root, "DataSources");

    auto readBody = [&](dom::Element* implementation, const CText& className,
                        const CText& methodName, TMethodDef& method) -> uint16_t {
        // This skips only the action tree. The Implementation elements must still be there,
        // because their absence is tested outside this lambda.
        if (!readBodies)
            return kStorageOk;
        TActionNode* body = nullptr;
        const ClassMangler mangler(className, methodName);
        const uint16_t status =
            ReadActionRefs(&body, implementation, actions, outputs, dataSources, document, mangler);
        // The tree goes to the method before the status is looked at, so whatever was built before
        // an error has an owner and is deleted with the method.
        method.SetBody(body);
        return status;
    };

    // One buffer serves the class, method, parameter and variable names in turn. A name must be in
    // the model before the next read overwrites it, and later code takes it from there.
    CText text;
    TChildElementIterator classElements(classes, "ClassDef");
    for (dom::Element* classDef = classElements.First(); classDef != nullptr;
         classDef = classElements.Next()) {
        ReadChildText(classDef, "Name", text);
        if (text.IsEmpty())
            return kStorageCorrupt;
        TClassDef* definition = AddClass(text);
        dom::Element* methods = FindChildElement(classDef, "Methods");
        dom::Element* variables = FindChildElement(classDef, "Variables");
        dom::Element* onCreate = FindChildElement(classDef, "On_Create");
        dom::Element* onDestroy = FindChildElement(classDef, "On_Destroy");
        dom::Element* createBody = FindChildElement(onCreate, "Implementation");
        dom::Element* destroyBody = FindChildElement(onDestroy, "Implementation");
        // All four parts are required, while the comments of the two special methods are not
        // tested. An empty Methods or Variables element passes, and its loop then runs zero times.
        if (methods == nullptr || variables == nullptr || createBody == nullptr ||
            destroyBody == nullptr) {
            return kStorageCorrupt;
        }
        uint16_t status =
            readBody(createBody, definition->name, kConstructorName, definition->constructor);
        if (status != kStorageOk)
            return status;
        status = readBody(destroyBody, definition->name, kDestructorName, definition->destructor);
        if (status != kStorageOk)
            return status;
        ReadChildText(onCreate, "Comments", definition->constructor.comments);
        ReadChildText(onDestroy, "Comments", definition->destructor.comments);

        TChildElementIterator methodElements(methods, "MethodDef");
        for (dom::Element* methodDef = methodElements.First(); methodDef != nullptr;
             methodDef = methodElements.Next()) {
            ReadChildText(methodDef, "Name", text);
            if (text.IsEmpty())
                return kStorageCorrupt;
            TMethodDef* method = definition->AddMethod(text);
            dom::Element* list = FindChildElement(methodDef, "MethodParameterList");
            dom::Element* implementation = FindChildElement(methodDef, "Implementation");
            if (list == nullptr || implementation == nullptr)
                return kStorageCorrupt;
            TChildElementIterator items(list, "MethodParameterItem");
            for (dom::Element* item = items.First(); item != nullptr; item = items.Next()) {
                CText comments;
                ReadChildText(item, "Name", text);
                ReadChildText(item, "Comments", comments);
                if (text.IsEmpty())
                    return kStorageCorrupt;
                TParamDef* parameter = method->AddParameter(text);
                parameter->comments.AssignText(comments);
                if (ParseParamType(AttributeOr(item, "DataType", "Scalar"), parameter->type) != 0)
                    return kStorageCorrupt;
                if (ParseParamDirection(AttributeOr(item, "Direction", "In"),
                                        parameter->direction) != 0) {
                    return kStorageCorrupt;
                }
            }
            // The name comes from the method and not from text, which holds the last parameter's
            // name by now if there were parameters.
            status = readBody(implementation, definition->name, method->name, *method);
            if (status != kStorageOk)
                return status;
            ReadChildText(methodDef, "Comments", method->comments);
            ReadChildText(methodDef, "ReturnValueName", method->returnValueName);
            // A type name that is not recognised is ignored here and leaves the method's type as
            // it was, while for a parameter or variable it ends the read with kStorageCorrupt.
            if (ReadChildText(methodDef, "ReturnValueType", text))
                ParseParamType(text, method->returnValueType);
            method->useReturnValue = FindChildElement(methodDef, "UseReturnValue") != nullptr;
        }

        TChildElementIterator variableElements(variables, "VariableDef");
        for (dom::Element* variableDef = variableElements.First(); variableDef != nullptr;
             variableDef = variableElements.Next()) {
            ReadChildText(variableDef, "Name", text);
            if (text.IsEmpty())
                return kStorageCorrupt;
            TVariableDef* variable = definition->AddVariable(text);
            if (ParseParamType(AttributeOr(variableDef, "DataType", "Scalar"), variable->type) !=
                0) {
                return kStorageCorrupt;
            }
        }
    }
    return kStorageOk;
}
