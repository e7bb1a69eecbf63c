// The microphone's hardware: a session's monitor and tasks, captures on either back end, the input
// level and the callback watchdog.
#include <algorithm>
#include <chrono>

#include "Audio/Microphone/Microphone.h"

#include "Audio/Capture/InputLevel.h"
#include "Audio/Capture/PermissionRequired.h"
#include "Platform/Audio/AudioDeviceError.h"

namespace tamsel {
namespace {

constexpr double drainSeconds = 2;
constexpr std::int64_t engineBufferFrames = 1024;

} // namespace

// The engine back end: a recording stream in the input's own format, asking the server for echo
// cancellation (the voice processing), whose buffers go through the tap. Its failure notice is the
// configuration change that makes a rebuild.
struct Microphone::Engine {
    // The same id goes into the Capture built around this engine, so a failure notice can name the
    // capture it came from.
    platform::UUID captureID;
    // Must be set before stop() can run, which uses it without a check.
    std::unique_ptr<platform::RecordStream> stream;
    std::atomic<bool> observed{false}; // notices are passed on

    // Removes the tap and stops the stream; a second call changes nothing.
    void stop() {
        // Cleared before the lock is taken, so a failure notice that arrives while the stream is
        // being shut down is dropped.
        observed.store(false, std::memory_order_release);
        std::lock_guard lock(mutex);
        if (stopped) {
            return;
        }
        // Set before the calls below, so a shutdown step that throws is not tried again by a later
        // call. Each step has its own try block, and a failed stop still leads to the disconnect.
        stopped = true;
        try {
            stream->stop(true);
        } catch (const platform::AudioDeviceError&) {
        }
        try {
            stream->disconnect();
        } catch (const platform::AudioDeviceError&) {
        }
    }

