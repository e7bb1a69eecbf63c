/*
 * Drives the quit sequence by hand: the fakes keep each step's completion callback, and the tests
 * call it later with the outcome they want. A request flushes the notes first, and stopping the
 * meeting begins only once that step lets the quit go on. A failure in either step refuses the
 * quit, but after one refusal the next request goes through even if something fails again. The
 * stored callbacks are numbered by steps begun, not by requests, so a quit refused at the notes
 * adds no stop.
 */
#include "TamselVoice/App/QuitHandling.h"

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

// Notes and a meeting whose answers the test gives by hand, one pending call at a time.
struct QuitFakes {
    std::vector<std::function<void(bool)>> flushes;
    std::vector<std::function<void(std::exception_ptr)>> stops;
    bool hasCoordinator = true;
    int windowShown = 0;
    std::vector<bool> answers;

    // The steps capture this object, so it has to outlive the QuitHandling that uses them.
    QuitHandling::Steps steps() {
        QuitHandling::Steps steps;
        steps.flushNotes = [this](std::function<void(bool)> done) { flushes.push_back(std::move(done)); };
        // Without a coordinator stopMeeting is left unassigned, and saved notes alone then settle
        // the quit.
        if (hasCoordinator) {
            steps.stopMeeting = [this](std::function<void(std::exception_ptr)> done) {
                stops.push_back(std::move(done));
            };
        }
        steps.showMainWindow = [this] { ++windowShown; };
        return steps;
    }
    std::function<void(bool)> reply() {
        return [this](bool terminate) { answers.push_back(terminate); };
    }
};

class QuitHandlingTest : public ::testing::Test {
protected:
    QuitFakes fakes;
    // Declared after `fakes`, so it is destroyed first. The steps are built when the lambda is
    // called, which lets a test change hasCoordinator in its body.
    QuitHandling quit{[this] { return fakes.steps(); }};
};

TEST_F(QuitHandlingTest, NothingPendingEndsTheApp) {
    quit.requestTermination(fakes.reply());
    ASSERT_EQ(fakes.flushes.size(), 1u);
    fakes.flushes[0](true);
    ASSERT_EQ(fakes.stops.size(), 1u);
    // A null exception_ptr reports a stop that succeeded.
    fakes.stops[0](nullptr);
    EXPECT_EQ(fakes.answers, std::vector<bool>{true});
    EXPECT_FALSE(quit.quitting());
    EXPECT_FALSE(quit.quitCancelledForUnsavedWork());
    EXPECT_EQ(fakes.windowShown, 0);
}

TEST_F(QuitHandlingTest, WithoutACoordinatorSavedNotesAreEnough) {
    fakes.hasCoordinator = false;
    quit.requestTermination(fakes.reply());
    fakes.flushes[0](true);
    EXPECT_EQ(fakes.answers, std::vector<bool>{true});
}

TEST_F(QuitHandlingTest, UnsavedNotesRefuseTheFirstQuitOnlyAndShowTheMainWindow) {
    quit.requestTermination(fakes.reply());
    fakes.flushes[0](false);
    EXPECT_EQ(fakes.answers, std::vector<bool>{false});
    EXPECT_EQ(fakes.windowShown, 1);
    EXPECT_TRUE(fakes.stops.empty());
    EXPECT_TRUE(quit.quitCancelledForUnsavedWork());

    quit.requestTermination(fakes.reply());
    ASSERT_EQ(fakes.flushes.size(), 2u);
    // The notes fail a second time, yet the quit moves on to the meeting. This is the first stop
    // begun, hence stops[0] beside flushes[1].
    fakes.flushes[1](false);
    ASSERT_EQ(fakes.stops.size(), 1u);
    fakes.stops[0](nullptr);
    EXPECT_EQ(fakes.answers, (std::vector<bool>{false, true}));
    EXPECT_FALSE(quit.quitCancelledForUnsavedWork());
}

TEST_F(QuitHandlingTest, TwoRequestsShareOneQuitTaskAndOneAnswer) {
    quit.requestTermination(fakes.reply());
    quit.requestTermination(fakes.reply());
    EXPECT_TRUE(quit.quitting());
    // The second request joins the quit under way instead of flushing again; the single outcome
    // then reaches both replies.
    ASSERT_EQ(fakes.flushes.size(), 1u);
    fakes.flushes[0](true);
    ASSERT_EQ(fakes.stops.size(), 1u);
    fakes.stops[0](nullptr);
    EXPECT_EQ(fakes.answers, (std::vector<bool>{true, true}));
}

TEST_F(QuitHandlingTest, AFailingStopRefusesAndALaterSuccessfulOneEnds) {
    quit.requestTermination(fakes.reply());
    fakes.flushes[0](true);
    fakes.stops[0](std::make_exception_ptr(std::runtime_error("The recorder did not stop.")));
    EXPECT_EQ(fakes.answers, std::vector<bool>{false});
    EXPECT_EQ(fakes.windowShown, 1);
    EXPECT_TRUE(quit.quitCancelledForUnsavedWork());

    quit.requestTermination(fakes.reply());
    // The first quit got as far as the stop, so here both lists have reached index 1.
    fakes.flushes[1](true);
    fakes.stops[1](nullptr);
    EXPECT_EQ(fakes.answers, (std::vector<bool>{false, true}));
    EXPECT_FALSE(quit.quitCancelledForUnsavedWork());
}

TEST_F(QuitHandlingTest, AStopFailingAgainAfterARefusalStillEnds) {
    quit.requestTermination(fakes.reply());
    fakes.flushes[0](false);
    quit.requestTermination(fakes.reply());
    fakes.flushes[1](true);
    // The earlier refusal was over notes and this failure is the recorder's: one refusal of either
    // kind is enough to let the next quit end the app.
    fakes.stops[0](std::make_exception_ptr(std::runtime_error("The recorder did not stop.")));
    EXPECT_EQ(fakes.answers, (std::vector<bool>{false, true}));
}

} // namespace
} // namespace tamsel::app
