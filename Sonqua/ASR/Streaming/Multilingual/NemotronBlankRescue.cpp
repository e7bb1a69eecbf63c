/*
 * Finds stretches of loud audio that produced no words and merges a second decoding of them into
 * the transcript. `track` gathers a span's audio window by window and calls back once it has gone
 * quiet; the callback is expected to call `close`, which resets the tracking and decides whether
 * the span deserves another pass. The pass's timings can then go through `clampToSpanEnd` and,
 * with its ids, through `merge`. Frames and seconds are converted at 80 ms per frame throughout.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronBlankRescue.h"

#include <algorithm>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CharacterClass.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualLoudness.h"

namespace sonqua {

namespace {

// Three windows, 3840 samples or 240 ms at 16 kHz, of quiet audio kept as lead-in for the next
// span.
constexpr std::size_t preRollCap = 3 * NemotronBlankRescue::windowSamples;
// 15 s; a longer span is given up.
constexpr std::size_t spanAudioCap = 240000;
constexpr std::int64_t closingQuietWindows = 2;
constexpr std::int64_t minimumLoudWindows = 2;
constexpr double frameSeconds = 0.08;

} // namespace

bool NemotronBlankRescue::containsLexicalContent(std::string_view text) {
    const auto scalars = platform::codePoints(text);
    return std::any_of(scalars.begin(), scalars.end(), platform::isAlphanumeric);
}

void NemotronBlankRescue::track(std::span<const float> chunk, std::int64_t chunkStartFrame, float threshold,
                                const std::function<void()>& closeSpan) {
    const std::size_t windows = chunk.size() / windowSamples;
    for (std::size_t w = 0; w < windows; ++w) {
        const auto window = chunk.subspan(w * windowSamples, windowSamples);
        const std::int64_t frame = chunkStartFrame + static_cast<std::int64_t>(w);
        // Written as a negation so that a NaN level or threshold counts as loud.
        const bool loud = !(multilingualRms(window) < threshold);
        if (spanOpen_) {
            if (loud) {
                silentWindowRun_ = 0;
                spanLastSpeechFrame_ = frame;
                spanSpeechWindows_ += 1;
            } else {
                silentWindowRun_ += 1;
            }
        } else if (loud) {
            spanOpen_ = true;
            spanStartFrame_ = frame;
            spanLastSpeechFrame_ = frame;
            spanSpeechWindows_ = 1;
            silentWindowRun_ = 0;
            // The tail grows by whole windows, so the division below is exact and gives the number
            // of frames by which the audio precedes the first loud one.
            spanAudio_ = preRollTail_;
            spanPreRollFrames_ = static_cast<std::int64_t>(preRollTail_.size() / windowSamples);
            spanOverflowed_ = false;
        }
        // The window that opened the span is stored here as well, right after the pre-roll, and so
        // are the quiet windows inside and at the end of the span.
        if (spanOpen_) {
            if (!spanOverflowed_) {
                spanAudio_.insert(spanAudio_.end(), window.begin(), window.end());
                // The cap is 187.5 windows, so the 188th stored window, pre-roll included, exceeds
                // it. The span stays open without audio until it goes quiet, and `close` then
                // discards it.
                if (spanAudio_.size() > spanAudioCap) {
                    spanOverflowed_ = true;
                    spanAudio_.clear();
                    spanAudio_.shrink_to_fit();
                }
            }
        } else {
            preRollTail_.insert(preRollTail_.end(), window.begin(), window.end());
            if (preRollTail_.size() > preRollCap) {
                preRollTail_.erase(preRollTail_.begin(),
                                   preRollTail_.end() - static_cast<std::ptrdiff_t>(preRollCap));
            }
        }
        // If the callback did not call `close`, the run would stay at two or more and the callback
        // would run again on each further quiet window.
        if (spanOpen_ && silentWindowRun_ >= closingQuietWindows) {
            closeSpan();
        }
    }
}

std::optional<NemotronBlankRescue::Span> NemotronBlankRescue::close(const std::vector<TokenTiming>& timings) {
    // The audio and the two values after it are taken before the reset wipes them. The frame
    // fields are not reset, because the time range and the result below still need them.
    std::vector<float> audio = std::move(spanAudio_);
    const std::int64_t loudWindows = spanSpeechWindows_;
    const bool overflowed = spanOverflowed_;
    spanOpen_ = false;
    spanAudio_.clear();
    // Dropping the tail keeps audio from before this span out of the next one's pre-roll.
    preRollTail_.clear();
    spanSpeechWindows_ = 0;
    silentWindowRun_ = 0;
    spanOverflowed_ = false;
    if (overflowed || loudWindows < minimumLoudWindows) {
        return std::nullopt;
    }
    // For loud windows from frame 20 to 25, a word starting between 1.52 s and 2.40 s shows that
    // the first pass already heard the span.
    const double from = static_cast<double>(spanStartFrame_ - 1) * frameSeconds;
    const double to = static_cast<double>(spanLastSpeechFrame_ + 5) * frameSeconds;
    for (const auto& timing : timings) {
        if (timing.startTime >= from && timing.startTime <= to && containsLexicalContent(timing.token)) {
            return std::nullopt;
        }
    }
    detectedSpanCount_ += 1;
    // With first loud frame 20, latest 25 and three pre-roll frames, the audio starts at frame 17
    // and the end frame is 26. The audio itself also holds the quiet windows that closed the span,
    // so it runs past that end.
    return Span{std::move(audio), spanStartFrame_ - spanPreRollFrames_, spanLastSpeechFrame_ + 1};
}

void NemotronBlankRescue::clampToSpanEnd(std::vector<TokenTiming>& timings, std::int64_t spanEndFrame) {
    const double spanEnd = static_cast<double>(spanEndFrame) * frameSeconds;
    for (auto& timing : timings) {
        // For end frame 26, a token starting at 2.16 s is moved to 2.08 s and ends at 2.16 s.
        if (timing.startTime > spanEnd) {
            timing.startTime = spanEnd;
            timing.endTime = spanEnd + frameSeconds;
        }
    }
}

void NemotronBlankRescue::merge(std::vector<std::int64_t>& ids, std::vector<TokenTiming>& timings,
                                const std::vector<std::int64_t>& newIds,
                                const std::vector<TokenTiming>& newTimings, std::int64_t spanStartFrame,
                                const std::set<std::int64_t>& langTagTokenIds) {
    const double at = newTimings.empty()
                          ? static_cast<double>(std::max<std::int64_t>(spanStartFrame, 0)) * frameSeconds
                          : newTimings.front().startTime;
    // Existing timings with an equal start stay in front of the new ones. The search takes the
    // first later start, so the list has to be in ascending order of start time.
    const auto later = std::find_if(timings.begin(), timings.end(),
                                    [at](const TokenTiming& timing) { return timing.startTime > at; });
    // Taken before the insertion, which invalidates the iterator.
    const auto timingIndex = static_cast<std::size_t>(later - timings.begin());
    timings.insert(later, newTimings.begin(), newTimings.end());
    // The id list holds language tags too, which have no timings: the place is the id after
    // `timingIndex` timed ones, past any tags there.
    std::size_t idIndex = ids.size();
    // For ids [tag, 5, 7, tag, 9] and a timing index of 2, the count reaches 2 after 7, the second
    // tag is skipped and the new ids go in before 9. This relies on each id that is not a tag
    // having one timing, in the same order. If no timed id is left, the new ids are appended.
    std::size_t timed = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (langTagTokenIds.contains(ids[i])) {
            continue;
        }
        if (timed == timingIndex) {
            idIndex = i;
            break;
        }
        ++timed;
    }
    ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(idIndex), newIds.begin(), newIds.end());
    rescueCount_ += 1;
}

void NemotronBlankRescue::reset() {
    *this = NemotronBlankRescue();
}

} // namespace sonqua
