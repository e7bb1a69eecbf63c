#pragma once

#include <cstdint>
#include <vector>

#include "Sonqua/ASR/LongAudio/ClampedSampleReader.h"

namespace sonqua {

// One long-audio window: the audio it decodes and the stretch whose words are its own. Consecutive
// windows' own stretches meet at a seam; each window decodes a little beyond its own stretch so that the
// words on either side of a seam are heard with what comes before them.
struct PlannedWindow {
    // Decoded samples [readStart, readEnd); readStart is on an encoder frame.
    std::int64_t readStart = 0;
    std::int64_t readEnd = 0;
    // A word is this window's when its first piece's time lies in [ownStart, ownEnd); both on frames but
    // for the last window's end, which is the recording's.
    std::int64_t ownStart = 0;
    std::int64_t ownEnd = 0;
    // The seam at ownStart lies in a pause, so no word crosses it; false for the first window and where no
    // pause lay within reach, where the two windows overlap enough for their words to be matched.
    bool startsInPause = false;

    friend bool operator==(const PlannedWindow&, const PlannedWindow&) = default;
};

// Places the seams of long audio where the speaker pauses: each seam goes in the middle of the longest
// quiet stretch within a few seconds before the furthest point a full window reaches, where no word is
// spoken. Where no stretch is quiet long enough (continuous speech), the seam goes to the quietest point
// there and the windows overlap by about a second on each side. Reads the recording through `reader`,
// which must outlive it; passes the source's errors on.
class SeamPlanner {
public:
    explicit SeamPlanner(const ClampedSampleReader& reader);

    // Windows of at most `windowSamples` each that cover the recording up to `speechEnd` (nothing after it
    // is decoded; the last window's own stretch still runs to the end). With `padded`, every pass costs a
    // whole window, so the last one reaches back to fill it.
    std::vector<PlannedWindow> plan(std::int64_t windowSamples, std::int64_t speechEnd, bool padded) const;

    // The window to plan `speechEnd` samples with where a pass costs its own length: `windowSamples`, or,
    // where windows of `windowSamples` may need three or more and two of up to `longestSamples` cover the
    // speech wherever their seam falls, the shortest window that does, so that less audio is decoded twice.
    static std::int64_t twoWindowsSamples(std::int64_t windowSamples, std::int64_t longestSamples,
                                             std::int64_t speechEnd);

    // Frames a window that follows a pause decodes before its seam: the last words before the pause, so
    // that it continues their sentence rather than starting one.
    static constexpr std::int64_t leadInFrames = 12;
    // Frames each window reaches past a seam that lies in speech.
    static constexpr std::int64_t overlapFrames = 12;

private:
    const ClampedSampleReader& reader_;
};

} // namespace sonqua
