#pragma once

#include <memory>
#include <string>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Foundation/Error.h"

namespace platform {
class Pasteboard;
class RunningApplications;
class SyntheticKeyboard;
} // namespace platform

namespace tamsel::Paster {

// The paste keystroke cannot be sent: no display, or it takes no synthetic keys.
class Failure : public platform::Error {
public:
    enum class Code { noEventSource };

    explicit Failure(Code code);
    Code code() const { return code_; }

private:
    Code code_;
};

// The marker format that tells clipboard-history tools to pass a write by; written with empty data.
inline constexpr const char* transientType = "org.nspasteboard.TransientType";
// The same for KDE's clipboard history, which skips entries marked as secret.
inline constexpr const char* passwordManagerHintType = "x-kde-passwordManagerHint";

// What pasting types with and through; the installed ones by default.
struct Services {
    std::shared_ptr<platform::Pasteboard> pasteboard;
    std::shared_ptr<platform::SyntheticKeyboard> keyboard;
    std::shared_ptr<platform::RunningApplications> applications;
    std::shared_ptr<platform::Clock> clock;
    // Written too for the terminals that paste it; none leaves those terminals without the text.
    std::shared_ptr<platform::Pasteboard> primarySelection;

    static Services installed();
};

// Puts the text on the clipboard and types the frontmost application's paste chord (PasteChord) into
// it; for a terminal that pastes the primary selection, the text goes there too. Unless
// `keepOnClipboard`, the text goes on as a transient entry and the earlier contents come back 0.2 s
// later, when nobody else wrote to the clipboard meanwhile; the primary selection comes back the same
// way in either case. Returns once the keystroke is sent; empty text does nothing. Throws Failure before
// touching the clipboard when no keystroke can be sent.
void paste(const std::string& text, bool keepOnClipboard, const Services& services = Services::installed());

// Replaces the clipboard by the text, as an ordinary entry; empty text does nothing.
void copy(const std::string& text, const Services& services = Services::installed());

// Returns once every restore that pastes started has run, for a process about to end.
void waitForRestores();

} // namespace tamsel::Paster
