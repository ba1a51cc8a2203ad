#pragma once
// The scope vocabulary of the server language: the table of scope names and their ids, the
// "scope$name" notation, and the reference text by which a stored array or object is handed
// around. The ids are the kScope* constants of query_thread.h.
//
// Constant after static initialisation: safe from any thread.

#include <cstdint>

#include "foundation/text.h"

class Variable;

struct ScopeEntry {
    int32_t id;
    const char* name;   // null for the entries 0 (no scope) and 100 (unknown scope)
    const char* alias;  // null when the scope has none
};

// The first table entry of the id, or null.
const ScopeEntry* GetScopeEntry(int32_t id);
// The canonical name of the id ("system" for 3); null for an id without a name.
const char* GetScopeName(int32_t id);
// The text behind the first "$", or the whole text when it has none; null stays null.
const char* StripScopePrefix(const char* text);
// "scope$name" gives its two parts; a text without "$" gives the default scope and the whole
// text, or false when the default scope is empty. name may be null.
bool SplitScopedName(const CText& defaultScope, const CText& text, CText* scope, CText* name);
// The id of the scope that the text (or, without "$", the default scope) names, case ignored:
// 0 when neither gives a scope, 100 when the name is in no entry.
int32_t GetScopeIdByName(const CText& defaultScope, const CText& text);
// "sys", "usr" and "app" (case ignored) become their full names; other texts stay.
void CanonicalizeScopeName(CText* scope);

// "<@__REF name=NAME userref=KEY>" for the variable; a name longer than 39 bytes or a key longer
// than 127 bytes is left out, as readers of the reference expect those bounds.
void MakeReferenceText(CText* out, const Variable& variable);
// True when the text holds a "@__REF" tag.
bool IsObjectReference(const CText& text);
