#pragma once

#include <string>
#include <vector>

namespace tamsel::testing {

// The words of a text as a recognizer's output is scored: lower case, letters, digits and apostrophes.
std::vector<std::string> scoredWords(const std::string& text);

// One step of the cheapest alignment of a reference to a hypothesis.
struct WordEdit {
    enum class Kind { match, substitution, insertion, deletion };
    Kind kind = Kind::match;
    // Positions in the reference and the hypothesis; an insertion has no reference word and a deletion
    // no hypothesis word (-1), and the other is where it happened.
    int reference = -1;
    int hypothesis = -1;
};

std::vector<WordEdit> alignWords(const std::vector<std::string>& reference,
                                 const std::vector<std::string>& hypothesis);

// Substitutions, insertions and deletions over the reference's word count (0 for an empty reference).
double wordErrorRate(const std::vector<std::string>& reference, const std::vector<std::string>& hypothesis);

} // namespace tamsel::testing
