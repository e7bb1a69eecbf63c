#include "Sonqua/ASR/Streaming/PunctuationCommitLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Testing/ManualClock.h"
#include "tests/Support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using sonqua::CommitLayerUpdate;
using sonqua::CommitReason;
using sonqua::PunctuationCommitLayer;
using tamsel::testing::waitUntil;

const std::set<std::string> marks{".", "?", "!"};

// The updates the callback received, from whichever thread delivered them.
class Updates {
public:
    PunctuationCommitLayer::UpdateCallback callback() {
        return [this](const CommitLayerUpdate& update) {
            std::lock_guard lock(mutex_);
            updates_.push_back(update);
        };
    }
    std::vector<CommitLayerUpdate> all() const {
        std::lock_guard lock(mutex_);
        return updates_;
    }
    std::size_t count() const { return all().size(); }

private:
    mutable std::mutex mutex_;
    std::vector<CommitLayerUpdate> updates_;
};

// A clock whose sleeps cannot be cancelled: a timer superseded while it sleeps still wakes.
class LateCancellationClock final : public platform::Clock {
public:
    TimePoint now() const override { return manual.now(); }
    bool sleepUntil(TimePoint deadline, std::stop_token) override { return manual.sleepUntil(deadline); }

    platform::ManualClock manual;
};

TEST(PunctuationCommitLayerTest, CommitsThroughTheLastMarkAndOnRequest) {
    enum class Step { partial, endOfUtterance, manual };
    struct Case {
        std::vector<std::pair<Step, std::string>> steps;
        std::string committed;
        std::string ghost;
        std::optional<CommitReason> reason;
    };
    const auto partial = [](std::string text) { return std::pair{Step::partial, std::move(text)}; };
    const std::pair<Step, std::string> eou{Step::endOfUtterance, ""};
    const std::pair<Step, std::string> manual{Step::manual, ""};
    const CommitReason period = CommitReason::punctuation(".");
    const std::vector<Case> cases{
        {{partial("Hello world. How are")}, "Hello world. ", "How are", period},
        // A mark followed by no whitespace is followed by a space.
        {{partial("Done.Next")}, "Done. ", "Next", period},
        {{partial("Wait... what")}, "Wait... ", "what", period},
        {{partial("One. Two. Three")}, "One. Two. ", "Three", period},
        {{partial("Ends here.")}, "Ends here. ", "", period},
        {{partial("Really?!  Yes")}, "Really?!  ", "Yes", CommitReason::punctuation("!")},
        {{partial("no marks yet")}, "", "no marks yet", std::nullopt},
        {{partial("Hello world. How are"), eou}, "Hello world. How are", "", CommitReason::endOfUtterance()},
        {{partial("Hi"), manual, partial("there"), manual}, "Hi there", "", CommitReason::manualCommit()},
        {{partial("Done. "), eou}, "Done. ", "", CommitReason::endOfUtterance()},
        // The punctuation path appends without a space.
        {{partial("Hi"), manual, partial("there"), manual, partial("Yes. ok")},
         "Hi thereYes. ",
         "ok",
         period},
    };
    platform::ManualClock clock;
    for (const Case& c : cases) {
        PunctuationCommitLayer layer(1.0, marks, true, clock);
        Updates updates;
        layer.setUpdateCallback(updates.callback());
        CommitLayerUpdate last;
        for (const auto& [step, text] : c.steps) {
            last = step == Step::partial          ? layer.processPartialText(text)
                   : step == Step::endOfUtterance ? layer.processEOU()
                                                  : layer.manualCommit();
        }
        const std::string name = c.steps.back().second;
        EXPECT_EQ(last.committedText, c.committed) << name;
        EXPECT_EQ(last.ghostText, c.ghost) << name;
        EXPECT_EQ(last.totalText, c.committed + c.ghost) << name;
        EXPECT_EQ(last.lastCommitReason, c.reason) << name;
        ASSERT_EQ(updates.count(), c.steps.size()) << name;
        EXPECT_EQ(updates.all().back(), last) << name;
    }
}

