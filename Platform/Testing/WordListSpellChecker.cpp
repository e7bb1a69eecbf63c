/*
 * Answers from two tables filled at construction, whatever the language. The tables do not change
 * afterwards, so lookups in them take no lock; the mutex guards the log of checked texts, which
 * firstMisspelledWord appends to although it is const.
 */
#include "Platform/Testing/WordListSpellChecker.h"

namespace platform::testing {

WordListSpellChecker::WordListSpellChecker(std::set<std::string> knownWords,
                                           std::map<std::string, std::string> corrections)
    : knownWords_(knownWords.begin(), knownWords.end()),
      corrections_(corrections.begin(), corrections.end()) {}

std::optional<std::string_view> WordListSpellChecker::firstMisspelledWord(std::string_view text,
                                                                          std::string_view) const {
    {
        std::lock_guard lock(mutex_);
        checkedTexts_.emplace_back(text);
    }
    // Words are runs of anything but white space; that is enough for the keys and short
    // phrases tests pass.
    std::size_t begin = 0;
    while (begin < text.size()) {
        while (begin < text.size() && text[begin] == ' ') {
            ++begin;
        }
        // With "the" known, "the  cta" first gives the word at 0 to 3, then skips to 5 and returns
        // "cta".
        std::size_t end = text.find(' ', begin);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view word = text.substr(begin, end - begin);
        // Trailing spaces leave an empty word at the end, which must not count as misspelled. The
        // returned view points into the caller's text.
        if (!word.empty() && !knownWords_.contains(word)) {
            return word;
        }
        begin = end;
    }
    return std::nullopt;
}

std::optional<std::string> WordListSpellChecker::correction(std::string_view word, std::string_view) const {
    auto found = corrections_.find(word);
    if (found == corrections_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::vector<std::string> WordListSpellChecker::checkedTexts() const {
    std::lock_guard lock(mutex_);
    return checkedTexts_;
}

} // namespace platform::testing
