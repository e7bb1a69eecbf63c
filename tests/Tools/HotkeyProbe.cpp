// hotkey-probe: the global shortcut tap on $DISPLAY, for trying shortcuts by hand and for tests.
//   hotkey-probe [--listening]   prints "installed", then one line per event, until standard input ends
//   hotkey-probe describe SPEC   prints the shortcut's text and whether each slot takes it
#include <iostream>
#include <string>
#include <thread>

#include "Audio/Capture/PermissionRequired.h"
#include "Core/Dictation/Shortcuts/Hotkey.h"
#include "Core/Dictation/Shortcuts/Shortcut.h"
#include "Platform/Desktop/X11/X11AccessibilityTrust.h"
#include "Platform/Desktop/X11/X11KeyTap.h"
#include "Platform/Desktop/X11/X11SystemShortcuts.h"
#include "Platform/Desktop/X11/XkbKeyboardLayout.h"

namespace {

using tamsel::Shortcut;
using tamsel::Shortcuts::Slot;

// An empty refusal means the slot takes the shortcut; otherwise the refusal's own text becomes the
// verdict.
std::string verdict(const Shortcut& shortcut, Slot slot) {
    return shortcut.refusal(slot).value_or("allowed");
}

// Returns 1 when the spec yields no shortcut, and 0 even if both slots refuse it, so callers must
// read the printed verdicts.
int describe(const std::string& spec) {
    platform::KeyboardLayout::install(std::make_shared<platform::XkbKeyboardLayout>());
    platform::SystemShortcuts::install(std::make_shared<platform::X11SystemShortcuts>());
    const std::optional<Shortcut> shortcut = Shortcut::fromSpec(spec);
    if (!shortcut) {
        std::cout << "no shortcut\n";
        return 1;
    }
    std::cout << "text: " << shortcut->text() << "\n"
              << "hold: " << verdict(*shortcut, Slot::hold) << "\n"
              << "toggle: " << verdict(*shortcut, Slot::toggle) << "\n";
    return 0;
}

int probe(bool listening) {
    auto tap = std::make_shared<platform::X11KeyTap>();
    tamsel::Hotkey hotkey(tap, std::make_shared<platform::X11AccessibilityTrust>());
    try {
        // A missing permission ends the probe with 2 before "installed" is printed, so a test
        // waiting for that line must also watch for exit.
        hotkey.install();
    } catch (const tamsel::PermissionRequired& error) {
        std::cerr << "hotkey-probe: " << error.what() << "\n";
        return 2;
    }
    hotkey.setListening(listening);
    tap->waitUntilSwallowing(std::chrono::seconds(5));
    std::cout << "installed" << std::endl;
    // Declared after hotkey, so it is destroyed first: its destructor requests stop and joins
    // while the event queue it reads still exists.
    std::jthread printer([&hotkey](std::stop_token stop) {
        while (auto event = hotkey.events().next(stop)) {
            std::cout << event->description() << std::endl;
        }
    });
    // Input is discarded; the loop only blocks this thread until end of input, which then starts
    // the teardown.
    for (std::string line; std::getline(std::cin, line);) {
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "describe" && argc == 3) {
        return describe(argv[2]);
    }
    // With two arguments counted, first must be "--listening", so argc == 2 doubles as the flag;
    // "describe" without a SPEC falls through to the usage text.
    if (argc == 1 || (argc == 2 && first == "--listening")) {
        return probe(argc == 2);
    }
    std::cerr << "usage: hotkey-probe [--listening] | hotkey-probe describe SPEC\n";
    return 64;
}
