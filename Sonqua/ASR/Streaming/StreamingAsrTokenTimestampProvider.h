#pragma once

#include <cstdint>
#include <vector>

namespace sonqua {

// A streaming recognizer that keeps when each token began (ask a StreamingAsrManager for it with
// dynamic_cast).
class StreamingAsrTokenTimestampProvider {
public:
    virtual ~StreamingAsrTokenTimestampProvider() = default;

    // The start, in ms from the stream's last reset, of every token decoded since the last finish or
    // reset.
    virtual std::vector<std::int64_t> getTokenTimestampsMs() const = 0;
};

} // namespace sonqua
