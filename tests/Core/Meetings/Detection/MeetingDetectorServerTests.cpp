// The detector on a real sound server, with parecord playing the call applications.
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "Core/Meetings/Detection/MeetingDetector.h"
#include "Platform/Audio/PulseAudio/PulseAudioClients.h"
#include "Platform/Audio/PulseAudio/PulseAudioDevices.h"
#include "Platform/Testing/LogCapture.h"
#include "Platform/Testing/ManualClock.h"
#include "tests/Support/PulseAudioServer.h"
#include "tests/Support/RecordingClient.h"

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using testing::RecordingClient;

// The stream's next signal, or none after a generous wait (the stream is then cancelled).
std::optional<MeetingDetector::Signal>
nextSignalWithin(platform::AsyncStream<MeetingDetector::Signal>& stream, std::chrono::seconds timeout = 10s) {
    // Declared before the timer so that it is destroyed after it: the timer thread uses this
    // object until it is joined.
    std::stop_source expired;
    std::jthread timer([&expired, timeout](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // The predicate is never true, so the wait ends only by the timeout or by a stop request
        // to the timer thread. The check after it tells the two apart, and only a real timeout
        // cancels the stream's wait.
        wake.wait_for(lock, stop, timeout, [] { return false; });
        if (!stop.stop_requested()) {
            expired.request_stop();
        }
    });
    // When a signal comes early, the jthread's destructor requests a stop and joins, which wakes
    // the timer at once instead of holding the caller for the whole timeout.
    return stream.next(expired.get_token());
}

// Waits for the detector's log to hold `line`: the server's events reach it in their own time.
bool detectorLogged(const platform::LogCapture& log, const std::string& line) {
    // The entries are read afresh every 20 ms until the line appears or ten seconds have passed,
    // so a line that never comes gives false and not a hang.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const platform::LogEntry& entry : log.entries()) {
            if (entry.category == "detector" && entry.message == line) {
                return true;
            }
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Keeps the order of the log, which lets the test check what the detector wrote first.
std::vector<std::string> detectorLines(const platform::LogCapture& log) {
    std::vector<std::string> lines;
    for (const platform::LogEntry& entry : log.entries()) {
        if (entry.category == "detector") {
            lines.push_back(entry.message);
        }
    }
    return lines;
}

// The recordings that must not count are running before the detector exists, so it meets them in
// its first look at the server. Only then does the one that counts begin.
TEST(MeetingDetectorServerTest, ACallApplicationRecordingTheMicrophoneStartsAndEndsACall) {
    std::string whyNot;
    auto server =
        testing::PulseAudioServer::start({"load-module module-sine-source source_name=mic rate=16000",
                                          "load-module module-null-sink sink_name=speakers",
                                          "set-default-source mic", "set-default-sink speakers"},
                                         whyNot);
    if (!server) {
        GTEST_SKIP() << "No PulseAudio server can start here: " << whyNot;
    }
    platform::LogCapture log;
    // Our own capture of the microphone never counts.
    auto devices = platform::PulseAudioDevices::make();
    auto ownStream = devices->makeRecordStream({16000, 1, "dictation", false});
    ownStream->setHandlers([](const void*, std::size_t, std::uint64_t) { return true; }, nullptr);
    ownStream->connect("mic", 1280);
    ownStream->start();
    // Nor does a call application recording what the speakers play.
    auto screen = RecordingClient::start({"Zoom", "zoom", "speakers.monitor"}, whyNot);
    ASSERT_TRUE(screen) << whyNot;

    auto clock = std::make_shared<platform::ManualClock>();
    // The clients are real but the clock is not: the confirmation delay passes only when the test
    // advances it.
    MeetingDetector detector(platform::PulseAudioClients::make(), clock);
    auto signals = detector.signals();

    auto zoom = RecordingClient::start({"Zoom", "zoom", ""}, whyNot);
    ASSERT_TRUE(zoom) << whyNot;
    const std::string candidate = "candidate Zoom pid " + std::to_string(zoom->processID());
    ASSERT_TRUE(detectorLogged(log, candidate)) << server->log();
    // Being the very first line shows that neither our own stream nor the monitor recording became
    // a candidate before it.
    EXPECT_EQ(detectorLines(log).front(), candidate);
    // The confirmation has to be asleep before time moves, or the advance could come too early to
    // wake it.
    ASSERT_TRUE(clock->waitForSleepers(1));
    clock->advance(MeetingDetector::confirmationDelay);
    EXPECT_EQ(nextSignalWithin(signals), MeetingDetector::Signal{MeetingDetector::Started{"Zoom"}});

    // Our own stream and the monitor recording go on, so the end also shows that they do not keep
    // a call alive.
    zoom->stop();
    EXPECT_EQ(nextSignalWithin(signals), MeetingDetector::Signal{MeetingDetector::Ended{}});
    ownStream->disconnect();
}

} // namespace
} // namespace tamsel
