#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sonqua {

struct SanitizedVocabularyTerm {
    std::string sanitized;
    std::vector<std::string> warnings;

    friend bool operator==(const SanitizedVocabularyTerm&, const SanitizedVocabularyTerm&) = default;
};

// What the vocabulary file loaders apply to every term and alias they read. Text with a control
// character (Cc or Cf) loses its white space and line breaks except plain spaces, which joins
// words a tab separated; nothing else changes the text, and text without control characters keeps
// its white space untrimmed. The warnings, in this order: "contains control characters",
// "contains diacritics - consider adding ASCII alias", "contains numbers" and "contains unusual
// characters" (anything but letters, marks, spaces, the tab, "-" and "'").
SanitizedVocabularyTerm sanitizeVocabularyTerm(std::string_view text);

} // namespace sonqua
