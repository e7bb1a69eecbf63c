#include "tamsel/DictationCommands.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>
#include <unistd.h>

#include "Platform/Foundation/InstanceSocket.h"
#include "Platform/Input/DictationCommandSender.h"
#include "tamsel/CommandFailure.h"

namespace tamsel::cli {

namespace {

using Delivery = platform::DictationCommandSender::Delivery;

std::string withDetail(std::string message, const std::string& detail) {
    return detail.empty() ? message : message + " (" + detail + ")";
}

// A desktop that runs the command from a key (sway, GNOME) throws its words away, so that the key would do
// nothing the user can see: a notification says it, unless the words go to a terminal someone reads.
void tellOnTheDesktop(const std::string& title, const std::string& body) {
    if (::isatty(STDERR_FILENO) == 0) {
        platform::DictationCommandSender::notify(title, body);
    }
}

// An app that is starting holds its one-per-user socket from its first instant but serves the bus only
// once its store is open, which can take seconds: the command waits for it as long as a second launch of
// the app would.
constexpr std::chrono::seconds startingPatience{10};
constexpr std::chrono::milliseconds startingStep{200};

} // namespace

int sendDictationCommand(const Startup& startup, const std::vector<std::string>& words) {
    std::optional<platform::DictationCommand> command;
    if (words.size() == 1) {
        command = platform::DictationCommand::fromRawValue(words.front());
    }
    if (!command) {
        fail("Dictation takes one of toggle, start or stop.", ExitStatus::usage);
    }
    platform::DictationCommandSender::Result result =
        platform::DictationCommandSender::send(*command, startup.appIdentifier);
    if (result.delivery == Delivery::notRunning) {
        const std::filesystem::path instance = platform::InstanceSocket::path(startup.appIdentifier);
        const auto giveUp = std::chrono::steady_clock::now() + startingPatience;
        bool said = false;
        while (result.delivery == Delivery::notRunning && platform::InstanceSocket::listens(instance)) {
            if (std::chrono::steady_clock::now() >= giveUp) {
                tellOnTheDesktop("Tamsel Voice is still starting.", "Try again in a moment.");
                fail("Tamsel Voice is still starting. Try again in a moment.", ExitStatus::usage);
            }
            if (!said) {
                std::cerr << "Tamsel Voice is starting; waiting for it to take the command." << std::endl;
                said = true;
            }
            std::this_thread::sleep_for(startingStep);
            result = platform::DictationCommandSender::send(*command, startup.appIdentifier);
        }
    }
    switch (result.delivery) {
    case Delivery::taken:
        return ExitStatus::success;
    case Delivery::notRunning:
        tellOnTheDesktop("Tamsel Voice is not running.", "Open it, then try again.");
        fail("Tamsel Voice is not running. Open it, then try again.", ExitStatus::usage);
    case Delivery::notAnswering:
        fail("Tamsel Voice did not answer in time.", ExitStatus::usage);
    case Delivery::notTheApp:
        fail(withDetail("Another program holds " + startup.appIdentifier +
                            " on the session bus, so Tamsel Voice can't be reached.",
                        result.detail),
             ExitStatus::usage);
    case Delivery::refused:
        fail(withDetail("Tamsel Voice refused the command.", result.detail), ExitStatus::usage);
    case Delivery::noBus:
        fail(withDetail("No session bus to reach Tamsel Voice on.", result.detail), ExitStatus::usage);
    case Delivery::unavailable:
        break;
    }
    fail(withDetail("Can't reach Tamsel Voice.", result.detail), ExitStatus::usage);
}

} // namespace tamsel::cli
