/*
 * Quiets the library's logging, a setting that holds for the whole process, and turns its negative
 * error numbers into text and MediaError exceptions.
 */
#include "Platform/Media/FFmpeg/FFmpeg.h"

#include <fmt/format.h>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

#include "Platform/Media/MediaError.h"

namespace platform::ffmpeg_support {

void silenceFFmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string ffmpegErrorText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // An unknown number still gets a generic text, so the result needs no check.
    av_strerror(error, text, sizeof text);
    return text;
}

void throwMediaError(const char* step, int error) {
    throw MediaError(error, fmt::format("{}: {}", step, ffmpegErrorText(error)));
}

} // namespace platform::ffmpeg_support
