#pragma once
// Small pieces that many action specifications share: asking the data subsystem for a
// generator, appending XML children, and swapping the words of stored records.

#include <cstddef>
#include <cstdint>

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

// The 32-bit word at the offset of a stored record: big-endian to host order and back.
void SwapBigEndianWordAt(void* item, size_t offset);
// The 32-bit word at the offset, stored least significant byte first: host order to that form
// and back.
void SwapLittleEndianWordAt(void* item, size_t offset);
