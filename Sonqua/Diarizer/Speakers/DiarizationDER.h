#pragma once

#include <map>
#include <string>
#include <vector>

namespace sonqua {

// One speaker turn of a reference or hypothesis, in seconds.
struct DERSpeakerSegment {
    std::string speaker;
    double start = 0;
    double end = 0;

    friend bool operator==(const DERSpeakerSegment&, const DERSpeakerSegment&) = default;
};

struct DERResult {
    // (confusion + false alarm + miss) ÷ total reference speech, a ratio; 0 without reference speech.
    double der = 0;
    // Seconds.
    double confusion = 0;
    double falseAlarm = 0;
    double miss = 0;
    // Counted once per active reference speaker per frame.
    double totalRefSpeech = 0;
    // Hypothesis label → the reference label it was mapped to; unmapped hypothesis speakers are absent.
    std::map<std::string, std::string> mapping;

    friend bool operator==(const DERResult&, const DERResult&) = default;
};

// The diarization error rate of a hypothesis against a reference: both laid on a frame grid, hypothesis
// speakers mapped one-to-one onto the reference speakers they share the most frames with.
struct DiarizationDER {
    DiarizationDER() = delete;

    // `collar` seconds around every reference boundary (half on each side) are not scored. Throws
    // std::invalid_argument, before any work, for a frame step that is not above 0, a collar below 0 or
    // NaN, and segments that end further out than a frame grid can reach.
    static DERResult compute(const std::vector<DERSpeakerSegment>& ref,
                             const std::vector<DERSpeakerSegment>& hyp, double frameStep, double collar);
};

} // namespace sonqua
