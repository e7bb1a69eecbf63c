#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "Core/Dictation/IndicatorMarks.h"
#include "Platform/Concurrency/Clock.h"
#include "TamselVoice/State/Indicator/PanelSample.h"
#include "TamselVoice/State/Indicator/PillRow.h"

namespace tamsel::app {

// The last occurrence of each thing the indicator did to show and hide itself. Fields are overwritten,
// never cleared: reading their generations against each other tells which belong to the current showing.
struct PillLifecycle {
    struct Event {
        // The show generation when it happened.
        std::int64_t generation = 0;
        // On the continuous clock.
        platform::Clock::TimePoint at;

        friend bool operator==(const Event&, const Event&) = default;
    };

    std::optional<Event> appeared;
    std::optional<PillRow::Kind> appearedKind;
    // The row kind changed while the indicator stayed up.
    std::optional<Event> kindChanged;
    std::optional<PillRow::Kind> changedKind;
    std::optional<Event> fadeStarted;
    // A fade-out completed while its generation was current, so the panel went off screen.
    std::optional<Event> fadeEnded;
    // A fade-out completed after a newer appearance began; the panel was left as it was.
    std::optional<Event> fadeEndedStale;

    friend bool operator==(const PillLifecycle&, const PillLifecycle&) = default;
};

// The indicator's state frozen at one instant, for the problem report. Its fields are never reconciled:
// the live and drawn kinds may differ, and the controller's belief may disagree with the panel sample.
struct PillSnapshot {
    // Why the pill was used although the notch placement is chosen.
    class Fallback {
    public:
        enum class Case { rowRequiresPill, noValidNotch };
        using enum Case;

        constexpr Fallback(Case value) : value_(value) {}
        static std::optional<Fallback> fromRawValue(std::string_view rawValue);

        constexpr Case value() const { return value_; }
        std::string_view rawValue() const;

        friend constexpr bool operator==(Fallback, Fallback) = default;

    private:
        Case value_;
    };

    platform::Clock::TimePoint at;
    // As the indicator stamped them while observing dictation states.
    IndicatorMarks marks;
    PillLifecycle life;
    bool isShown = false;
    // Advanced at every appearance and every hide.
    std::int64_t generation = 0;
    bool wasListening = false;
    // The kind the state calls for, and the kind drawn.
    std::optional<PillRow::Kind> liveKind;
    std::optional<PillRow::Kind> drawnKind;
    bool notch = false;
    std::optional<Fallback> fallback;
    // The display the indicator is latched to.
    std::optional<std::uint32_t> displayID;
    PanelSample panel;

    friend bool operator==(const PillSnapshot&, const PillSnapshot&) = default;
};

} // namespace tamsel::app
