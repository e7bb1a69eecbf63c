/*
 * Turns the optional text of tuning switches into numbers and flags. Each function is a pure
 * conversion that never fails: missing or unreadable text yields a fixed default. The numeric
 * switches share two strict parsers that accept a text only if all of it is a number.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSwitches.h"

#include <charconv>
#include <string_view>

#include "Platform/Foundation/Ascii.h"

namespace sonqua::NemotronMultilingualSwitches {

namespace {

// from_chars takes a minus sign but no plus sign.
std::string_view withoutPlusSign(const std::string& text) {
    std::string_view view = text;
    // "+-5" keeps its plus sign so that from_chars refuses it; without the second test it would be
    // read as -5.
    if (view.starts_with('+') && !view.substr(1).starts_with('-')) {
        view.remove_prefix(1);
    }
    return view;
}

bool isNegation(const std::string& text) {
    const std::string lower = platform::lowercasedASCII(text);
    return lower == "0" || lower == "false" || lower == "no";
}

} // namespace

std::optional<float> decimalNumber(const std::string& text) {
    const std::string_view view = withoutPlusSign(text);
    float value = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    // Requiring `end` to reach the end of the text rejects trailing characters, so "0.5x" gives
    // nothing rather than 0.5.
    if (view.empty() || error != std::errc() || end != view.data() + view.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> decimalInteger(const std::string& text) {
    const std::string_view view = withoutPlusSign(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (view.empty() || error != std::errc() || end != view.data() + view.size()) {
        return std::nullopt;
    }
    return value;
}

float vadRmsThreshold(const std::optional<std::string>& text) {
    if (!text) {
        return 0;
    }
    const auto value = decimalNumber(*text);
    // Both bounds are exclusive. A NaN fails the comparisons and also gives 0.
    return value && *value > 0 && *value < 1 ? *value : 0.0f;
}

std::int64_t vadHangoverChunks(const std::optional<std::string>& text) {
    if (!text) {
        return 2;
    }
    const auto value = decimalInteger(*text);
    // Zero and negative counts give the default of 2, not the nearest allowed value.
    return value && *value >= 1 ? *value : 2;
}

bool biasLogEnabled(const std::optional<std::string>& text) {
    // Off when unset or empty, unlike the next switch, which is on in both cases.
    return text && !text->empty() && *text != "0" && platform::lowercasedASCII(*text) != "false";
}

bool smartSpeculativeEnabled(const std::optional<std::string>& text) {
    return !text || !isNegation(*text);
}

bool blankRescueEnabled(const std::optional<std::string>& text) {
    // The sense is reversed: unset, "0", "false" or "no" leaves this on, and other text, even an
    // empty one, turns it off.
    return !text || isNegation(*text);
}

float rescueRmsThreshold(const std::optional<std::string>& text) {
    const auto value = text ? decimalNumber(*text) : std::nullopt;
    // No range is applied here, so a readable zero or negative number is returned as it is.
    return value.value_or(0.0025f);
}

} // namespace sonqua::NemotronMultilingualSwitches
