#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sonqua {

// A word-to-pronunciation table of the Kokoro front ends (the French and Spanish lexicon caches): one
// phoneme string per word, by its exact written form or by its lower-cased form, and the French words
// that begin with an aspirated h. Immutable once built; any thread may look up.
class KokoroAneLexicon {
public:
    using Pronunciations = std::unordered_map<std::string, std::string>;

    // The empty lexicon, which knows no word.
    KokoroAneLexicon() = default;
    KokoroAneLexicon(Pronunciations lower, Pronunciations caseSensitive, std::set<std::string> hAspireWords);

    // A lexicon cache file: an object with "lower" (word to an array of phoneme tokens, required),
    // "caseSensitive" (the same shape) and "hAspire" (an array of words), both optional; each token array
    // becomes one string, its tokens joined with nothing between. Throws KokoroAneError
    // inputProcessingFailed "Failed to load lexicon cache <file name>: <reason>" when the file cannot be
    // read, is over 128 MiB or has another shape.
    static KokoroAneLexicon contentsOf(const std::filesystem::path& file);
    static const KokoroAneLexicon& empty();

    // The case-sensitive entry for the word as given, else the lower-case entry for the word lower-cased
    // (full Unicode lower-casing). A word with an empty token array is found, as "".
    std::optional<std::string> lookup(std::string_view word) const;

    const Pronunciations& lower() const { return lower_; }
    const Pronunciations& caseSensitive() const { return caseSensitive_; }
    // As the file gives them; the French converter tests lower-cased words against it.
    const std::set<std::string>& hAspireWords() const { return hAspireWords_; }

private:
    Pronunciations lower_;
    Pronunciations caseSensitive_;
    std::set<std::string> hAspireWords_;
};

} // namespace sonqua
