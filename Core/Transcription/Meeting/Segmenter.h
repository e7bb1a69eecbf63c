#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "Audio/Capture/AudioChunk.h"
#include "Core/Model/Utterance.h"

namespace tamsel {

// Cuts one channel's stream of 16 kHz mono samples into utterances short enough for the speech
// engine: it judges whole frames of 4096 samples with a voice-activity probability, starts every
// utterance with the quiet audio it kept from just before (so that a turn's first word, whose start the
// detector's frame may miss, is heard whole), ends an utterance after enough
// silence and cuts overlong speech at its quietest place shortly before a fixed maximum, between words
// rather than through one. It also says how far its input is settled, so progress stored for the
// channel never runs ahead of audio it still holds. One caller at a time.
class Segmenter {
public:
    using Duration = std::chrono::duration<double>;
    // One frame of samples to its speech probability, 0 to 1; may throw.
    using Probability = std::function<float(const std::vector<float>& frame)>;

    static constexpr std::size_t frameSamples = 4096;
    // Three frames of lead-in at most.
    static constexpr std::size_t defaultContextFrames = 12288;
    // The most of an utterance's trailing silence it keeps (0.2 s).
    static constexpr std::int64_t keptTrailingSilence = 3200;

    // Recent quiet audio: the lead-in of the next utterance.
    struct Context {
        std::uint64_t startHostTime = 0;
        std::vector<float> samples;
    };
    // Inside an utterance.
    struct Speech {
        std::uint64_t startHostTime = 0;
        std::vector<float> samples;
        std::int64_t trailingSilenceSamples = 0;
    };
    struct Silence {};
    using State = std::variant<Silence, Speech>;

    // Where pending samples came from.
    struct PendingChunk {
        std::uint64_t hostTime = 0;
        std::int64_t total = 0;
        std::int64_t remaining = 0;
    };

    Segmenter(Duration minSilence, Duration maxUtterance, std::size_t contextFrames, Probability probability);

    // A segmenter over the Silero detector of the speech package (threshold 0.5), loading and when
    // needed downloading its model at the pinned revision. Throws the detector's errors.
    static std::shared_ptr<Segmenter> make(Duration minSilence, Duration maxUtterance);

    // Takes a chunk (its samples and host time only) and judges the whole frames pending; at most one
    // utterance per call. Throws the probability's errors, after which the stream cannot go on.
    std::optional<Utterance> feed(const AudioChunk& chunk);
    // Ends the stream: the next utterance left, or none once nothing is. Call until it returns none.
    std::optional<Utterance> flush();

    // Every sample before this position of the stream was returned or dropped as silence.
    std::int64_t settledThroughFrame() const { return settledThroughFrame_; }
    std::size_t retainedSampleCount() const;
    const State& state() const { return state_; }
    const std::vector<float>& pendingSamples() const { return pendingSamples_; }
    bool inSpeech() const { return std::holds_alternative<Speech>(state_); }
    Duration minSilence() const { return minSilence_; }
    Duration maxUtterance() const { return maxUtterance_; }

private:
    std::optional<Utterance> drainFrames();
    std::optional<Utterance> step(std::vector<float> frame, std::uint64_t frameStart, bool isSpeech);
    // Speech begins with `samples` at `start`, after the quiet audio kept from before it.
    std::optional<Utterance> beginSpeech(std::vector<float> samples, std::uint64_t start);
    std::uint64_t pendingStartTime() const;
    void consumePending(std::size_t count);
    Utterance close(std::size_t sampleCount);
    // Cuts at the quietest place shortly before `longest` samples.
    Utterance closeMaximum(std::size_t longest);
    void retain(const std::vector<float>& samples, std::uint64_t start);
    std::int64_t contextSize() const {
        return context_ ? static_cast<std::int64_t>(context_->samples.size()) : 0;
    }

    Duration minSilence_;
    Duration maxUtterance_;
    Probability probability_;
    std::size_t contextLimit_;
    std::int64_t minSilenceSamples_;
    std::size_t maxUtteranceSamples_;

    std::optional<Context> context_;
    State state_ = Silence{};
    std::vector<float> pendingSamples_;
    std::deque<PendingChunk> pendingChunks_;
    std::int64_t consumedFrames_ = 0;
    std::int64_t settledThroughFrame_ = 0;
};

} // namespace tamsel
