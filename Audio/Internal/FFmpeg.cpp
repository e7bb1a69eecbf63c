#include "Audio/Internal/FFmpeg.h"

#include "Audio/AudioFileError.h"

#include <fmt/format.h>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace tamsel::internal {

void silenceFFmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string ffmpegErrorText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

void throwFFmpegError(const char* step, int error) {
    throw AudioFileError(error, fmt::format("{}: {}", step, ffmpegErrorText(error)));
}

} // namespace tamsel::internal
