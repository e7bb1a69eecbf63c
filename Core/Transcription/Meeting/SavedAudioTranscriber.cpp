/*
 * Transcribes meeting audio already saved to file, on one worker thread that sleeps until it is
 * woken. Each pass of `drain` asks `nextHead` which meeting to work on and gives each of its
 * channels at most one `process` step, which reads a batch, skips a gap or flushes the end.
 * Utterances go through `settle` to the speech engine, then to the store and then to the
 * listeners. The channel states of a meeting that has to wait are parked, one slot for a live
 * meeting and one for a closed one. Without parked state a meeting resumes from the processed
 * frame in the store.
 */
#include "Core/Transcription/Meeting/SavedAudioTranscriber.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "Audio/Capture/AudioChunk.h"
#include "Audio/Files/AudioFileError.h"
#include "Audio/Files/WavWriter.h"
#include "Core/Speech/SpeechEngine.h"
#include "Core/Store/Store.h"
#include "Core/Transcription/Meeting/HostTicks.h"
#include "Core/Transcription/SpeechModelFailureText.h"
#include "Platform/Text/Trimming.h"

namespace tamsel {
namespace {

constexpr Segment::Channel transcriberChannels[] = {Segment::Channel::you, Segment::Channel::others};

bool anyBusy(const SavedAudioTranscriber::Channels& channels) {
    for (const auto& [channel, state] : channels) {
        if (state.busy()) {
            return true;
        }
    }
    return false;
}

// The stored meeting as a closed head, when it is one: processing, with both saved counts.
std::optional<SavedMeetingAudio> closedHeadOf(const std::optional<Meeting>& meeting) {
    if (!meeting || meeting->transcriptionError || meeting->state != Meeting::State::processing ||
        !meeting->you.savedThroughFrame || !meeting->others.savedThroughFrame) {
        return std::nullopt;
    }
    return SavedMeetingAudio{*meeting, *meeting->you.savedThroughFrame, *meeting->others.savedThroughFrame,
                             true};
}

// Frames to milliseconds (16 frames each), to the nearest, halves away from zero.
std::int64_t channelMilliseconds(double frames) {
    return static_cast<std::int64_t>(std::llround(frames / 16.0));
}

const Meeting::Channel& channelAudio(const Meeting& meeting, Segment::Channel channel) {
    return channel == Segment::Channel::you ? meeting.you : meeting.others;
}

std::int64_t channelLimit(const SavedMeetingAudio& head, Segment::Channel channel) {
    return channel == Segment::Channel::you ? head.youFrames : head.othersFrames;
}

} // namespace

// The wake stream holds one element, so wakes that arrive during a drain collapse into one further
// drain. That is enough, because a drain reads the meetings' state afresh on each pass.
SavedAudioTranscriber::SavedAudioTranscriber(Context context, SegmenterMaker makeSegmenter)
    : context_(std::move(context)), makeSegmenter_(std::move(makeSegmenter)),
      wakes_(platform::AsyncStream<bool>::makeStream(platform::BufferingPolicy::bufferingNewest(1))) {}

SavedAudioTranscriber::~SavedAudioTranscriber() {
    // A drain that is under way finishes first; the wait for the next wake ends at once.
    if (task_.joinable()) {
        task_.request_stop();
        task_.join();
    }
}

// Calling it again while the thread exists does nothing; the mutex keeps two callers from each
// launching one.
void SavedAudioTranscriber::start() {
    std::lock_guard lock(taskMutex_);
    if (task_.joinable()) {
        return;
    }
    task_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

void SavedAudioTranscriber::wake() {
    wakes_.second.yield(true);
}

void SavedAudioTranscriber::run(std::stop_token stop) {
    while (wakes_.first.next(stop)) {
        drain();
    }
}

// Returns when there is no head, when a pass makes no progress and nothing else is waiting, or
// when a failure cannot be stored.
void SavedAudioTranscriber::drain() {
    for (;;) {
        const auto head = nextHead();
        if (!head) {
            return;
        }
        const platform::UUID id = head->meeting.id;
        if (id != selectedID_) {
            if (selectedID_) {
                // The outgoing meeting keeps its half-heard utterances by being parked.
                // `selectedClosed_` still describes that meeting here, which is why it is updated
                // only after the switch.
                if (selectedClosed_) {
                    closedID_ = selectedID_;
                    closedChannels_ = std::move(channels_);
                } else {
                    liveID_ = selectedID_;
                    liveChannels_ = std::move(channels_);
                }
                channels_.clear();
            }
            // A meeting parked while live may have closed since. Its state is then still in the
            // live slot, so the closed slot is used only when the live one does not hold this id.
            if (head->closed && id != liveID_) {
                channels_ = closedID_ == id ? std::move(closedChannels_) : Channels{};
                closedID_.reset();
                closedChannels_.clear();
            } else {
                channels_ = liveID_ == id ? std::move(liveChannels_) : Channels{};
                liveID_.reset();
                liveChannels_.clear();
            }
            selectedID_ = id;
        }
        selectedClosed_ = head->closed;
        // Until a commit sets `yielded_` or a pass makes no progress, `nextHead` stays with this
        // meeting if it can, so work does not hop between meetings after every batch.
        reconsider_ = false;
        yielded_ = false;
        bool progressed = false;
        try {
            for (const Segment::Channel channel : transcriberChannels) {
                if (head->closed) {
                    const Segment::Channel other =
                        channel == Segment::Channel::you ? Segment::Channel::others : Segment::Channel::you;
                    const auto mine = channels_.find(channel);
                    const auto theirs = channels_.find(other);
                    // Caught up here while the other channel is inside an utterance: that one first.
                    if (mine != channels_.end() && mine->second.caughtUp() && theirs != channels_.end() &&
                        theirs->second.busy()) {
                        continue;
                    }
                }
                if (process(channel, *head)) {
                    progressed = true;
                }
            }
            // Completion compares the stored processed frames with the head's, so it can succeed
            // only after both channels have committed up to their limits.
            if (head->closed && completion_.complete(*head)) {
                lastClosedID_ = id;
                discard(id);
                preferLive_ = true;
                continue;
            }
        } catch (...) {
            const auto error = std::current_exception();
            // The segmenter may have taken in audio whose text was never stored. Dropping the
            // state makes a later try start again from the stored processed frame.
            discard(id);
            if (head->closed) {
                lastClosedID_ = id;
            }
            preferLive_ = true;
            const std::string message = SpeechModelFailureText::of(error);
            try {
                context_.store->setTranscriptionError(message, id, std::nullopt);
            } catch (...) {
                // The meeting could not be set aside: say why its transcription stopped, in the app's words
                // (the store's own are SQLite's), and let the next wake try again.
                context_.publish(MeetingLiveUpdate::transcriptionFailed(id, message));
                return;
            }
            context_.publish(MeetingLiveUpdate::transcriptionFailed(id, message));
            continue;
        }
        if (yielded_ || !progressed) {
            if (head->closed) {
                lastClosedID_ = id;
            }
            // Live and closed meetings take turns: after work on a closed one the live one is
            // preferred, and the other way round.
            preferLive_ = head->closed;
            reconsider_ = true;
            if (!progressed) {
                if (head->closed) {
                    return;
                }
                // An idle live meeting does not end the drain while a closed one is pending. A
                // failed query counts as nothing pending.
                std::optional<Meeting> pending;
                try {
                    pending = context_.store->pendingTranscription(lastClosedID_);
                } catch (...) {
                }
                if (!pending) {
                    return;
                }
            }
        }
    }
}

// Looks in this order: the selected meeting unless it is up for reconsideration, the live one if
// preferred, a closed one inside an utterance, the store's next pending one, and last the live one
// even when not preferred.
std::optional<SavedMeetingAudio> SavedAudioTranscriber::nextHead() {
    const Store& store = *context_.store;
    // A failed read looks like a missing meeting, so the callers below drop that meeting's state
    // or pass it over instead of failing the drain.
    const auto readMeeting = [&store](const platform::UUID& id) -> std::optional<Meeting> {
        try {
            return store.meetingRecord(id);
        } catch (...) {
            return std::nullopt;
        }
    };
    const std::optional<SavedMeetingAudio> live = context_.liveHead ? context_.liveHead() : std::nullopt;
    if (selectedID_) {
        const auto selected = readMeeting(*selectedID_);
        if (!selected || selected->transcriptionError) {
            discard(*selectedID_);
        } else if (!reconsider_) {
            if (live && live->meeting.id == *selectedID_) {
                return live;
            }
            // A selected meeting that has just closed waits while the parked closed one is inside
            // an utterance. Taken as closed now, it would overwrite that one's slot when it is
            // parked itself.
            if (auto closed = closedHeadOf(selected);
                closed && (selectedClosed_ || !anyBusy(closedChannels_))) {
                return closed;
            }
        }
    }
    // The live meeting is worth a pass only if at least one channel has saved frames beyond its
    // stored processed frame; no stored frame counts as 0.
    std::optional<SavedMeetingAudio> liveCandidate;
    if (live) {
        const auto stored = readMeeting(live->meeting.id);
        if (stored && !stored->transcriptionError &&
            (stored->you.processedThroughFrame.value_or(0) < live->youFrames ||
             stored->others.processedThroughFrame.value_or(0) < live->othersFrames)) {
            liveCandidate = live;
        }
    }
    if (preferLive_ && liveCandidate) {
        return liveCandidate;
    }
    // A closed meeting with an open utterance goes before any new pending one, since there is only
    // one slot to park closed state in.
    std::optional<platform::UUID> closedCandidate;
    if (selectedID_ && selectedClosed_ && anyBusy(channels_)) {
        closedCandidate = selectedID_;
    } else if (closedID_ && anyBusy(closedChannels_)) {
        closedCandidate = closedID_;
    }
    if (closedCandidate) {
        if (auto closed = closedHeadOf(readMeeting(*closedCandidate))) {
            return closed;
        }
        discard(*closedCandidate);
    }
    std::optional<Meeting> pending;
    try {
        pending = store.pendingTranscription(lastClosedID_);
    } catch (...) {
    }
    if (pending && pending->you.savedThroughFrame && pending->others.savedThroughFrame) {
        return SavedMeetingAudio{*pending, *pending->you.savedThroughFrame,
                                 *pending->others.savedThroughFrame, true};
    }
    return liveCandidate;
}

// The id is taken by value because callers pass `*selectedID_`: the first reset would destroy a
// referenced id before the two later comparisons.
void SavedAudioTranscriber::discard(platform::UUID meetingID) {
    if (selectedID_ == meetingID) {
        selectedID_.reset();
        channels_.clear();
        reconsider_ = true;
    }
    if (liveID_ == meetingID) {
        liveID_.reset();
        liveChannels_.clear();
    }
    if (closedID_ == meetingID) {
        closedID_.reset();
        closedChannels_.clear();
    }
}

SavedAudioTranscriber::Channel SavedAudioTranscriber::freshChannel(std::int64_t start) const {
    Channel state;
    state.segmenter = makeSegmenter_ ? makeSegmenter_() : Segmenter::make(minimumSilence, maximumUtterance);
    state.base = start;
    state.scanned = start;
    state.committed = start;
    return state;
}

// Returns true when the channel moved on, and false when the meeting is gone, a live channel has
// read all its saved audio, or a closed one has committed all of it.
bool SavedAudioTranscriber::process(Segment::Channel channel, const SavedMeetingAudio& head) {
    const std::filesystem::path& audio = channelAudio(head.meeting, channel).audioURL;
    const std::int64_t limit = channelLimit(head, channel);
    if (!channels_.contains(channel)) {
        const auto meeting = context_.store->meetingRecord(head.meeting.id);
        if (!meeting) {
            return false;
        }
        const std::int64_t start = channelAudio(*meeting, channel).processedThroughFrame.value_or(0);
        // The store and the file disagree about how much audio there is.
        if (start < 0 || start > limit) {
            throw AudioFileError::corruptFile();
        }
        channels_.insert_or_assign(channel, freshChannel(start));
    }
    // The step works on this copy, so a path that advances it must put it back in the map. The gap
    // path is the exception: `actOnGap` stores a restarted channel itself, which must not be
    // overwritten with this one.
    Channel state = channels_.at(channel);
    if (state.scanned < limit) {
        const std::int64_t batchEnd = std::min(state.scanned + readBatchFrames, limit);
        if (state.scanned >= state.gapFrontier) {
            const std::int64_t windowEnd = std::min(state.scanned + gapWindowFrames, limit);
            state.gaps = context_.store->gaps(head.meeting.id, channel, state.scanned, windowEnd);
            state.gapFrontier = windowEnd;
            // A full answer may have left gaps out: the next load starts right after the last one.
            if (state.gaps.size() == gapQueryLimit) {
                state.gapFrontier = std::min(state.gaps.back().startFrame + 1, windowEnd);
            }
        }
        // The first match is taken as the nearest gap, which needs the gaps in order of their
        // start frames.
        const Meeting::CaptureGap* relevant = nullptr;
        for (const auto& gap : state.gaps) {
            const bool overlaps = gap.endFrame > state.scanned && gap.startFrame < batchEnd;
            // An empty gap at the scan position does not overlap, yet it must still split the
            // audio. For a gap 32000 to 32000 the channel restarts at 32000 with
            // `consumedBoundary` set to 32000; without that mark the next pass would find the same
            // gap again and never move on.
            const bool boundary = gap.startFrame == gap.endFrame && gap.startFrame == state.scanned &&
                                  state.consumedBoundary != state.scanned;
            if (overlaps || boundary) {
                relevant = &gap;
                break;
            }
        }
        if (relevant && relevant->startFrame <= state.scanned) {
            const Meeting::CaptureGap gap = *relevant;
            actOnGap(gap, limit, channel, head, state);
            return true;
        }
        // Reading stops where the next gap begins, so no chunk holds gap frames. Scanned to 16000
        // with a gap from 20000 to 28000, this pass reads up to 20000 if the batch reaches that
        // far; once there, the gap is acted on and the channel restarts at 28000.
        const std::int64_t readEnd = relevant ? relevant->startFrame : batchEnd;
        AudioChunk chunk;
        chunk.samples = WavWriter::readPCM16(audio, state.scanned, readEnd);
        // The time is made from the position in the file, not from a clock, so that `settle` can
        // turn an utterance's start back into a frame: frame 16000 becomes 1,000,000,000 ticks and
        // comes back as 16000.
        chunk.hostTime = hostTicks::ofFrames(state.scanned);
        state.scanned = readEnd;
        auto utterance = state.segmenter->feed(chunk);
        settle(std::move(utterance), channel, head, state);
        channels_.insert_or_assign(channel, state);
        return true;
    }
    // Only a closed meeting is flushed at its limit. In a live one more audio may follow, so the
    // utterance stays open.
    if (head.closed && state.committed < limit) {
        flushSegmenter(channel, head, state);
        commitSettled(channel, head, state, state.settledFrame());
        channels_.insert_or_assign(channel, state);
        return true;
    }
    return false;
}

void SavedAudioTranscriber::flushSegmenter(Segment::Channel channel, const SavedMeetingAudio& head,
                                           Channel& state) {
    // One flush can leave more behind, so it is repeated until nothing comes out. Each utterance
    // is transcribed on the way, so this can throw.
    while (auto utterance = state.segmenter->flush()) {
        settle(std::move(utterance), channel, head, state);
    }
}

// Stores progress without text, for silence and gaps. Ranges join up, each starting where the last
// commit ended, and a `through` that is already covered does nothing.
void SavedAudioTranscriber::commitSettled(Segment::Channel channel, const SavedMeetingAudio& head,
                                          Channel& state, std::int64_t through) {
    if (state.committed >= through) {
        return;
    }
    context_.store->commitSegments({}, head.meeting.id, channel, state.committed, through);
    state.committed = through;
    yielded_ = true;
}

void SavedAudioTranscriber::actOnGap(const Meeting::CaptureGap& gap, std::int64_t limit,
                                     Segment::Channel channel, const SavedMeetingAudio& head,
                                     Channel& state) {
    // The utterance that was open when the gap began ends there.
    flushSegmenter(channel, head, state);
    // This must come after the flush and before the gap's own commit. With the gap committed
    // first, `settle` would find the last utterance's frames already covered and drop its text.
    commitSettled(channel, head, state, state.settledFrame());
    // The gap's frames count as processed without being transcribed.
    const std::int64_t gapEnd = std::min(gap.endFrame, limit);
    commitSettled(channel, head, state, gapEnd);
    // A new segmenter starts behind the gap, so no utterance can run across it.
    Channel restarted = freshChannel(gapEnd);
    if (gap.startFrame == gap.endFrame) {
        restarted.consumedBoundary = gapEnd;
    }
    channels_.insert_or_assign(channel, std::move(restarted));
}

void SavedAudioTranscriber::settle(std::optional<Utterance> utterance, Segment::Channel channel,
                                   const SavedMeetingAudio& head, Channel& state) {
    // `settled` is the end of the range committed below, whether or not there is an utterance.
    const std::int64_t settled = state.settledFrame();
    if (!utterance) {
        // Settled silence is stored in steps of at least a second.
        if (settled - state.committed >= silenceCommitFrames) {
            commitSettled(channel, head, state, settled);
        }
        return;
    }
    // The engine is needed only once there is something to transcribe. The throw reaches `drain`,
    // which records it as the meeting's transcription error.
    if (!context_.speech) {
        throw SpeechEngineError::notReady();
    }
    // Counted before the samples are moved into the engine.
    const auto sampleCount = static_cast<std::int64_t>(utterance->samples.size());
    const Transcription transcription =
        context_.speech->transcribe(std::move(utterance->samples), SpeechPriority::background);
    const std::string text(platform::trimmingWhitespace(transcription.text));
    const std::int64_t startFrame = hostTicks::toFrame(utterance->startHostTime);
    const std::int64_t startMs = channelMilliseconds(static_cast<double>(startFrame));
    const std::int64_t endMs =
        channelMilliseconds(static_cast<double>(std::min(startFrame + sampleCount, settled)));
    std::vector<Segment> segments;
    // Empty text makes no segment, but the range is still committed below, so the same audio is
    // not transcribed again.
    if (!text.empty()) {
        Segment segment;
        segment.id = platform::UUID::random();
        segment.meetingID = head.meeting.id;
        segment.channel = channel;
        segment.startMs = startMs;
        segment.endMs = endMs;
        segment.text = text;
        // Word times count from the utterance's start and are shifted to the channel's. With a
        // start at frame 24000 the offset is 1500 ms, so a word from 200 to 450 lands at 1700 to
        // 1950. The clamps keep words inside the segment and keep each end from falling before its
        // start.
        const double offsetMs = static_cast<double>(startFrame) / 16.0;
        for (const Word& word : transcription.words) {
            Word placed = word;
            placed.startMs = std::clamp<std::int64_t>(
                std::llround(offsetMs + static_cast<double>(word.startMs)), startMs, endMs);
            placed.endMs = std::clamp<std::int64_t>(std::llround(offsetMs + static_cast<double>(word.endMs)),
                                                    placed.startMs, endMs);
            segment.words.push_back(std::move(placed));
        }
        segments.push_back(std::move(segment));
    }
    if (state.committed >= settled) {
        return;
    }
    // Text and progress go to the store in one call, and publishing waits for it: if the commit
    // throws, listeners are not told of a segment that was not stored.
    context_.store->commitSegments(segments, head.meeting.id, channel, state.committed, settled);
    state.committed = settled;
    yielded_ = true;
    for (auto& segment : segments) {
        context_.publish(MeetingLiveUpdate::segment(std::move(segment)));
    }
}

} // namespace tamsel
