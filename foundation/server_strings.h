#pragma once
// Access to the engine's built-in string tables.
//
// The tables belong to the engine, which is built on top of the foundation; the engine installs
// a source at start-up and the foundation asks it through the two lookups below. Until a source
// is installed every lookup misses.
//
// Thread-safe: the source may be installed or replaced while other threads look texts up; a
// source must stay alive for as long as it is installed.

#include <cstdint>

class IServerStringSource {
public:
    virtual ~IServerStringSource() = default;
    // The text of the record {resourceId, index} of the server string table, or null.
    virtual const char* FindServerString(int16_t resourceId, int16_t index) const = 0;
    // The text of the record {fourCC, id} of the server text table, or null.
    virtual const char* FindServerText(int32_t fourCC, int16_t id) const = 0;
};

// Installs the source the lookups ask; null removes it. Returns the source installed before.
IServerStringSource* SetServerStringSource(IServerStringSource* source);
IServerStringSource* GetServerStringSource();

// Each stores the entry's text pointer in *out and returns true; on a miss it stores nothing,
// logs the failure under "RESOURCE" when the log switch is on, and returns false.
bool LookupServerString(short resourceId, short index, const char** out);
bool LookupServerText(int32_t fourCC, short id, const char** out);
