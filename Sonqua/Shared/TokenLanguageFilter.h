#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Sonqua/Shared/Language.h"

namespace sonqua {

// Keeps recognizer output in one writing system: when the decoder's best token is in
// another script, picks the best of its top candidates that is in the wanted one.
struct TokenLanguageFilter {
    TokenLanguageFilter() = delete;

    struct Result {
        int tokenId;
        // Softmax share among the top-k candidates, not the whole vocabulary.
        float probability;

        friend bool operator==(const Result&, const Result&) = default;
    };

    // Whether every code point of the token lies in the script's allowed ranges; empty
    // text matches. Cyrillic and Greek allow ASCII space, digits and punctuation but no
    // ASCII letters; ill-formed UTF-8 matches no script.
    static bool matches(std::string_view text, Script script);

    // Only the first min(ids, logits) candidates count; ids missing from the
    // vocabulary are skipped, and a bare word-boundary token fits every script.
    // Nothing when no candidate fits.
    static std::optional<Result> filterTopK(std::span<const int> topKIds, std::span<const float> topKLogits,
                                            const std::unordered_map<int, std::string>& vocabulary,
                                            Script preferredScript);
};

} // namespace sonqua
