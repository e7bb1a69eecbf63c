/*
 * Runs a SlidingWindowAsrSession against models served by a loopback hub, and reads its behaviour
 * from the handles it returns and the lines it logs. The fixture publishes the scripted models
 * before a session asks for them, so stream creation goes through a real download into a private
 * folder. One test follows a session from its first stream to cleanup; the other holds a download
 * open to make two requests for the same source overlap.
 */
#include "Sonqua/ASR/Streaming/SlidingWindow/SlidingWindowAsrSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/ASR/Streaming/Eou/EouTestSupport.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScriptedTdtAsrModels.h"
#include "tests/Support/ScriptedTdtModels.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/WaitUntil.h"

namespace {

using sonqua::AudioSource;
using sonqua::SlidingWindowAsrConfig;
using sonqua::SlidingWindowAsrSession;
using tamsel::testing::LoopbackHubServer;
using tamsel::testing::RecognizerLog;
using Variant = sonqua::StreamingModelVariant::Case;

const std::string tdtRepo = "Ravensk/parakeet-tdt-0.6b-v3-coreml";

// Matches by prefix, so "Cancelled stream for source: " counts the lines of both sources, while a
// text with the source name counts that one alone.
std::size_t count(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); }));
}

// The scripted v3 set and the 160 ms end-of-utterance set on the loopback hub, and a private data
// folder for the models to go to.
class SlidingWindowAsrSessionTest : public tamsel::testing::HubTest {
protected:
    SlidingWindowAsrSessionTest() {
        // Set before a test body builds its session. A folder already filled with models would
        // leave nothing to download, and the stall in the concurrency test would not happen.
        environment_.set("XDG_DATA_HOME", (data_.path() / "data").string());
        for (const char* bundle :
             {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}) {
            hub_.addFolder(tdtRepo, bundle, tdt_.folder() / bundle);
        }
        hub_.addFile(tdtRepo, "parakeet_vocab.json",
                     R"({"0": "<unk>", "1": "\u2581the", "2": "\u2581fine"})");
        hub_.addFolder("Ravensk/parakeet-realtime-eou-120m-coreml", "160ms", eou_.folder());
    }

    tamsel::testing::TemporaryDirectory data_;
    tamsel::testing::ScriptedTdtModels tdt_{tamsel::testing::scriptedTdtOptions(sonqua::AsrModelVersion::v3)};
    tamsel::testing::ScriptedEouModels eou_{tamsel::testing::eouScript(sonqua::StreamingChunkSize::ms160)};
};

TEST_F(SlidingWindowAsrSessionTest, EachSourceGetsOneStreamOverOneModelSet) {
    const RecognizerLog log("SlidingWindowSession");
    SlidingWindowAsrSession session;
    EXPECT_EQ(session.getStream(AudioSource::system), nullptr);
    // Removing a source that has no stream is allowed and silent: the exact comparison of the log
    // below would show an extra line.
    session.removeStream(AudioSource::system);
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Created new SlidingWindowAsrSession"});

    const auto microphone = session.createStream(AudioSource::microphone);
    const auto system = session.createStream(AudioSource::system, SlidingWindowAsrConfig::streaming());
    ASSERT_NE(microphone, nullptr);
    ASSERT_NE(system, nullptr);
    EXPECT_NE(microphone, system);
    EXPECT_EQ(system->source(), AudioSource::system);
    EXPECT_EQ(system->config(), SlidingWindowAsrConfig::streaming());
    // Two streams exist by now but the models were loaded once, so the second stream shares the
    // first one's set.
    EXPECT_EQ(count(log.messages(), "Loading ASR models for session..."), 1u);

    // A second request for a source returns its stream, whatever it asks for.
    EXPECT_EQ(session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::streaming()), microphone);
    EXPECT_EQ(
        count(log.messages(), "Stream already exists for source: microphone. Returning existing stream."),
        1u);
    EXPECT_EQ(session.activeStreams().size(), 2u);

    const auto engine = session.createEngine(Variant::parakeetEou160ms, AudioSource::microphone);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(session.getEngine(AudioSource::microphone), engine);
    // As with streams, the source alone decides: an engine that exists is returned even when
    // another variant is requested.
    EXPECT_EQ(session.createEngine(Variant::nemotron560ms, AudioSource::microphone), engine);

    session.cleanup();
    const auto lines = log.messages();
    EXPECT_EQ(count(lines, "Cancelled stream for source: "), 2u);
    EXPECT_EQ(count(lines, "Reset engine for source: microphone"), 1u);
    EXPECT_EQ(lines.back(), "SlidingWindowAsrSession cleanup complete");
    EXPECT_TRUE(session.activeStreams().empty());
    EXPECT_EQ(session.getEngine(AudioSource::microphone), nullptr);
    // The test's own handle outlives the session's. Finishing a stream that was cancelled before
    // it got audio gives empty text and does not throw.
    EXPECT_EQ(microphone->finish(), "");
}

TEST_F(SlidingWindowAsrSessionTest, ConcurrentRequestsForOneSourceMakeOneStream) {
    const RecognizerLog log("SlidingWindowSession");
    SlidingWindowAsrSession session;
    // The first request holds on in the download until the second waits for it.
    hub_.enqueue(LoopbackHubServer::resolvePath(tdtRepo, "parakeet_vocab.json"),
                 [](const tamsel::testing::LoopbackRequest&, LoopbackHubServer::Response& response) {
                     response.stallAfter = 0;
                 });
    auto first =
        std::async(std::launch::async, [&] { return session.createStream(AudioSource::microphone); });
    // Starts the second request only once the first is known to be stuck inside its download,
    // which fixes the order of the two threads.
    ASSERT_TRUE(hub_.waitForStalls(1));
    auto second =
        std::async(std::launch::async, [&] { return session.createStream(AudioSource::microphone); });
    // The stall may be released only after the second request reports that it waits. Released
    // earlier, the first could finish before the second looks, which would then find a ready
    // stream and skip the waiting path.
    EXPECT_TRUE(tamsel::testing::waitUntil([&] {
        return count(log.messages(), "Waiting for the stream being created for source: microphone") == 1;
    }));
    // Must come before first.get(), which would otherwise block on a download that is still held.
    hub_.releaseStalls();
    const auto created = first.get();
    EXPECT_TRUE(second.get() == created);
    EXPECT_EQ(count(log.messages(), "Creating new stream for source: microphone"), 1u);
    EXPECT_TRUE(session.getStream(AudioSource::microphone) == created);
    session.cleanup();
}

} // namespace