    // Makes a second caller of stop() wait until the first has finished shutting the stream down.
    std::mutex mutex;
    bool stopped = false;
};

bool Microphone::authorized() const {
    return environment_.permissions->microphoneAuthorization() == platform::CaptureAuthorization::authorized;
}

// Both tasks are running by the time this returns, and the returned Hardware holds them. They use
// `this` directly, so the microphone must outlive them.
Microphone::Hardware Microphone::openHardware(const platform::UUID& id, std::shared_ptr<RouteMonitor> monitor,
                                              RouteMonitor::RouteStream routes) {
    // Shared ownership keeps the stream alive for the task after this function has returned.
    auto stream = std::make_shared<RouteMonitor::RouteStream>(std::move(routes));
    Hardware hardware;
    hardware.monitor = std::move(monitor);
    // Every element, a device or none alike, asks whether the route still fits.
    hardware.routeTask = platform::Task::start([this, stream, id](std::stop_token stop) {
        while (stream->next(stop)) {
            routeChanged(id);
        }
    });
    hardware.levelTask = platform::Task::start([this](std::stop_token stop) { levelLoop(stop); });
    return hardware;
}

void Microphone::levelLoop(std::stop_token stop) {
    // A sleep cut short by cancellation still publishes once more.
    while (!stop.stop_requested()) {
        environment_.clock->sleepFor(levelInterval, stop);
        emitCurrentLevel();
    }
}

Microphone::LevelStream Microphone::level() {
    return levels_->open();
}

// Publishes the level, then judges the capture by its callback count, all under the lock. The
// states run from AwaitingFirst to Streaming on the first callback; a deadline passed in the first
// or a stall in the second asks for a rebuild.
void Microphone::emitCurrentLevel() {
    std::lock_guard lock(mutex_);
    const Capture* capture = session_ && session_->hardware && session_->hardware->capture
                                 ? &*session_->hardware->capture
                                 : nullptr;
    QueuedMicrophone::Run* run = capture ? capture->queued.get() : nullptr;
    // The meter word holds the bits of a float, not a number to convert: 0xC3200000 reads back as
    // -160.0f.
    levels_->publish(run ? run->levelValue()
                         : std::bit_cast<float>(levelMeter_.load(std::memory_order_relaxed)));

    if (teardown_ || !capture) {
        return;
    }
    Hardware& hardware = *session_->hardware;
    std::uint64_t count = 0;
    if (run) {
        if (const auto failure = run->failure()) {
            if (failure->isRecoverable()) {
                // One pending rebuild is enough. If the run fails while one is pending, the
                // capture is marked Failed, which neither branch below matches, so no timeout is
                // applied to it.
                if (!hardware.rebuild) {
                    scheduleRebuild("Microphone input unavailable", false);
                } else {
                    hardware.progress = Failed{};
                    hardware.delivered = false;
                }
            } else {
                // The run is told to stop before the session fails, and the cancel reason marks
                // this as an end and not as a switch to another capture.
                run->requestStop(QueuedMicrophone::storedValue(QueuedMicrophone::StopReason::cancel));
                failSession(std::make_exception_ptr(*failure), session_->id);
            }
            return;
        }
        count = run->callbacks.load(std::memory_order_acquire);
    } else {
        // The count is only compared with an earlier value and guards no other data, so relaxed
        // order is enough.
        count = capture->progress->count.load(std::memory_order_relaxed);
    }
    const TimePoint now = environment_.clock->now();
    if (const auto* awaiting = std::get_if<AwaitingFirst>(&hardware.progress)) {
        if (count > 0) {
            hardware.progress = Streaming{count, now};
        } else if (now >= awaiting->until && !hardware.rebuild) {
            // The check for a pending rebuild matters because the deadline stays passed on later
            // ticks, which would otherwise ask again.
            scheduleRebuild("Microphone callbacks stopped", false);
        }
    } else if (const auto* streaming = std::get_if<Streaming>(&hardware.progress)) {
        // Any change counts as progress and restarts the stall time. An unchanged count keeps the
        // old lastProgress, so the gap adds up over several ticks.
        if (count != streaming->callbacks) {
            hardware.progress = Streaming{count, now};
        } else if (!hardware.rebuild && now - streaming->lastProgress >= stallLimit) {
            scheduleRebuild("Microphone callbacks stopped", false);
        }
    }
}

// True only if the time was reached and no stop was requested. The last check catches a stop that
// arrives just as the sleep ends.
bool Microphone::wait(TimePoint until, std::stop_token stop) {
    if (stop.stop_requested()) {
        return false;
    }
    if (!environment_.clock->sleepUntil(until, stop)) {
        return false;
    }
    return !stop.stop_requested();
}

// The captures built below hold either a run or an engine, so one branch applies. `keepPrepared`
// and `reason` affect the stream-input back end alone; an engine is shut down the same way
// whatever they say.
void Microphone::stopProducer(const Capture& capture, bool keepPrepared,
                              QueuedMicrophone::StopReason reason) {
    if (capture.queued) {
        // The run itself gets the reason first, before the owner of the stream is asked to stop
        // it.
        capture.queued->requestStop(QueuedMicrophone::storedValue(reason));
        queuedMicrophone_.stop(capture.queued, keepPrepared, reason);
    }
    if (capture.engine) {
        capture.engine->stop();
    }
}

// Permission is checked before either back end is touched. With voice processing the returned
// capture is already running; without it the run is still idle.
std::pair<Microphone::Capture, AudioEventStream> Microphone::makeCapture(bool voiceProcessing,
                                                                         const RouteMonitor::Device& input) {
    if (!authorized()) {
        throw PermissionRequired(Permission::microphone);
    }
    if (voiceProcessing) {
        return makeEngineCapture(input);
    }

    // Looked up before anything is built, so a missing input throws with nothing to undo.
    const auto uid = RouteMonitor::inputUID(input, *environment_.devices);
    if (!uid) {
        throw StartError::unavailableInput();
    }
    auto drain =
        std::make_shared<CaptureDrain>(QueuedMicrophone::sampleRate, drainSeconds, environment_.clock);
    auto run = std::make_shared<QueuedMicrophone::Run>(*uid, drain);
    // Holds one unread value: a second one offered before the first is read is dropped, since the
    // oldest is kept.
    auto [admission, admit] = Admission::makeStream(platform::BufferingPolicy::bufferingOldest(1));
    // The run is moved in, but `drain` is copied because it is still needed below to open the
    // event stream.
    Capture capture{platform::UUID::random(),
                    nullptr,
                    std::move(run),
                    drain,
                    std::make_shared<CallbackProgress>(),
                    input,
                    std::make_shared<Admission>(std::move(admission)),
                    admit};
    // The stream is started later, by the rebuild that installs the capture.
    AudioEventStream events = drain->start();
    return {std::move(capture), std::move(events)};
}

// Finds the source that matches the input, builds the stream with its handlers in place, then
// connects and starts it. Failure notices are let through last, once the start has succeeded.
std::pair<Microphone::Capture, AudioEventStream>
Microphone::makeEngineCapture(const RouteMonitor::Device& input) {
    platform::AudioDevices& devices = *environment_.devices;
    const auto defaultInput = RouteMonitor::currentDefaultInput(devices);
    std::vector<platform::AudioSource> sources;
    try {
        sources = devices.sources();
    } catch (const platform::AudioDeviceError&) {
        throw StartError::unavailableInput();
    }
    const auto source =
        std::find_if(sources.begin(), sources.end(),
                     [&](const platform::AudioSource& candidate) { return candidate.index == input.id; });
    // The tap divides the byte count by the channel count, so a source with zero channels must not
    // get past this point.
    if (source == sources.end() || source->sampleRate == 0 || source->channels == 0) {
        throw StartError::unavailableInput();
    }
    // The default input is followed as the server's default; any other is bound by name.
    const bool followDefault = defaultInput && *defaultInput == input;
    // Following the default means connecting without a name, so a nameless source that is not the
    // default could not be told apart from it.
    if (!followDefault && source->name.empty()) {
        throw StartError::unavailableInput();
    }
    const std::uint32_t rate = source->sampleRate;
    const std::uint32_t channels = source->channels;

    auto engine = std::make_shared<Engine>();
    engine->captureID = platform::UUID::random();
    engine->stream = devices.makeRecordStream({rate, channels, "Microphone", true});
    auto drain = std::make_shared<CaptureDrain>(rate, drainSeconds, environment_.clock);
    auto progress = std::make_shared<CallbackProgress>();

    // The tap runs on the server's thread: only the drain's producer side and two atomic words.
    std::atomic<std::uint32_t>* meter = &levelMeter_;
    // A plain pointer, because the engine owns the stream and the stream keeps the handler; a
    // shared pointer here would form a cycle and neither would be freed.
    Engine* raw = engine.get();
    engine->stream->setHandlers(
        [drain, progress, meter, channels](const void* data, std::size_t bytes, std::uint64_t hostTime) {
            // Whole frames only: 4096 bytes of two-channel float give 4096 / (4 * 2) = 512 frames,
            // and a partial frame at the end is cut off.
            const auto frames = static_cast<std::int64_t>(bytes / (sizeof(float) * channels));
            // Empty buffers are not counted, so a stream that delivers nothing but these still
            // looks stalled to the watchdog.
            if (!data || frames == 0) {
                return true;
            }
            const auto* samples = static_cast<const float*>(data);
            drain->ingestInterleaved(samples, frames, channels, hostTime);
            progress->count.fetch_add(1, std::memory_order_relaxed);
            meter->store(std::bit_cast<std::uint32_t>(InputLevel::ofInterleaved(samples, frames, channels)),
                         std::memory_order_relaxed);
            return true;
        },
        [this, raw](platform::RecordStream::Notice notice) {
            // Notices pass only between a successful start and the beginning of stop().
            if (notice != platform::RecordStream::Notice::failed ||
                !raw->observed.load(std::memory_order_acquire)) {
                return;
            }
            // The work moves to a helper instead of running inside the stream's callback. The id
            // is copied, so the helper does not need the engine to be alive.
            helpers_.run([this, id = raw->captureID] { configurationChanged(id); });
        });
    try {
        // The size is in bytes: for two channels, 1024 * 2 * 4 = 8192.
        engine->stream->connect(followDefault ? std::string() : source->name,
                                static_cast<std::size_t>(engineBufferFrames) * channels * sizeof(float));
    } catch (const platform::AudioDeviceError&) {
        throw StartError::unavailableInput();
    }
    try {
        engine->stream->start();
    } catch (...) {
        // The stream is connected by now, so it is shut down before the error goes on. Unlike a
        // connect failure, a start failure keeps its own type.
        engine->stop();
        throw;
    }
    // Set only after the start, so a failed start is reported by its exception and not by a notice
    // as well.
    engine->observed.store(true, std::memory_order_release);
    // The capture shares `progress` and `drain` with the tap, which is how the watchdog sees the
    // tap's callbacks.
    Capture capture{engine->captureID, engine, nullptr, drain, progress, input, nullptr, std::nullopt};
    // Buffers the tap delivered since the start wait in the drain's ring.
    AudioEventStream events = drain->start();
    return {std::move(capture), std::move(events)};
}

void Microphone::prepare() {
    {
        // The lock covers this check alone and is not held during the device queries below.
        std::lock_guard lock(mutex_);
        if (session_ || teardown_) {
            return;
        }
    }
    if (!authorized()) {
        return;
    }
    const auto candidates = RouteMonitor::captureCandidates(*environment_.devices, *environment_.lid);
    if (candidates.empty()) {
        return;
    }
    // Only the first candidate is prepared; if it has no UID, the others are not tried.
    const auto uid = RouteMonitor::inputUID(candidates.front(), *environment_.devices);
    if (!uid) {
        return;
    }
    try {
        queuedMicrophone_.prepare(*uid);
    } catch (...) {
        // Preparing only saves time later; a failure shows up, if at all, when capture starts.
    }
}

} // namespace tamsel
