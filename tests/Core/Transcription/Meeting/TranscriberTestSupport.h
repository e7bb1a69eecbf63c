#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Speech/SpeechEngine.h"
#include "Core/Store/Store.h"
#include "Core/Transcription/Diarizer/MeetingDiarizer.h"
#include "Core/Transcription/Meeting/SavedAudioTranscriber.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

using LiveUpdate = MeetingLiveUpdate;

// Speaker turns the test chooses, or a failure; counts its calls and what the store held at each.
class ScriptedDiarizer final : public MeetingDiarizer {
public:
    std::vector<SpeakerTurn> turns(const std::filesystem::path& audio) override;

    void answer(std::vector<SpeakerTurn> turns);
    void fail();
    // Called with the audio at every call, before the answer.
    std::function<void(const std::filesystem::path&)> onCall;
    std::size_t calls() const;

private:
    mutable std::mutex mutex_;
    std::vector<SpeakerTurn> turns_;
    bool fails_ = false;
    std::size_t calls_ = 0;
};

// A recognizer that hears each utterance as "heard N" (N its sample count) unless the test says
// otherwise, records the utterances it got and can hold them until the test lets them go.
class ScriptedRecognizer {
public:
    SpeechInference inference();

    // Replaces the text made of an utterance.
    std::function<Transcription(const std::vector<float>&)> hear;
    // Holds every request from now on until release().
    void hold();
    void release();
    // Blocks until `count` requests came; false after ten seconds.
    bool waitForRequests(std::size_t count);
    std::vector<std::size_t> sampleCounts() const;
    // Each utterance's loudest sample, which tells utterances of different levels apart whatever quiet
    // audio leads them in.
    std::vector<float> loudestSamples() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<float>> heard_;
    bool holding_ = false;
};

// A transcriber over a real store and real WAV files, with a segmenter whose detector calls a frame
// speech when its first sample is at least 0.5, a scripted recognizer and diarizer, a live head the
// test sets, and every published update.
class TranscriberTest : public ::testing::Test {
protected:
    TranscriberTest();
    ~TranscriberTest() override;

    // A meeting with these samples in its two WAV files and no progress yet; closed ones are
    // processing with both saved counts, others recording.
    Meeting addMeeting(const std::vector<float>& you, const std::vector<float>& others, bool closed,
                       double startedAt = 1'000'000);
    // The live head of a recording meeting: every sample of its files counts as saved.
    void setLive(const std::optional<Meeting>& meeting);

    SavedAudioTranscriber& transcriber();
    // Starts the drain and wakes it.
    void wake();
    std::optional<Meeting> stored(const platform::UUID& id) const;
    std::vector<Segment> segments(const platform::UUID& id) const;
    std::vector<LiveUpdate> published() const;
    std::size_t liveHeadCalls() const;
    // Waits until the meeting's ready state or its failure was published; false after ten seconds.
    bool waitUntilFinished(const platform::UUID& id) const;
    bool waitUntil(const std::function<bool()>& done) const;

    TemporaryDirectory folder;
    std::shared_ptr<Store> store;
    ScriptedRecognizer recognizer;
    std::shared_ptr<SpeechEngine> speech;
    std::shared_ptr<ScriptedDiarizer> diarizer = std::make_shared<ScriptedDiarizer>();
    // Given the live head before the transcriber reads it; blocks while it likes.
    std::function<void()> onLiveHead;

private:
    mutable std::mutex mutex_;
    std::optional<Meeting> live_;
    std::vector<LiveUpdate> published_;
    std::size_t liveHeadCalls_ = 0;
    std::unique_ptr<SavedAudioTranscriber> transcriber_;
};

// `frames` samples of `value`.
std::vector<float> constant(std::size_t frames, float value);
// Samples of speech (0.5) and quiet (0) in runs: `runs` alternate speech and quiet lengths.
std::vector<float> speechRuns(const std::vector<std::size_t>& runs);

} // namespace tamsel::testing
