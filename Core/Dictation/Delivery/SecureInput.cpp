/*
 * Turns the process id that the platform reports for secure keyboard input into a Holder, and a
 * Holder into the sentence shown to the user. currentHolder asks the platform afresh on each call
 * and keeps nothing, while message works from its arguments alone.
 */
#include "Core/Dictation/Delivery/SecureInput.h"

#include <filesystem>

#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Foundation/Processes.h"
#include "Platform/Input/SecureEventInput.h"

namespace tamsel::SecureInput {
namespace {

std::string fileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

std::string processName(std::int64_t processIdentifier) {
    return "pid " + std::to_string(processIdentifier);
}

} // namespace

bool isOn() {
    return platform::SecureEventInput::installed()->isEnabled();
}

Holder currentHolder() {
    const std::optional<std::int64_t> holder =
        platform::SecureEventInput::installed()->holderProcessIdentifier();
    // Zero and negative ids count as unknown too, so the lookups below get a positive id.
    if (!holder || *holder <= 0) {
        return Holder::unknown();
    }
    if (const auto application = platform::RunningApplications::installed()->application(*holder)) {
        std::string name = application->localizedName.value_or("");
        if (name.empty() && application->executablePath) {
            name = fileName(*application->executablePath);
        }
        // The localized name comes first, then the executable's file name, then a text such as
        // "pid 412".
        return Holder::app(name.empty() ? processName(*holder) : name);
    }
    // A holder that is no listed application may still be a running process, so it counts as stuck
    // only once its id is gone.
    if (!platform::Processes::exists(*holder)) {
        return Holder::stuck();
    }
    const std::optional<std::string> path = platform::Processes::executablePath(*holder);
    if (!path) {
        return Holder::app(processName(*holder));
    }
    return Holder::app(fileName(*path));
}

std::string message(const Holder& holder, const std::string& toggle, const std::optional<std::string>& hold) {
    switch (holder.kind) {
    case Holder::Kind::stuck:
        return "Secure input is stuck on, so " + toggle +
               " can't work. Lock your computer and unlock it to clear it.";
    case Holder::Kind::unknown:
        return "Secure input is on, so " + toggle + " can't work right now.";
    case Holder::Kind::app:
        break;
    }
    // Stuck and unknown holders have returned above, so `hold` is offered only beside a named one.
    if (hold) {
        return holder.name + " is blocking " + toggle + ". Hold " + *hold + " to talk instead.";
    }
    return holder.name + " is blocking " + toggle + ".";
}

} // namespace tamsel::SecureInput
