// The sound server module's entry point: the PulseAudio back end for PulseAudioModule.
#include "Platform/Audio/PulseAudio/PulseAudioClients.h"
#include "Platform/Audio/PulseAudio/PulseAudioDevices.h"
#include "Platform/Audio/PulseAudioModule.h"
#include "Platform/Log/LogStore.h"

namespace {

// The module's own log keeps nothing itself and hands every entry to the program's, which decides what
// it keeps.
class ProgramLog final : public platform::LogSink {
public:
    explicit ProgramLog(const platform::PulseAudioModule::Host& host) : record_(host.record) {}
    void write(const platform::LogEntry& entry) noexcept override { record_(entry); }

private:
    void (*record_)(const platform::LogEntry& entry);
};

} // namespace

extern "C" __attribute__((visibility("default"))) bool
tamsel_pulse_audio_back_end(const platform::PulseAudioModule::Host* host,
                            platform::PulseAudioModule::BackEnd* backEnd) {
    if (host == nullptr || host->record == nullptr || backEnd == nullptr) {
        return false;
    }
    try {
        static const bool logForwarded = [host] {
            platform::LogStore& log = platform::LogStore::shared();
            platform::LogStore::Configuration configuration = log.configuration();
            configuration.minimumType = platform::LogType::debug;
            configuration.writesRing = false;
            configuration.writesFile = false;
            log.setConfiguration(configuration);
            log.addSink(std::make_shared<ProgramLog>(*host));
            return true;
        }();
        (void)logForwarded;
        backEnd->devices = platform::PulseAudioDevices::make();
        backEnd->clients = platform::PulseAudioClients::make();
        return true;
    } catch (...) {
        return false;
    }
}
