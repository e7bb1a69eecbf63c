/*
 * Passes each call on through opened(), the one place that asks the module for its back end and
 * turns a missing one into an exception. The forwarding methods therefore need no check of their
 * own. The object holds no state but its reference to the module.
 */
#include "Platform/Audio/ModuleAudioClients.h"

#include <utility>

#include "Platform/Audio/AudioDeviceError.h"

namespace platform {

std::shared_ptr<AudioClients> AudioClients::system() {
    // Built once, even when several threads make the first call together.
    static const std::shared_ptr<AudioClients> clients =
        std::make_shared<ModuleAudioClients>(PulseAudioModule::shared());
    return clients;
}

// Stores the reference only, so the module must outlive this object.
ModuleAudioClients::ModuleAudioClients(PulseAudioModule& module) : module_(module) {}

AudioClients& ModuleAudioClients::opened() {
    const std::shared_ptr<AudioClients> clients = module_.clients();
    if (!clients) {
        // PulseAudio's "connection refused", as when no server answers.
        throw AudioDeviceError(6, "The sound server's client library could not be opened.");
    }
    // The module's back end lives until exit.
    return *clients;
}

std::vector<AudioClient> ModuleAudioClients::clients() {
    return opened().clients();
}

std::vector<RunningApplication> ModuleAudioClients::runningApplications() {
    return opened().runningApplications();
}

std::optional<std::uint32_t> ModuleAudioClients::defaultInput() {
    return opened().defaultInput();
}

bool ModuleAudioClients::isRunningSomewhere(std::uint32_t input) {
    return opened().isRunningSomewhere(input);
}

// Without a back end the listen methods throw, unlike ModuleAudioDevices::subscribe, which returns
// a subscription that stays silent.
std::unique_ptr<DeviceSubscription> ModuleAudioClients::listenToClients(Listener listener) {
    return opened().listenToClients(std::move(listener));
}

std::unique_ptr<DeviceSubscription> ModuleAudioClients::listenToDefaultInput(Listener listener) {
    return opened().listenToDefaultInput(std::move(listener));
}

std::unique_ptr<DeviceSubscription> ModuleAudioClients::listenToRunning(std::uint32_t input,
                                                                        Listener listener) {
    return opened().listenToRunning(input, std::move(listener));
}

} // namespace platform
