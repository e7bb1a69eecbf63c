// Repeated attempts on the main queue, paced by a manual clock.
#include "Platform/Testing/ManualClock.h"
#include "TamselVoice/State/MainWindow/AttemptLoop.h"

#include <chrono>

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;

class AttemptLoopTest : public ::testing::Test {
protected:
    // One attempt's turn: it is queued, then the loop sleeps.
    void nextTurn() {
        // A sleeping loop has already queued its attempt. Running the queue before that could find
        // it empty and miss the turn.
        ASSERT_TRUE(clock_->waitForSleepers(1));
        queue_.runUntilIdle();
    }

    platform::MainQueue queue_;
    std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>();
};

TEST_F(AttemptLoopTest, GivesUpAfterItsCountOneIntervalApart) {
    int attempts = 0;
    auto loop = AttemptLoop::start(queue_, clock_, 20, 100ms, [&] {
        ++attempts;
        return true;
    });
    nextTurn();
    EXPECT_EQ(attempts, 1);
    // Each round stops 1 ms short of the interval first, which proves that the attempt does not
    // come early, then completes the 100 ms.
    for (int turn = 2; turn <= 20; ++turn) {
        clock_->advance(99ms);
        queue_.runUntilIdle();
        EXPECT_EQ(attempts, turn - 1);
        clock_->advance(1ms);
        nextTurn();
        EXPECT_EQ(attempts, turn);
    }
    // The loop also sleeps after its last attempt, so it needs one more interval before it can
    // finish. It wakes outside this thread, hence the wait below.
    clock_->advance(100ms);
    // The twentieth attempt was the last: the loop ends without another one.
    while (!loop->isFinished()) {
        std::this_thread::yield();
    }
    queue_.runUntilIdle();
    EXPECT_EQ(attempts, 20);
}

TEST_F(AttemptLoopTest, AnAttemptThatSaysNoEndsTheLoop) {
    int attempts = 0;
    // True for attempts 1 and 2, false for the third, which ends the loop with 17 attempts unused.
    auto loop = AttemptLoop::start(queue_, clock_, 20, 100ms, [&] { return ++attempts < 3; });
    nextTurn();
    clock_->advance(100ms);
    nextTurn();
    clock_->advance(100ms);
    nextTurn();
    EXPECT_EQ(attempts, 3);
    EXPECT_TRUE(loop->isFinished());
    clock_->advance(100ms);
    queue_.runUntilIdle();
    EXPECT_EQ(attempts, 3);
}

TEST_F(AttemptLoopTest, DroppingTheLoopCancelsAQueuedAttempt) {
    int attempts = 0;
    auto loop = AttemptLoop::start(queue_, clock_, 20, 100ms, [&] {
        ++attempts;
        return true;
    });
    // Waits until the attempt is in the queue, so that dropping the loop has something to cancel.
    ASSERT_TRUE(clock_->waitForSleepers(1));
    loop.reset();
    queue_.runUntilIdle();
    EXPECT_EQ(attempts, 0);
}

} // namespace
} // namespace tamsel::app
