#pragma once
// The typed prefix of list-like controls: characters typed within a second of each other add
// up; a pause starts a new prefix. A first character searches past the caret, a longer prefix
// may stay on the caret item.

#include <QElapsedTimer>
#include <string>

namespace corvane::win {

class TypeAhead {
public:
    static constexpr qint64 kPauseMs = 1000;

    // Adds a typed byte; the prefix to look for.
    const std::string& Add(char ch) {
        if (!clock_.isValid() || clock_.elapsed() >= kPauseMs)
            typed_.clear();
        clock_.restart();
        typed_.push_back(ch);
        return typed_;
    }
    const std::string& Prefix() const { return typed_; }
    // Whether the prefix continues one typed before (the caret item may match it).
    bool Continues() const { return typed_.size() > 1; }
    bool Empty() const { return typed_.empty(); }

private:
    std::string typed_;
    QElapsedTimer clock_;
};

}  // namespace corvane::win
