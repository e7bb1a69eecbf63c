/*
 * Decodes the best audio stream of a file to planar float at the stream's own rate and channel
 * count, working only as callers ask for frames. The read and skip calls run decodeMore until
 * enough is buffered; it moves packets from the demuxer to the decoder and takes frames back, and
 * convert appends those to one vector per channel. The constructor sets up demuxer, decoder and
 * converter in that order, since each takes its parameters from the one before. State holds it
 * all, including the counts of what has been handed out.
 */
#include "Platform/Media/FFmpeg/FFmpegAudioDecoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <limits>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Media/FFmpeg/FFmpeg.h"
#include "Platform/Media/MediaError.h"

namespace platform::ffmpeg_support {

// Library objects pass to these owners as soon as they are obtained, so a constructor that throws
// part-way still frees what it had set up.
struct FFmpegAudioDecoder::State {
    InputContext input;
    CodecContext decoder;
    ResamplerContext converter; // decoded sample format to planar float, same rate and channels
    Frame frame{av_frame_alloc()};
    Packet packet{av_packet_alloc()};
    int streamIndex = -1;
    std::int64_t channels = 0;
    // Frames the container declares, when it declares them exactly; decoded frames beyond are padding.
    std::int64_t declaredFrames = std::numeric_limits<std::int64_t>::max();
    // Set from whatever duration is known, even a guessed one, and so, unlike declaredFrames,
    // never used to limit reading.
    std::optional<std::int64_t> estimatedFrames;
    std::int64_t framesOut = 0;
    std::vector<std::vector<float>> decoded; // per channel, not yet handed out
    // Frames at the front of each channel that were already handed out; convert erases them later,
    // which spares read a shift of the vectors on each call.
    std::size_t decodedOffset = 0;
    bool inputEnded = false;
    bool decoderEnded = false;

