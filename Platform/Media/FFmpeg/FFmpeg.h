#pragma once

// Private to the codec module: owners for the codec library's objects and its error texts.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <memory>
#include <string>

namespace platform::ffmpeg_support {

// Each object freed with its own function.
struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ResamplerContextDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct InputContextDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using ResamplerContext = std::unique_ptr<SwrContext, ResamplerContextDeleter>;
using InputContext = std::unique_ptr<AVFormatContext, InputContextDeleter>;

// Keeps the library from printing to stderr: callers report through their errors only.
void silenceFFmpegLog();
// The library's text for an error number.
std::string ffmpegErrorText(int error);
// Throws MediaError with the error number and "<step>: <the library's text>".
[[noreturn]] void throwMediaError(const char* step, int error);

} // namespace platform::ffmpeg_support
