#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Text/SpellChecker.h"

namespace platform::testing {

// A spell checker that knows exactly the words it is given (compared as written) and
// makes exactly the corrections it is given, for every language. It counts the words
// it was asked about, so tests can see how often a caller consults it.
class WordListSpellChecker final : public SpellChecker {
public:
    explicit WordListSpellChecker(std::set<std::string> knownWords = {},
                                  std::map<std::string, std::string> corrections = {});

    std::optional<std::string_view> firstMisspelledWord(std::string_view text,
                                                        std::string_view language) const override;
    std::optional<std::string> correction(std::string_view word, std::string_view language) const override;

    // Every text passed to firstMisspelledWord, in order.
    std::vector<std::string> checkedTexts() const;

private:
    std::set<std::string, std::less<>> knownWords_;
    std::map<std::string, std::string, std::less<>> corrections_;
    mutable std::mutex mutex_;
    mutable std::vector<std::string> checkedTexts_;
};

} // namespace platform::testing
