/*
 * Loads the sound server's module on first use and hands out the two shared pointers its entry
 * point made. devices() and clients() both go through opened(), where the first caller does the
 * loading and concurrent callers wait for it to end.
 */
#include "Platform/Audio/PulseAudioModule.h"

#include <utility>

#include "Platform/Foundation/LoadableModule.h"
#include "Platform/Log/Logger.h"

namespace platform {

PulseAudioModule::PulseAudioModule(std::string moduleFile) : moduleFile_(std::move(moduleFile)) {}

PulseAudioModule& PulseAudioModule::shared() {
    // Never destroyed: the back end's threads and connections live until exit.
    static PulseAudioModule* const module = new PulseAudioModule();
    return *module;
}

std::shared_ptr<AudioDevices> PulseAudioModule::devices() {
    return opened().devices;
}

std::shared_ptr<AudioClients> PulseAudioModule::clients() {
    return opened().clients;
}

const PulseAudioModule::BackEnd& PulseAudioModule::opened() {
    // A failed opening counts as done too, since the lambda returns normally: later calls get the
    // same null pointers, without a second try.
    std::call_once(opened_, [this] {
        // Never closed: the back end's server loops run until exit.
        ModuleEntryPoint found = openModuleEntryPoint(moduleFile_, entryPointName);
        std::string failure = std::move(found.failure);
        if (found.symbol != nullptr) {
            auto entry = reinterpret_cast<EntryPoint>(found.symbol);
            BackEnd made;
            // The entry point fills a local, so a half-made back end never reaches backEnd_.
            if (entry(&programLogHost(), &made) && made.devices && made.clients) {
                backEnd_ = std::move(made);
            } else {
                failure = moduleEntryPointMissing(moduleFile_, entryPointName);
            }
        }
        if (!failure.empty()) {
            Logger("com.tamselvoice", "audio").error("sound server unavailable: {}", log::pub(failure));
        }
    });
    return backEnd_;
}

} // namespace platform
