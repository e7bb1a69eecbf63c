/*
 * Runs parecord as a child process whose id a RecordingClient owns: start() assembles its
 * arguments and environment, and stop() ends it, at the latest on destruction.
 */
#include "tests/Support/RecordingClient.h"

#include <vector>

#include "tests/Support/ProcessSpawn.h"

namespace tamsel::testing {

std::unique_ptr<RecordingClient> RecordingClient::start(const Options& options, std::string& whyNot) {
    std::vector<std::string> arguments{"parecord", "--raw", "--client-name=" + options.clientName};
    if (!options.device.empty()) {
        arguments.push_back("--device=" + options.device);
    }
    SpawnOptions spawn;
    if (!options.binary.empty()) {
        spawn.environment.push_back("PULSE_PROP=application.process.binary=" + options.binary);
    }
    // The recording itself goes to standard output, which is discarded.
    const pid_t process = spawnProcess(arguments, spawn);
    // A negative id means no child exists, so no object is made for it.
    if (process < 0) {
        whyNot = "parecord could not be started (is the pulseaudio-utils package installed?)";
        return nullptr;
    }
    return std::unique_ptr<RecordingClient>(new RecordingClient(process));
}

RecordingClient::~RecordingClient() {
    stop();
}

void RecordingClient::stop() {
    stopProcess(process_);
    // Forgets the ended process, so that the destructor's stop() after an explicit one does not
    // name its id again.
    process_ = -1;
}

} // namespace tamsel::testing
