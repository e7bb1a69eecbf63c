// The sound server module's entry point: the PulseAudio back end for PulseAudioModule.
#include "Platform/Audio/PulseAudio/PulseAudioClients.h"
#include "Platform/Audio/PulseAudio/PulseAudioDevices.h"
#include "Platform/Audio/PulseAudioModule.h"
#include "Platform/Log/ModuleLogHost.h"

extern "C" __attribute__((visibility("default"))) bool
tamsel_pulse_audio_back_end(const platform::ModuleLogHost* host,
                            platform::PulseAudioModule::BackEnd* backEnd) {
    if (host == nullptr || host->record == nullptr || backEnd == nullptr) {
        return false;
    }
    try {
        platform::forwardModuleLog(*host);
        backEnd->devices = platform::PulseAudioDevices::make();
        backEnd->clients = platform::PulseAudioClients::make();
        return true;
    } catch (...) {
        return false;
    }
}
