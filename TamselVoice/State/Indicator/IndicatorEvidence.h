#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Core/Dictation/IndicatorMarks.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Foundation/Date.h"
#include "TamselVoice/State/Indicator/PillLifecycle.h"

namespace tamsel::app {

class AppState;

// The problem report's evidence of how dictation states travelled from the dictation controller through
// the UI state to the indicator, every instant timed from one reference instant `mainAt` on the
// continuous clock.
struct IndicatorEvidence {
    platform::Date wall;
    platform::Clock::TimePoint mainAt;
    // The UI state's marks at the reference instant.
    IndicatorMarks app;
    // The indicator's snapshot, taken right after; absent when there is no indicator.
    std::optional<PillSnapshot> pill;
    // The dictation controller's marks and its state stream's subscriber count, fetched afterwards.
    IndicatorMarks producer;
    std::int64_t subscribers = 0;
    // When the controller's answer was back on the main thread.
    platform::Clock::TimePoint producerReturnedAt;
    // The sequence number of the UI state's latest mark then.
    std::optional<std::uint64_t> appAfter;

    // The report text: 12 lines with a snapshot, 4 without, joined by line feeds, none after the last.
    // Every absent value prints a placeholder and every value out of range a marker, so it cannot fail.
    std::string rendered() const;

    // The value formats of the text.
    // Signed whole milliseconds from `mainAt` ("+1", "-0", ">99999999", "nan"); absent prints "-".
    static std::string age(const std::optional<platform::Clock::TimePoint>& instant,
                           platform::Clock::TimePoint mainAt);
    // Sequence, kind and age ("#41 listening -1200", "L listening -1200"); absent prints "-".
    static std::string mark(const std::optional<IndicatorMarks::Mark>& mark,
                            platform::Clock::TimePoint mainAt);
    static std::string marks(const IndicatorMarks& marks, platform::Clock::TimePoint mainAt);
    // Generation and age ("7@-5230"); absent prints "-".
    static std::string event(const std::optional<PillLifecycle::Event>& event,
                             platform::Clock::TimePoint mainAt);
    // "%.3f" within 0 to 1, else "bad".
    static std::string unit(double value);
    // One decimal, rounded half away from zero; ">1e5", "<-1e5" and "nan" outside.
    static std::string point(double value);
    static std::string rect(const platform::Rect& rect);
    // "I" for the identity, else the 16 entries with three decimals ("big" from 1000 on).
    static std::string transform(const LayerSample::Transform& transform);
    static std::string layer(const LayerSample& layer);
};

// What the dictation controller answers for the evidence.
struct ProducerEvidence {
    IndicatorMarks marks;
    std::int64_t subscribers = 0;
};

// Gathers one evidence record as the problem-report hook does: on the main thread (where it is called)
// the reference instant, the wall time, the UI state's marks and the indicator's snapshot (`snapshot`
// gives none when the indicator is gone); then the controller's answer, a blocking step on `executor`;
// then, back on `queue`, the return instant and the UI state's latest sequence, and `completion` with the
// record. `state` must outlive the call, as the app's does.
void gatherIndicatorEvidence(const AppState& state, std::function<std::optional<PillSnapshot>()> snapshot,
                             std::function<ProducerEvidence()> producer, platform::Executor& executor,
                             platform::MainQueue& queue, std::shared_ptr<platform::Clock> continuousClock,
                             std::function<platform::Date()> wallNow,
                             std::function<void(IndicatorEvidence)> completion);

} // namespace tamsel::app
