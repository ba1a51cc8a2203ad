/*
 * Maps action kinds to creator functions and makes query specifications from a kind or from an XML
 * element. The table fills itself with the built-in creators on the first registration or lookup.
 * Element lookups settle on a kind and then go through the same table as direct ones.
 */
#include "model/action_factory.h"

#include "model/assign_action.h"
#include "model/block_actions.h"
#include "model/database_actions.h"
#include "model/external_actions.h"
#include "model/file_action.h"
#include "model/mail_action.h"
#include "model/object_actions.h"
#include "model/presentation_action.h"
#include "model/script_action.h"
#include "model/search_builder_action.h"

#include <atomic>
#include <map>
#include <mutex>
#include <new>

#include "model/query_specification.h"
#include "xmltree/dom.h"

namespace {

// A local static is constructed on first use, so registration also works while other static
// objects are still being initialized.
std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}

std::map<ActionKind, TActionCreator>& Table() {
    static std::map<ActionKind, TActionCreator> table;
    return table;
}

// Runs RegisterModelActionClasses once, before the first registration or lookup, so that a
// later registration (a test's, or a plug-in's) is never overwritten by the built-in one. The
// registrations it makes come back here on the same thread and pass.
void EnsureRegistered() {
    static std::atomic<bool> done{false};
    if (done.load())
        return;
    // Recursive because the built-in registrations re-enter this function on the same thread; a
    // plain mutex would deadlock.
    static std::recursive_mutex lock;
    static bool running = false;
    std::lock_guard<std::recursive_mutex> guard(lock);
    // The second test of done serves threads that waited for the lock; running stops the nested
    // calls from starting the registration again.
    if (done.load() || running)
        return;
    running = true;
    RegisterModelActionClasses();
    // Set only after the table is filled, so another thread cannot take the early exit and miss a
    // built-in creator.
    done.store(true);
}

TQuerySpecification* NewNullSpecification() {
    return new (std::nothrow) TNullSpecification;
}

}  // namespace

void RegisterModelActionClasses() {
    RegisterActionClass(kKindResults, &NewNullSpecification);
    RegisterDatabaseActionClasses();
    RegisterControlFlowActionClasses();
    RegisterAssignActionClasses();
    RegisterMailActionClasses();
    RegisterFileActionClasses();
    RegisterPresentationActionClasses();
    RegisterBuilderActionClasses();
    RegisterObjectActionClasses();
    RegisterExternalActionClasses();
    RegisterScriptActionClasses();
}

void RegisterActionClass(ActionKind kind, TActionCreator creator) {
    // Must come before the table lock is taken: the first call registers the built-ins, which take
    // that non-recursive lock themselves.
    EnsureRegistered();
    std::lock_guard<std::mutex> guard(TableLock());
    // A null creator removes the entry, after which the kind gets a plain TQuerySpecification.
    if (creator == nullptr) {
        Table().erase(kind);
    } else {
        Table()[kind] = creator;
    }
}

TActionCreator FindActionCreator(ActionKind kind) {
    EnsureRegistered();
    std::lock_guard<std::mutex> guard(TableLock());
    const auto found = Table().find(kind);
    return found != Table().end() ? found->second : nullptr;
}

// The creator runs after FindActionCreator has released the table lock, so it may itself use the
// registry.
TQuerySpecification* CreateSpecificationFromKind(ActionKind kind) {
    if (TActionCreator creator = FindActionCreator(kind))
        return creator();
    return new (std::nothrow) TQuerySpecification;
}

TQuerySpecification* CreateSpecificationFromElement(const dom::Element* element) {
    if (element == nullptr)
        return CreateSpecificationFromKind(kKindResults);
    const dom::Attr* signature = element->getAttributeNode("Sig");
    if (signature != nullptr) {
        const std::string code = signature->getValue();
        // A four-character signature wins over the tag name, but only if FindActionKind knows its
        // kind; otherwise the tag name decides.
        if (code.size() == 4) {
            const ActionKind kind = KindFromString(code);
            if (FindActionKind(kind) != nullptr)
                return CreateSpecificationFromKind(kind);
        }
    }
    return CreateSpecificationFromKind(KindFromElementName(element->getTagName()));
}
