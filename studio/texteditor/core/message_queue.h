#pragma once
// The notes a document converter makes while it brings an older file forward (an assignment to
// a system variable that now needs a configuration setting, branch conditions that now see
// assignments made before them): one MessageObject per note, collected in the MessageQueue the
// application document hands to the converter and takes out, oldest first, when it is done.
//
// A queue lives for one conversion, on the user-interface thread.

#include <cstdint>

#include "foundation/lists.h"
#include "foundation/text.h"

class MessageObject {
public:
    static constexpr uint32_t kMaxText = 255;

    MessageObject() = default;
    // A text longer than 255 characters keeps its first 255.
    MessageObject(int32_t kind, int32_t code, CText text, uint32_t context);
    virtual ~MessageObject() = default;

    int32_t GetKind() const { return kind_; }
    int32_t GetCode() const { return code_; }
    const CText& GetText() const { return text_; }
    uint32_t GetContext() const { return context_; }

private:
    int32_t kind_ = 0;
    int32_t code_ = 0;
    CTextLocal<kMaxText + 1> text_;
    uint32_t context_ = 0;
};

class MessageQueue {
public:
    MessageQueue() = default;
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;
    // Frees every message still queued.
    virtual ~MessageQueue() = default;

    uint32_t Count() const { return messages_.Count(); }
    void Append(const MessageObject& message) { messages_.Append(message); }
    // Moves the oldest message into out; false when the queue is empty.
    bool TakeNext(MessageObject& out) { return messages_.TakeFirst(out); }

private:
    class MessageList : public Lists<MessageObject> {
    public:
        bool TakeFirst(MessageObject& out);
    };

    MessageList messages_;
};
