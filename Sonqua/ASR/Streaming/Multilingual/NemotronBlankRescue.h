#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "Sonqua/Shared/Recognition/ASRResult.h"

namespace sonqua {

// Blank rescue's bookkeeping for one stream: it follows loud spans over the decoded audio in 80 ms
// windows (1280 samples, one encoder frame), hands over a span that closed with at least two loud
// windows and no lexical token near it for a second decoding pass, and splices that pass's tokens
// into the transcript. The pass itself belongs to the recognizer, which holds the models.
class NemotronBlankRescue {
public:
    static constexpr std::size_t windowSamples = 1280;

    // A closed span to decode again: its audio (the quiet pre-roll first), the frame that audio starts
    // at and one past its latest loud window.
    struct Span {
        std::vector<float> audio;
        std::int64_t startFrame = 0;
        std::int64_t endFrame = 0;
    };

    // Whether some scalar of the text is a Unicode letter, mark or number.
    static bool containsLexicalContent(std::string_view text);

    // Follows the chunk's whole windows from `chunkStartFrame` on; a window is loud when its RMS is
    // not below `threshold`. When two quiet windows in a row close a span, `closeSpan` runs before
    // the next window (it may run a whole second pass). Fewer than 1280 samples change nothing.
    void track(std::span<const float> chunk, std::int64_t chunkStartFrame, float threshold,
               const std::function<void()>& closeSpan);
    // Ends the open span (if any) and resets the tracking. Returns the span for a second pass, counted
    // as detected, unless it overflowed, had fewer than two loud windows, or a timing from one window
    // before its first loud window to five after its latest holds lexical text.
    std::optional<Span> close(const std::vector<TokenTiming>& timings);

    // The pass's timings, each starting no later than the span's end (moved there, 80 ms long).
    static void clampToSpanEnd(std::vector<TokenTiming>& timings, std::int64_t spanEndFrame);
    // Inserts the pass's ids and timings before the first timing that starts after the pass's first
    // one (or the span's start), past any language tags at that place, and counts a rescue.
    void merge(std::vector<std::int64_t>& ids, std::vector<TokenTiming>& timings,
               const std::vector<std::int64_t>& newIds, const std::vector<TokenTiming>& newTimings,
               std::int64_t spanStartFrame, const std::set<std::int64_t>& langTagTokenIds);

    // Every field back to its start, the counters too.
    void reset();

    // The window index of the next tracked chunk's first window.
    std::int64_t frameCursor = 0;
    // Set while a second pass runs: its chunks are not tracked.
    bool inPass = false;

    bool spanOpen() const { return spanOpen_; }
    std::int64_t detectedSpanCount() const { return detectedSpanCount_; }
    std::int64_t rescueCount() const { return rescueCount_; }

private:
    bool spanOpen_ = false;
    std::int64_t spanStartFrame_ = 0;
    std::int64_t spanLastSpeechFrame_ = 0;
    std::int64_t spanSpeechWindows_ = 0;
    std::int64_t spanPreRollFrames_ = 0;
    std::int64_t silentWindowRun_ = 0;
    std::vector<float> spanAudio_;
    bool spanOverflowed_ = false;
    std::vector<float> preRollTail_;
    std::int64_t detectedSpanCount_ = 0;
    std::int64_t rescueCount_ = 0;
};

} // namespace sonqua
