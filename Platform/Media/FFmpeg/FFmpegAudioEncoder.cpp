/*
 * Encodes mono float samples to AAC in an MP4 file. Samples collect in one reusable frame; when it
 * is full, sendFrame passes it to the encoder and writePackets moves the resulting packets to the
 * muxer, whose bytes reach the File through the writePacket and seek callbacks. The constructor
 * writes the header, so write may follow at once, and finish must come last to drain the encoder
 * and write the trailer. An exception raised in a callback is kept in State and thrown again once
 * the library call has returned.
 */
#include "Platform/Media/FFmpeg/FFmpegAudioEncoder.h"

#include <algorithm>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <string>

#include "Platform/Foundation/File.h"
#include "Platform/Media/FFmpeg/FFmpeg.h"
#include "Platform/Media/MediaError.h"

namespace platform::ffmpeg_support {

namespace {

constexpr int encoderIOBufferBytes = 64 * 1024;

// For steps that do not touch the file; those that may write to it go through checkIO.
void checkEncoding(int result, const char* step) {
    if (result < 0) {
        throwMediaError(step, result);
    }
}

} // namespace

struct FFmpegAudioEncoder::State {
    struct OutputContextDeleter {
        // A custom I/O context is not freed with the format context. The buffer is freed through
        // pb because the library may have replaced the one it was given.
        void operator()(AVFormatContext* context) const {
            if (context->pb != nullptr) {
                av_freep(&context->pb->buffer);
                avio_context_free(&context->pb);
            }
            avformat_free_context(context);
        }
    };

    int sampleRate = 0;
    // Declared before `output` and so destroyed after it, which keeps the file there for as long
    // as the callbacks can be reached.
    std::optional<File> file;
    std::exception_ptr ioFailure; // the first failed file operation, reported instead of the library's code
    std::unique_ptr<AVFormatContext, OutputContextDeleter> output;
    CodecContext encoder;
    AVStream* stream = nullptr;
    Frame frame{av_frame_alloc()};
    Packet packet{av_packet_alloc()};
    int frameFill = 0; // samples in `frame` so far
    std::int64_t nextPts = 0;

    static int writePacket(void* opaque, std::uint8_t* bytes, int count);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);
    void allocateFrame();
    void sendFrame(bool last);
    void writePackets();
    void checkIO(int result, const char* step);
};

// An exception must not pass through the library's C frames, so it is stored and an error code
// returned in its place. Only the first is kept, as later failures tend to follow from it.
int FFmpegAudioEncoder::State::writePacket(void* opaque, std::uint8_t* bytes, int count) {
    auto* state = static_cast<State*>(opaque);
    try {
        state->file->write(bytes, static_cast<std::size_t>(count));
        return count;
    } catch (...) {
        if (!state->ioFailure) {
            state->ioFailure = std::current_exception();
        }
        return AVERROR(EIO);
    }
}

std::int64_t FFmpegAudioEncoder::State::seek(void* opaque, std::int64_t offset, int whence) {
    auto* state = static_cast<State*>(opaque);
    try {
        // The library also uses this callback to ask for the file's size, which moves nothing.
        if (whence & AVSEEK_SIZE) {
            return state->file->size();
        }
        // AVSEEK_FORCE is a hint of the library's own and must be removed to leave a plain SEEK_
        // value.
        return state->file->seek(offset, whence & ~AVSEEK_FORCE);
    } catch (...) {
        if (!state->ioFailure) {
            state->ioFailure = std::current_exception();
        }
        return AVERROR(EIO);
    }
}

// A failure that came from writing the file is reported as the file error it was.
void FFmpegAudioEncoder::State::checkIO(int result, const char* step) {
    if (result >= 0) {
        return;
    }
    if (ioFailure) {
        std::rethrow_exception(ioFailure);
    }
    throwMediaError(step, result);
}

// Gives the blank frame new sample storage. Size, format and layout must be set first, since
// av_frame_get_buffer computes the allocation from them.
void FFmpegAudioEncoder::State::allocateFrame() {
    frame->nb_samples = encoder->frame_size;
    frame->format = encoder->sample_fmt;
    frame->sample_rate = sampleRate;
    checkEncoding(av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout), "Cannot encode audio");
    checkEncoding(av_frame_get_buffer(frame.get(), 0), "Cannot encode audio");
}

void FFmpegAudioEncoder::State::writePackets() {
    while (true) {
        const int received = avcodec_receive_packet(encoder.get(), packet.get());
        // EAGAIN means the encoder wants more samples, EOF that it is drained; both end the loop
        // normally.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
            return;
        }
        checkEncoding(received, "Cannot encode audio");
        // The muxer may choose another time base for the stream when it writes the header, so
        // timestamps are converted from the encoder's.
        av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // Takes over the packet's data and leaves the packet blank, so it can be reused without an
        // unref.
        checkIO(av_interleaved_write_frame(output.get(), packet.get()), "Cannot write audio");
    }
}

