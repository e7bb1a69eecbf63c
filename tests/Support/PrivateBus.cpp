/*
 * Runs a dbus-daemon of its own from a configuration written into a temporary folder. The daemon
 * prints its address into a pipe, and a bus is returned only once a non-empty address has been
 * read from it. Each failure returns null with a reason.
 */
#include "tests/Support/PrivateBus.h"

#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/ServerAnnouncement.h"
#include "tests/Support/TestFiles.h"

#include <fcntl.h>
#include <unistd.h>

namespace tamsel::testing {
namespace {

// The descriptor number dbus-daemon writes its address on.
constexpr int busAddressDescriptor = 3;

std::string busConfiguration(const std::filesystem::path& socket, PrivateBus::Services services) {
    // The extra element makes the daemon look for service files in the standard session folders;
    // without it the configuration names no such folder.
    const std::string serviceFolders = services == PrivateBus::Services::installedSessionServices
                                           ? "  <standard_session_servicedirs/>\n"
                                           : "";
    return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)" +
           socket.string() + R"(</listen>
  <auth>EXTERNAL</auth>
)" + serviceFolders +
           R"(  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

} // namespace

std::unique_ptr<PrivateBus> PrivateBus::start(Services services, std::string& whyNot, bool& missingProgram) {
    missingProgram = false;
    // Owned from here on, so every early return below also runs the destructor, which stops a
    // daemon already started.
    std::unique_ptr<PrivateBus> bus(new PrivateBus());
    const std::filesystem::path root = bus->directory_.path();
    writeFile(root / "bus.conf", busConfiguration(root / "bus", services));
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        whyNot = "no pipe for dbus-daemon";
        return nullptr;
    }
    bus->process_ = spawnProcess({"dbus-daemon", "--config-file=" + (root / "bus.conf").string(), "--nofork",
                                  "--print-address=" + std::to_string(busAddressDescriptor)},
                                 {{}, root / "bus.log", {{pipe[1], busAddressDescriptor}}});
    ::close(pipe[1]);
    // The parent's write end is closed by now, so it cannot hold the pipe open and hide the end of
    // file when the daemon exits without printing.
    if (bus->process_ < 0) {
        ::close(pipe[0]);
        missingProgram = true;
        whyNot = "the dbus-daemon program could not be started (is the dbus-daemon package installed?)";
        return nullptr;
    }
    const std::optional<std::string> address =
        readServerAnnouncement(pipe[0], bus->process_, std::chrono::seconds(10));
    ::close(pipe[0]);
    // missingProgram stays false here: the program was started but gave no address, so its log
    // becomes the reason.
    if (!address || address->empty()) {
        whyNot = "dbus-daemon did not start: " + readFile(root / "bus.log");
        return nullptr;
    }
    bus->address_ = *address;
    return bus;
}

PrivateBus::~PrivateBus() {
    // Members are destroyed after this body, so the daemon is told to stop before directory_ goes,
    // which holds its socket, configuration and log.
    stopProcess(process_);
}

} // namespace tamsel::testing
