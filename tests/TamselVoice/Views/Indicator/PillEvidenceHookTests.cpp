/*
 * Checks that the evidence hook reports the indicator's snapshot together with the marks of both
 * sides, and that it still answers once the indicator is gone. The fixture builds a Pill on a fake
 * desktop, and gather() runs the hook and drains the queued work until the evidence arrives. The
 * test gathers twice from one hook, before and after it releases the pill.
 */
#include "TamselVoice/Views/Indicator/PillEvidenceHook.h"

#include <memory>

#include <gtest/gtest.h>

#include "Platform/Testing/ManualWallClock.h"
#include "TamselVoice/Views/Indicator/Pill.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"
#include "tests/TamselVoice/State/Indicator/FakeIndicatorDesktop.h"

namespace tamsel::app::testing {
namespace {

class PillEvidenceHookTest : public AppStateTest {
protected:
    std::shared_ptr<Pill> makePill() {
        auto nothing = [] {};
        auto desktop = std::make_unique<FakeIndicatorDesktop>();
        // The screen's id of 4 is what the snapshot must later report as displayID; it has no
        // notch and no wings.
        desktop->fakeScreens.setScreens({{{0, 0, 1440, 900}, 4, 0, std::nullopt, std::nullopt}});
        return std::make_shared<Pill>(
            state_, [] { return false; }, nothing, nothing, nothing, nothing, [](HandsFreeAction) {}, nothing,
            std::move(desktop), queue_, clock_);
    }
    std::optional<IndicatorEvidence> gather(const ProblemReport::IndicatorHook& hook) {
        std::optional<IndicatorEvidence> gathered;
        // The answer comes through a callback, so the executor's work runs first and the queue is
        // settled after it. The result stays empty if the callback never came.
        hook([&](IndicatorEvidence evidence) { gathered = std::move(evidence); });
        executor_.runAll();
        settle();
        return gathered;
    }

    platform::ManualWallClock wall_{platform::Date::fromMillisecondsSince1970(1'765'000'000'000)};
};

TEST_F(PillEvidenceHookTest, TheEvidenceCarriesTheIndicatorsSnapshotWhileItExists) {
    std::shared_ptr<Pill> pill = makePill();
    state_.dictation.set(DictationState::Listening{-20, false});
    state_.dictationMarks.record(DictationState::Listening{-20, false}, 9, clock_->now());
    settle();
    IndicatorMarks producerMarks;
    producerMarks.record(DictationState::Listening{-20, false}, 9, clock_->now());
    ProblemReport::IndicatorHook hook = makeIndicatorEvidenceHook(
        state_, pill,
        [&] {
            // Read through a reference when the hook asks, not when it is made. The 1 comes back
            // as the evidence's subscribers.
            return ProducerEvidence{producerMarks, 1};
        },
        executor_, queue_, clock_, wall_.reader());

    std::optional<IndicatorEvidence> evidence = gather(hook);
    ASSERT_TRUE(evidence);
    ASSERT_TRUE(evidence->pill);
    EXPECT_TRUE(evidence->pill->isShown);
    EXPECT_EQ(evidence->pill->displayID, 4u);
    EXPECT_EQ(evidence->subscribers, 1);
    EXPECT_EQ(evidence->appAfter, 9u);
    EXPECT_EQ(evidence->wall, wall_.reader()());

    // This drops the test's own reference. The hook was made from the same pointer, so the empty
    // snapshot below also shows that it does not keep the pill alive.
    pill.reset();
    evidence = gather(hook);
    ASSERT_TRUE(evidence);
    EXPECT_FALSE(evidence->pill);
    EXPECT_NE(evidence->rendered().find("pill: unavailable"), std::string::npos);
}

} // namespace
} // namespace tamsel::app::testing
