// Which inputs are capture candidates, and when the route stream re-emits the default input.
#include "Audio/Microphone/RouteMonitor.h"
#include "Platform/Testing/FakeAudioDevices.h"
#include "Platform/Testing/FakeLidState.h"
#include "tests/Audio/Support/MicrophoneRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <thread>

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using Device = RouteMonitor::Device;
using testing::inputSource;
using testing::monitorSource;

// GoogleTest builds a new fixture for each test, so the fakes start fresh. Monitors made in a test
// share these same objects, which is how a test steers a monitor and counts the registrations it
// holds.
class RouteMonitorTest : public ::testing::Test {
protected:
    std::shared_ptr<platform::FakeAudioDevices> devices = platform::FakeAudioDevices::make();
    std::shared_ptr<platform::FakeLidState> lid = platform::FakeLidState::make();

    std::vector<Device> candidates() { return RouteMonitor::captureCandidates(*devices, *lid); }

    // Reads one element of a route stream, failing instead of hanging.
    static std::optional<std::optional<Device>> next(RouteMonitor::RouteStream& stream) {
        std::stop_source expired;
        // The wait's predicate is constantly false, so the guard ends only after 10 s or when the
        // jthread destructor requests a stop. On a normal read that destructor runs as soon as
        // this function returns, so a quick element costs no extra time.
        std::jthread guard([&](std::stop_token done) {
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            // wait_for returns the predicate, which is false for a timeout and for a stop alike.
            // Checking the token tells them apart: only a real timeout cancels the read.
            if (!wake.wait_for(lock, done, 10s, [] { return false; }) && !done.stop_requested())
                expired.request_stop();
        });
        auto element = stream.next(expired.get_token());
        EXPECT_FALSE(expired.stop_requested()) << "the route stream stayed silent";
        return element;
    }
};

// A stream element: a device, or none.
std::optional<std::optional<Device>> element(std::optional<Device> device) {
    // The outer optional says whether the stream delivered anything, the inner one whether there
    // was a default input. With in_place the outer one is engaged even for an empty device, so
    // element(std::nullopt) differs from a bare std::nullopt, which stands for an ended stream.
    return std::optional<std::optional<Device>>(std::in_place, device);
}

// The ids equal the indexes given to inputSource and the names equal its descriptions; expected
// lists compare against both.
const Device builtIn{1, "Built-in Microphone"};
const Device usb{2, "USB Microphone"};
const Device headset{3, "Headset"};

TEST_F(RouteMonitorTest, DefaultFirstThenBuiltInThenOthersEachOnceWithoutMonitors) {
    // The sources are listed as 2, 7, 1, 3, so the expected order 3, 1, 2 can come neither from
    // the listing nor from sorting by id.
    devices->setSources({inputSource(2, "usb", "USB Microphone", "microphone"),
                         monitorSource(7, "speakers.monitor", 0),
                         inputSource(1, "builtin", "Built-in Microphone", "internal"),
                         inputSource(3, "headset", "Headset", "headset")});
    devices->setDefaultSource("headset");
    EXPECT_EQ(candidates(), (std::vector<Device>{headset, builtIn, usb}));

    // A monitor as the default records nothing of the user: the built-in inputs lead.
    devices->setDefaultSource("speakers.monitor");
    // No candidate is moved to the front now, and the two inputs after the built-in one keep their
    // listed order.
    EXPECT_EQ(candidates(), (std::vector<Device>{builtIn, usb, headset}));
    // Unlike the candidate list, the default input is reported unfiltered, so a monitor shows up
    // here under its description.
    EXPECT_EQ(RouteMonitor::currentDefaultInput(*devices), (Device{7, "Monitor of speakers.monitor"}));
}

TEST_F(RouteMonitorTest, AClosedLidRulesOutEveryBuiltInInput) {
    auto onBoard = inputSource(4, "onboard", "On-board Microphone");
    onBoard.bus = "pci"; // an on-board card that names no form factor counts as built in
    devices->setSources({inputSource(1, "builtin", "Built-in Microphone", "internal"), onBoard,
                         inputSource(2, "usb", "USB Microphone", "microphone"),
                         inputSource(3, "headset", "Headset", "headset")});
    lid->setClosed(true);

    // Being the default does not save a built-in input: the lid rule wins over the default-first
    // rule.
    devices->setDefaultSource("builtin");
    EXPECT_EQ(candidates(), (std::vector<Device>{usb, headset}));
    devices->setDefaultSource("headset");
    EXPECT_EQ(candidates(), (std::vector<Device>{headset, usb}));

    devices->setSources({inputSource(1, "builtin", "Built-in Microphone", "internal"), onBoard});
    devices->setDefaultSource("builtin");
    // With nothing but built-in inputs the result is empty; there is no fallback to an input under
    // the closed lid.
    EXPECT_TRUE(candidates().empty());
    lid->setClosed(false);
    // The lid is read at each call, so opening it brings both inputs back without setting the
    // sources again.
    EXPECT_EQ(candidates(), (std::vector<Device>{builtIn, Device{4, "On-board Microphone"}}));
}

