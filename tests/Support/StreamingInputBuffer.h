#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Platform/Media/AudioPCMBuffer.h"
#include "Sonqua/Audio/AudioConverter.h"

namespace tamsel::testing {

// The samples as one buffer in the streaming recognizers' input format (16 kHz mono float); room for
// one frame when there are none, so that an empty buffer can still be made. Inline: the shared test
// library must not pull the speech package into the tests of the layers below it.
inline platform::AudioPCMBuffer streamingInputBuffer(const std::vector<float>& samples) {
    auto buffer =
        *platform::AudioPCMBuffer::make(sonqua::AudioConverter().targetFormat(),
                                        static_cast<std::uint32_t>(std::max<std::size_t>(samples.size(), 1)));
    buffer.setFrameLength(static_cast<std::uint32_t>(samples.size()));
    std::copy(samples.begin(), samples.end(), buffer.floatChannelData(0));
    return buffer;
}

} // namespace tamsel::testing
