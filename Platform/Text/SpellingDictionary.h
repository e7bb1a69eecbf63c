#pragma once

#include <string>
#include <vector>

namespace platform {

// One language's dictionary as read from its files, asked about one word at a time. Not safe to share
// between threads: its owner serializes the calls.
class SpellingDictionary {
public:
    virtual ~SpellingDictionary() = default;

    virtual bool spell(const std::string& word) = 0;
    // The replacements it would offer for `word`, best first.
    virtual std::vector<std::string> suggest(const std::string& word) = 0;
};

} // namespace platform
