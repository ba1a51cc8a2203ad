/*
 * Carries out two requests that action specifications share: generator calls go to whatever data
 * access is installed at that moment, and XML calls create and attach.
 */
#include "model/internal/action_support.h"

#include "xmltree/dom.h"

TQueryGenerator* MakeQueryGenerator(TGeneratorKind kind, IActionRequest* request,
                                    TQuerySpecification* specification, IDataSource* dataSource) {
    IDataAccess* access = GetDataAccess();
    if (access == nullptr)
        return nullptr;
    return access->CreateQueryGenerator(kind, request, specification, dataSource);
}

dom::Element* AppendChildElement(dom::Document* document, dom::Node* parent, const char* name) {
    if (document == nullptr || parent == nullptr)
        return nullptr;
    dom::Element* element = document->createElement(name);
    // Attaching only after a successful creation leaves the parent unchanged on failure.
    if (element != nullptr)
        parent->appendChild(element);
    return element;
}
