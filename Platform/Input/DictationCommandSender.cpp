/*
 * Sends dictation commands and notifications through C functions found in a separately opened
 * module. Both calls share one lazily opened set of function pointers and check theirs for null
 * before use. A notification also takes a file lock and reads the last id before the call, then
 * stores the new id after it, so that successive processes replace one another's notification.
 */
#include "Platform/Input/DictationCommandSender.h"

#include <array>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Environment.h"
#include "Platform/Foundation/ExclusiveFileLock.h"
#include "Platform/Foundation/File.h"
#include "Platform/Foundation/LoadableModule.h"

namespace platform {
namespace {

struct OpenedSender {
    DictationCommandSender::SendFunction send = nullptr;
    // May be null while send is not, so each caller checks its own pointer.
    DictationCommandSender::NotifyFunction notify = nullptr;
    std::string failure;
};

// The static is initialised once, even with concurrent first calls, and the outcome stays for the
// life of the process: a module that failed to open is not tried again, and each later send
// reports the same failure.
const OpenedSender& openedSender() {
    static const OpenedSender opened = [] {
        OpenedSender made;
        ModuleEntryPoint found = openModuleEntryPoint(DictationCommandSender::moduleFileName,
                                                      DictationCommandSender::entryPointName);
        made.send = reinterpret_cast<DictationCommandSender::SendFunction>(found.symbol);
        made.failure = std::move(found.failure);
        if (made.send != nullptr) {
            made.notify = reinterpret_cast<DictationCommandSender::NotifyFunction>(
                openModuleEntryPoint(DictationCommandSender::moduleFileName,
                                     DictationCommandSender::notifyEntryPointName)
                    .symbol);
        }
        return made;
    }();
    return opened;
}

} // namespace

DictationCommandSender::Result DictationCommandSender::send(DictationCommand command,
                                                            const std::string& busName,
                                                            const std::string& busAddress) {
    const OpenedSender& sender = openedSender();
    if (sender.send == nullptr) {
        return {Delivery::unavailable, sender.failure};
    }
    // Zero-filled, so the detail reads as an empty string if the module writes nothing.
    std::array<char, 512> detail{};
    const std::string method(command.methodName());
    const int delivery = sender.send(busAddress.c_str(), busName.c_str(), DictationCommand::objectPath,
                                     DictationCommand::interfaceName, method.c_str(),
                                     answerTimeoutMilliseconds, detail.data(), detail.size());
    // The number comes from across a C boundary, so it is checked before the cast. The test relies
    // on taken being the first enumerator and unavailable the last: 0 to 6 pass, while -1 or 7 is
    // reported as unavailable.
    if (delivery < static_cast<int>(Delivery::taken) || delivery > static_cast<int>(Delivery::unavailable)) {
        return {Delivery::unavailable, "the bus client gave no answer it knows"};
    }
    return {static_cast<Delivery>(delivery), detail.data()};
}

bool DictationCommandSender::notify(const std::string& title, const std::string& body,
                                    const std::string& busAddress) {
    const OpenedSender& sender = openedSender();
    if (sender.notify == nullptr) {
        return false;
    }
    // The user's own runtime folder: no one else can plant an id there. A press and its release run two
    // commands at once, which take turns. Without the folder, each notification is a new one.
    const std::optional<std::string> runtime = Environment::nonEmpty("XDG_RUNTIME_DIR");
    const std::filesystem::path shown =
        runtime ? std::filesystem::path(*runtime) / notificationIdFileName : std::filesystem::path();
    // Declared outside the try block so that the lock lasts through the call and the write below.
    // If a press stores id 7, the release waiting on the lock then reads 7 and replaces that
    // notification.
    std::optional<ExclusiveFileLock> turn;
    unsigned replaces = 0;
    if (runtime) {
        try {
            turn.emplace(ExclusiveFileLock::acquire(shown.string() + ".lock", {}));
            // On the first run the lock is already held when this throws, so replaces stays 0 and
            // the new id is still stored below.
            replaces = static_cast<unsigned>(std::stoul(readFile(shown, 32)));
        } catch (const std::exception&) {
            // None shown yet, or a file that is no id: a new one.
        }
    }
    const unsigned id = sender.notify(busAddress.c_str(), "Tamsel Voice", desktopApplicationId(),
                                      title.c_str(), body.c_str(), answerTimeoutMilliseconds, replaces);
    // Without the lock nothing is written, and an id of 0 means nothing was shown, so the stored
    // id is kept.
    if (turn && id != 0) {
        try {
            writeFileAtomically(shown, std::to_string(id), 0600);
        } catch (const FileError&) {
            // The next one is a new notification.
        }
    }
    return id != 0;
}

} // namespace platform
