#pragma once
// The specification factory's table: which class each kind code makes. The file readers of
// storage create every action through these functions (by the kind of a chunk record, or by the
// `Sig` attribute and name of an XML element) and then fill it with ReadSections or ReadXML.
//
// Each family of action kinds registers its classes in RegisterModelActionClasses
// (action_factory.cpp), one call per family:
//
//     void RegisterDatabaseActionClasses() {
//         RegisterActionClass(kKindSearch, [] () -> TQuerySpecification* {
//             return new (std::nothrow) TSearchSpecification; });
//         ...
//     }
//
// A kind without a registered class is made as a plain TQuerySpecification of kind 'null', as
// the readers treat any code they do not know (and 'glob'), so it is written back as a
// ResultAction.
//
// Thread-safe: the table is built once, on first use, and guarded by a lock.

#include <string>

#include "model/action_kind.h"

namespace dom {
class Element;
}

class TQuerySpecification;

// Makes a new action of one class; null when memory runs out.
using TActionCreator = TQuerySpecification* (*)();

// Registers (or replaces) the class made for a kind.
void RegisterActionClass(ActionKind kind, TActionCreator creator);
// The class registered for a kind, or null.
TActionCreator FindActionCreator(ActionKind kind);

// A new action of the class registered for the kind ('null' gives a TNullSpecification); any
// other code gives a plain TQuerySpecification of kind 'null'. Null only when memory runs out.
TQuerySpecification* CreateSpecificationFromKind(ActionKind kind);
// A new action for an action element: its `Sig` attribute chooses the kind when it is four
// characters that the kind table knows; otherwise the element name does (KindFromElementName).
TQuerySpecification* CreateSpecificationFromElement(const dom::Element* element);

// Registers the classes of every family built into the model. Called once by the functions
// above; each family adds its registration call to its body.
void RegisterModelActionClasses();
