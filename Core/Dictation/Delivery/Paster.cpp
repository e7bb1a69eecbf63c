#include "Core/Dictation/Delivery/Paster.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "Core/Dictation/Destination/Destination.h"
#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Concurrency/HelperThreads.h"
#include "Platform/Input/EventFlags.h"
#include "Platform/Input/Pasteboard.h"
#include "Platform/Input/SyntheticKeyboard.h"

namespace tamsel::Paster {
namespace {

using namespace std::chrono_literals;

constexpr auto restoreDelay = 200ms;
// The V key of an ANSI keyboard, for a layout that types no "v" at all.
constexpr std::int64_t ansiVKeyCode = 9;

platform::HelperThreads& restores() {
    static platform::HelperThreads threads;
    return threads;
}

void setType(platform::PasteboardItem& item, const std::string& type, std::string data) {
    const auto existing = std::ranges::find(item.types, type, &std::pair<std::string, std::string>::first);
    if (existing != item.types.end()) {
        existing->second = std::move(data);
    } else {
        item.types.emplace_back(type, std::move(data));
    }
}

// Marks a write that clipboard histories should not keep.
void markTransient(platform::PasteboardItem& item) {
    setType(item, transientType, "");
    setType(item, passwordManagerHintType, "secret");
}

void restore(platform::Pasteboard& pasteboard, std::vector<platform::PasteboardItem> snapshot) {
    if (!snapshot.empty()) {
        markTransient(snapshot.front());
    }
    pasteboard.write(snapshot);
}

bool frontmostIsTerminal(platform::RunningApplications& applications) {
    const std::optional<platform::RunningApplication> frontmost = applications.frontmost();
    if (!frontmost) {
        return false;
    }
    Destination destination;
    destination.bundleID = frontmost->bundleID;
    return destination.category() == DestinationCategory::terminal;
}

} // namespace

Failure::Failure(Code code)
    : platform::Error("The keyboard event source could not be created."), code_(code) {}

Services Services::installed() {
    return {platform::Pasteboard::installed(), platform::SyntheticKeyboard::installed(),
            platform::RunningApplications::installed(), platform::ContinuousClock::shared()};
}

void paste(const std::string& text, bool keepOnClipboard, const Services& services) {
    if (text.empty()) {
        return;
    }
    if (!services.keyboard->isAvailable()) {
        throw Failure(Failure::Code::noEventSource);
    }
    std::vector<platform::PasteboardItem> snapshot = services.pasteboard->items();
    platform::PasteboardItem item;
    item.types.emplace_back(platform::Pasteboard::plainTextType, text);
    if (!keepOnClipboard) {
        markTransient(item);
    }
    services.pasteboard->write({item});
    const std::int64_t written = services.pasteboard->changeCount();

    // Terminals take Ctrl+V as a key of their own and paste on Ctrl+Shift+V.
    std::uint64_t modifiers = platform::EventFlags::control;
    if (frontmostIsTerminal(*services.applications)) {
        modifiers |= platform::EventFlags::shift;
    }
    services.keyboard->type(services.keyboard->keyCode('v').value_or(ansiVKeyCode), modifiers);
    if (keepOnClipboard) {
        return;
    }
    restores().run([pasteboard = services.pasteboard, clock = services.clock, written,
                    snapshot = std::move(snapshot)]() mutable {
        clock->sleepFor(restoreDelay);
        // Someone copied meanwhile: what they copied stays.
        if (pasteboard->changeCount() == written) {
            restore(*pasteboard, std::move(snapshot));
        }
    });
}

void copy(const std::string& text, const Services& services) {
    if (text.empty()) {
        return;
    }
    platform::PasteboardItem item;
    item.types.emplace_back(platform::Pasteboard::plainTextType, text);
    services.pasteboard->write({item});
}

void waitForRestores() {
    restores().waitForAll();
}

} // namespace tamsel::Paster
