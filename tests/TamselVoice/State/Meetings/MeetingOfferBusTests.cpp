// The offer notification end to end: the coordinator posts through the freedesktop notification
// center to a fake notification server on a private bus, whose "record" action starts the recording.
#include <gtest/gtest.h>

#include "Platform/Desktop/Notifications/FreedesktopNotificationCenter.h"
#include "tests/Desktop/Notifications/FakeNotificationServer.h"
#include "tests/Support/StartOrSkip.h"
#include "tests/TamselVoice/State/Meetings/MeetingCoordinatorTestSupport.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app::testing {
namespace {

// Sends offers from the coordinator through the notification center to a fake server on a private
// bus, and brings an action back the same way until a recording starts. SetUp() makes the
// application, the bus and the center in that order, each before what relies on it. The test
// builds the coordinator itself, since its notifications must go to this center.
class MeetingOfferBusTest : public MeetingCoordinatorTest {
protected:
    void SetUp() override {
        ensureOffscreenApplication();
        // With body-markup among the capabilities the body is read as markup, so an app name has
        // to be escaped in it.
        TAMSEL_START_OR_SKIP(bus_, tamsel::testing::FakeNotificationBus, {"actions", "body", "body-markup"});
        center_ = std::make_shared<platform::FreedesktopNotificationCenter>(bus_->client());
    }

    void TearDown() override {
        // The coordinator goes first because its environment shares ownership of the center, which
        // in turn must go before the bus it is a client of.
        coordinator_.reset();
        center_.reset();
    }

    std::unique_ptr<tamsel::testing::FakeNotificationBus> bus_;
    std::shared_ptr<platform::FreedesktopNotificationCenter> center_;
};

TEST_F(MeetingOfferBusTest, OffersReplaceEachOtherAndTheRecordActionStartsTheRecording) {
    MeetingCoordinator::Environment environment;
    environment.queue = &queue_;
    // Both executors are the fixture's, so settle() runs the notification work too.
    environment.executor = &executor_;
    environment.notificationExecutor = &executor_;
    environment.clock = clock_;
    environment.now = [this] { return now(); };
    environment.notifications = center_;
    environment.defaults = &defaults_;
    environment.compress = [](const Store&) {};
    coordinator_ = std::make_unique<MeetingCoordinator>(state_, recorder_, detector_, store_, calendar_,
                                                        cloud_, std::move(environment));

    coordinator_->meetingDetected("CallApp");
    settle();
    // Ending the call takes back the first offer, so the next detection posts a notification
    // instead of relabelling the offer.
    coordinator_->callEnded();
    coordinator_->meetingDetected("Q&A <sync>");
    settle();
    const auto notified = bus_->server().notified();
    ASSERT_EQ(notified.size(), 2u);
    EXPECT_EQ(notified[0].summary, QStringLiteral("Record this call?"));
    EXPECT_EQ(notified[0].actions, (QStringList{"default", "", "record", "Record"}));
    EXPECT_EQ(notified[1].replacesID, notified[0].id);
    EXPECT_EQ(
        notified[1].body,
        QStringLiteral(
            "Q&amp;A &lt;sync&gt; just started using your microphone. Let everyone know before you record."));

    bus_->invokeAction(notified[1].id, "record");
    ASSERT_TRUE(settleUntil([&] { return state_.activeMeeting.get().has_value(); }));
    ASSERT_EQ(recorder_->starts.size(), 1u);
    // The source is the raw name: the escaping seen in the body must not reach the recording.
    EXPECT_EQ(recorder_->starts[0].second, "Q&A <sync>");
    EXPECT_EQ(bus_->server().closed(), std::vector<quint32>{notified[0].id});
}

} // namespace
} // namespace tamsel::app::testing
