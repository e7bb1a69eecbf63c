#pragma once

#include <cstdint>

namespace sonqua {

// One stretch of speech the FSMN detector found, in milliseconds from the start of the audio.
struct FsmnVadSegment {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;

    friend bool operator==(const FsmnVadSegment&, const FsmnVadSegment&) = default;
};

} // namespace sonqua
