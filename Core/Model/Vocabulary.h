#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Model/VocabularyEntry.h"
#include "Platform/Text/SpellChecker.h"

namespace tamsel {

// Rewrites recognised text so that the user's vocabulary comes out in their spelling.
// Exact matches of a term (ignoring case, spacing between words and punctuation) are
// always replaced; a merely similar word only when the spell checker says at least one
// of the heard words is not an ordinary English word.
//
// Lengths and positions count user-perceived characters (grapheme clusters); keys and
// characters compare under Unicode canonical equivalence.
struct Vocabulary {
    Vocabulary() = delete;

    struct TokenParts {
        std::string prefix;
        std::string core;
        std::string suffix;

        friend bool operator==(const TokenParts&, const TokenParts&) = default;
    };

    // The text with every matched window of up to three words replaced by its term.
    // Pure apart from read-only questions to `spellChecker`; safe on any thread.
    static std::string apply(std::string_view text, const std::vector<VocabularyEntry>& entries,
                             const platform::SpellChecker& spellChecker);

    // `apply` for many texts with the same entries (the turns of a meeting): the entries' keys are
    // worked out once, and the spell checker is asked about each heard word once for all the texts.
    // One pass serves one thread; `spellChecker` must outlive it.
    class Pass {
    public:
        Pass(const std::vector<VocabularyEntry>& entries, const platform::SpellChecker& spellChecker);
        // Takes the checker from `spellChecker` when it first has a question, so that a pass that never
        // asks never makes one.
        Pass(const std::vector<VocabularyEntry>& entries,
             std::function<const platform::SpellChecker&()> spellChecker);
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

        // What `Vocabulary::apply(text, entries, spellChecker)` returns.
        std::string apply(std::string_view text);
        // Rewrites `text` from `from` on to what `apply` gives for it, in place: a document's last part.
        void applyInPlace(std::string& text, std::size_t from);

    private:
        struct State;
        std::unique_ptr<State> state_;
    };

    // Whether `apply` can ask the spell checker with these entries at all: it asks only about near
    // matches, and only keys of five characters or more are matched nearly.
    static bool mayAskSpellChecker(const std::vector<VocabularyEntry>& entries);

    // Lower case, keeping only letters, marks, digits and the apostrophe U+0027; in NFC,
    // so that canonically equivalent keys are equal strings.
    static std::string matchKey(std::string_view text);

    // Levenshtein distance over characters, unit costs, case-sensitive.
    static int editDistance(std::string_view first, std::string_view second);

    // The non-word characters before and after a token's core; a token without any word
    // character is all prefix.
    static TokenParts splitToken(std::string_view token);
};

} // namespace tamsel
