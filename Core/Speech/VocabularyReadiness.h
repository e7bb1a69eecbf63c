/*
 * Wraps an enum in a small value class, so its cases read as constants of the class and gain
 * string and JSON conversions.
 */
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tamsel {

// Whether recognitions are being boosted toward the user's vocabulary.
class VocabularyReadiness {
public:
    enum class Case { disabled, loadingModel, loadingSession, ready, failed };
    using enum Case;

    // Not explicit, so a bare case such as VocabularyReadiness::ready converts wherever a
    // readiness is expected.
    constexpr VocabularyReadiness(Case value) : value_(value) {}
    static std::optional<VocabularyReadiness> fromRawValue(std::string_view rawValue);

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;

    friend constexpr bool operator==(VocabularyReadiness, VocabularyReadiness) = default;

private:
    Case value_;
};

// The raw value string.
void to_json(nlohmann::ordered_json& json, VocabularyReadiness readiness);
// With no default constructor, the target must already hold some case.
void from_json(const nlohmann::json& json, VocabularyReadiness& readiness);

} // namespace tamsel
