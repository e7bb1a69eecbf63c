/*
 * Decides whether a token's text belongs to a script by testing its code points against fixed
 * tables, and uses that test to choose among a decoder's top candidates. filterTopK looks up each
 * candidate's piece, strips the word-boundary marks, drops pieces that fail matches, and keeps the
 * highest logit among the rest. The winner's probability is then computed over all the candidates
 * considered, rejected ones included. Nothing is stored between calls.
 */
#include "Sonqua/Shared/TokenLanguageFilter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "Platform/Foundation/Utf8.h"
#include "Sonqua/Shared/ASRConstants.h"

namespace sonqua {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Inclusive ranges of allowed code points per script.
constexpr std::array<Range, 6> latinRanges{{{0x0020, 0x007F},
                                            {0x00A0, 0x00FF},
                                            {0x0100, 0x017F},
                                            {0x0180, 0x024F},
                                            {0x0300, 0x036F},
                                            {0x1E00, 0x1EFF}}};
// The gaps 0x41 to 0x5A and 0x61 to 0x7A are the ASCII letters, left out so that Latin words fail
// here. The Greek table has the same gaps.
constexpr std::array<Range, 4> cyrillicRanges{
    {{0x0020, 0x0040}, {0x005B, 0x0060}, {0x007B, 0x007F}, {0x0400, 0x04FF}}};
constexpr std::array<Range, 5> greekRanges{
    {{0x0020, 0x0040}, {0x005B, 0x0060}, {0x007B, 0x007F}, {0x0300, 0x03FF}, {0x1F00, 0x1FFF}}};

std::span<const Range> allowedRanges(Script script) {
    switch (script) {
    case Script::latin:
        return latinRanges;
    case Script::cyrillic:
        return cyrillicRanges;
    case Script::greek:
        return greekRanges;
    }
    // A value outside the enum gets no ranges, so only empty text would match it.
    return {};
}

std::string withoutWordBoundaries(std::string_view text) {
    const std::string_view mark = ASRConstants::sentencePieceWordBoundary;
    std::string result;
    result.reserve(text.size());
    for (std::size_t position = 0; position < text.size();) {
        const std::size_t next = text.find(mark, position);
        // When no mark is left, next is npos and the length is huge; substr cuts it down to the
        // rest of the text.
        result.append(text.substr(position, next - position));
        if (next == std::string_view::npos) {
            break;
        }
        position = next + mark.size();
    }
    return result;
}

// Softmax share of logits[chosen] among all logits, or 0 when the maximum is not
// finite or the sum is not positive (a NaN anywhere ends up here too).
float softmaxShare(std::span<const float> logits, std::size_t chosen) {
    // Needs at least one logit; filterTopK calls this only after it has found a candidate.
    float maximum = logits.front();
    for (const float logit : logits) {
        if (logit > maximum) {
            maximum = logit;
        }
    }
    if (!std::isfinite(maximum)) {
        return 0.0f;
    }
    float sum = 0.0f;
    for (const float logit : logits) {
        // Subtracting the maximum keeps every exponent at or below zero, so exp cannot overflow.
        // Logits 2, 1 and 0 give 1 + 0.368 + 0.135 = 1.503, and the second one's share is about
        // 0.245.
        sum += std::exp(logit - maximum);
    }
    // Written as a negation because a NaN sum fails every comparison and must end here too.
    if (!(sum > 0.0f)) {
        return 0.0f;
    }
    return std::clamp(std::exp(logits[chosen] - maximum) / sum, 0.0f, 1.0f);
}

} // namespace

bool TokenLanguageFilter::matches(std::string_view text, Script script) {
    const std::span<const Range> ranges = allowedRanges(script);
    return std::ranges::all_of(platform::codePoints(text), [&](char32_t codePoint) {
        return std::ranges::any_of(
            ranges, [&](const Range& range) { return codePoint >= range.first && codePoint <= range.last; });
    });
}

std::optional<TokenLanguageFilter::Result>
TokenLanguageFilter::filterTopK(std::span<const int> topKIds, std::span<const float> topKLogits,
                                const std::unordered_map<int, std::string>& vocabulary,
                                Script preferredScript) {
    const std::size_t k = std::min(topKIds.size(), topKLogits.size());
    std::optional<std::size_t> best;
    for (std::size_t index = 0; index < k; ++index) {
        const auto piece = vocabulary.find(topKIds[index]);
        if (piece == vocabulary.end()) {
            continue;
        }
        // The boundary mark lies outside all the script tables, so leaving it in would reject
        // pieces that begin a word.
        const std::string text = withoutWordBoundaries(piece->second);
        if (!text.empty() && !matches(text, preferredScript)) {
            continue;
        }
        // Strictly greater, so ties keep the earlier candidate.
        if (!best || topKLogits[index] > topKLogits[*best]) {
            best = index;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    // With logits 5 for a rejected piece and 3 for the chosen one, the probability is 0.135 /
    // 1.135, about 0.12, although the chosen piece was the only one that fitted.
    return Result{topKIds[*best], softmaxShare(topKLogits.first(k), *best)};
}

} // namespace sonqua
