#pragma once

#include <string>

namespace sonqua {

// Why the punctuation commit layer committed text.
class CommitReason {
public:
    enum class Kind { punctuation, debounceTimeout, manualCommit, endOfUtterance };

    // The mark (one character) that ended the committed text.
    static CommitReason punctuation(std::string mark);
    static CommitReason debounceTimeout();
    static CommitReason manualCommit();
    static CommitReason endOfUtterance();

    Kind kind() const { return kind_; }
    // The punctuation mark; empty for the other reasons.
    const std::string& mark() const { return mark_; }

    friend bool operator==(const CommitReason&, const CommitReason&) = default;

private:
    CommitReason(Kind kind, std::string mark) : kind_(kind), mark_(std::move(mark)) {}

    Kind kind_;
    std::string mark_;
};

} // namespace sonqua
