#pragma once
// What a window-free core handed its caller to tell or ask the user (studio/shell/core/
// user_message.h), checked as the modal script checked the boxes: a message or question nobody
// expected, and an expected one that never came, fail the test.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "studio/shell/core/user_message.h"

namespace corvane::test {

// The message's text holds the pattern.
inline ::testing::AssertionResult MessageSays(const CUserMessage& message,
                                              const std::string& pattern) {
    if (message.text.Str().find(pattern) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the message \"" << message.text.Str() << "\" does not hold \"" << pattern << "\"";
}

// The messages the calls of a test left for the user, one call at a time: each call gets Next();
// a message the test did not Take before the next call or the end fails the test.
class ToldMessages {
public:
    ToldMessages() = default;
    ToldMessages(const ToldMessages&) = delete;
    ToldMessages& operator=(const ToldMessages&) = delete;
    ~ToldMessages() { Untaken(); }

    CUserMessage& Next() {
        Untaken();
        last_ = CUserMessage();
        return last_;
    }
    // The last call's message holds the pattern; it is taken.
    ::testing::AssertionResult Take(const std::string& pattern) {
        const ::testing::AssertionResult says = MessageSays(last_, pattern);
        last_ = CUserMessage();
        return says;
    }
    const CUserMessage& Last() const { return last_; }

private:
    void Untaken() {
        EXPECT_TRUE(last_.IsEmpty()) << "a message nobody expected: " << last_.text.Str();
        last_ = CUserMessage();
    }

    CUserMessage last_;
};

// Answers each question with the next queued answer and keeps what was asked. A question with no
// answer queued gets the box's cancel answer and fails the test, as does an answer still queued
// at the end.
class ScriptedQuestions {
public:
    explicit ScriptedQuestions(std::vector<int> answers = {})
        : answers_(answers.begin(), answers.end()) {}
    ScriptedQuestions(const ScriptedQuestions&) = delete;
    ScriptedQuestions& operator=(const ScriptedQuestions&) = delete;
    ~ScriptedQuestions() {
        EXPECT_TRUE(answers_.empty()) << answers_.size() << " answer(s) never asked for";
    }

    void Queue(int answer) { answers_.push_back(answer); }
    CallerPrompt Ask() {
        return [this](const CUserMessage& question) {
            asked.push_back(question);
            if (answers_.empty()) {
                ADD_FAILURE() << "a question nobody expected: " << question.text.Str();
                return MessageBoxCancelResult(question.type);
            }
            const int answer = answers_.front();
            answers_.pop_front();
            return answer;
        };
    }

    std::vector<CUserMessage> asked;

private:
    std::deque<int> answers_;
};

}  // namespace corvane::test
