/*
 * Tracks loudness in windows of 1280 samples, gathers each loud stretch with a little audio from
 * before it, and closes the span after two quiet windows. Closing looks for words among the token
 * timings near the span; if there are none, rescueDecode() sets the live model state aside, runs
 * the span through processChunk() from a reset state and takes the new tokens off the end of the
 * transcript. The live state is then put back and mergeRescuedTokens() inserts the tokens by time.
 * The functions ending in Locked, and the decode and merge steps below them, take no lock, so
 * mutex_ must be held by their caller.
 */
#include <algorithm>

#include <fmt/format.h>

#include "Platform/Foundation/Environment.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Utf8.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualLoudness.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSwitches.h"
#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"

// Blank rescue: loud spans of audio that decoded to no words are decoded a second time from a fresh
// model state, and the words that pass finds are spliced into the transcript at the span's place.
namespace sonqua {

namespace {

// 0.08 s at 16000 samples per second, the same length as frameSeconds, so one window advances the
// frame number by one.
constexpr std::size_t rescueWindow = 1280;
// 3840 samples, or 0.24 s of audio from before the first loud window.
constexpr std::size_t preRollCap = 3 * rescueWindow;
// 15 s; a longer span is given up.
constexpr std::size_t spanAudioCap = 240000;
constexpr std::int64_t closingQuietWindows = 2;
// A span with a single loud window, such as a click, is not decoded again.
constexpr std::int64_t minimumLoudWindows = 2;
constexpr double frameSeconds = 0.08;

std::string spanSeconds(std::size_t samples) {
    return fmt::format("{:.2f}", static_cast<double>(samples) / 16000.0);
}

} // namespace

// What a second pass changes and gives back.
struct StreamingNemotronMultilingualAsrManager::RescueSavedState {
    // The arrays and the encoder state are kept by pointer and not cloned, so giving them back
    // restores the stream only as long as the second pass puts new objects into the fields instead
    // of writing into these.
    std::shared_ptr<platform::MultiArray> cacheChannel;
    std::shared_ptr<platform::MultiArray> cacheTime;
    std::shared_ptr<platform::MultiArray> cacheLen;
    std::shared_ptr<platform::ModelState> encoderState;
    std::shared_ptr<platform::MultiArray> melCache;
    std::shared_ptr<platform::MultiArray> hState;
    std::shared_ptr<platform::MultiArray> cState;
    std::int32_t lastToken = 0;
    std::shared_ptr<platform::MultiArray> prefetchedMel;
    std::shared_ptr<platform::MultiArray> prefetchedEncoded;
    std::shared_ptr<platform::MultiArray> prefetchedEncoderProj;
    std::shared_ptr<platform::MultiArray> prefetchedCacheChannel;
    std::shared_ptr<platform::MultiArray> prefetchedCacheTime;
    std::shared_ptr<platform::MultiArray> prefetchedCacheLen;
    std::int64_t absoluteFrameBase = 0;
    std::int64_t chunkCount = 0;
    std::int64_t processedChunks = 0;
    std::int64_t vadConsecutiveLowChunks = 0;
    std::function<void(const std::string&)> partialCallback;
};

// One letter or digit is enough; a piece such as "▁?" or a lone comma has none and does not count
// as a word.
bool StreamingNemotronMultilingualAsrManager::containsLexicalContent(std::string_view text) {
    const auto scalars = platform::codePoints(text);
    return std::any_of(scalars.begin(), scalars.end(), platform::isAlphanumeric);
}

bool StreamingNemotronMultilingualAsrManager::blankRescueEnabled() {
    // Read once, at the first call; later changes to the environment variable have no effect in
    // this process.
    static const bool enabled = NemotronMultilingualSwitches::blankRescueEnabled(
        platform::Environment::get("SONQUA_DISABLE_BLANK_RESCUE"));
    return enabled;
}

float StreamingNemotronMultilingualAsrManager::rescueRmsThreshold() {
    // Fixed at the first call for the whole process, like the switch above.
    static const float threshold = NemotronMultilingualSwitches::rescueRmsThreshold(
        platform::Environment::get("SONQUA_RESCUE_RMS_THRESHOLD"));
    return threshold;
}

// Counts the spans found loud but wordless, whether or not their second pass gave any text.
std::int64_t StreamingNemotronMultilingualAsrManager::detectedBlankSpanCount() const {
    std::lock_guard lock(mutex_);
    return detectedBlankSpanCount_;
}

std::int64_t StreamingNemotronMultilingualAsrManager::blankRescueCount() const {
    std::lock_guard lock(mutex_);
    return blankRescueCount_;
}

// Takes no lock itself, unlike the two readers above, which see both counters go back to zero.
void StreamingNemotronMultilingualAsrManager::resetRescueState() {
    rescueFrameCursor_ = 0;
    rescueSpanOpen_ = false;
    rescueSpanStartFrame_ = 0;
    rescueSpanLastSpeechFrame_ = 0;
    rescueSpanSpeechWindows_ = 0;
    rescueSpanPreRollFrames_ = 0;
    rescueSilentWindowRun_ = 0;
    rescueSpanAudio_.clear();
    rescueSpanOverflowed_ = false;
    rescuePreRollTail_.clear();
    inBlankRescue_ = false;
    detectedBlankSpanCount_ = 0;
    blankRescueCount_ = 0;
}

void StreamingNemotronMultilingualAsrManager::updateRescueSpans(std::span<const float> chunk,
                                                                std::int64_t chunkStartFrame) {
    std::lock_guard lock(mutex_);
    updateRescueSpansLocked(chunk, chunkStartFrame);
}

void StreamingNemotronMultilingualAsrManager::closeSpanAndMaybeRescue() {
    std::lock_guard lock(mutex_);
    closeSpanAndMaybeRescueLocked();
}

// The wordless test at closing reads the timings gathered so far, so a chunk's tokens must be in
// the transcript before its windows are tracked here, or a span with words would look blank. A
// span may run on over several chunks, because its state lives in the fields.
void StreamingNemotronMultilingualAsrManager::updateRescueSpansLocked(std::span<const float> chunk,
                                                                      std::int64_t chunkStartFrame) {
    // Samples after the last whole window of the chunk are not examined.
    const std::size_t windows = chunk.size() / rescueWindow;
    for (std::size_t w = 0; w < windows; ++w) {
        const auto window = chunk.subspan(w * rescueWindow, rescueWindow);
        const std::int64_t frame = chunkStartFrame + static_cast<std::int64_t>(w);
        // A level equal to the threshold is loud, and so is NaN, because the comparison is
        // negated.
        const bool loud = !(multilingualRms(window) < rescueRmsThreshold());
        if (rescueSpanOpen_) {
            if (loud) {
                rescueSilentWindowRun_ = 0;
                rescueSpanLastSpeechFrame_ = frame;
                rescueSpanSpeechWindows_ += 1;
            } else {
                rescueSilentWindowRun_ += 1;
            }
        } else if (loud) {
            rescueSpanOpen_ = true;
            rescueSpanStartFrame_ = frame;
            rescueSpanLastSpeechFrame_ = frame;
            rescueSpanSpeechWindows_ = 1;
            rescueSilentWindowRun_ = 0;
            // Only the audio before this window is copied here; the window itself is appended
            // below, now that the span is open.
            rescueSpanAudio_ = rescuePreRollTail_;
            rescueSpanPreRollFrames_ = static_cast<std::int64_t>(rescuePreRollTail_.size() / rescueWindow);
            rescueSpanOverflowed_ = false;
        }
        if (rescueSpanOpen_) {
            if (!rescueSpanOverflowed_) {
                rescueSpanAudio_.insert(rescueSpanAudio_.end(), window.begin(), window.end());
                // The pre-roll counts too. 187 windows make 239360 samples and still fit, the
                // 188th makes 240640 and overflows. The span stays open without audio until it
                // turns quiet, so no new span starts in the middle of the same loud stretch.
                if (rescueSpanAudio_.size() > spanAudioCap) {
                    rescueSpanOverflowed_ = true;
                    rescueSpanAudio_.clear();
                    rescueSpanAudio_.shrink_to_fit();
                }
            }
        } else {
            rescuePreRollTail_.insert(rescuePreRollTail_.end(), window.begin(), window.end());
            if (rescuePreRollTail_.size() > preRollCap) {
                rescuePreRollTail_.erase(rescuePreRollTail_.begin(),
                                         rescuePreRollTail_.end() - static_cast<std::ptrdiff_t>(preRollCap));
            }
        }
        // Comes after the append, so the quiet windows that close a span are part of its audio.
        if (rescueSpanOpen_ && rescueSilentWindowRun_ >= closingQuietWindows) {
            closeSpanAndMaybeRescueLocked();
        }
    }
}

void StreamingNemotronMultilingualAsrManager::closeSpanAndMaybeRescueLocked() {
    // Everything needed is taken out and the tracker is reset before any decoding, so the early
    // returns below leave it ready for the next span. With no span open the loud count is 0 and
    // the call ends at the first check.
    const std::vector<float> audio = std::move(rescueSpanAudio_);
    const std::int64_t start = rescueSpanStartFrame_;
    const std::int64_t latest = rescueSpanLastSpeechFrame_;
    const std::int64_t loudWindows = rescueSpanSpeechWindows_;
    const std::int64_t preRoll = rescueSpanPreRollFrames_;
    const bool overflowed = rescueSpanOverflowed_;
    rescueSpanOpen_ = false;
    rescueSpanAudio_.clear();
    rescuePreRollTail_.clear();
    rescueSpanSpeechWindows_ = 0;
    rescueSilentWindowRun_ = 0;
    rescueSpanOverflowed_ = false;
    if (overflowed || loudWindows < minimumLoudWindows) {
        return;
    }
    // The search is wider than the span, so a word stamped slightly early or late still counts.
    // With loud frames 10 and 11, it covers frames 9 to 16, which is 0.72 s to 1.28 s.
    const double from = static_cast<double>(start - 1) * frameSeconds;
    const double to = static_cast<double>(latest + 5) * frameSeconds;
    for (const auto& timing : accumulatedTokenTimings_) {
        if (timing.startTime >= from && timing.startTime <= to && containsLexicalContent(timing.token)) {
            return;
        }
    }
    detectedBlankSpanCount_ += 1;
    // The start moves back by the pre-roll, so that the frame number fits the first sample of the
    // audio: a span opened at frame 10 with three windows of pre-roll starts at 7.
    rescueDecode(audio, start - preRoll, latest + 1);
}

StreamingNemotronMultilingualAsrManager::RescueSavedState
StreamingNemotronMultilingualAsrManager::saveForRescue() const {
    // Filled by position, so the order must match the fields of RescueSavedState. Many neighbours
    // have the same type, and a swapped pair would still compile.
    return {cacheChannel_,
            cacheTime_,
            cacheLen_,
            encoderState_,
            melCache_,
            hState_,
            cState_,
            lastToken_,
            prefetchedMel_,
            prefetchedEncoded_,
            prefetchedEncoderProj_,
            prefetchedCacheChannel_,
            prefetchedCacheTime_,
            prefetchedCacheLen_,
            absoluteFrameBase_,
            chunkCount_,
            processedChunks_,
            vadConsecutiveLowChunks_,
            partialCallback_};
}

// Must mirror saveForRescue() field by field, since anything left out would carry the second
// pass's value into the live stream. It also ends the rescue mode, on the failure path as well.
void StreamingNemotronMultilingualAsrManager::restoreAfterRescue(const RescueSavedState& saved) {
    cacheChannel_ = saved.cacheChannel;
    cacheTime_ = saved.cacheTime;
    cacheLen_ = saved.cacheLen;
    encoderState_ = saved.encoderState;
    melCache_ = saved.melCache;
    hState_ = saved.hState;
    cState_ = saved.cState;
    lastToken_ = saved.lastToken;
    prefetchedMel_ = saved.prefetchedMel;
    prefetchedEncoded_ = saved.prefetchedEncoded;
    prefetchedEncoderProj_ = saved.prefetchedEncoderProj;
    prefetchedCacheChannel_ = saved.prefetchedCacheChannel;
    prefetchedCacheTime_ = saved.prefetchedCacheTime;
    prefetchedCacheLen_ = saved.prefetchedCacheLen;
    absoluteFrameBase_ = saved.absoluteFrameBase;
    chunkCount_ = saved.chunkCount;
    processedChunks_ = saved.processedChunks;
    vadConsecutiveLowChunks_ = saved.vadConsecutiveLowChunks;
    partialCallback_ = saved.partialCallback;
    inBlankRescue_ = false;
}

void StreamingNemotronMultilingualAsrManager::rescueDecode(const std::vector<float>& span,
                                                           std::int64_t spanStartFrame,
                                                           std::int64_t spanEndFrame) {
    const std::int64_t chunk = config_.chunkSamples();
    if (!encoder_ || chunk < 1 || !tokenizer_) {
        return;
    }
    const RescueSavedState saved = saveForRescue();
    // The transcript is not copied: the second pass appends to it, and the mark tells where its
    // tokens begin.
    const TranscriptMark mark = markTranscript();
    // Keeps the second pass from reporting text whose tokens are still at the end of the
    // transcript instead of in their place.
    partialCallback_ = nullptr;
    inBlankRescue_ = true;
    std::vector<std::int64_t> newIds;
    std::vector<TokenTiming> newTimings;
    try {
        resetModelStates();
        // Puts the new timings on the stream's own time line, which the clamp and the merge below
        // rely on.
        absoluteFrameBase_ = std::max<std::int64_t>(spanStartFrame, 0);
        const auto chunkSize = static_cast<std::size_t>(chunk);
        std::vector<float> audio = span;
        // Rounds up to whole chunks and adds one more of zeros, so the last words are followed by
        // silence. With a chunk of 8960 samples, a span of 20000 grows to 26880 and then 35840,
        // which makes four chunks.
        audio.resize((audio.size() + chunkSize - 1) / chunkSize * chunkSize + chunkSize, 0.0f);
        for (std::size_t offset = 0; offset < audio.size(); offset += chunkSize) {
            processChunk(std::span<const float>(audio).subspan(offset, chunkSize), std::nullopt);
        }
        const double spanEnd = static_cast<double>(spanEndFrame) * frameSeconds;
        for (std::size_t i = mark.tokenIds; i < accumulatedTokenIds_.size(); ++i) {
            if (!config_.langTagTokenIds.contains(accumulatedTokenIds_[i])) {
                newIds.push_back(accumulatedTokenIds_[i]);
            }
        }
        for (std::size_t i = mark.tokenTimings; i < accumulatedTokenTimings_.size(); ++i) {
            TokenTiming timing = accumulatedTokenTimings_[i];
            // Tokens emitted during the padding would be stamped after the span. For an end frame
            // of 12, one starting at 1.20 s is moved to 0.96 s and ends at 1.04 s.
            if (timing.startTime > spanEnd) {
                timing.startTime = spanEnd;
                timing.endTime = spanEnd + frameSeconds;
            }
            newTimings.push_back(std::move(timing));
        }
        // The tokens are copied by now; they leave the end of the transcript so that the merge can
        // insert them by time.
        accumulatedTokenIds_.resize(mark.tokenIds);
        accumulatedTokenTimings_.resize(mark.tokenTimings);
    } catch (...) {
        // The minimum keeps resize() from growing a list that is already shorter than the mark.
        accumulatedTokenIds_.resize(std::min(accumulatedTokenIds_.size(), mark.tokenIds));
        accumulatedTokenTimings_.resize(std::min(accumulatedTokenTimings_.size(), mark.tokenTimings));
        restoreAfterRescue(saved);
        throw;
    }
    // Comes before the merge and the report, because it also brings back partialCallback_.
    restoreAfterRescue(saved);
    const bool lexical = std::any_of(newIds.begin(), newIds.end(), [this](std::int64_t id) {
        return containsLexicalContent(tokenizer_->rawToken(id).value_or(""));
    });
    if (!lexical) {
        logger_.info(fmt::format("Blank-span rescue found no lexical content in a {}s span at frame {}",
                                 spanSeconds(span.size()), spanStartFrame));
        return;
    }
    // Taken before the move below empties the list.
    const std::size_t count = newIds.size();
    mergeRescuedTokens(std::move(newIds), std::move(newTimings), spanStartFrame);
    logger_.info(fmt::format("Blank-span rescue recovered {} token(s) from a {}s span at frame {}", count,
                             spanSeconds(span.size()), spanStartFrame));
    if (partialCallback_) {
        partialCallback_(tokenizer_->decode(accumulatedTokenIds_).text);
    }
}

// Both lists must get the tokens at the same place in the text, but they are indexed differently,
// so the place is found by time in the timings and then carried over to the ids by counting.
void StreamingNemotronMultilingualAsrManager::mergeRescuedTokens(std::vector<std::int64_t> ids,
                                                                 std::vector<TokenTiming> timings,
                                                                 std::int64_t spanStartFrame) {
    const double at = timings.empty()
                          ? static_cast<double>(std::max<std::int64_t>(spanStartFrame, 0)) * frameSeconds
                          : timings.front().startTime;
    // Relies on the timings being in ascending start order. A token that starts at exactly `at`
    // stays in front of the rescued ones.
    const auto later = std::find_if(accumulatedTokenTimings_.begin(), accumulatedTokenTimings_.end(),
                                    [at](const TokenTiming& timing) { return timing.startTime > at; });
    const auto timingIndex = static_cast<std::size_t>(later - accumulatedTokenTimings_.begin());
    // The insertion invalidates `later`, which is why its index is worked out first.
    accumulatedTokenTimings_.insert(later, timings.begin(), timings.end());
    // The id list holds language tags too, which have no timings: the place is the id after
    // `timingIndex` timed ones, past any tags there.
    std::size_t idIndex = accumulatedTokenIds_.size();
    // With starts of 0.40, 0.80 and 2.40 and a place of 1.28, timingIndex is 2. In the ids tag, a,
    // b, c the tag is skipped, a and b are counted, and c at index 3 is the place. If no timed id
    // is left, the ids go at the end.
    std::size_t timed = 0;
    for (std::size_t i = 0; i < accumulatedTokenIds_.size(); ++i) {
        if (config_.langTagTokenIds.contains(accumulatedTokenIds_[i])) {
            continue;
        }
        if (timed == timingIndex) {
            idIndex = i;
            break;
        }
        ++timed;
    }
    accumulatedTokenIds_.insert(accumulatedTokenIds_.begin() + static_cast<std::ptrdiff_t>(idIndex),
                                ids.begin(), ids.end());
    // Counts spans, not tokens.
    blankRescueCount_ += 1;
}

} // namespace sonqua
