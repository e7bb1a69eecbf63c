#pragma once

#include <cstdint>
#include <vector>

namespace sonqua {

// A streaming recognizer that confirms ends of utterance (ask a StreamingAsrManager for it with
// dynamic_cast).
class StreamingAsrEouProvider {
public:
    virtual ~StreamingAsrEouProvider() = default;

    // When, in ms from the stream's last reset, each end of utterance confirmed since the last finish
    // or reset was confirmed.
    virtual std::vector<std::int64_t> getEouTimestampsMs() const = 0;
};

} // namespace sonqua
