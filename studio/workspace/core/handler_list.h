#pragma once
// The object handlers the studio knows: the built-in ones and the plug-ins of handlers.ini,
// filled once at start-up from the meta-object layer's enumerator and then only read (the
// Object menu's Add entries, the object views and the object cache look handlers up here).
// The list owns private copies of the records: the enumerator's own are short-lived.
//
// GUI thread only.

#include "metaobj/handler_loader.h"
#include "platform/core/afx_collections.h"

class CHandlerList : public CPtrList {
public:
    CHandlerList();
    ~CHandlerList() override;
    CHandlerList(const CHandlerList&) = delete;
    CHandlerList& operator=(const CHandlerList&) = delete;

    // Adds a copy of info at the tail. FALSE, and nothing added, for null or when a record
    // already listed has the same display name or the same handler key (letter case ignored):
    // the first one enumerated wins, so a plug-in cannot replace a built-in handler.
    BOOL AddHandler(const MetaObj::CMetaObjectHandlerEnumInfo* info);

    // The record of that display name (letter case ignored), or null.
    const MetaObj::CMetaObjectHandlerEnumInfo* FindByName(const char* displayName) const;
};