TEST(PunctuationCommitLayerTest, AGhostWithoutMarksIsCommittedAtTheTimeout) {
    platform::ManualClock clock;
    PunctuationCommitLayer layer(0.5, marks, true, clock);
    Updates updates;
    layer.setUpdateCallback(updates.callback());
    layer.processPartialText("no marks yet");
    ASSERT_TRUE(clock.waitForSleepers(1));
    clock.advance(499ms);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return updates.count() == 2; }));
    const CommitLayerUpdate fired = updates.all().back();
    EXPECT_EQ(fired.committedText, "no marks yet");
    EXPECT_EQ(fired.ghostText, "");
    EXPECT_EQ(fired.lastCommitReason, CommitReason::debounceTimeout());

    // An empty partial text starts the timer too, but there is nothing to commit when it fires. The
    // layer's one timer thread parks on the next timer only once it is done with the one before.
    layer.processPartialText("");
    ASSERT_TRUE(clock.waitForSleepers(1));
    clock.advance(500ms);
    layer.processPartialText("later");
    ASSERT_TRUE(clock.waitForSleepers(1));
    EXPECT_EQ(updates.count(), 4u);

    // Without committing on time-out the ghost stays until the next operation.
    platform::ManualClock quiet;
    PunctuationCommitLayer waiting(0.5, marks, false, quiet);
    waiting.processPartialText("stays");
    quiet.advance(10s);
    EXPECT_EQ(waiting.manualCommit().committedText, "stays");
}

TEST(PunctuationCommitLayerTest, ATimerSupersededWhileItSleepsDoesNothing) {
    LateCancellationClock clock;
    PunctuationCommitLayer layer(1.0, marks, true, clock);
    Updates updates;
    layer.setUpdateCallback(updates.callback());
    layer.processPartialText("first");
    ASSERT_TRUE(clock.manual.waitForSleepers(1));
    clock.manual.advance(500ms);
    // The first timer sleeps on to 1 s; the second is due at 1.5 s.
    layer.processPartialText("second");
    clock.manual.advance(500ms);
    ASSERT_TRUE(clock.manual.waitForSleepers(1));
    EXPECT_EQ(updates.count(), 2u);
    clock.manual.advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return updates.count() == 3; }));
    EXPECT_EQ(updates.all().back().committedText, "second");
}

TEST(PunctuationCommitLayerTest, ResetAndDestructionEndThePendingTimer) {
    platform::ManualClock clock;
    Updates updates;
    {
        PunctuationCommitLayer layer(1.0, marks, true, clock);
        layer.setUpdateCallback(updates.callback());
        layer.processPartialText("Hello. world");
        layer.reset();
        const CommitLayerUpdate cleared = updates.all().back();
        EXPECT_EQ(cleared.committedText, "");
        EXPECT_EQ(cleared.ghostText, "");
        EXPECT_EQ(cleared.totalText, "");
        EXPECT_EQ(cleared.lastCommitReason, std::nullopt);
        layer.processPartialText("pending");
        ASSERT_TRUE(clock.waitForSleepers(1));
    }
    EXPECT_EQ(clock.sleeperCount(), 0u);
    EXPECT_EQ(updates.count(), 3u);
}

TEST(PunctuationCommitLayerTest, RefusesTimeoutsWithoutADeadline) {
    platform::ManualClock clock;
    for (const double timeout : {-0.001, std::nan(""), std::numeric_limits<double>::infinity(), 1e10}) {
        EXPECT_THROW(PunctuationCommitLayer(timeout, marks, true, clock), std::invalid_argument) << timeout;
    }
    EXPECT_NO_THROW(PunctuationCommitLayer(0, marks, true, clock));
    EXPECT_NO_THROW(PunctuationCommitLayer(9e9, marks, true, clock));
}

} // namespace
