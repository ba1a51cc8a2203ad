#pragma once
// What the class-file object handler needs of the engine's request that runs on the calling
// thread. Kept apart from the handler's header so that the request's header does not pull in the
// meta-object interface.

#include <cstdint>
#include <functional>

#include "foundation/text.h"

class TZCFObject;
class TZeltaFile;
namespace MetaObj {
class CMetaObjectItem;
}  // namespace MetaObj

// What the handler needs of the engine's request running on the calling thread.
class IClassFileRequest {
public:
    virtual ~IClassFileRequest() = default;

    virtual int32_t GetLoggingLevel() = 0;
    virtual void WriteDebugLine(const CText& line) = 0;
    // The request's configuration value "ZCFSearchPath": folders separated by ";".
    virtual void GetClassSearchPath(CText& out) = 0;
    // The server's class-file cache: the class file at the path, loaded once per server; null
    // when it cannot be loaded. Each file handed out goes back through a ClassFileRelease.
    virtual TZeltaFile* OpenClassFile(const CText& path) = 0;
    // Gives files from OpenClassFile back to the server's cache without this request: an
    // object kept in a lasting scope is released after the request that made it has ended.
    using ClassFileRelease = std::function<void(TZeltaFile*)>;
    virtual ClassFileRelease GetClassFileRelease() = 0;
    // Creates the variable scope of a new instance, and removes its variables at the end.
    virtual void CreateInstanceScope(const CText& scope) = 0;
    virtual void PurgeInstanceScope(const CText& scope) = 0;
    // The request's current-object setting, kept around a method call.
    virtual void* GetCurrentObject() = 0;
    virtual void SetCurrentObject(void* object) = 0;
    // Runs the method of the handler's innermost open call with its arguments in this request
    // and stores the result item (the caller frees it through the handler); true on success.
    virtual bool RunMethod(TZCFObject& handler, MetaObj::CMetaObjectItem** result) = 0;
};

// The request of the calling thread, or null when it runs none.
using ClassFileRequestFinder = IClassFileRequest* (*)();
// Installs the finder (null removes it); returns the one before. Thread-safe.
ClassFileRequestFinder SetClassFileRequestFinder(ClassFileRequestFinder finder);
IClassFileRequest* FindClassFileRequest();
