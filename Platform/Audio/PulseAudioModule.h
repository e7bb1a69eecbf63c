#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "Platform/Audio/AudioClients.h"
#include "Platform/Audio/AudioDevices.h"
#include "Platform/Log/ModuleLogHost.h"

namespace platform {

// The sound server's back end (PulseAudio/), whose client library lives in a module of its own, opened
// on the first call, from any thread: libpulse brings about a dozen shared libraries (sndfile, FLAC,
// Vorbis, Opus, mpg123, LAME…) that every program would otherwise map and relocate at each start, before
// its first window. The module is never closed. When it cannot be opened, both answer nullptr, and the
// reason is logged once.
class PulseAudioModule {
public:
    // `moduleFile` is found along the program's library path.
    explicit PulseAudioModule(std::string moduleFile = moduleFileName);
    PulseAudioModule(const PulseAudioModule&) = delete;
    PulseAudioModule& operator=(const PulseAudioModule&) = delete;

    // The module's devices and clients, each on a server connection of its own; nullptr when the module
    // cannot be opened.
    std::shared_ptr<AudioDevices> devices();
    std::shared_ptr<AudioClients> clients();

    // The process's one, behind AudioDevices::system() and AudioClients::system().
    static PulseAudioModule& shared();

    static constexpr const char* moduleFileName = "libtamsel_pulse_audio.so";

    // What the entry point fills in.
    struct BackEnd {
        std::shared_ptr<AudioDevices> devices;
        std::shared_ptr<AudioClients> clients;
    };
    // The C function the module exports: false when it cannot make the back end.
    using EntryPoint = bool (*)(const ModuleLogHost* host, BackEnd* backEnd);
    static constexpr const char* entryPointName = "tamsel_pulse_audio_back_end";

private:
    const BackEnd& opened();

    const std::string moduleFile_;
    std::once_flag opened_;
    BackEnd backEnd_;
};

} // namespace platform
