#pragma once

#include <cstddef>
#include <string>

#include "Platform/Input/DictationCommand.h"

namespace platform {

// Hands a dictation command to the running app over the session bus, for `tamsel dictation`, and waits
// only for the app to take it. The bus client is GDBus, in a module of its own (Input/GDBus) opened on
// the first send, so that the command-line tool maps GIO for this command alone. Thread-safe.
class DictationCommandSender {
public:
    enum class Delivery {
        // The app took the command.
        taken,
        // Nothing holds the app's name on the bus.
        notRunning,
        // The name's holder did not answer in time.
        notAnswering,
        // The name's holder is no copy of the app: it does not know the interface.
        notTheApp,
        // The app refused the command (it came from another user).
        refused,
        // There is no session bus to reach.
        noBus,
        // The bus client could not be opened.
        unavailable,
    };
    struct Result {
        Delivery delivery = Delivery::unavailable;
        // The bus's own words for a failure, or why the client could not be opened; empty when taken.
        std::string detail;
    };

    // Sends `command` to the holder of `busName` on the bus at `busAddress`, the session bus of the
    // environment when empty.
    static Result send(DictationCommand command, const std::string& busName,
                       const std::string& busAddress = {});

    // Shows a desktop notification (org.freedesktop.Notifications) from the app, `title` over `body`, on
    // the bus at `busAddress` (the session's when empty): where a desktop runs the command from a key it
    // throws the command's words away. It replaces the one the command showed last in this session (its id
    // kept in the session's runtime folder), so that a key pressed twice, or a press and its release, show
    // one. Whether the notification server took it.
    static bool notify(const std::string& title, const std::string& body, const std::string& busAddress = {});

    static constexpr int answerTimeoutMilliseconds = 3000;
    static constexpr const char* moduleFileName = "libtamsel_dictation_command.so";
    // The C function the module exports: returns a Delivery, and writes the failure's detail into
    // `detail` (always terminated).
    using SendFunction = int (*)(const char* busAddress, const char* busName, const char* objectPath,
                                 const char* interfaceName, const char* method, int timeoutMilliseconds,
                                 char* detail, std::size_t detailSize);
    static constexpr const char* entryPointName = "tamsel_dictation_command_send";
    // The module's notification call: the app's name, its icon (its desktop entry's id), the title, the
    // body, the id of the notification it replaces (0 for none); returns the notification's id when the
    // server took it, 0 otherwise.
    using NotifyFunction = unsigned (*)(const char* busAddress, const char* appName, const char* appIcon,
                                        const char* title, const char* body, int timeoutMilliseconds,
                                        unsigned replacesId);
    static constexpr const char* notifyEntryPointName = "tamsel_dictation_command_notify";
    // In the session's runtime folder: the id of the notification the command showed last.
    static constexpr const char* notificationIdFileName = "tamsel-dictation-notification";
};

} // namespace platform
