/*
 * Turns chunks of samples into utterances. feed() queues samples, drainFrames() takes them off a
 * frame at a time and asks the detector, and step() moves between silence and speech on the
 * answer. Quiet frames collect in `context_`, which beginSpeech() puts in front of the next
 * utterance; close() and closeMaximum() take finished ones out. `consumedFrames_` counts the
 * samples judged or flushed, and `settledThroughFrame_` trails it by whatever is still held. Once
 * feeding is over, flush() is called until it returns none.
 */
#include "Core/Transcription/Meeting/Segmenter.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "Core/Speech/MeetingVoiceActivity.h"
#include "Core/Transcription/Meeting/HostTicks.h"
#include "Core/Transcription/Meeting/VadStateBox.h"
#include "Sonqua/Audio/VadManager.h"

namespace tamsel {
namespace {

constexpr float segmenterSpeechThreshold = 0.5f;

// Rounds to the nearest sample: at 16 kHz, 0.7 s gives 11200 and 29.952 s gives 479232, which is
// exactly 117 frames of 4096.
std::int64_t durationSamples(Segmenter::Duration duration) {
    return static_cast<std::int64_t>(std::llround(duration.count() * AudioChunk::sampleRate));
}

std::uint64_t segmenterTicks(std::size_t samples) {
    return hostTicks::ofFrames(static_cast<std::int64_t>(samples));
}

// Where an utterance that reached its longest length is cut: at the middle of its quietest stretch of
// `quietWindow` samples within `searchSpan` before `limit`, the latest of equally quiet ones, so that the
// cut falls between words rather than through one. Speech with no quieter place is cut at `limit`.
std::size_t quietestCut(const std::vector<float>& samples, std::size_t limit) {
    constexpr std::size_t searchSpan = 64'000; // 4 s
    constexpr std::size_t quietWindow = 1600;  // 0.1 s
    constexpr std::size_t step = 160;
    const std::size_t half = quietWindow / 2;
    // A limit of 479232 is searched back to 415232. A limit within the span is searched down to 1,
    // never 0, so an utterance cut here is never empty.
    const std::size_t lowest = limit > searchSpan ? limit - searchSpan : 1;
    double quietest = -1;
    std::size_t cut = limit;
    // Candidates from the latest back, so that a tie keeps the longer utterance.
    for (std::size_t back = 0; back <= limit - lowest; back += step) {
        const std::size_t candidate = limit - back;
        const std::size_t from = candidate > half ? candidate - half : 0;
        const std::size_t to = std::min(samples.size(), candidate + half);
        double energy = 0;
        for (std::size_t index = from; index < to; ++index) {
            energy += static_cast<double>(samples[index]) * samples[index];
        }
        // The mean, not the sum: a window clipped at either end of the samples holds fewer of them
        // and would otherwise look quieter than it is.
        energy /= static_cast<double>(std::max<std::size_t>(1, to - from));
        if (quietest < 0 || energy < quietest) {
            quietest = energy;
            cut = candidate;
        }
    }
    return cut;
}

Utterance utteranceOf(std::vector<float> samples, std::uint64_t start) {
    // Worked out before `samples` is moved from, since its size is lost afterwards.
    const std::uint64_t end = start + segmenterTicks(samples.size());
    return Utterance{std::move(samples), start, end};
}

} // namespace

// The longest length is at least one sample even for a zero duration, so every cut at the maximum
// removes something and repeated flushes come to an end.
Segmenter::Segmenter(Duration minSilence, Duration maxUtterance, std::size_t contextFrames,
                     Probability probability)
    : minSilence_(minSilence), maxUtterance_(maxUtterance), probability_(std::move(probability)),
      contextLimit_(contextFrames), minSilenceSamples_(durationSamples(minSilence)),
      maxUtteranceSamples_(
          static_cast<std::size_t>(std::max<std::int64_t>(1, durationSamples(maxUtterance)))) {}

std::shared_ptr<Segmenter> Segmenter::make(Duration minSilence, Duration maxUtterance) {
    auto box = std::make_shared<VadStateBox>(loadMeetingVoiceActivity());
    return std::make_shared<Segmenter>(
        minSilence, maxUtterance, defaultContextFrames,
        [box](const std::vector<float>& frame) { return box->probability(frame); });
}

std::size_t Segmenter::retainedSampleCount() const {
    if (const auto* speech = std::get_if<Speech>(&state_)) {
        return speech->samples.size() + pendingSamples_.size();
    }
    return pendingSamples_.size() + static_cast<std::size_t>(contextSize());
}

// An utterance found early leaves later whole frames pending until the next call. An empty chunk
// adds nothing but still drains, so it can fetch what an earlier call left.
std::optional<Utterance> Segmenter::feed(const AudioChunk& chunk) {
    if (!chunk.samples.empty()) {
        pendingSamples_.insert(pendingSamples_.end(), chunk.samples.begin(), chunk.samples.end());
        const auto count = static_cast<std::int64_t>(chunk.samples.size());
        pendingChunks_.push_back({chunk.hostTime, count, count});
    }
    return drainFrames();
}

// Needs a pending chunk, so callers first make sure that samples are pending. With 4096 of a
// chunk's 6000 samples taken, the next sample starts 4096 samples' worth of ticks after the
// chunk's host time.
std::uint64_t Segmenter::pendingStartTime() const {
    const PendingChunk& first = pendingChunks_.front();
    return first.hostTime + hostTicks::ofFrames(first.total - first.remaining);
}

// Takes `count` samples off both queues, which must keep describing the same audio. With two
// chunks of 3000 and a count of 4096, the first chunk goes and the second keeps 1904.
void Segmenter::consumePending(std::size_t count) {
    pendingSamples_.erase(pendingSamples_.begin(),
                          pendingSamples_.begin() + static_cast<std::ptrdiff_t>(count));
    auto left = static_cast<std::int64_t>(count);
    while (left > 0 && !pendingChunks_.empty()) {
        PendingChunk& first = pendingChunks_.front();
        const std::int64_t taken = std::min(left, first.remaining);
        first.remaining -= taken;
        left -= taken;
        if (first.remaining == 0) {
            pendingChunks_.pop_front();
        }
    }
}

std::optional<Utterance> Segmenter::drainFrames() {
    while (pendingSamples_.size() >= frameSamples) {
        // Read before consumePending(), which may drop the chunk that carries this time.
        const std::uint64_t frameStart = pendingStartTime();
        std::vector<float> frame(pendingSamples_.begin(),
                                 pendingSamples_.begin() + static_cast<std::ptrdiff_t>(frameSamples));
        consumePending(frameSamples);
        const float probability = probability_(frame);
        // Counted only after the detector has answered. If it throws, the frame has already left
        // the queue uncounted, so positions no longer match the stream.
        consumedFrames_ += static_cast<std::int64_t>(frameSamples);
        auto utterance = step(std::move(frame), frameStart, probability >= segmenterSpeechThreshold);
        // Outside speech only the lead-in is still held: after four quiet frames, 16384 - 12288 =
        // 4096. During speech the position stays before the utterance's lead-in, so a restart from
        // there hears all of it again.
        if (!inSpeech()) {
            settledThroughFrame_ = consumedFrames_ - contextSize();
        }
        if (utterance) {
            return utterance;
        }
    }
    return std::nullopt;
}

std::optional<Utterance> Segmenter::step(std::vector<float> frame, std::uint64_t frameStart, bool isSpeech) {
    if (auto* speech = std::get_if<Speech>(&state_)) {
        speech->samples.insert(speech->samples.end(), frame.begin(), frame.end());
        // One speech frame clears the count, so short pauses never add up. With a minimum of 11200
        // samples, quiet frames bring it to 4096, 8192 and then 12288, and the third ends the
        // utterance.
        speech->trailingSilenceSamples =
            isSpeech ? 0 : speech->trailingSilenceSamples + static_cast<std::int64_t>(frameSamples);
        const std::int64_t trailing = speech->trailingSilenceSamples;
        if (trailing < minSilenceSamples_) {
            if (speech->samples.size() >= maxUtteranceSamples_) {
                return closeMaximum(maxUtteranceSamples_);
            }
            return std::nullopt;
        }
        // For 40960 samples ending in 12288 quiet ones, the cut is 40960 - 12288 + 3200 = 31872.
        // The 9088 after it become lead-in for the next utterance.
        const auto cut = static_cast<std::size_t>(static_cast<std::int64_t>(speech->samples.size()) -
                                                  trailing + std::min(trailing, keptTrailingSilence));
        if (cut <= maxUtteranceSamples_) {
            return close(cut);
        }
        return closeMaximum(maxUtteranceSamples_);
    }
    if (!isSpeech) {
        retain(frame, frameStart);
        return std::nullopt;
    }
    return beginSpeech(std::move(frame), frameStart);
}

std::optional<Utterance> Segmenter::beginSpeech(std::vector<float> samples, std::uint64_t start) {
    // The detector judges whole frames, so a frame that holds a word's first sound can still score as quiet:
    // the kept quiet audio (up to three frames, never any of the previous utterance) leads in, whatever the
    // pause, so that a short first word ("Good.") is not cut to its tail.
    Speech speech;
    // With a lead-in the utterance takes the lead-in's start time, as its first sample comes from
    // there.
    if (context_) {
        speech.startHostTime = context_->startHostTime;
        speech.samples = std::move(context_->samples);
        speech.samples.insert(speech.samples.end(), samples.begin(), samples.end());
    } else {
        speech.startHostTime = start;
        speech.samples = std::move(samples);
    }
    // The lead-in now belongs to the utterance. Left in place, it would give the next retain() its
    // old start time.
    context_.reset();
    state_ = std::move(speech);
    if (std::get<Speech>(state_).samples.size() >= maxUtteranceSamples_) {
        return closeMaximum(maxUtteranceSamples_);
    }
    return std::nullopt;
}

// Ends the speech after `sampleCount` samples and keeps the rest as lead-in. `context_` is empty
// during speech, so retain() takes the start time passed to it.
Utterance Segmenter::close(std::size_t sampleCount) {
    Speech speech = std::move(std::get<Speech>(state_));
    state_ = Silence{};
    if (speech.samples.size() > sampleCount) {
        const std::vector<float> rest(speech.samples.begin() + static_cast<std::ptrdiff_t>(sampleCount),
                                      speech.samples.end());
        retain(rest, speech.startHostTime + segmenterTicks(sampleCount));
        speech.samples.resize(sampleCount);
    }
    return utteranceOf(std::move(speech.samples), speech.startHostTime);
}

// Unlike close(), leaves the rest in the speech state, as the talk goes on past the cut. Callers
// make sure that at least `longest` samples are held.
Utterance Segmenter::closeMaximum(std::size_t longest) {
    Speech& speech = std::get<Speech>(state_);
    const std::size_t sampleCount = quietestCut(speech.samples, longest);
    std::vector<float> head(speech.samples.begin(),
                            speech.samples.begin() + static_cast<std::ptrdiff_t>(sampleCount));
    Utterance utterance = utteranceOf(std::move(head), speech.startHostTime);
    const std::size_t remaining = speech.samples.size() - sampleCount;
    if (remaining > 0) {
        speech.samples.erase(speech.samples.begin(),
                             speech.samples.begin() + static_cast<std::ptrdiff_t>(sampleCount));
        // The rest starts exactly where the cut utterance ends, with no gap or overlap between
        // them.
        speech.startHostTime = utterance.endHostTime;
        // A cut inside the trailing silence shortens it: with 3000 samples left of 4096 quiet
        // ones, the count becomes 3000.
        speech.trailingSilenceSamples =
            std::min(static_cast<std::int64_t>(remaining), speech.trailingSilenceSamples);
    } else {
        state_ = Silence{};
    }
    // Set here because drainFrames() updates the position only outside speech, and the rest may
    // still be speech.
    settledThroughFrame_ = consumedFrames_ - static_cast<std::int64_t>(remaining);
    return utterance;
}

// Keeps the newest `contextLimit_` samples. Adding 4096 to a full 12288 drops the oldest 4096 and
// moves the start time on by as much. `start` counts only when nothing was kept before.
void Segmenter::retain(const std::vector<float>& samples, std::uint64_t start) {
    Context combined;
    if (context_) {
        combined = std::move(*context_);
    } else {
        combined.startHostTime = start;
    }
    combined.samples.insert(combined.samples.end(), samples.begin(), samples.end());
    if (combined.samples.size() > contextLimit_) {
        const std::size_t dropped = combined.samples.size() - contextLimit_;
        combined.samples.erase(combined.samples.begin(),
                               combined.samples.begin() + static_cast<std::ptrdiff_t>(dropped));
        combined.startHostTime += segmenterTicks(dropped);
    }
    context_ = std::move(combined);
}

// Works in order through the whole frames, the partial frame left over, and then the open
// utterance. A partial frame during speech joins it without being judged.
std::optional<Utterance> Segmenter::flush() {
    if (auto utterance = drainFrames()) {
        return utterance;
    }
    if (!pendingSamples_.empty()) {
        const std::uint64_t start = pendingStartTime();
        const auto count = static_cast<std::int64_t>(pendingSamples_.size());
        std::optional<Utterance> atMaximum;
        if (auto* speech = std::get_if<Speech>(&state_)) {
            speech->samples.insert(speech->samples.end(), pendingSamples_.begin(), pendingSamples_.end());
            consumedFrames_ += count;
        } else {
            // The zeros are for the detector only. beginSpeech() gets the unpadded samples, so the
            // utterance's end time is not stretched.
            std::vector<float> padded = pendingSamples_;
            padded.resize(frameSamples, 0.0f);
            const bool isSpeech = probability_(padded) >= segmenterSpeechThreshold;
            // Must come before beginSpeech(), which may reach closeMaximum() and set the settled
            // position from this count.
            consumedFrames_ += count;
            if (isSpeech) {
                atMaximum = beginSpeech(pendingSamples_, start);
            }
        }
        pendingSamples_.clear();
        pendingChunks_.clear();
        if (atMaximum) {
            // Only a maximum shorter than the lead-in gets here; the rest comes with the next call.
            context_.reset();
            return atMaximum;
        }
    }
    context_.reset();
    // Whatever quiet audio was held is now dropped, so all input counts as settled. closeMaximum()
    // below moves the position back if it leaves a rest for the next call.
    settledThroughFrame_ = consumedFrames_;
    auto* speech = std::get_if<Speech>(&state_);
    if (!speech) {
        return std::nullopt;
    }
    if (speech->samples.size() <= maxUtteranceSamples_) {
        return close(speech->samples.size());
    }
    return closeMaximum(maxUtteranceSamples_);
}

} // namespace tamsel
