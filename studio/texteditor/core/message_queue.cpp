#include "studio/texteditor/core/message_queue.h"

MessageObject::MessageObject(int32_t kind, int32_t code, CText text, uint32_t context)
    : kind_(kind), code_(code), context_(context) {
    // The record holds the text inline: a longer note is cut, never dropped.
    if (text.GetCharCount() > kMaxText)
        text.KeepMid(0, kMaxText);
    text_ = text;
}

bool MessageQueue::MessageList::TakeFirst(MessageObject& out) {
    Node* first = m_head;
    if (first == nullptr)
        return false;
    out = first->value;
    m_head = first->next;
    delete first;
    return true;
}
