#pragma once
// The engine's process-wide variable store: one in-memory store (VariableHeapStore) for the
// whole process, made on the first call. The studio keeps its scratch result arrays there
// while a catalogue call runs, as the connection layer fills an array of the store.
//
// Making the store is thread-safe: every thread gets the same object. The store itself has no
// lock (variable_store.h): its users serialise their calls, the studio by keeping to its
// user-interface thread.

#include "engine/variable_store.h"

// The store, made on first use and kept until the process ends.
VariableStore& ProcessVariableStore();
