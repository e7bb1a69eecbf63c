#include "Platform/Audio/PulseAudio/PulseRecordStream.h"

#include <algorithm>

#include "Platform/Foundation/HostClock.h"

namespace platform {
namespace {

struct Success {
    PulseLoop* loop = nullptr;
    int result = -1; // -1 until the server answered
};

void answered(pa_stream*, int success, void* userdata) {
    auto* request = static_cast<Success*>(userdata);
    request->result = success ? 1 : 0;
    request->loop->signal();
}

// How far a fragment's estimated capture time may stray from the previous fragment's end before the
// estimate wins.
constexpr std::uint64_t continuityTolerance = 50'000'000;

std::uint64_t durationNanoseconds(std::uint64_t frames, std::uint32_t sampleRate) {
    return sampleRate == 0 ? 0 : frames * 1'000'000'000ULL / sampleRate;
}

} // namespace

PulseRecordStream::PulseRecordStream(std::shared_ptr<PulseLoop> loop, const Options& options)
    : loop_(std::move(loop)), sampleRate_(options.sampleRate),
      frameBytes_(4 * std::max<std::size_t>(1, options.channels)) {
    const pa_sample_spec sampleFormat{
        PA_SAMPLE_FLOAT32NE, options.sampleRate,
        static_cast<std::uint8_t>(std::min<std::uint32_t>(options.channels, 255))};
    if (!pa_sample_spec_valid(&sampleFormat)) {
        throw PulseLoop::error(PA_ERR_INVALID);
    }
    PulseLoop::Lock lock(*loop_);
    pa_context* context = loop_->context();
    pa_channel_map map{};
    const pa_channel_map* channelMap =
        pa_channel_map_init_auto(&map, sampleFormat.channels, PA_CHANNEL_MAP_DEFAULT) ? &map : nullptr;
    pa_proplist* properties = pa_proplist_new();
    if (options.echoCancellation) {
        pa_proplist_sets(properties, PA_PROP_FILTER_WANT, "echo-cancel");
    }
    stream_ = pa_stream_new_with_proplist(context, options.name.empty() ? "Recording" : options.name.c_str(),
                                          &sampleFormat, channelMap, properties);
    pa_proplist_free(properties);
    if (!stream_) {
        throw loop_->lastError();
    }
    pa_stream_set_state_callback(stream_, stateChanged, this);
    pa_stream_set_read_callback(stream_, readable, this);
    pa_stream_set_moved_callback(stream_, moved, this);
    pa_stream_set_suspended_callback(stream_, suspended, this);
}

PulseRecordStream::~PulseRecordStream() {
    PulseLoop::Lock lock(*loop_);
    release();
}

void PulseRecordStream::setHandlers(DataHandler data, NoticeHandler notice) {
    PulseLoop::Lock lock(*loop_);
    data_ = std::move(data);
    notice_ = std::move(notice);
}

pa_stream* PulseRecordStream::connected() const {
    if (!stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY) {
        throw PulseLoop::error(PA_ERR_BADSTATE);
    }
    return stream_;
}

void PulseRecordStream::connect(const std::string& sourceName, std::size_t maximumBufferBytes) {
    PulseLoop::Lock lock(*loop_);
    if (!stream_ || pa_stream_get_state(stream_) != PA_STREAM_UNCONNECTED) {
        throw PulseLoop::error(PA_ERR_BADSTATE);
    }
    maximumBytes_ = std::max(frameBytes_, maximumBufferBytes / frameBytes_ * frameBytes_);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(-1);
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(maximumBytes_);
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                       PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
    if (pa_stream_connect_record(stream_, sourceName.empty() ? nullptr : sourceName.c_str(), &attributes,
                                 flags) < 0) {
        throw loop_->lastError();
    }
    const auto settled = [&] {
        const pa_stream_state_t state = pa_stream_get_state(stream_);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    };
    if (!loop_->wait(settled)) {
        throw PulseLoop::error(PA_ERR_TIMEOUT);
    }
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) {
        throw loop_->lastError(PA_ERR_NOENTITY);
    }
}

std::string PulseRecordStream::sourceName() const {
    PulseLoop::Lock lock(*loop_);
    const char* name = pa_stream_get_device_name(connected());
    if (!name) {
        throw loop_->lastError(PA_ERR_NODATA);
    }
    return name;
}

RecordStream::Format PulseRecordStream::format() const {
    PulseLoop::Lock lock(*loop_);
    const pa_sample_spec* sampleFormat = pa_stream_get_sample_spec(connected());
    if (!sampleFormat) {
        throw loop_->lastError(PA_ERR_NODATA);
    }
    return {sampleFormat->rate, sampleFormat->channels, sampleFormat->format == PA_SAMPLE_FLOAT32NE};
}

