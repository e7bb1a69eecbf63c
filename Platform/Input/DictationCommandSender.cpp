#include "Platform/Input/DictationCommandSender.h"

#include <array>
#include <mutex>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/LoadableModule.h"

namespace platform {
namespace {

struct OpenedSender {
    DictationCommandSender::SendFunction send = nullptr;
    DictationCommandSender::NotifyFunction notify = nullptr;
    std::string failure;
};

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
    std::array<char, 512> detail{};
    const std::string method(command.methodName());
    const int delivery = sender.send(busAddress.c_str(), busName.c_str(), DictationCommand::objectPath,
                                     DictationCommand::interfaceName, method.c_str(),
                                     answerTimeoutMilliseconds, detail.data(), detail.size());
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
    return sender.notify(busAddress.c_str(), "Tamsel Voice", desktopApplicationId(), title.c_str(),
                         body.c_str(), answerTimeoutMilliseconds) == 1;
}

} // namespace platform
