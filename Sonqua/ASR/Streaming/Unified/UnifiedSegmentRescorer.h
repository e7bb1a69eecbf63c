#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Sonqua/Shared/Recognition/ASRResult.h"

namespace sonqua {

class VocabularyBoostingSession;

// The vocabulary side of the streaming Unified recognizer: keeps the text it recognized as timed
// tokens beside the audio they came from, and once about 15 s have gathered rescores every finished
// word against the vocabulary, keeping the rescored text and dropping the audio no pending token
// needs any more. Not thread-safe; the recognizer holds it under its own lock.
class UnifiedSegmentRescorer {
public:
    UnifiedSegmentRescorer(std::int64_t sampleRate, std::int64_t windowSamples);

    bool active() const { return session_ != nullptr; }
    // Starts rescoring with `session`: `textBefore` (recognized before) is kept as it is, and the
    // rescoring audio begins at stream-global sample `audioGlobalStart`.
    void configure(std::shared_ptr<const VocabularyBoostingSession> session, std::int64_t audioGlobalStart,
                   const std::string& textBefore);

    void appendAudio(std::span<const float> samples);
    // Ends the last pending token where this one starts at the latest.
    void appendTiming(const TokenTiming& timing);
    // The rescored text followed by the pending tokens' texts, untrimmed.
    std::string transcript() const;

    // Unforced, rescores only with 15 s of audio gathered and up to the start of the last (possibly
    // open) word; forced, rescores every pending token. Returns whether the text changed.
    bool rescoreSegment(bool force);
    // Drops the text, the tokens and the audio; the session stays.
    void reset();

    const std::vector<TokenTiming>& pendingTimings() const { return timings_; }
    std::int64_t audioGlobalStart() const { return audioGlobalStart_; }
    std::size_t audioSamples() const { return audio_.size(); }

    static constexpr double segmentSeconds = 15.0;
    static constexpr double preRollSeconds = 1.0;

private:
    void dropAudio(std::int64_t count);

    const std::int64_t sampleRate_;
    const std::int64_t windowSamples_;
    std::shared_ptr<const VocabularyBoostingSession> session_;
    std::string rescoredTranscript_;
    std::vector<TokenTiming> timings_;
    std::vector<float> audio_;
    std::int64_t audioGlobalStart_ = 0;
};

} // namespace sonqua
