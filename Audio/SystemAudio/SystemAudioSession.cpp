/*
 * Records the default sink's monitor into a drain, either as a tap at the sink's own format or as
 * a fallback at a fixed one. Both factories find the sink, open() the stream, check its format and
 * start it; buffers are dropped until install() opens the gate. The server's callbacks and the
 * owner meet only in the atomics of Shared and in the drain. There `accepted` is the gate and
 * `changed` the lasting fault mark, which faulted() reports and which also shuts audio out.
 */
#include "Audio/SystemAudio/SystemAudioSession.h"

#include <algorithm>
#include <optional>
#include <string>

#include "Audio/SystemAudio/SystemCaptureError.h"
#include "Platform/Audio/AudioDeviceError.h"

namespace tamsel {
namespace {

constexpr double drainSeconds = 2.0;
constexpr std::uint32_t maximumRate = 768000;
constexpr const char* streamName = "Tamsel System Audio";

// Runs one step of making a session; a server failure becomes coreAudio with that step's name.
template <class Step> auto step(const char* stage, Step&& body) {
    try {
        return body();
    } catch (const platform::AudioDeviceError& error) {
        throw SystemCaptureError::coreAudio(stage, error.code());
    }
}

// Server errors pass through, so each caller decides what they mean: step() turns them into
// coreAudio, canRecord() into false and outputIsPlaying() into true. A default name that is not in
// the list gives nullopt.
std::optional<platform::AudioSink> defaultSink(platform::AudioDevices& devices) {
    const std::string name = devices.defaultSinkName();
    for (auto& sink : devices.sinks()) {
        if (sink.name == name) {
            return sink;
        }
    }
    return std::nullopt;
}

} // namespace

SystemAudioSession::SystemAudioSession(SystemCaptureBackend backend,
                                       std::shared_ptr<platform::AudioDevices> devices)
    : backend_(backend), devices_(std::move(devices)) {}

SystemAudioSession::~SystemAudioSession() {
    stopProducer();
}

std::shared_ptr<SystemAudioSession>
SystemAudioSession::makeTap(std::shared_ptr<platform::AudioDevices> devices) {
    // The session is owned before the first step that can fail, so a throw further down runs the
    // destructor and with it stopProducer().
    std::shared_ptr<SystemAudioSession> session(
        new SystemAudioSession(SystemCaptureBackend::processTap, devices));
    const auto sink = step("create process tap", [&] { return defaultSink(*devices); });
    if (!sink || sink->monitorSourceName.empty()) {
        throw SystemCaptureError::coreAudio("create process tap", 0);
    }
    // Refused before anything is opened; a channel count of zero would also become a division by
    // zero in the data handler.
    if (sink->sampleRate == 0 || sink->sampleRate > maximumRate || sink->channels == 0) {
        throw SystemCaptureError::invalidTapFormat();
    }
    session->open(*sink, sink->sampleRate, sink->channels);
    step("watch tap format", [&] { session->watchSink(); });
    const auto format = step("read tap format", [&] { return session->stream_->format(); });
    // The drain was built for the sink's rate and the data handler divides by its channel count,
    // so a stream in another format would be mistimed or cut into wrong frames.
    if (!format.isFloat32 || format.sampleRate != sink->sampleRate || format.channels != sink->channels) {
        throw SystemCaptureError::invalidTapFormat();
    }
    step("start aggregate device", [&] { session->stream_->start(); });
    return session;
}

std::shared_ptr<SystemAudioSession>
SystemAudioSession::makeScreen(std::shared_ptr<platform::AudioDevices> devices) {
    std::shared_ptr<SystemAudioSession> session(
        new SystemAudioSession(SystemCaptureBackend::screenCapture, devices));
    // Not wrapped in step(), so a server error here reaches the caller as AudioDeviceError.
    const auto sink = defaultSink(*devices);
    if (!sink || sink->monitorSourceName.empty()) {
        throw SystemCaptureError::missingDisplay();
    }
    session->open(*sink, screenSampleRate, screenChannels);
    const auto format = session->stream_->format();
    // The drain is made for 48 kHz stereo floats; anything else would be mistimed audio, so the session
    // reports itself failed and the stall watch replaces it.
    if (!format.isFloat32 || format.sampleRate != screenSampleRate || format.channels != screenChannels) {
        session->shared_->changed.store(true, std::memory_order_release);
    }
    session->stream_->start();
    return session;
}

void SystemAudioSession::open(const platform::AudioSink& sink, std::uint32_t sampleRate,
                              std::uint32_t channels) {
    sink_ = sink;
    drain_ = std::make_shared<CaptureDrain>(sampleRate, drainSeconds);
    stream_ = devices_->makeRecordStream({sampleRate, channels, streamName, false});
    const bool isTap = backend_ == SystemCaptureBackend::processTap;
    // Runs on the server's thread: atomics and the drain's lock-free ingest only.
    stream_->setHandlers(
        [shared = shared_, drain = drain_, channels, isTap](const void* data, std::size_t bytes,
                                                            std::uint64_t hostTime) {
            if (shared->accepted.load(std::memory_order_acquire) != 1 ||
                shared->changed.load(std::memory_order_acquire)) {
                return true;
            }
            // With two channels, 7680 bytes are 960 frames; the division drops an incomplete frame
            // at the end.
            const auto frames = static_cast<std::int64_t>(bytes / (sizeof(float) * channels));
            if (!data || frames < 1) {
                // The tap skips an empty buffer; the fallback cannot use it and is replaced.
                if (!isTap) {
                    shared->changed.store(true, std::memory_order_release);
                }
                return true;
            }
            shared->callbacks.fetch_add(1, std::memory_order_release);
            drain->ingestInterleaved(static_cast<const float*>(data), frames, channels, hostTime);
            return true;
        },
        [shared = shared_, isTap](platform::RecordStream::Notice notice) {
            // A tap that moved to another device no longer records the sink it was made for.
            const bool fault = notice == platform::RecordStream::Notice::failed ||
                               (isTap && notice == platform::RecordStream::Notice::moved);
            // stopProducer() takes `accepted` back to 0 before it disconnects, so a notice caused
            // by the teardown itself is not recorded as a fault.
            if (fault && shared->accepted.load(std::memory_order_acquire) == 1) {
                shared->changed.store(true, std::memory_order_release);
            }
        });
    // Connected only after the handlers are set. The size is a fiftieth of a second of audio:
    // 48000 × 2 × 4 / 50 = 7680 bytes, or 20 ms.
    step("create process tap",
         [&] { stream_->connect(sink.monitorSourceName, sampleRate * channels * sizeof(float) / 50); });
}

void SystemAudioSession::watchSink() {
    // Listeners may not call back into the device layer, so a sink change is only noted here and
    // compared by faulted(), off the server's thread.
    subscription_ = devices_->subscribe([shared = shared_](platform::AudioDeviceChange change) {
        if (change == platform::AudioDeviceChange::defaultSink) {
            shared->changed.store(true, std::memory_order_release);
            // The value 2 is final: install() moves only 0 to 1 for a tap, and stopProducer() only
            // 1 to 0, so neither can undo it.
            shared->accepted.store(2, std::memory_order_release);
        } else if (change == platform::AudioDeviceChange::sinks) {
            shared->sinksChanged.store(true, std::memory_order_release);
        }
    });
}

// A change of sinks may concern another device, so the current default is compared with the sink
// recorded in open(). A default sink that has disappeared counts as changed.
bool SystemAudioSession::sinkFormatChanged() {
    try {
        const auto sink = defaultSink(*devices_);
        return !sink || sink->name != sink_.name || sink->sampleRate != sink_.sampleRate ||
               sink->channels != sink_.channels;
    } catch (const platform::AudioDeviceError&) {
        return false; // the server is away; the stall watch notices the silence
    }
}

std::int64_t SystemAudioSession::callbacks() const {
    return shared_->callbacks.load(std::memory_order_acquire);
}

bool SystemAudioSession::faulted() const {
    return shared_->changed.load(std::memory_order_acquire);
}

bool SystemAudioSession::refreshFault() {
    // The note is cleared before the server is asked, so a change that arrives during the query
    // sets it again and is checked on the next call. Without a note the server is not asked at
    // all.
    if (backend_ == SystemCaptureBackend::processTap &&
        shared_->sinksChanged.exchange(false, std::memory_order_acq_rel) && sinkFormatChanged()) {
        shared_->changed.store(true, std::memory_order_release);
        shared_->accepted.store(2, std::memory_order_release);
    }
    return faulted();
}

void SystemAudioSession::install() {
    if (backend_ == SystemCaptureBackend::processTap) {
        std::int64_t expected = 0;
        // Fails without effect if the sink changed between makeTap() and this call, leaving 2 in
        // place.
        shared_->accepted.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
    } else {
        // The fallback has no sink watch, so there is no 2 to preserve.
        shared_->accepted.store(1, std::memory_order_release);
    }
}

void SystemAudioSession::stopProducer() {
    std::int64_t expected = 1;
    // Closes the gate first, so the data handler drops new buffers while the teardown below is
    // still running.
    shared_->accepted.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
    // The exchange lets a single caller do the teardown, whether that is the owner or the
    // destructor.
    if (destroyed_.exchange(true)) {
        return;
    }
    subscription_.reset();
    // The stream is null when the session failed before or inside open().
    if (stream_) {
        try {
            stream_->disconnect();
        } catch (const platform::AudioDeviceError&) {
            // Teardown cannot fail: the stream is gone either way.
        }
    }
}

bool SystemAudioSession::canRecord(platform::AudioDevices& devices) {
    try {
        const auto sink = defaultSink(devices);
        return sink && !sink->monitorSourceName.empty();
    } catch (const platform::AudioDeviceError&) {
        return false;
    }
}

bool SystemAudioSession::outputIsPlaying(platform::AudioDevices& devices) {
    try {
        const auto sink = defaultSink(devices);
        // A missing default sink counts as playing too, just like a server error.
        return !sink || sink->running;
    } catch (const platform::AudioDeviceError&) {
        return true;
    }
}

} // namespace tamsel
