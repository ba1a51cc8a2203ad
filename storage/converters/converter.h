#pragma once
// The base of the converters that bring documents of the two earlier versions forward: it keeps
// the caller's message queue and posts the notes a conversion makes into it.
//
// A converter serves one conversion on one thread.

#include <cstdint>

#include "foundation/text.h"

class MessageQueue;

// Kind of the notes the converters post.
constexpr int32_t kConversionNoteKind = 1;

class CConverter {
public:
    // The queue is the caller's and may be null: then notes are composed and dropped.
    explicit CConverter(MessageQueue* queue) : queue_(queue) {}
    CConverter(const CConverter&) = delete;
    CConverter& operator=(const CConverter&) = delete;
    virtual ~CConverter() = default;

    // Posts a note of kind 1 with the code, the message (cut to 255 characters) and the extra
    // value into the queue, through the installed conversion services.
    virtual void Report(int32_t code, CText message, uint32_t extra);

    MessageQueue* GetQueue() const { return queue_; }

private:
    MessageQueue* queue_;
};
