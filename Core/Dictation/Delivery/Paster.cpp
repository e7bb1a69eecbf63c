#include "Core/Dictation/Delivery/Paster.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "Core/Dictation/Delivery/PasteChord.h"
#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Concurrency/HelperThreads.h"
#include "Platform/Input/EventFlags.h"
#include "Platform/Input/Pasteboard.h"
#include "Platform/Input/SyntheticKeyboard.h"
#include "Platform/Input/VirtualKeyCodes.h"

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

PasteChord frontmostChord(platform::RunningApplications& applications) {
    const std::optional<platform::RunningApplication> frontmost = applications.frontmost();
    return PasteChord::forApplication(frontmost ? frontmost->bundleID : std::nullopt);
}

// A selection as it was before the paste wrote to it, and its change count after that write.
struct Written {
    std::shared_ptr<platform::Pasteboard> selection;
    std::vector<platform::PasteboardItem> snapshot;
    std::int64_t changeCount = 0;
};

Written write(std::shared_ptr<platform::Pasteboard> selection, const platform::PasteboardItem& item) {
    Written written{selection, selection->items(), 0};
    selection->write({item});
    written.changeCount = selection->changeCount();
    return written;
}

// Someone copied or selected meanwhile: what they did stays.
void restoreUnlessChanged(Written written) {
    if (written.selection->changeCount() == written.changeCount) {
        restore(*written.selection, std::move(written.snapshot));
    }
}

} // namespace

Failure::Failure(Code code)
    : platform::Error("The keyboard event source could not be created."), code_(code) {}

Services Services::installed() {
    return {platform::Pasteboard::installed(), platform::SyntheticKeyboard::installed(),
            platform::RunningApplications::installed(), platform::ContinuousClock::shared(),
            platform::Pasteboard::installedPrimarySelection()};
}

void paste(const std::string& text, bool keepOnClipboard, const Services& services) {
    if (text.empty()) {
        return;
    }
    if (!services.keyboard->isAvailable()) {
        throw Failure(Failure::Code::noEventSource);
    }
    const PasteChord chord = frontmostChord(*services.applications);
    platform::PasteboardItem item;
    item.types.emplace_back(platform::Pasteboard::plainTextType, text);
    if (!keepOnClipboard) {
        markTransient(item);
    }
    std::optional<Written> clipboard = write(services.pasteboard, item);
    std::optional<Written> primary;
    if (chord.pastesPrimarySelection && services.primarySelection) {
        platform::PasteboardItem selected;
        selected.types.emplace_back(platform::Pasteboard::plainTextType, text);
        markTransient(selected);
        primary = write(services.primarySelection, selected);
    }

    const std::optional<std::int64_t> keyCode = chord.key == PasteChord::Key::insert
                                                    ? std::optional(platform::VirtualKeyCodes::insert)
                                                    : services.keyboard->keyCode('v');
    services.keyboard->type(keyCode.value_or(ansiVKeyCode), chord.modifiers);
    if (keepOnClipboard) {
        clipboard.reset();
    }
    if (!clipboard && !primary) {
        return;
    }
    restores().run(
        [clock = services.clock, clipboard = std::move(clipboard), primary = std::move(primary)]() mutable {
            clock->sleepFor(restoreDelay);
            for (std::optional<Written>* written : {&clipboard, &primary}) {
                if (*written) {
                    restoreUnlessChanged(std::move(**written));
                }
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
