#pragma once
// What the converters of older documents use of the text editor's core, which sits above
// storage: its find and replace engine and its conversion message queue. The text editor's core
// implements these services and installs them at start-up (InstallConversionServices); without
// them the converters cannot run their regular-expression rules and post no messages.
//
// Thread-safe installation; the installed object must outlive its installation.

#include <cstdint>
#include <memory>

#include "foundation/text.h"
#include "model/property_search.h"

class MessageQueue;

class IConversionServices {
public:
    virtual ~IConversionServices() = default;
    // A new engine over the pattern (a POSIX extended regular expression in newline-sensitive
    // mode when regex is set) with the replacement text set.
    virtual std::unique_ptr<ISearchEngine> CreateSearchEngine(const CText& pattern,
                                                              bool ignoreCase, bool regex,
                                                              const CText& replaceText) = 0;
    // Appends one message to the queue.
    virtual void PostMessage(MessageQueue& queue, int32_t kind, int32_t code, const CText& text,
                             uint32_t context) = 0;
};

// Installs the services (null removes them); returns the ones installed before.
IConversionServices* SetConversionServices(IConversionServices* services);
IConversionServices* GetConversionServices();
