#pragma once

namespace sonqua {

// One stretch of one speaker slot's activity, in seconds from the start of the recording.
struct Nemotron3Segment {
    int speakerIndex = 0;
    float startSeconds = 0;
    float endSeconds = 0;

    friend bool operator==(const Nemotron3Segment&, const Nemotron3Segment&) = default;
};

} // namespace sonqua
