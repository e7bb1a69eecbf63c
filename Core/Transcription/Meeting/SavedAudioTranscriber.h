#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Core/Model/Meeting.h"
#include "Core/Model/Segment.h"
#include "Core/Model/Utterance.h"
#include "Core/Transcription/Meeting/MeetingCompletion.h"
#include "Core/Transcription/Meeting/Segmenter.h"
#include "Core/Transcription/MeetingTranscriber.h"
#include "Core/Transcription/SavedMeetingAudio.h"
#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

// The meeting transcriber: turns the saved audio of meetings into stored transcript segments, the live
// meeting a short way behind the recorder and closed meetings after, alternating between the two at
// every commit. Each channel runs through a voice-activity segmenter; each utterance is transcribed by
// the speech engine at background priority and committed together with the channel's frame progress,
// which never runs ahead of audio the segmenter still holds, so a restart resumes from the stored
// progress. A closed meeting processed through its saved frames has its call audio's speakers
// labelled and becomes ready. Failures are stored as the meeting's transcription error and published;
// nothing is logged.
//
// All work happens on one drain thread of its own, which a wake sets going; wakes that come while a
// drain runs collapse into one more drain. The drain's state is touched by that thread only.
class SavedAudioTranscriber final : public MeetingTranscriber {
public:
    using SegmenterMaker = std::function<std::shared_ptr<Segmenter>()>;

    // What a meeting's channel has reached.
    struct Channel {
        // Counts frames from `base`; shared by the copies of the state made during one call.
        std::shared_ptr<Segmenter> segmenter;
        std::int64_t base = 0;
        std::int64_t scanned = 0;
        // Equals the stored processed frames of the channel.
        std::int64_t committed = 0;
        std::vector<Meeting::CaptureGap> gaps;
        // How far `gaps` is complete; 0 while not loaded.
        std::int64_t gapFrontier = 0;
        // A zero-length gap already acted on.
        std::optional<std::int64_t> consumedBoundary;

        std::int64_t settledFrame() const { return base + segmenter->settledThroughFrame(); }
        bool busy() const { return segmenter->inSpeech() || !segmenter->pendingSamples().empty(); }
        bool caughtUp() const { return base < scanned && !busy() && settledFrame() == committed; }
    };
    using Channels = std::unordered_map<Segment::Channel, Channel>;

    static constexpr std::int64_t readBatchFrames = 4096;
    static constexpr std::int64_t gapWindowFrames = 960'000;
    static constexpr std::size_t gapQueryLimit = 64;
    static constexpr std::int64_t silenceCommitFrames = 16'000;
    static constexpr Segmenter::Duration minimumSilence{0.7};
    static constexpr Segmenter::Duration maximumUtterance{29.952};

    // Starts nothing. Segmenters come from Segmenter::make (0.7 s, 29.952 s) unless `makeSegmenter` is
    // given.
    explicit SavedAudioTranscriber(Context context, SegmenterMaker makeSegmenter = {});
    // Waits for a running drain to end.
    ~SavedAudioTranscriber() override;

    void start() override;
    void wake() override;

private:
    void run(std::stop_token stop);
    void drain();
    std::optional<SavedMeetingAudio> nextHead();
    void discard(platform::UUID meetingID); // a copy: it may name a field discard() clears

    // One channel's step.
    bool process(Segment::Channel channel, const SavedMeetingAudio& head);
    void settle(std::optional<Utterance> utterance, Segment::Channel channel, const SavedMeetingAudio& head,
                Channel& state);
    void flushSegmenter(Segment::Channel channel, const SavedMeetingAudio& head, Channel& state);
    void commitSettled(Segment::Channel channel, const SavedMeetingAudio& head, Channel& state,
                       std::int64_t through);
    void actOnGap(const Meeting::CaptureGap& gap, std::int64_t limit, Segment::Channel channel,
                  const SavedMeetingAudio& head, Channel& state);
    Channel freshChannel(std::int64_t start) const;

    const Context context_;
    const SegmenterMaker makeSegmenter_;
    const MeetingCompletion completion_{context_};

    std::mutex taskMutex_;
    std::pair<platform::AsyncStream<bool>, platform::AsyncStream<bool>::Continuation> wakes_;

    // The drain's state.
    std::optional<platform::UUID> selectedID_;
    std::optional<platform::UUID> lastClosedID_;
    bool preferLive_ = true;
    bool yielded_ = false;
    bool reconsider_ = false;
    bool selectedClosed_ = false;
    std::optional<platform::UUID> liveID_;
    Channels liveChannels_;
    std::optional<platform::UUID> closedID_;
    Channels closedChannels_;
    Channels channels_;

    // Last: stopped and joined first, while everything the drain uses still exists.
    std::jthread task_;
};

} // namespace tamsel
