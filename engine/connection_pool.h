#pragma once
// What the server's connection pool reads and does of a pooled connection. The data subsystem's
// connections (TDataSource) implement it; the pool holds them by this interface because the
// engine sits below the data subsystem.
//
// A connection is used by one request at a time; the pool calls these operations under its own
// lock, except CloseConnection, which it calls once the connection is out of the pool.

#include <cstdint>

#include "foundation/text.h"

class TQueryThread;

class IPooledConnection {
public:
    virtual ~IPooledConnection() = default;

    // Checked out by a request.
    virtual bool IsCheckedOut() const = 0;
    // Check-out (true, with the request) or check-in (false, no request).
    virtual void SetInUse(bool inUse, TQueryThread* request) = 0;
    // The pool's flag: set while the connection belongs to the pool, so that a request's
    // give-back keeps it there.
    virtual bool IsPooled() const = 0;
    virtual void SetPooled(bool pooled) = 0;
    // The owning request, or null; forgetting it.
    virtual TQueryThread* GetQueryThread() const = 0;
    virtual void ClearQueryThread() = 0;
    virtual int16_t CloseConnection(uint32_t flag) = 0;

    // What the connection status array shows.
    virtual bool IsEnabled() = 0;
    virtual bool IsConnected() = 0;
    // The name and host as given, before the owning request's meta tags are expanded in them.
    virtual void GetStoredNames(CText* name, CText* host) const = 0;
    virtual void GetKindName(CText* out) = 0;
    virtual void GetDisplayName(CText* out) = 0;
    virtual void GetLogin(CText& userName, CText& password) = 0;
    virtual uint32_t GetErrorCount() const = 0;
    // Coarse ticks; 0 when never.
    virtual uint32_t GetOpenedTick() const = 0;
    virtual uint32_t GetLastUseTick() const = 0;
    virtual void GetLastUserKey(CText* out) const = 0;
};
