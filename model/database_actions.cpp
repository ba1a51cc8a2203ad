/*
 * Ties each database action kind to a function that makes a new specification of the matching
 * class, and hands these pairs to the action factory, which can then create an action from its
 * kind alone.
 */
#include "model/database_actions.h"

#include <new>

#include "model/action_factory.h"
#include "model/direct_dbms_action.h"
#include "model/modify_actions.h"
#include "model/search_action.h"
#include "model/transaction_actions.h"

namespace {

// Each instantiation is a plain function with the same signature, so its address can be
// registered. A failed allocation gives null instead of an exception.
template <class Specification>
TQuerySpecification* Create() {
    return new (std::nothrow) Specification;
}

}  // namespace

void RegisterDatabaseActionClasses() {
    RegisterActionClass(kKindSearch, &Create<TSearchSpecification>);
    RegisterActionClass(kKindDelete, &Create<TDeleteSpecification>);
    RegisterActionClass(kKindInsert, &Create<TInsertSpecification>);
    RegisterActionClass(kKindUpdate, &Create<TUpdateSpecification>);
    RegisterActionClass(kKindDirectDBMS, &Create<TCustomSpecification>);
    RegisterActionClass(kKindBeginTransaction, &Create<TTransOpenSpecification>);
    RegisterActionClass(kKindEndTransaction, &Create<TTransCloseSpecification>);
}