void PulseRecordStream::cork(bool corked) {
    Success request{loop_.get()};
    loop_->complete(pa_stream_cork(connected(), corked ? 1 : 0, answered, &request),
                    [&] { return request.result >= 0; });
    if (request.result == 0) {
        throw loop_->lastError();
    }
}

void PulseRecordStream::start() {
    PulseLoop::Lock lock(*loop_);
    armed_ = true;
    nextHostTime_ = 0;
    try {
        cork(false);
    } catch (...) {
        armed_ = false;
        throw;
    }
    running_ = true;
}

void PulseRecordStream::stop(bool immediate) {
    PulseLoop::Lock lock(*loop_);
    if (immediate) {
        armed_ = false;
    }
    running_ = false;
    // The server answers the cork after every fragment it recorded before it, so when the answer
    // arrives the read callback has already delivered them.
    cork(true);
    armed_ = false;
    if (immediate) {
        Success request{loop_.get()};
        loop_->complete(pa_stream_flush(connected(), answered, &request),
                        [&] { return request.result >= 0; });
        if (request.result == 0) {
            throw loop_->lastError();
        }
    }
}

bool PulseRecordStream::isRunning() const {
    PulseLoop::Lock lock(*loop_);
    return running_ && stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY;
}

void PulseRecordStream::disconnect() {
    PulseLoop::Lock lock(*loop_);
    if (release() < 0) {
        throw loop_->lastError();
    }
}

int PulseRecordStream::release() {
    if (!stream_) {
        return 0;
    }
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_moved_callback(stream_, nullptr, nullptr);
    pa_stream_set_suspended_callback(stream_, nullptr, nullptr);
    const pa_stream_state_t state = pa_stream_get_state(stream_);
    const int result =
        state == PA_STREAM_READY || state == PA_STREAM_CREATING ? pa_stream_disconnect(stream_) : 0;
    pa_stream_unref(stream_);
    stream_ = nullptr;
    armed_ = false;
    running_ = false;
    return result;
}

void PulseRecordStream::stateChanged(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulseRecordStream*>(userdata);
    self->loop_->signal();
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) && !self->failed_) {
        self->failed_ = true;
        self->armed_ = false;
        self->running_ = false;
        if (self->notice_) {
            self->notice_(Notice::failed);
        }
    }
}

void PulseRecordStream::moved(pa_stream*, void* userdata) {
    auto* self = static_cast<PulseRecordStream*>(userdata);
    if (self->notice_) {
        self->notice_(Notice::moved);
    }
}

void PulseRecordStream::suspended(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulseRecordStream*>(userdata);
    if (self->notice_) {
        self->notice_(pa_stream_is_suspended(stream) == 1 ? Notice::suspended : Notice::resumed);
    }
}

void PulseRecordStream::readable(pa_stream* stream, std::size_t, void* userdata) {
    auto* self = static_cast<PulseRecordStream*>(userdata);
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) {
            return;
        }
        // A hole (no data) is audio the server lost; the next fragment's time shows the gap.
        if (!data) {
            self->nextHostTime_ = 0;
        } else if (self->armed_) {
            self->deliver(data, bytes);
        }
        pa_stream_drop(stream);
    }
}

void PulseRecordStream::deliver(const void* data, std::size_t bytes) {
    if (!data_) {
        return;
    }
    const std::size_t usable = bytes / frameBytes_ * frameBytes_;
    const std::uint64_t duration = durationNanoseconds(usable / frameBytes_, sampleRate_);
    // For a record stream the latency is how long ago the first byte at the read index was captured:
    // the source's own latency plus what waits in the buffers on the way here. The last frame cannot
    // have been captured after now, whatever the source reports.
    const std::uint64_t now = HostClock::absoluteNanoseconds();
    pa_usec_t latency = 0;
    int negative = 0;
    std::uint64_t age = duration;
    if (pa_stream_get_latency(stream_, &latency, &negative) == 0 && !negative) {
        age = std::max<std::uint64_t>(latency * 1000, duration);
    }
    const std::uint64_t estimate = now > age ? now - age : 0;
    // Audio that follows on without a hole continues the previous delivery's time exactly, as an audio
    // clock would; only an estimate that drifted away from it starts again from the estimate.
    const bool continues = nextHostTime_ != 0 && nextHostTime_ + duration <= now &&
                           (nextHostTime_ > estimate ? nextHostTime_ - estimate : estimate - nextHostTime_) <=
                               continuityTolerance;
    const std::uint64_t first = continues ? nextHostTime_ : estimate;
    nextHostTime_ = first + duration;

    const auto* bytesIn = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < usable) {
        const std::size_t piece = std::min(maximumBytes_, usable - done);
        const std::uint64_t hostTime = first + durationNanoseconds(done / frameBytes_, sampleRate_);
        if (!data_(bytesIn + done, piece, hostTime)) {
            armed_ = false;
            return;
        }
        done += piece;
    }
}

} // namespace platform
