#pragma once
// What an action asks of the file that owns it. Storage's application-file object (`TZeltaFile`)
// implements it and hands itself to every action it loads (`TQuerySpecification::SetOwnerFile`).
//
// Called from the thread that uses the file; the file is not locked by the model.

#include <cstdint>

#include "foundation/text.h"

struct TActionNode;

class IActionFile {
public:
    virtual ~IActionFile() = default;

    // The kind of the file's default data source: a four-character code, 'dflt' when none was set.
    virtual uint32_t GetDataSourceKind() = 0;
    // Each copies one text of the file's default data source into out; nothing fails.
    virtual void GetDataSourceName(CText& out) = 0;
    virtual void GetHost(CText& out) = 0;
    virtual void GetDatabase(CText& out) = 0;
    virtual void GetUserName(CText& out) = 0;
    virtual void GetPassword(CText& out) = 0;
    virtual void GetDBMS(CText& out) = 0;

    // The first node in pre-order from start (the file's root when null) whose action's name
    // equals the name ignoring ASCII case; the end node when none does.
    virtual TActionNode* FindActionNode(const CText& name, TActionNode* start) = 0;
};
