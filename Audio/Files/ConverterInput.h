#pragma once

#include <cstdint>
#include <exception>
#include <span>
#include <vector>

#include "Audio/Files/AudioFileReader.h"

namespace tamsel {

// Feeds a sample-rate converter from an audio file: each request reads the next block of at most
// 4,096 frames and mixes it to mono by averaging the channels. Reads go no further than asked, so a
// file is never loaded whole.
class ConverterInput {
public:
    static constexpr std::int64_t blockFrames = 4096;

    explicit ConverterInput(AudioFileReader& file);

    // The next block of at most `frames` frames (a request of 0 counts as 1); empty at the end of the
    // file, and after a read failure, which error() then holds.
    std::span<const float> take(std::uint32_t frames);
    std::exception_ptr error() const { return error_; }

private:
    AudioFileReader& file_;
    std::vector<std::vector<float>> channels_;
    std::vector<float*> channelPointers_;
    std::vector<float> mono_;
    std::exception_ptr error_;
    bool ended_ = false;
};

} // namespace tamsel
