#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Sonqua/Shared/Recognition/ASRResult.h"

namespace sonqua {

// The package's entry to the text-normalization library for recognizer output: spoken forms to
// written ones (numbers, money, dates, times and the like) for a span, a sentence or a whole result;
// English written forms to spoken ones; and the library's custom spoken-to-written rules. Sentence
// normalization first hides the words that name punctuation or symbols ("period", "dash", ...) where
// the tagger classes them as ordinary content words, and puts them back afterwards.
// All state lives in the library: instances are interchangeable and usable from any thread.
class TextNormalizer {
public:
    TextNormalizer() = default;
    static TextNormalizer& shared();

    bool isNativeAvailable() const { return true; }
    bool isTnAvailable() const { return true; }

    // Each gives the text unchanged when the library produces nothing.
    std::string normalize(std::string_view text) const;
    std::string normalizeSentence(std::string_view text) const;
    // Spans of at most `maxSpanTokens` tokens; 0 lets the library choose.
    std::string normalizeSentence(std::string_view text, std::uint32_t maxSpanTokens) const;
    // The result with its text normalized as a sentence; the very result when the text stays the same,
    // else a copy without performance metrics whose token timings still describe the old text.
    ASRResult normalize(const ASRResult& result) const;
    std::string tnNormalize(std::string_view text) const;
    std::string tnNormalizeSentence(std::string_view text) const;

    // Adds a rule, or replaces the written form of the rule with the same spoken form (compared
    // lower-cased). Process-wide.
    void addRule(std::string_view spoken, std::string_view written) const;
    // True when a rule was removed.
    bool removeRule(std::string_view spoken) const;
    void clearRules() const;
    std::int64_t ruleCount() const;
    std::optional<std::string> version() const;

    // The text with every ambiguous word the tagger classes as a noun, verb, adjective or adverb
    // replaced by a private-use character of its own, and the map back.
    struct MaskedText {
        std::string text;
        std::map<char32_t, std::string> placeholders;
    };
    static MaskedText maskAmbiguousWords(std::string_view text);

private:
    template <class Call> std::string sentenceNormalized(std::string_view text, Call&& call) const;
};

} // namespace sonqua
