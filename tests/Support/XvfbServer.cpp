#include "tests/Support/XvfbServer.h"

#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/ServerAnnouncement.h"
#include "tests/Support/TestFiles.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tamsel::testing {
namespace {

// The descriptor number Xvfb writes its display number on.
constexpr int xvfbDisplayDescriptor = 3;

} // namespace

std::unique_ptr<XvfbServer> XvfbServer::start(const std::vector<std::string>& arguments, std::string& whyNot,
                                              bool& missingProgram) {
    missingProgram = false;
    std::unique_ptr<XvfbServer> server(new XvfbServer());
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        whyNot = "no pipe for Xvfb";
        return nullptr;
    }
    std::vector<std::string> command{"Xvfb",      "-displayfd", std::to_string(xvfbDisplayDescriptor),
                                     "-nolisten", "tcp",        "-screen",
                                     "0",         "640x480x24", "-noreset"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    server->process_ = spawnProcess(
        command, {{}, server->directory_.path() / "xvfb.log", {{pipe[1], xvfbDisplayDescriptor}}});
    ::close(pipe[1]);
    if (server->process_ < 0) {
        ::close(pipe[0]);
        missingProgram = true;
        whyNot = "the Xvfb program could not be started (is the xvfb package installed?)";
        return nullptr;
    }
    const std::optional<std::string> number =
        readServerAnnouncement(pipe[0], server->process_, std::chrono::seconds(20));
    ::close(pipe[0]);
    if (!number || number->empty()) {
        whyNot = "Xvfb did not start: " + server->log();
        return nullptr;
    }
    server->display_ = ":" + *number;
    server->environment_.set("DISPLAY", server->display_);
    return server;
}

XvfbServer::~XvfbServer() {
    stopProcess(process_);
}

void XvfbServer::kill() {
    if (process_ > 0) {
        ::kill(process_, SIGKILL);
        int status = 0;
        ::waitpid(process_, &status, 0);
        process_ = -1;
    }
}

std::string XvfbServer::log() const {
    return readFile(directory_.path() / "xvfb.log");
}

} // namespace tamsel::testing