    // The channels grow and shrink together, so the first one's length stands for them all.
    std::size_t buffered() const { return decoded.empty() ? 0 : decoded[0].size() - decodedOffset; }
    bool decodeMore();
    void convert();
};

FFmpegAudioDecoder::FFmpegAudioDecoder(const std::filesystem::path& path)
    : state_(std::make_unique<State>()) {
    silenceFFmpegLog();
    State& s = *state_;
    if (!s.frame || !s.packet) {
        throw std::bad_alloc();
    }
    // Opening frees the context itself when it fails, so the owner takes the pointer only after
    // success.
    AVFormatContext* input = nullptr;
    if (const int error = avformat_open_input(&input, path.c_str(), nullptr, nullptr); error < 0) {
        // These codes are negated errno values, and AVUNERROR turns them back for strerror. They
        // concern the path rather than the contents, hence FileError instead of MediaError.
        if (error == AVERROR(ENOENT) || error == AVERROR(EACCES) || error == AVERROR(EISDIR)) {
            throw FileError(
                fmt::format("Cannot open {}: {}", path.string(), std::strerror(AVUNERROR(error))));
        }
        throwMediaError("Cannot read audio file", error);
    }
    s.input.reset(input);
    if (const int error = avformat_find_stream_info(input, nullptr); error < 0) {
        throwMediaError("Cannot read audio file", error);
    }
    const AVCodec* codec = nullptr;
    s.streamIndex = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (s.streamIndex < 0 || codec == nullptr) {
        throw MediaError::corruptFile();
    }
    const AVStream* stream = input->streams[s.streamIndex];

    s.decoder.reset(avcodec_alloc_context3(codec));
    if (!s.decoder) {
        throw std::bad_alloc();
    }
    if (const int error = avcodec_parameters_to_context(s.decoder.get(), stream->codecpar); error < 0) {
        throwMediaError("Cannot read audio file", error);
    }
    // One thread means that decoding stays on the caller's thread.
    s.decoder->thread_count = 1;
    // Packet timestamps count in the stream's units; the decoder needs them to adjust timestamps
    // when it drops priming samples.
    s.decoder->pkt_timebase = stream->time_base;
    if (const int error = avcodec_open2(s.decoder.get(), codec, nullptr); error < 0) {
        throwMediaError("Cannot decode audio file", error);
    }
    s.channels = s.decoder->ch_layout.nb_channels;
    // At least one channel is a precondition of convert, which looks at decoded[0], and the rate
    // is a divisor in frameBase below.
    if (s.decoder->sample_rate <= 0 || s.channels < 1) {
        throw MediaError::corruptFile();
    }

    SwrContext* converter = nullptr;
    // The library's signature takes non-const layouts, which it only reads.
    auto* layout = const_cast<AVChannelLayout*>(&s.decoder->ch_layout);
    if (const int error =
            swr_alloc_set_opts2(&converter, layout, AV_SAMPLE_FMT_FLTP, s.decoder->sample_rate, layout,
                                s.decoder->sample_fmt, s.decoder->sample_rate, 0, nullptr);
        error < 0) {
        throwMediaError("Cannot convert audio file", error);
    }
    // Owned before swr_init, so that a failure there still frees it.
    s.converter.reset(converter);
    if (const int error = swr_init(converter); error < 0) {
        throwMediaError("Cannot convert audio file", error);
    }

    const AVRational frameBase{1, s.decoder->sample_rate};
    if (stream->duration != AV_NOPTS_VALUE && stream->duration >= 0) {
        // Rescales from stream ticks to frames: 1500 ticks of 1/1000 s at 48000 Hz give 72000
        // frames.
        const std::int64_t frames = av_rescale_q(stream->duration, stream->time_base, frameBase);
        s.estimatedFrames = frames;
        // Only a duration taken from the stream itself may cut the output. One estimated from,
        // say, the bit rate could be too short and would lose real audio.
        if (input->duration_estimation_method == AVFMT_DURATION_FROM_STREAM) {
            s.declaredFrames = frames;
        }
    } else if (input->duration != AV_NOPTS_VALUE && input->duration >= 0) {
        // The container's duration is in microseconds: 2500000 at 48000 Hz gives 120000 frames.
        s.estimatedFrames = av_rescale_q(input->duration, AV_TIME_BASE_Q, frameBase);
    }
    s.decoded.resize(static_cast<std::size_t>(s.channels));
}

FFmpegAudioDecoder::~FFmpegAudioDecoder() = default;

double FFmpegAudioDecoder::sampleRate() const {
    return state_->decoder->sample_rate;
}

std::int64_t FFmpegAudioDecoder::channelCount() const {
    return state_->channels;
}

std::optional<std::int64_t> FFmpegAudioDecoder::estimatedFrameCount() const {
    return state_->estimatedFrames;
}

void FFmpegAudioDecoder::State::convert() {
    const int count = frame->nb_samples;
    // Drops consumed frames before appending. With 1024 buffered and an offset of 1000, 24 stay,
    // and a new frame of 1024 then fills positions 24 to 1047.
    if (decodedOffset > 0) {
        for (auto& channel : decoded) {
            channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(decodedOffset));
        }
        decodedOffset = 0;
    }
    const std::size_t base = decoded[0].size();
    std::vector<std::uint8_t*> destinations(decoded.size());
    for (std::size_t c = 0; c < decoded.size(); ++c) {
        // Resizing may move the storage, so the channel's destination is taken only afterwards.
        decoded[c].resize(base + static_cast<std::size_t>(count));
        destinations[c] = reinterpret_cast<std::uint8_t*>(decoded[c].data() + base);
    }
    // Planar output takes one pointer per channel. The input comes from extended_data, which lists
    // all planes even where there are more than the frame's fixed data array holds.
    const int converted = swr_convert(converter.get(), destinations.data(), count,
                                      const_cast<const std::uint8_t**>(frame->extended_data), count);
    if (converted < 0) {
        throwMediaError("Cannot convert audio file", converted);
    }
    for (auto& channel : decoded) {
        // Cuts the channels back to what was really written, so that no zero filling passes for
        // audio.
        channel.resize(base + static_cast<std::size_t>(converted));
    }
}

