#pragma once
// Small pieces that many action specifications share: asking the data subsystem for a
// generator and appending XML children.

#include "model/engine_seams.h"

namespace dom {
class Document;
class Element;
class Node;
}  // namespace dom

// The data subsystem's generator of the kind for the action and data source; null while no
// data subsystem is installed.
TQueryGenerator* MakeQueryGenerator(TGeneratorKind kind, IActionRequest* request,
                                    TQuerySpecification* specification, IDataSource* dataSource);

// A new element of the name appended to the parent; null when either is missing or the
// document cannot create it.
dom::Element* AppendChildElement(dom::Document* document, dom::Node* parent, const char* name);
