/*
 * Pulls blocks from an audio file on request and mixes them to mono, keeping a read failure for
 * error() instead of throwing it.
 */
#include "Audio/Files/ConverterInput.h"

#include <algorithm>

#include "Audio/Capture/Downmix.h"

namespace tamsel {

ConverterInput::ConverterInput(AudioFileReader& file)
    : file_(file), channels_(static_cast<std::size_t>(file.channelCount()), std::vector<float>(blockFrames)),
      mono_(blockFrames) {
    // The pointers stay valid because the channel vectors are not resized after this.
    for (auto& channel : channels_) {
        channelPointers_.push_back(channel.data());
    }
}

std::span<const float> ConverterInput::take(std::uint32_t frames) {
    if (error_ || ended_) {
        return {};
    }
    const std::int64_t wanted = std::min<std::int64_t>(blockFrames, std::max<std::uint32_t>(frames, 1));
    std::int64_t count = 0;
    try {
        count = file_.read(channelPointers_.data(), wanted);
    } catch (...) {
        error_ = std::current_exception();
        return {};
    }
    if (count == 0) {
        ended_ = true;
        return {};
    }
    downmixPlanar(channelPointers_.data(), static_cast<std::int64_t>(channelPointers_.size()), 0, count,
                  mono_.data());
    // The span views mono_, so the next successful take overwrites it; use it up before asking
    // again.
    return {mono_.data(), static_cast<std::size_t>(count)};
}

} // namespace tamsel
