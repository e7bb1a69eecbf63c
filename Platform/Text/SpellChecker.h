#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The system spell checker, asked about words of a given language ("en", "en_US").
// Implementations are safe to call from any thread.
class SpellChecker {
public:
    virtual ~SpellChecker() = default;

    // The first misspelled word of `text` from its start (no wrap-around), as a slice of
    // `text`; absent when every word is spelled correctly or the language is unknown.
    virtual std::optional<std::string_view> firstMisspelledWord(std::string_view text,
                                                                std::string_view language) const = 0;

    // The correction the checker would make on its own for the whole of `word`; absent
    // when it would leave the word as it is.
    virtual std::optional<std::string> correction(std::string_view word, std::string_view language) const = 0;

    // The process-wide checker with the installed dictionaries.
    static const SpellChecker& system();
};

} // namespace platform
