/*
 * Text passes through here in two stages: tokens wait in timings_ beside their audio, then move as
 * a segment to rescoredTranscript_, changed by the session or not. The recognizer feeds
 * appendAudio() and appendTiming(), and rescoreSegment() does the move and trims the audio. Times
 * are in seconds from the start of the stream, while audio_ holds only a stretch of it.
 * audioGlobalStart_ must therefore stay the global index of the first sample in audio_.
 */
#include "Sonqua/ASR/Streaming/Unified/UnifiedSegmentRescorer.h"

#include <algorithm>

#include "Sonqua/Vocabulary/VocabularyBoostingSession.h"

namespace sonqua {

UnifiedSegmentRescorer::UnifiedSegmentRescorer(std::int64_t sampleRate, std::int64_t windowSamples)
    : sampleRate_(sampleRate), windowSamples_(windowSamples) {}

void UnifiedSegmentRescorer::configure(std::shared_ptr<const VocabularyBoostingSession> session,
                                       std::int64_t audioGlobalStart, const std::string& textBefore) {
    session_ = std::move(session);
    // Old samples must go, because audioGlobalStart_ is about to describe a new first sample.
    audio_.clear();
    audioGlobalStart_ = audioGlobalStart;
    rescoredTranscript_ += textBefore;
}

void UnifiedSegmentRescorer::appendAudio(std::span<const float> samples) {
    if (session_) {
        audio_.insert(audio_.end(), samples.begin(), samples.end());
    }
}

void UnifiedSegmentRescorer::appendTiming(const TokenTiming& timing) {
    if (!timings_.empty() && timings_.back().endTime > timing.startTime) {
        // With a previous token from 1.8 to 2.4 s, a start at 2.0 ends it at 2.0. A start at 1.5
        // ends it at 1.8, its own start, so its length does not become negative.
        timings_.back().endTime = std::max(timing.startTime, timings_.back().startTime);
    }
    timings_.push_back(timing);
}

std::string UnifiedSegmentRescorer::transcript() const {
    std::string text = rescoredTranscript_;
    for (const TokenTiming& timing : timings_) {
        text += timing.token;
    }
    return text;
}

bool UnifiedSegmentRescorer::rescoreSegment(bool force) {
    if (!session_) {
        return false;
    }
    if (timings_.empty()) {
        // Nothing waits for this audio but the next word's pre-roll.
        if (static_cast<std::int64_t>(audio_.size()) > windowSamples_) {
            dropAudio(static_cast<std::int64_t>(audio_.size()) - windowSamples_);
        }
        return false;
    }
    // At 16000 samples per second this waits for 240000 samples.
    if (!force && static_cast<double>(audio_.size()) < static_cast<double>(sampleRate_) * segmentSeconds) {
        return false;
    }
    std::size_t cut = timings_.size();
    if (!force) {
        // Up to the start of the last word, which may not be finished yet.
        cut = 0;
        // Searches backwards and stops before index 0, since a cut there would leave nothing to
        // rescore. For " good", " mor", "ning" the cut is 1: " good" is rescored and the two
        // pieces of the open word stay pending.
        for (std::size_t i = timings_.size(); i-- > 1;) {
            if (timings_[i].token.starts_with(' ')) {
                cut = i;
                break;
            }
        }
        if (cut == 0) {
            return false;
        }
    }
    std::string segmentText;
    for (std::size_t i = 0; i < cut; ++i) {
        segmentText += timings_[i].token;
    }
    // Shifts token times to the start of audio_. If it begins at sample 160000 with 16000 per
    // second, the offset is 10 s and a token at 12.5 s is passed on at 2.5 s.
    const double offset = static_cast<double>(audioGlobalStart_) / static_cast<double>(sampleRate_);
    std::vector<TokenTiming> relative;
    bool audioMissing = false;
    for (std::size_t i = 0; i < cut; ++i) {
        if (timings_[i].startTime < offset) {
            audioMissing = true;
            continue;
        }
        TokenTiming shifted = timings_[i];
        shifted.startTime -= offset;
        shifted.endTime = std::max(0.0, shifted.endTime - offset);
        relative.push_back(std::move(shifted));
    }
    std::string newText = segmentText;
    // A token whose audio is already gone cannot be rescored, so neither is its segment.
    if (!audioMissing) {
        // Without an output, newText stays the recognized text, so the segment still moves on
        // unchanged.
        if (const auto output = session_->rescore(segmentText, relative, audio_)) {
            // The rescorer gives the words without the boundary space that joins them to the text
            // before; a text it hands back unchanged keeps its own.
            const bool needsSpace = segmentText.starts_with(' ') && !output->text.starts_with(' ');
            newText = (needsSpace ? " " : "") + output->text;
        }
    }
    rescoredTranscript_ += newText;
    timings_.erase(timings_.begin(), timings_.begin() + static_cast<std::ptrdiff_t>(cut));
    if (timings_.empty()) {
        dropAudio(static_cast<std::int64_t>(audio_.size()));
    } else {
        // Keeps a pre-roll before the first pending token. At 16000 samples per second, a token at
        // 31 s gives keepFrom 480000; audio starting at 240000 then loses up to 240000 samples,
        // bounded by what it holds.
        const auto keepFrom = static_cast<std::int64_t>((timings_.front().startTime - preRollSeconds) *
                                                        static_cast<double>(sampleRate_));
        if (audioGlobalStart_ < keepFrom) {
            dropAudio(std::min(static_cast<std::int64_t>(audio_.size()), keepFrom - audioGlobalStart_));
        }
    }
    return newText != segmentText;
}

// `count` must lie between 0 and the size of audio_. Erasing and advancing the start together
// keeps token times aligned with the samples.
void UnifiedSegmentRescorer::dropAudio(std::int64_t count) {
    audio_.erase(audio_.begin(), audio_.begin() + count);
    audioGlobalStart_ += count;
}

void UnifiedSegmentRescorer::reset() {
    rescoredTranscript_.clear();
    timings_.clear();
    audio_.clear();
    audioGlobalStart_ = 0;
}

} // namespace sonqua
