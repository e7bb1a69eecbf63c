/*
 * Turns an FFmpeg error code into an exception that keeps the code and reads "step: text".
 */
#include "Audio/Internal/FFmpeg.h"

#include "Audio/AudioFileError.h"

#include <fmt/format.h>

namespace tamsel::internal {

void throwFFmpegError(const char* step, int error) {
    throw AudioFileError(error, fmt::format("{}: {}", step, ffmpegErrorText(error)));
}

} // namespace tamsel::internal
