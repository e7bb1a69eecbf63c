#pragma once

#include "Platform/Media/Internal/FFmpeg.h"

namespace tamsel::internal {

using platform::ffmpeg_support::CodecContext;
using platform::ffmpeg_support::Frame;
using platform::ffmpeg_support::InputContext;
using platform::ffmpeg_support::Packet;
using platform::ffmpeg_support::ResamplerContext;

using platform::ffmpeg_support::ffmpegErrorText;
using platform::ffmpeg_support::silenceFFmpegLog;

// Throws AudioFileError with `step` and the library's text.
[[noreturn]] void throwFFmpegError(const char* step, int error);

} // namespace tamsel::internal
