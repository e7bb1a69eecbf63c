/*
 * Checks the plain records of the indicator's life: a new PillLifecycle is empty, its events
 * compare by value, and a snapshot's fallback reason converts to and from its raw string.
 */
#include "TamselVoice/State/Indicator/PillLifecycle.h"

#include <chrono>

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;
using Event = PillLifecycle::Event;

const platform::Clock::TimePoint lifeStart{100s};

TEST(PillLifecycleTests, AFreshRecordHasNoEventsAndEventsCompareByGenerationAndInstant) {
    const PillLifecycle fresh;
    EXPECT_FALSE(fresh.appeared || fresh.appearedKind || fresh.kindChanged || fresh.changedKind ||
                 fresh.fadeStarted || fresh.fadeEnded || fresh.fadeEndedStale);
    EXPECT_EQ(fresh, PillLifecycle());
    // The same generation a millisecond later is a different event, so both fields take part in
    // the comparison.
    EXPECT_NE((Event{3, lifeStart}), (Event{3, lifeStart + 1ms}));
    EXPECT_EQ((Event{3, lifeStart}), (Event{3, lifeStart}));

    PillLifecycle shown;
    shown.appeared = Event{1, lifeStart};
    shown.appearedKind = PillRow::Kind::dictationListening;
    EXPECT_NE(shown, fresh);
}

// Parsing an unknown string gives no value, not a default reason; "pill" names a placement in the
// log, not a reason for falling back.
TEST(PillSnapshotTests, FallbackReasonsParseFromTheirRawStringsOnly) {
    using Fallback = PillSnapshot::Fallback;
    EXPECT_EQ(Fallback::fromRawValue("noValidNotch"), Fallback::noValidNotch);
    EXPECT_EQ(Fallback::fromRawValue("rowRequiresPill"), Fallback::rowRequiresPill);
    EXPECT_EQ(Fallback::fromRawValue("pill"), std::nullopt);
    EXPECT_EQ(Fallback(Fallback::noValidNotch).rawValue(), "noValidNotch");
}

} // namespace
} // namespace tamsel::app