TEST_F(RouteMonitorTest, InputsWithoutDescriptionOrNameAndAnUnreachableServerGiveNothing) {
    // Each source lacks one half of its identity. Input 1 has no description and so is neither a
    // default nor a candidate; input 2 has no persistent name, which still leaves it a candidate
    // but without a UID.
    devices->setSources({inputSource(1, "builtin", "", "internal"), inputSource(2, "", "USB Microphone")});
    devices->setDefaultSource("builtin");
    EXPECT_EQ(RouteMonitor::currentDefaultInput(*devices), std::nullopt);
    EXPECT_EQ(candidates(), (std::vector<Device>{usb}));
    EXPECT_EQ(RouteMonitor::inputUID(usb, *devices), std::nullopt); // empty persistent name
    EXPECT_EQ(RouteMonitor::inputUID(Device{9, "Gone"}, *devices), std::nullopt);

    devices->setSources({inputSource(2, "usb", "USB Microphone")});
    EXPECT_EQ(RouteMonitor::inputUID(Device{2, "Another name"}, *devices), "usb"); // only the id counts
    devices->setDefaultSource("");
    EXPECT_EQ(RouteMonitor::currentDefaultInput(*devices), std::nullopt);

    // An unreachable server yields the same empty answers as a server without inputs, not an
    // exception.
    devices->setReachable(false);
    EXPECT_TRUE(candidates().empty());
    EXPECT_EQ(RouteMonitor::currentDefaultInput(*devices), std::nullopt);
    EXPECT_EQ(RouteMonitor::inputUID(usb, *devices), std::nullopt);
}

TEST_F(RouteMonitorTest, TheStreamReemitsTheDefaultOnDefaultAndLidChangesOnly) {
    devices->setSources({inputSource(1, "builtin", "Built-in Microphone", "internal"),
                         inputSource(2, "usb", "USB Microphone")});
    devices->setDefaultSource("builtin");
    auto monitor = std::make_shared<RouteMonitor>(devices, lid);
    auto stream = monitor->changes();

    // The first read below expects usb, so neither opening the stream nor this event may leave an
    // element with the built-in input queued ahead of it.
    devices->emit(platform::AudioDeviceChange::sources); // not a route change
    devices->setDefaultSource("usb");
    EXPECT_EQ(next(stream), element(usb));
    lid->setClosed(true); // the default did not change, but the candidates may have
    EXPECT_EQ(next(stream), element(usb));
    // No source has this name, so the stream delivers an element with no device in it and stays
    // open.
    devices->setDefaultSource("nothing");
    EXPECT_EQ(next(stream), element(std::nullopt));

    monitor->stop();
    // Here the outer optional is empty: the stream has ended, in contrast to the missing default
    // just before.
    EXPECT_EQ(next(stream), std::nullopt);
    EXPECT_EQ(devices->listenerCount(), 0u);
    EXPECT_EQ(lid->watcherCount(), 0u);
    monitor->stop(); // any number of times
}

TEST_F(RouteMonitorTest, ANewStreamEndsTheOldOneAndAnAbandonedStreamUnregisters) {
    auto monitor = std::make_shared<RouteMonitor>(devices, lid);
    auto first = monitor->changes();
    // A monitor serves one stream at a time. Asking again ends the first stream and drops its
    // registration, which is why the listener count stays at 1.
    auto second = monitor->changes();
    EXPECT_EQ(next(first), std::nullopt);
    EXPECT_EQ(devices->listenerCount(), 1u);
    devices->setSources({inputSource(2, "usb", "USB Microphone")});
    devices->setDefaultSource("usb");
    EXPECT_EQ(next(second), element(usb));

    // Cancelling from the reader's side must release both registrations on its own, since the
    // monitor is never stopped here.
    second.cancel();
    EXPECT_EQ(devices->listenerCount(), 0u);
    EXPECT_EQ(lid->watcherCount(), 0u);
}

TEST_F(RouteMonitorTest, ARefusedSubscriptionEndsTheStreamAtOnceAndALidThatCannotBeWatchedIsSkipped) {
    auto monitor = std::make_shared<RouteMonitor>(devices, lid);
    devices->setSubscriptionsFail(true);
    // The refusal is not thrown: changes() still returns a stream, and its first read reports the
    // end.
    auto refused = monitor->changes();
    EXPECT_EQ(next(refused), std::nullopt);

    devices->setSubscriptionsFail(false);
    // The same monitor is used again after the refusal. Watching the lid is optional, so default
    // changes still arrive without it, whereas a refused device subscription ends the stream.
    lid->setWatchable(false);
    devices->setSources({inputSource(2, "usb", "USB Microphone")});
    auto stream = monitor->changes();
    devices->setDefaultSource("usb");
    EXPECT_EQ(next(stream), element(usb));
}

} // namespace
} // namespace tamsel
