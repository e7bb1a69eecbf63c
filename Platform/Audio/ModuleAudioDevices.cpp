/*
 * Forwards device queries to the back end of the sound server module and decides how each call
 * behaves when there is none. Queries go through opened() and throw at once. Subscribing and
 * making a stream succeed with inert objects instead, so for a stream the error comes only when it
 * is connected or started.
 */
#include "Platform/Audio/ModuleAudioDevices.h"

#include <utility>

#include "Platform/Audio/AudioDeviceError.h"

namespace platform {

namespace {

// PulseAudio's "connection refused", as when no server answers.
constexpr int unreachableCode = 6;

// Returns the error rather than throwing it, so the throw stands visibly at each place of use.
AudioDeviceError unreachable() {
    return AudioDeviceError(unreachableCode, "The sound server's client library could not be opened.");
}

// Has no listener to unregister, so destroying it does nothing.
class SilentSubscription final : public DeviceSubscription {};

// A stream on a server that cannot be reached: it never connects.
class UnreachableRecordStream final : public RecordStream {
public:
    // The handlers can be dropped because this stream never runs and so has nothing to deliver.
    void setHandlers(DataHandler /*data*/, NoticeHandler /*notice*/) override {}
    void connect(const std::string& /*sourceName*/, std::size_t /*maximumBufferBytes*/) override {
        throw unreachable();
    }
    std::string sourceName() const override { return {}; }
    Format format() const override { return {}; }
    void start() override { throw unreachable(); }
    // Stopping and disconnecting stay harmless, so clean-up after a failed connect() does not
    // throw a second time.
    void stop(bool /*immediate*/) override {}
    bool isRunning() const override { return false; }
    void disconnect() override {}
};

} // namespace

std::shared_ptr<AudioDevices> AudioDevices::system() {
    static const std::shared_ptr<AudioDevices> devices =
        std::make_shared<ModuleAudioDevices>(PulseAudioModule::shared());
    return devices;
}

ModuleAudioDevices::ModuleAudioDevices(PulseAudioModule& module) : module_(module) {}

AudioDevices& ModuleAudioDevices::opened() {
    const std::shared_ptr<AudioDevices> devices = module_.devices();
    if (!devices) {
        throw unreachable();
    }
    // The module's back end lives until exit.
    return *devices;
}

std::vector<AudioSource> ModuleAudioDevices::sources() {
    return opened().sources();
}

std::vector<AudioSink> ModuleAudioDevices::sinks() {
    return opened().sinks();
}

std::string ModuleAudioDevices::defaultSourceName() {
    return opened().defaultSourceName();
}

std::string ModuleAudioDevices::defaultSinkName() {
    return opened().defaultSinkName();
}

// Asks the module directly because opened() would throw. A listener given while there is no back
// end is dropped, not kept for a later one.
std::unique_ptr<DeviceSubscription> ModuleAudioDevices::subscribe(Listener listener) {
    const std::shared_ptr<AudioDevices> devices = module_.devices();
    if (!devices) {
        return std::make_unique<SilentSubscription>();
    }
    return devices->subscribe(std::move(listener));
}

// Bypasses opened() as well, which leaves the failure to the stream's connect() and start().
std::unique_ptr<RecordStream> ModuleAudioDevices::makeRecordStream(const RecordStream::Options& options) {
    const std::shared_ptr<AudioDevices> devices = module_.devices();
    if (!devices) {
        return std::make_unique<UnreachableRecordStream>();
    }
    return devices->makeRecordStream(options);
}

} // namespace platform
