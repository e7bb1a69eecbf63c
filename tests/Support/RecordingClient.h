#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

namespace tamsel::testing {

// Another program recording from the sound server that PULSE_SERVER names (PulseAudioServer sets it):
// parecord, from pulseaudio-utils, posing as the application a test wants. Stopped when destroyed.
class RecordingClient {
public:
    struct Options {
        std::string clientName; // what the client calls itself (application.name)
        std::string binary;     // the executable it declares (application.process.binary); empty: its own
        std::string device;     // the source it records; empty: the default source
    };

    // Null when parecord cannot start, with the reason in `whyNot`.
    static std::unique_ptr<RecordingClient> start(const Options& options, std::string& whyNot);
    ~RecordingClient();
    RecordingClient(const RecordingClient&) = delete;
    RecordingClient& operator=(const RecordingClient&) = delete;

    pid_t processID() const { return process_; }
    // Ends it now, as a call application that quits.
    void stop();

private:
    explicit RecordingClient(pid_t process) : process_(process) {}

    pid_t process_ = -1;
};

} // namespace tamsel::testing