// Decodes at least one more frame into `decoded`; false once the decoder has nothing more.
bool FFmpegAudioDecoder::State::decodeMore() {
    // Asks the decoder for output first and feeds it only on EAGAIN. One packet may yield several
    // frames or none, and a decoder that has just been emptied this way accepts the next packet.
    while (!decoderEnded) {
        const int received = avcodec_receive_frame(decoder.get(), frame.get());
        if (received == 0) {
            // Noted before the unref below, which resets nb_samples.
            const bool any = frame->nb_samples > 0;
            if (any) {
                convert();
            }
            av_frame_unref(frame.get());
            if (any) {
                return true;
            }
            continue;
        }
        if (received == AVERROR_EOF) {
            decoderEnded = true;
            break;
        }
        if (received != AVERROR(EAGAIN)) {
            throwMediaError("Cannot decode audio file", received);
        }
        // After the end of input was signalled, a decoder may only give frames or EOF; without
        // this check a further request for input would go back to reading an ended file.
        if (inputEnded) {
            throwMediaError("Cannot decode audio file", AVERROR_BUG);
        }
        // The decoder wants more input.
        const int readResult = av_read_frame(input.get(), packet.get());
        if (readResult == AVERROR_EOF) {
            inputEnded = true;
            // A null packet starts draining: the decoder gives up the frames it still holds and
            // then reports EOF.
            if (const int error = avcodec_send_packet(decoder.get(), nullptr);
                error < 0 && error != AVERROR_EOF) {
                throwMediaError("Cannot decode audio file", error);
            }
            continue;
        }
        if (readResult < 0) {
            throwMediaError("Cannot read audio file", readResult);
        }
        // Packets of other streams, such as cover art or video, are read and dropped.
        if (packet->stream_index == streamIndex) {
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            // Released before the result is looked at, so a throw leaves no packet data held.
            av_packet_unref(packet.get());
            if (sent < 0) {
                throwMediaError("Cannot decode audio file", sent);
            }
        } else {
            av_packet_unref(packet.get());
        }
    }
    return false;
}

std::int64_t FFmpegAudioDecoder::read(float* const* channels, std::int64_t frames) {
    State& s = *state_;
    // With 100000 frames declared and 99500 handed out, a request for 1024 becomes 500, which
    // leaves the padding behind them unread.
    frames = std::min(frames, s.declaredFrames - s.framesOut);
    if (frames <= 0) {
        return 0;
    }
    // Stops early only when the decoder has ended, so a result shorter than asked means the end of
    // the audio.
    while (static_cast<std::int64_t>(s.buffered()) < frames && s.decodeMore()) {
    }
    const auto count = std::min<std::int64_t>(frames, static_cast<std::int64_t>(s.buffered()));
    for (std::size_t c = 0; c < s.decoded.size(); ++c) {
        // The caller must supply a pointer for each of the file's channels, with room for the
        // frames asked for.
        std::copy_n(s.decoded[c].begin() + static_cast<std::ptrdiff_t>(s.decodedOffset), count, channels[c]);
    }
    s.decodedOffset += static_cast<std::size_t>(count);
    s.framesOut += count;
    return count;
}

std::int64_t FFmpegAudioDecoder::skipToEnd() {
    State& s = *state_;
    const std::int64_t before = s.framesOut;
    // Decodes the rest instead of seeking, so the result is the number of frames really there and
    // not an estimate. Nothing is copied; the offset just moves past each batch.
    while (s.framesOut < s.declaredFrames && (s.buffered() > 0 || s.decodeMore())) {
        const auto count =
            std::min<std::int64_t>(static_cast<std::int64_t>(s.buffered()), s.declaredFrames - s.framesOut);
        s.decodedOffset += static_cast<std::size_t>(count);
        s.framesOut += count;
    }
    return s.framesOut - before;
}

} // namespace platform::ffmpeg_support
