/*
 * Turns environment variables into optional typed values, and picks the rescorer's similarity
 * threshold from the vocabulary size. Each public default asks one of the env readers for its
 * variable and falls back through value_or, so a missing value and a malformed one end the same
 * way. Nothing is cached or shared between calls.
 */
#include "Sonqua/Vocabulary/ContextBiasingConstants.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <system_error>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Foundation/Environment.h"
#include "Platform/Text/CaseMapping.h"

namespace sonqua {

namespace {

// from_chars takes a leading minus but no plus; a plus before another sign is no number.
std::string_view withoutLeadingPlus(std::string_view value) {
    // "+5" becomes "5", while "+-5" keeps its plus so that the parse fails instead of yielding -5.
    if (value.starts_with('+') && !value.substr(1).starts_with('-')) {
        value.remove_prefix(1);
    }
    return value;
}

// Succeeds only if from_chars consumes the entire text: "12ms" stops at "m" and gives nullopt, as
// does a number too large for the type.
template <typename Number> std::optional<Number> parsedWhole(std::string_view value) {
    Number number{};
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, number);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return number;
}

} // namespace

std::optional<int> ContextBiasingConstants::envInt(const std::string& name) {
    const std::optional<std::string> value = platform::Environment::nonEmpty(name);
    if (!value) {
        return std::nullopt;
    }
    // A view into the string held by `value`, which must outlive it.
    const std::string_view digits = withoutLeadingPlus(*value);
    // Digits only after the sign: from_chars alone would also take "-" in front of nothing.
    const std::string_view magnitude = digits.starts_with('-') ? digits.substr(1) : digits;
    // The empty check is needed because all_of is true for an empty range, as a lone sign would
    // leave.
    if (magnitude.empty() || !std::ranges::all_of(magnitude, platform::isASCIIDigit)) {
        return std::nullopt;
    }
    // Parses `digits`, not `magnitude`, to keep the minus sign.
    return parsedWhole<int>(digits);
}

std::optional<float> ContextBiasingConstants::envFloat(const std::string& name) {
    const std::optional<std::string> value = platform::Environment::nonEmpty(name);
    if (!value) {
        return std::nullopt;
    }
    return parsedWhole<float>(withoutLeadingPlus(*value));
}

std::optional<bool> ContextBiasingConstants::envBool(const std::string& name) {
    const std::optional<std::string> value = platform::Environment::get(name);
    if (!value) {
        return std::nullopt;
    }
    const std::string word = platform::lowercased(*value);
    if (word == "1" || word == "true" || word == "yes" || word == "on") {
        return true;
    }
    if (word == "0" || word == "false" || word == "no" || word == "off") {
        return false;
    }
    // An unknown word is not false: SONQ_SPOTTER_RESCUE=maybe leaves the rescue enabled.
    return std::nullopt;
}

int ContextBiasingConstants::defaultShortTermCbwTaperPivot() {
    return envInt("SONQ_CBW_TAPER_PIVOT").value_or(1);
}

float ContextBiasingConstants::defaultShortTermCbwTaperExponent() {
    return envFloat("SONQ_CBW_TAPER_EXP").value_or(2.0f);
}

float ContextBiasingConstants::defaultSpotterRescueMinSimilarity() {
    return envFloat("SONQ_SPOTTER_MIN_SIM").value_or(0.0f);
}

float ContextBiasingConstants::defaultSpotterRescueMultiWordMinSimilarity() {
    return envFloat("SONQ_SPOTTER_MIN_SIM_MULTI").value_or(0.0f);
}

bool ContextBiasingConstants::defaultSpotterRescueEnabled() {
    return envBool("SONQ_SPOTTER_RESCUE").value_or(true);
}

ContextBiasingConstants::VocabSizeConfig ContextBiasingConstants::rescorerConfig(int forVocabSize) {
    float minSimilarity = 0.5f;
    // The larger threshold is tested first, since 101 terms exceed both. Comparisons are strict,
    // so exactly 100 still gets 0.55.
    if (forVocabSize > extraLargeVocabThreshold) {
        minSimilarity = 0.6f;
    } else if (forVocabSize > largeVocabThreshold) {
        minSimilarity = 0.55f;
    }
    return {.minSimilarity = minSimilarity, .cbw = 4.5f};
}

} // namespace sonqua