// Hands the filled frame to the encoder; the last one may be short.
void FFmpegAudioEncoder::State::sendFrame(bool last) {
    if (frameFill == 0) {
        return;
    }
    frame->nb_samples = frameFill;
    // Timestamps count samples, as the encoder's time base is one over the sample rate.
    frame->pts = nextPts;
    nextPts += frameFill;
    checkEncoding(avcodec_send_frame(encoder.get(), frame.get()), "Cannot encode audio");
    // The encoder keeps its own reference to the samples. Unreferencing also resets the frame's
    // fields, which is why allocateFrame sets them all again.
    av_frame_unref(frame.get());
    frameFill = 0;
    writePackets();
    if (!last) {
        allocateFrame();
    }
}

FFmpegAudioEncoder::FFmpegAudioEncoder(const std::filesystem::path& path, int sampleRate,
                                       std::int64_t bitRate)
    : state_(std::make_unique<State>()) {
    silenceFFmpegLog();
    State& s = *state_;
    s.sampleRate = sampleRate;
    if (!s.frame || !s.packet) {
        throw std::bad_alloc();
    }
    // An existing file is emptied, a symbolic link as the last path component is refused, and a
    // newly created file is open to its owner only.
    s.file.emplace(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);

    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (codec == nullptr) {
        throw MediaError(AVERROR_ENCODER_NOT_FOUND, "Cannot encode audio: no AAC encoder");
    }
    AVFormatContext* output = nullptr;
    checkEncoding(avformat_alloc_output_context2(&output, nullptr, "mp4", nullptr), "Cannot write audio");
    s.output.reset(output);

    auto* buffer = static_cast<unsigned char*>(av_malloc(encoderIOBufferBytes));
    if (buffer == nullptr) {
        throw std::bad_alloc();
    }
    // The callbacks get the State's address, which stays valid because State is on the heap and
    // never moves.
    output->pb =
        avio_alloc_context(buffer, encoderIOBufferBytes, 1, &s, nullptr, &State::writePacket, &State::seek);
    if (output->pb == nullptr) {
        // No I/O context owns the buffer yet, so it is freed by hand.
        av_free(buffer);
        throw std::bad_alloc();
    }

    s.encoder.reset(avcodec_alloc_context3(codec));
    if (!s.encoder) {
        throw std::bad_alloc();
    }
    AVCodecContext* encoder = s.encoder.get();
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->sample_rate = sampleRate;
    av_channel_layout_default(&encoder->ch_layout, 1);
    encoder->bit_rate = bitRate;
    encoder->time_base = AVRational{1, sampleRate};
    encoder->thread_count = 1;
    // MP4 keeps the codec's configuration in the file header rather than in the packets. The flag
    // has to be set before the encoder is opened.
    if (output->oformat->flags & AVFMT_GLOBALHEADER) {
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    checkEncoding(avcodec_open2(encoder, codec, nullptr), "Cannot encode audio");

    s.stream = avformat_new_stream(output, nullptr);
    if (s.stream == nullptr) {
        throw std::bad_alloc();
    }
    // Copied after opening, when the encoder has produced its configuration data.
    checkEncoding(avcodec_parameters_from_context(s.stream->codecpar, encoder), "Cannot write audio");
    s.stream->time_base = AVRational{1, sampleRate};

    // The movie's own time scale is the sample rate, so the edit list that trims priming and padding
    // counts whole samples instead of rounding them to milliseconds.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movie_timescale", std::to_string(sampleRate).c_str(), 0);
    const int written = avformat_write_header(output, &options);
    // Freed before the check, which may throw.
    av_dict_free(&options);
    s.checkIO(written, "Cannot write audio");
    s.allocateFrame();
}

FFmpegAudioEncoder::~FFmpegAudioEncoder() = default;

// Splits the input at frame boundaries. With 1024-sample frames, 2500 samples send two frames with
// timestamps 0 and 1024 and leave 452 for a later write or for finish.
void FFmpegAudioEncoder::write(std::span<const float> samples) {
    State& s = *state_;
    while (!samples.empty()) {
        const auto room = static_cast<std::size_t>(s.encoder->frame_size - s.frameFill);
        const std::size_t count = std::min(room, samples.size());
        std::copy_n(samples.begin(), count, reinterpret_cast<float*>(s.frame->data[0]) + s.frameFill);
        s.frameFill += static_cast<int>(count);
        samples = samples.subspan(count);
        if (s.frameFill == s.encoder->frame_size) {
            s.sendFrame(false);
        }
    }
}

void FFmpegAudioEncoder::finish() {
    State& s = *state_;
    s.sendFrame(true);
    // A null frame tells the encoder to give up what it still holds; writePackets then runs until
    // EOF.
    checkEncoding(avcodec_send_frame(s.encoder.get(), nullptr), "Cannot encode audio");
    s.writePackets();
    s.checkIO(av_write_trailer(s.output.get()), "Cannot write audio");
    // Buffered writes can fail without a return code, so the buffer is flushed and the context's
    // stored error checked before the file is closed.
    avio_flush(s.output->pb);
    s.checkIO(s.output->pb->error, "Cannot write audio");
    s.file->close();
}

} // namespace platform::ffmpeg_support
