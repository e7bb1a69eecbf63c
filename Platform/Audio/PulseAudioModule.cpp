#include "Platform/Audio/PulseAudioModule.h"

#include <dlfcn.h>
#include <utility>

#include "Platform/Log/LogStore.h"
#include "Platform/Log/Logger.h"

namespace platform {

namespace {

void recordInProgramLog(const LogEntry& entry) {
    LogStore& log = LogStore::shared();
    if (log.isEnabled(entry.type)) {
        log.record(entry);
    }
}

const PulseAudioModule::Host programHost{&recordInProgramLog};

} // namespace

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
    std::call_once(opened_, [this] {
        std::string failure;
        // Never closed: the back end's server loops run until exit.
        if (void* module = ::dlopen(moduleFile_.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            auto entry = reinterpret_cast<EntryPoint>(::dlsym(module, entryPointName));
            BackEnd made;
            if (entry != nullptr && entry(&programHost, &made) && made.devices && made.clients) {
                backEnd_ = std::move(made);
            } else {
                failure = moduleFile_ + " has no " + entryPointName;
            }
        } else {
            const char* error = ::dlerror();
            failure = error != nullptr ? error : moduleFile_;
        }
        if (!failure.empty()) {
            Logger("com.tamselvoice", "audio").error("sound server unavailable: {}", log::pub(failure));
        }
    });
    return backEnd_;
}

} // namespace platform
