#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tamsel {

// How the cloud cleanup step of a dictation ended.
class CleanupOutcome {
public:
    enum class Case {
        // No request was made (cleanup off, or the dictation did not get that far).
        notAttempted,
        // The cleaned text came back in time and was delivered.
        used,
        // The request ran out of time; the local text was delivered.
        missed,
        // The request failed otherwise; the local text was delivered.
        failed,
    };
    using enum Case;

    constexpr CleanupOutcome(Case value) : value_(value) {}

    static std::optional<CleanupOutcome> fromRawValue(std::string_view rawValue);

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;

    friend constexpr bool operator==(CleanupOutcome, CleanupOutcome) = default;

private:
    Case value_;
};

void to_json(nlohmann::ordered_json& json, CleanupOutcome outcome);
void from_json(const nlohmann::json& json, CleanupOutcome& outcome);

} // namespace tamsel

template <> struct std::hash<tamsel::CleanupOutcome> {
    std::size_t operator()(tamsel::CleanupOutcome outcome) const noexcept {
        return std::hash<tamsel::CleanupOutcome::Case>{}(outcome.value());
    }
};
