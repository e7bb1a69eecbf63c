/*
 * Builds one capture per call, together with the event stream of its drain. After the permission
 * check, one path wraps the input in an idle run, and the other connects and starts a recording
 * stream whose tap feeds the drain, the callback count and the shared level meter. The stream's
 * handlers point back into this object, so it must outlive the engine streams it makes.
 */
#include "Audio/Microphone/MicrophoneCaptureMaker.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "Audio/Capture/InputLevel.h"
#include "Audio/Capture/PermissionRequired.h"
#include "Audio/Microphone/MicrophoneEngineStream.h"
#include "Audio/Microphone/MicrophoneStartError.h"
#include "Platform/Audio/AudioDeviceError.h"

namespace tamsel {
namespace {

constexpr double drainSeconds = 2;
constexpr std::int64_t engineBufferFrames = 1024;
constexpr float silentLevel = -160.0f;

} // namespace

// The meter starts with the bits of the silent level because a zero word would read as 0 dB, which
// is a loud input and not a silent one.
MicrophoneCaptureMaker::MicrophoneCaptureMaker(std::shared_ptr<platform::AudioDevices> devices,
                                               std::shared_ptr<platform::Clock> clock,
                                               std::shared_ptr<platform::Permissions> permissions,
                                               EngineFailed engineFailed)
    : devices_(std::move(devices)), clock_(std::move(clock)), permissions_(std::move(permissions)),
      engineFailed_(std::move(engineFailed)), levelMeter_(std::bit_cast<std::uint32_t>(silentLevel)) {}

float MicrophoneCaptureMaker::engineLevel() const {
    return std::bit_cast<float>(levelMeter_.load(std::memory_order_relaxed));
}

void MicrophoneCaptureMaker::resetEngineLevel() {
    // A tap that is still running overwrites this with its next buffer, so the reset lasts only
    // once the old engine has stopped.
    levelMeter_.store(std::bit_cast<std::uint32_t>(silentLevel), std::memory_order_relaxed);
}

std::pair<MicrophoneCapture, AudioEventStream>
MicrophoneCaptureMaker::make(bool voiceProcessing, const RouteMonitor::Device& input) {
    if (permissions_->microphoneAuthorization() != platform::CaptureAuthorization::authorized) {
        throw PermissionRequired(Permission::microphone);
    }
    if (voiceProcessing) {
        return makeEngineCapture(input);
    }

    const auto uid = RouteMonitor::inputUID(input, *devices_);
    // An input without a UID ends the call before a drain or run exists.
    if (!uid) {
        throw MicrophoneStartError::unavailableInput();
    }
    auto drain = std::make_shared<CaptureDrain>(QueuedMicrophone::sampleRate, drainSeconds, clock_);
    auto run = std::make_shared<QueuedMicrophoneRun>(*uid, drain);
    using Admission = MicrophoneCapture::Admission;
    // The gate keeps a single unread value, so offering it twice before it is read has the effect
    // of offering it once.
    auto [admission, admit] = Admission::makeStream(platform::BufferingPolicy::bufferingOldest(1));
    // The callback counter is created here too, though the run keeps its own, so readers of
    // `progress` find an object on both back ends.
    MicrophoneCapture capture{platform::UUID::random(),
                              nullptr,
                              std::move(run),
                              drain,
                              std::make_shared<MicrophoneCapture::CallbackProgress>(),
                              input,
                              std::make_shared<Admission>(std::move(admission)),
                              admit};
    // The stream is started later, by the rebuild that installs the capture.
    AudioEventStream events = drain->start();
    return {std::move(capture), std::move(events)};
}

// Errors from listing the sources or connecting become unavailableInput, while an error from
// starting the stream passes through unchanged.
std::pair<MicrophoneCapture, AudioEventStream>
MicrophoneCaptureMaker::makeEngineCapture(const RouteMonitor::Device& input) {
    platform::AudioDevices& devices = *devices_;
    const auto defaultInput = RouteMonitor::currentDefaultInput(devices);
    std::vector<platform::AudioSource> sources;
    try {
        sources = devices.sources();
    } catch (const platform::AudioDeviceError&) {
        throw MicrophoneStartError::unavailableInput();
    }
    const auto source =
        std::find_if(sources.begin(), sources.end(),
                     [&](const platform::AudioSource& candidate) { return candidate.index == input.id; });
    // Zero channels would make the tap divide by zero, and the drain is built with this sample
    // rate.
    if (source == sources.end() || source->sampleRate == 0 || source->channels == 0) {
        throw MicrophoneStartError::unavailableInput();
    }
    // The default input is followed as the server's default; any other is bound by name.
    const bool followDefault = defaultInput && *defaultInput == input;
    // Without a name the connect call below would be the same as the one that follows the default,
    // and could record from another input.
    if (!followDefault && source->name.empty()) {
        throw MicrophoneStartError::unavailableInput();
    }
    const std::uint32_t rate = source->sampleRate;
    const std::uint32_t channels = source->channels;

    auto engine = std::make_shared<MicrophoneEngineStream>(
        platform::UUID::random(), devices.makeRecordStream({rate, channels, "Microphone", true}));
    auto drain = std::make_shared<CaptureDrain>(rate, drainSeconds, clock_);
    auto progress = std::make_shared<MicrophoneCapture::CallbackProgress>();

    // The tap runs on the server's thread: only the drain's producer side and two atomic words.
    std::atomic<std::uint32_t>* meter = &levelMeter_;
    // The handler lives in the stream that the engine owns, so holding a shared pointer here would
    // keep both alive for good.
    MicrophoneEngineStream* raw = engine.get();
    engine->stream->setHandlers(
        [drain, progress, meter, channels](const void* data, std::size_t bytes, std::uint64_t hostTime) {
            // With one channel, 4096 bytes make 1024 frames; fewer bytes than one frame make zero,
            // which the next check skips.
            const auto frames = static_cast<std::int64_t>(bytes / (sizeof(float) * channels));
            if (!data || frames == 0) {
                return true;
            }
            const auto* samples = static_cast<const float*>(data);
            drain->ingestInterleaved(samples, frames, channels, hostTime);
            // Counted after the drain has taken the samples, and only for buffers that held some,
            // so the count stands for audio received.
            progress->count.fetch_add(1, std::memory_order_relaxed);
            meter->store(std::bit_cast<std::uint32_t>(InputLevel::ofInterleaved(samples, frames, channels)),
                         std::memory_order_relaxed);
            return true;
        },
        [this, raw](platform::RecordStream::Notice notice) {
            // `observed` is false until the start has succeeded and again from the first step of
            // stop(), so failures in those phases are not reported here.
            if (notice != platform::RecordStream::Notice::failed ||
                !raw->observed.load(std::memory_order_acquire)) {
                return;
            }
            engineFailed_(raw->captureID);
        });
    try {
        // Connect takes a size in bytes, so the frame count is multiplied by channels and sample
        // size: 1024 * 1 * 4 = 4096 for mono.
        engine->stream->connect(followDefault ? std::string() : source->name,
                                static_cast<std::size_t>(engineBufferFrames) * channels * sizeof(float));
    } catch (const platform::AudioDeviceError&) {
        throw MicrophoneStartError::unavailableInput();
    }
    try {
        engine->stream->start();
    } catch (...) {
        // Disconnects the stream that was connected above; the caller gets no capture and so could
        // not do it.
        engine->stop();
        throw;
    }
    // The release store pairs with the acquire load in the notice handler on the other thread.
    engine->observed.store(true, std::memory_order_release);
    // No run and no admission gate: the engine is already delivering, so there is no later start
    // to wait for.
    MicrophoneCapture capture{engine->captureID, engine, nullptr, drain,
                              progress,          input,  nullptr, std::nullopt};
    // Buffers the tap delivered since the start wait in the drain's ring.
    AudioEventStream events = drain->start();
    return {std::move(capture), std::move(events)};
}

} // namespace tamsel
