#pragma once

#include <string>
#include <vector>

namespace sonqua {

// A streaming recognizer that keeps the vocabulary piece of each token (ask a StreamingAsrManager for
// it with dynamic_cast).
class StreamingAsrRawTokenProvider {
public:
    virtual ~StreamingAsrRawTokenProvider() = default;

    // The piece of every token decoded since the last finish or reset, word marks included.
    virtual std::vector<std::string> getRawTokenStrings() const = 0;
};

} // namespace sonqua
