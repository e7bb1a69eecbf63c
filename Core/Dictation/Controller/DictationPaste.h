#pragma once

#include <optional>
#include <stop_token>
#include <string>

#include "Core/Dictation/Delivery/CopyCause.h"
#include "Core/Dictation/Delivery/Paster.h"
#include "Core/Dictation/Destination/Destination.h"
#include "Core/Dictation/Destination/DestinationReader.h"
#include "Platform/Log/Logger.h"

namespace tamsel {

// Puts a dictation's text where the user was: typed into the application that had the focus when the
// shortcut went down, or left on the clipboard when another application is in front now, the window the
// shortcut went down in is gone, no keystroke can be sent, or the destination takes no text. The words go
// in turn with every other dictation's (Paster::inTurn), off the application's thread.
class DictationPaste {
public:
    struct Outcome {
        // The application in front when the words went out.
        std::optional<std::string> frontmost;
        // The words are on the clipboard only.
        bool copied = false;
        // For the user, why they were copied where no keystroke could be sent and the keyboard knows why.
        std::optional<std::string> copiedBecause;
        // The paste chord went out (with copyOnly, a copy by the paster itself).
        bool typed = false;
        // What the application did with the text, once typed.
        std::optional<Paster::Receipt> receipt;
        // The road the words took into the window, or that they were copied only.
        platform::TextRoad road = platform::TextRoad::copiedOnly;
        // Why they are on the clipboard (none while they are not, or not yet known to be).
        CopyCause copyCause = CopyCause::none;
        // Whether the desktop hands its windows the clipboard of the keyboard's portal session, where the
        // keyboard types through one that has started.
        std::optional<bool> portalClipboardShared;
    };

    DictationPaste(Paster::Services paster, DestinationReader::Services destination);

    // The frontmost check and the keystroke go back to back, so the check is of the application that
    // receives the keystroke. Throws platform::CancellationError once `stop` is requested before the words
    // went (they still go in their turn).
    Outcome paste(const std::string& text, bool copyOnly, const std::optional<Destination>& destination,
                  std::stop_token stop = {}) const;
    // Waits to learn whether the application took the words from the clipboard: one that did got them
    // (a terminal program that shows nothing of what it reads included), and in a field whose text was
    // read, once the field shows them, since a browser fetches the clipboard before its page pastes; one
    // that did not within the paster's patience never pasted them, and they stay on the clipboard as a
    // copy. Where the clipboard cannot tell, a paste into a field whose text can be read is checked
    // instead: one that left the field as it was never arrived, so the words go back on the clipboard
    // as a copy. A terminal's line is not checked: a program reading the terminal (a password prompt, an
    // editor) need not show what it reads.
    void confirm(Outcome& outcome, const std::string& text, const std::optional<Destination>& destination,
                 std::stop_token stop) const;

private:
    // The paste itself, on the deliveries' thread.
    Outcome pasteNow(const std::string& text, bool copyOnly,
                     const std::optional<Destination>& destination) const;

    const Paster::Services paster_;
    const DestinationReader::Services destination_;
    const platform::Logger logger_{"com.tamselvoice", "dictation"};
};

} // namespace tamsel
