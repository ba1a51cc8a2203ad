#include "engine/process_variable_store.h"

VariableStore& ProcessVariableStore() {
    // Never destroyed: static destructors of other libraries may still reach the store at exit.
    static VariableStore* const store = new VariableHeapStore();
    return *store;
}
