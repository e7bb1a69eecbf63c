#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Dictation/DictationState.h"
#include "Platform/Concurrency/Clock.h"

namespace tamsel {

// When the dictation state last changed, and when the current dictation started listening and reached
// its outcome. The controller, the app's state and the indicator each keep a copy, stamped as the state
// passes them, so that a state lost or late on its way to the screen shows in the diagnostics.
class IndicatorMarks {
public:
    // Which state a mark is of: one case per case of DictationState, its raw value the case name.
    class Kind {
    public:
        enum class Case { idle, listening, transcribing, pasted, copied, failed, cancelled };
        using enum Case;

        constexpr Kind(Case value) : value_(value) {}
        static Kind of(const DictationState& state);
        static std::optional<Kind> fromRawValue(std::string_view rawValue);

        constexpr Case value() const { return value_; }
        std::string_view rawValue() const;

        friend constexpr bool operator==(Kind, Kind) = default;

    private:
        Case value_;
    };

    struct Mark {
        // The controller's publication number; none for states set outside its stream.
        std::optional<std::uint64_t> sequence;
        Kind kind;
        // On the continuous clock.
        platform::Clock::TimePoint at;

        friend bool operator==(const Mark&, const Mark&) = default;
    };

    IndicatorMarks() = default;

    // Stamps a state. A repeated sequence number changes nothing. Only numbered marks move `listen`
    // (to a listening mark) and `done` (to a pasted, copied or failed one), and only when the previous
    // latest mark was of another kind or had no number, so both keep the first moment of their phase.
    void record(const DictationState& state, std::optional<std::uint64_t> sequence,
                platform::Clock::TimePoint at = platform::ContinuousClock::shared()->now());

    const std::optional<Mark>& latest() const { return latest_; }
    const std::optional<Mark>& listen() const { return listen_; }
    const std::optional<Mark>& done() const { return done_; }

    // For the diagnostics: "latest=#12 listening 0.250s listen=#11 listening 3.100s done=-", each mark
    // with its number ("L" for none, ">9999999999" from 10^10 on), kind and age at `now` in seconds.
    std::string description(platform::Clock::TimePoint now) const;

    friend bool operator==(const IndicatorMarks&, const IndicatorMarks&) = default;

private:
    std::optional<Mark> latest_;
    std::optional<Mark> listen_;
    std::optional<Mark> done_;
};

} // namespace tamsel
