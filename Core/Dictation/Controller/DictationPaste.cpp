/*
 * Brings the dictated words into the application that was in use at key-down, or leaves them on
 * the clipboard when that can't be done. paste() takes a turn and runs pasteNow(), which chooses
 * between pasting and copying. confirm() comes afterwards with the resulting Outcome and the same
 * words and destination, looks for evidence that they arrived, and falls back to a copy if they
 * did not.
 */
#include "Core/Dictation/Controller/DictationPaste.h"

#include <utility>

#include "Core/Dictation/Delivery/PasteCheck.h"
#include "Core/Dictation/Delivery/PasteShown.h"
#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Input/SyntheticKeyboard.h"

namespace tamsel {

using platform::log::pub;

DictationPaste::DictationPaste(Paster::Services paster, DestinationReader::Services destination)
    : paster_(std::move(paster)), destination_(std::move(destination)) {}

namespace {

// Whether the focused field's text, read before the words went, can tell whether they arrived. A
// terminal's line cannot: a program reading the terminal (a password prompt, an editor) need not show
// what it reads.
bool lineTellsArrival(const std::optional<Destination>& destination) {
    // An empty text before the cursor still counts as known, since the test is on the optional;
    // only an absent one fails it.
    return destination && destination->focus == Destination::Focus::textField &&
           destination->textBeforeCursor && destination->category() != DestinationCategory::terminal;
}

// For a field whose text tells, whether it shows the words now.
Paster::Arrival arrivalIn(const std::optional<Destination>& destination, const std::string& text,
                          const DestinationReader::Services& services) {
    // The empty function stands for a field that can't tell.
    if (!lineTellsArrival(destination)) {
        return {};
    }
    // Everything is captured by value, so the check does not depend on the caller's destination or
    // words staying alive.
    return [services, before = *destination->textBeforeCursor, cursor = destination->cursorOffset, text] {
        const Destination now = DestinationReader::capture(services);
        // An offset of 10 before and 15 now counts as advanced; 10 and 10 does not, nor does an
        // offset missing on either side.
        const bool cursorAdvanced = cursor && now.cursorOffset && *now.cursorOffset > *cursor;
        return now.focus == Destination::Focus::textField && now.textBeforeCursor &&
               pasteShown(before, *now.textBeforeCursor, text, cursorAdvanced);
    };
}

CopyCause failureCause(Paster::Failure::Code code) {
    switch (code) {
    case Paster::Failure::Code::noEventSource:
        return CopyCause::noEventSource;
    case Paster::Failure::Code::clipboardUnconfirmed:
        return CopyCause::clipboardUnconfirmed;
    case Paster::Failure::Code::untypable:
        return CopyCause::untypable;
    }
    // Reached only with a value outside the listed codes.
    return CopyCause::noEventSource;
}

} // namespace

DictationPaste::Outcome DictationPaste::paste(const std::string& text, bool copyOnly,
                                              const std::optional<Destination>& destination,
                                              std::stop_token stop) const {
    // A caller that stops waiting leaves the job what it needs.
    auto outcome = std::make_shared<Outcome>();
    // The choice is made inside the job, so the frontmost application is looked up when the job
    // runs and not when paste() was called.
    Paster::inTurn([self = *this, text, copyOnly, destination,
                    outcome] { *outcome = self.pasteNow(text, copyOnly, destination); },
                   std::move(stop));
    return *outcome;
}

// Decides in this order: key-down window gone, its application still in front, another application
// in front. Without a destination there is nothing to compare and the words are pasted. The bundle
// ids are optionals, so an unknown one matches only another unknown one.
DictationPaste::Outcome DictationPaste::pasteNow(const std::string& text, bool copyOnly,
                                                 const std::optional<Destination>& destination) const {
    Outcome outcome;
    const auto application = paster_.applications->frontmost();
    outcome.frontmost = application ? application->bundleID : std::nullopt;
    if (destination && DestinationReader::isGone(*destination, destination_)) {
        // Another window of the same application may have taken its place.
        logger_.notice("copied: the key-down window of {} is gone",
                       pub(destination->bundleID.value_or("none")));
        Paster::copy(text, paster_);
        outcome.copied = true;
        outcome.copyCause = CopyCause::keyDownWindowGone;
    } else if (!destination || destination->bundleID == outcome.frontmost) {
        try {
            outcome.receipt =
                Paster::paste(text, copyOnly, paster_, arrivalIn(destination, text, destination_));
            outcome.road = outcome.receipt->road();
            // With copyOnly, typed is set as well, but copied makes confirm() return at once.
            outcome.copied = copyOnly;
            outcome.copyCause = copyOnly ? CopyCause::noTextField : CopyCause::none;
            outcome.typed = true;
        } catch (const Paster::Failure& error) {
            // No keystroke can be sent: the words stay on the clipboard instead of being lost.
            logger_.error("paste failed: {}; copied instead", pub(std::string(error.what())));
            Paster::copy(text, paster_);
            outcome.copied = true;
            outcome.copyCause = failureCause(error.code());
            if (!error.reason().empty()) {
                outcome.copiedBecause = error.reason();
            }
        }
    } else {
        logger_.notice("copied: frontmost {} is not key-down {}", pub(outcome.frontmost.value_or("none")),
                       pub(destination->bundleID.value_or("none")));
        Paster::copy(text, paster_);
        outcome.copied = true;
        outcome.copyCause = CopyCause::otherApplicationInFront;
    }
    // Asked after each of the branches above; without a keyboard the answer is absent, which is
    // not the same as false.
    outcome.portalClipboardShared =
        paster_.keyboard ? paster_.keyboard->portalClipboardShared() : std::nullopt;
    return outcome;
}

void DictationPaste::confirm(Outcome& outcome, const std::string& text,
                             const std::optional<Destination>& destination, std::stop_token stop) const {
    // Words already marked as copied have their cause recorded, so only a real paste is looked
    // into.
    if (!outcome.typed || outcome.copied) {
        return;
    }
    // The receipt is asked first, and its taken or notTaken is final. A missing receipt counts as
    // unknown, which leads on to reading the field.
    switch (outcome.receipt ? outcome.receipt->wait(stop) : Paster::Uptake::unknown) {
    case Paster::Uptake::taken:
        return;
    case Paster::Uptake::notTaken:
        logger_.notice("copied: the application did not take the paste");
        outcome.copied = true;
        outcome.copyCause = CopyCause::pasteNotTaken;
        return;
    case Paster::Uptake::unknown:
        break;
    }
    // Lack of evidence is not taken for a failure: the outcome stays as pasteNow() left it. The
    // test also permits dereferencing destination and its text below.
    if (!lineTellsArrival(destination)) {
        return;
    }
    const PasteCheck check(
        [this] {
            // When the focus is no longer on a text field, no text is returned, so another
            // element's content is not compared.
            const Destination now = DestinationReader::capture(destination_);
            return now.focus == Destination::Focus::textField ? now.textBeforeCursor : std::nullopt;
        },
        paster_.clock);
    const std::string& before = *destination->textBeforeCursor;
    // Text typed key by key lands one character at a time, and keys the desktop dropped leave gaps: only
    // the whole words count as arrived.
    const auto whole = [&before, &text](const std::string& now) {
        return wholeTextShown(before, now, text, DestinationReader::textBeforeCursorLimit);
    };
    // The two failures go on to the copy below. An undecided check returns like a delivered one
    // and changes nothing.
    switch (check.await(before, whole, stop)) {
    case PasteCheck::Outcome::notDelivered:
        logger_.notice("copied: the paste left the field unchanged");
        outcome.copyCause = CopyCause::fieldUnchanged;
        break;
    case PasteCheck::Outcome::partlyDelivered:
        logger_.notice("copied: the field shows only part of the words");
        outcome.copyCause = CopyCause::fieldPartlyChanged;
        break;
    case PasteCheck::Outcome::delivered:
    case PasteCheck::Outcome::unknown:
        return;
    }
    // pasteNow() already runs inside a turn and copies directly; here none is held, so the copy
    // has to take one. The job owns its paster and words in case the caller stops waiting.
    Paster::inTurn([paster = paster_, text] { Paster::copy(text, paster); }, std::move(stop));
    outcome.copied = true;
}

} // namespace tamsel
