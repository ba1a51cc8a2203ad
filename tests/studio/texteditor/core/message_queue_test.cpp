/*
 * Exercises a first-in, first-out queue of messages: Append adds at the end, and TakeNext copies
 * out the oldest message and removes it, or returns false once nothing is left. Message texts are
 * limited in length, and the queue owns what is still waiting when it is destroyed.
 */
#include "studio/texteditor/core/message_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(MessageQueueTest, MessagesComeOutOldestFirstUntilTheQueueIsEmpty) {
    MessageQueue queue;
    EXPECT_EQ(queue.Count(), 0u);
    queue.Append(MessageObject(1, -101, CText("first"), 7));
    queue.Append(MessageObject(1, -102, CText("second"), 8));
    ASSERT_EQ(queue.Count(), 2u);

    MessageObject out;
    ASSERT_TRUE(queue.TakeNext(out));
    EXPECT_EQ(out.GetCode(), -101);
    EXPECT_STREQ(out.GetText().GetString(), "first");
    EXPECT_EQ(out.GetContext(), 7u);
    ASSERT_TRUE(queue.TakeNext(out));
    EXPECT_EQ(out.GetCode(), -102);
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_FALSE(queue.TakeNext(out));
    // A failed TakeNext leaves the caller's message alone, so the second one is still there.
    EXPECT_EQ(out.GetCode(), -102);
}

TEST(MessageQueueTest, ALongTextIsCutTo255Characters) {
    // 300 characters go in and the first 255 must come out.
    const std::string longText(300, 'x');
    const MessageObject message(1, -102, CText(longText.c_str()), 0);
    EXPECT_EQ(std::string(message.GetText().GetString()), longText.substr(0, 255));

    const MessageObject empty;
    EXPECT_EQ(empty.GetKind(), 0);
    EXPECT_TRUE(empty.GetText().IsEmpty());
}

TEST(MessageQueueTest, DestroyingAFullQueueFreesItsMessages) {
    // Run under the sanitizers: a leaked node shows there.
    auto queue = std::make_unique<MessageQueue>();
    // Nothing is taken out, so the destructor has all five messages to free.
    for (int i = 0; i < 5; ++i)
        queue->Append(MessageObject(1, i, CText("note"), 0));
    queue.reset();
    SUCCEED();
}

}  // namespace
