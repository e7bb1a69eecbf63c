#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Speech/SpeechEngine.h"
#include "tests/Core/Speech/EngineTestSupport.h"

namespace tamsel {
namespace {

using Priority = SpeechPriority;
using testing::eventually;

// A substitute recognizer that names each request by its first sample, records the order it ran
// them in, and holds each one until the test lets it go; a request named by a negative number fails.
class HeldRecognizer {
public:
    SpeechInference inference() {
        return [this](const std::vector<float>& samples) {
            std::unique_lock lock(mutex_);
            const int name = samples.empty() ? 0 : static_cast<int>(samples.front());
            started_.push_back(name);
            changed_.notify_all();
            // Bounded, so that a failed expectation ends the test instead of holding the engine.
            changed_.wait_for(lock, std::chrono::seconds(10), [&] { return released_ >= started_.size(); });
            if (name < 0) {
                throw std::runtime_error("recognition failed");
            }
            return Transcription{.text = std::to_string(name), .words = {}};
        };
    }

    // Lets the oldest held request finish.
    void releaseOne() {
        std::lock_guard lock(mutex_);
        ++released_;
        changed_.notify_all();
    }
    void releaseAll() {
        std::lock_guard lock(mutex_);
        released_ = 1000000;
        changed_.notify_all();
    }
    bool waitForStarted(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return started_.size() >= count; });
    }
    std::vector<int> started() {
        std::lock_guard lock(mutex_);
        return started_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> started_;
    std::size_t released_ = 0;
};

std::future<Transcription> transcribeLater(SpeechEngine& engine, int name, Priority priority) {
    return std::async(std::launch::async, [&engine, name, priority] {
        return engine.transcribe(std::vector<float>{static_cast<float>(name)}, priority);
    });
}

TEST(SpeechEngineQueueTest, AnInteractiveRequestRunsRightAfterTheRunningOne) {
    HeldRecognizer recognizer;
    SpeechEngine engine(recognizer.inference());
    std::vector<std::future<Transcription>> requests;
    requests.push_back(transcribeLater(engine, 1, Priority::background));
    ASSERT_TRUE(recognizer.waitForStarted(1));
    for (int name = 2; name <= 6; ++name) {
        requests.push_back(transcribeLater(engine, name, Priority::background));
        ASSERT_TRUE(eventually(
            [&] { return engine.admittedBackgroundRequestCount() == static_cast<std::size_t>(name); }));
    }
    requests.push_back(transcribeLater(engine, 10, Priority::interactive));
    // No way to see it queued from outside but its start: give it a moment before the next request.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    requests.push_back(transcribeLater(engine, 11, Priority::interactive));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    recognizer.releaseAll();
    for (auto& request : requests) {
        request.get();
    }
    EXPECT_EQ(recognizer.started(), (std::vector<int>{1, 10, 11, 2, 3, 4, 5, 6}));
    EXPECT_EQ(engine.admittedBackgroundRequestCount(), 0u);
}

TEST(SpeechEngineQueueTest, ANinthBackgroundCallerWaitsForAnAdmission) {
    HeldRecognizer recognizer;
    SpeechEngine engine(recognizer.inference());
    std::vector<std::future<Transcription>> requests;
    for (int name = 1; name <= 8; ++name) {
        requests.push_back(transcribeLater(engine, name, Priority::background));
    }
    ASSERT_TRUE(eventually([&] { return engine.admittedBackgroundRequestCount() == 8; }));
    requests.push_back(transcribeLater(engine, 9, Priority::background));
    ASSERT_TRUE(eventually([&] { return engine.backgroundRoomWaiterCount() == 1; }));
    EXPECT_EQ(engine.admittedBackgroundRequestCount(), 8u);

    // The eight callers raced each other into the queue: the one that runs goes first.
    ASSERT_TRUE(recognizer.waitForStarted(1));
    const int running = recognizer.started().front();
    recognizer.releaseOne();
    EXPECT_EQ(requests[static_cast<std::size_t>(running - 1)].get().text, std::to_string(running));
    requests.erase(requests.begin() + (running - 1));
    // The ninth takes the freed admission once it wakes.
    ASSERT_TRUE(eventually([&] {
        return engine.backgroundRoomWaiterCount() == 0 && engine.admittedBackgroundRequestCount() == 8;
    }));
    recognizer.releaseAll();
    for (auto& request : requests) {
        request.get();
    }
    EXPECT_EQ(recognizer.started().back(), 9);
    EXPECT_EQ(engine.admittedBackgroundRequestCount(), 0u);
}

TEST(SpeechEngineQueueTest, AFailingRecognitionThrowsToItsCallerOnly) {
    HeldRecognizer recognizer;
    SpeechEngine engine(recognizer.inference());
    auto failing = transcribeLater(engine, -1, Priority::background);
    ASSERT_TRUE(recognizer.waitForStarted(1));
    auto next = transcribeLater(engine, 2, Priority::background);
    ASSERT_TRUE(eventually([&] { return engine.admittedBackgroundRequestCount() == 2; }));
    recognizer.releaseAll();
    EXPECT_THROW(failing.get(), std::runtime_error);
    EXPECT_EQ(next.get().text, "2");
    // The failed request's admission is given back too.
    EXPECT_EQ(engine.admittedBackgroundRequestCount(), 0u);
}

TEST(SpeechEngineQueueTest, InjectedInferenceGetsTheSamplesAsGivenAndNoVocabulary) {
    std::vector<std::size_t> sizes;
    SpeechEngine engine([&](const std::vector<float>& samples) {
        sizes.push_back(samples.size());
        return Transcription{.text = "hi", .words = {Word{.text = "hi", .startMs = 0, .endMs = 900}}};
    });
    engine.updateVocabulary({VocabularyEntry{.id = {}, .term = "Kubernetes", .spoken = std::nullopt}});
    EXPECT_EQ(engine.transcribe(std::vector<float>(100, 0.1f), Priority::interactive).words.front().endMs,
              900);
    EXPECT_EQ(engine.transcribe({}, Priority::background).text, "hi");
    EXPECT_EQ(sizes, (std::vector<std::size_t>{100, 0}));
    EXPECT_EQ(engine.vocabularyReadiness(), VocabularyReadiness::disabled);
}

class SpeechEngineRecognitionTest : public testing::EngineHubTest {};

TEST_F(SpeechEngineRecognitionTest, ShortAudioIsPaddedAndItsWordsEndWithinIt) {
    publishSpeechModels();
    SpeechEngine engine;
    // Before any preparation: the call prepares first.
    testing::ScriptedTdtSignal signal(100);
    signal.token(0, 1, 0).token(0, 2);
    // The word's 80 ms end at the 6 ms of audio given (100 × 0.0625 = 6.25).
    EXPECT_EQ(engine.transcribe(signal.samples(), Priority::interactive),
              (Transcription{.text = "hello", .words = {Word{"hello", 0, 6}}}));
    // The warm-up's second of silence, then 4800 samples, each aligned by the recognizer to whole
    // 80 ms frames (100 samples alone would have made one frame, 1280).
    EXPECT_EQ(recognizer_.audioLengths(), (std::vector<std::int64_t>{16640, 5120}));
}

TEST_F(SpeechEngineRecognitionTest, WordTimesAreMillisecondsOfTheGivenAudio) {
    publishSpeechModels();
    SpeechEngine engine;
    // Tokens start one 80 ms frame before the frame they are decoded in.
    EXPECT_EQ(
        engine.transcribe(helloWorld(32000), Priority::background),
        (Transcription{.text = "hello world", .words = {Word{"hello", 0, 80}, Word{"world", 320, 400}}}));
}

TEST_F(SpeechEngineRecognitionTest, EmptySamplesRunNoRecognition) {
    publishSpeechModels();
    SpeechEngine engine;
    EXPECT_EQ(engine.transcribe({}, Priority::interactive), Transcription{});
    // Only the warm-up ran.
    EXPECT_EQ(recognizer_.preprocessorCalls(), 1u);
}

TEST_F(SpeechEngineRecognitionTest, AFailedPreparationThrowsWithNothingQueued) {
    SpeechEngine engine;
    EXPECT_ANY_THROW(engine.transcribe(helloWorld(), Priority::interactive));
    EXPECT_ANY_THROW(engine.transcribe(helloWorld(), Priority::background));
    EXPECT_EQ(engine.admittedBackgroundRequestCount(), 0u);
    EXPECT_EQ(recognizer_.preprocessorCalls(), 0u);
}

} // namespace
} // namespace tamsel
