#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Input/TextRoad.h"

namespace platform {
template <class T> class OneShot;
class Pasteboard;
class RunningApplications;
class SyntheticKeyboard;
struct XwaylandRoad;
} // namespace platform

namespace tamsel::Paster {

// The paste keystroke cannot be sent (no display, or it takes no synthetic keys), the clipboard the
// window pastes from was not seen to hold the text, or a keyboard that must type the text cannot.
class Failure : public platform::Error {
public:
    enum class Code { noEventSource, clipboardUnconfirmed, untypable };

    // `reason`: for the user, why no keystroke can be sent, where the keyboard knows.
    explicit Failure(Code code, std::string reason = {});
    Code code() const { return code_; }
    const std::string& reason() const { return reason_; }

private:
    Code code_;
    std::string reason_;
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
    // Written and typed into in place of the clipboard and the keyboard above while it has the focus, with
    // the chord of its own window in front, the earlier contents read from and put back on its clipboard;
    // none outside Xwayland in a Wayland session.
    std::shared_ptr<const platform::XwaylandRoad> xwayland;

    static Services installed();
};

// What the application in front did with the text of a paste.
enum class Uptake {
    // It took the text from the clipboard (or the primary selection it pastes).
    taken,
    // It did not within a few seconds: the text stays where the paste put it.
    notTaken,
    // The clipboard cannot tell, nothing is put back, or another program wrote to it first.
    unknown,
};

// Tells the road one paste's text took, and, once, what became of it. Thread-safe; wait elsewhere than
// on the clipboard's application thread, which answers the application's request for the text.
class Receipt {
public:
    // Told at once.
    Receipt(Uptake uptake, platform::TextRoad road);
    Receipt(std::shared_ptr<platform::OneShot<Uptake>> outcome, platform::TextRoad road);

    platform::TextRoad road() const { return road_; }
    bool isKnown() const;
    // Blocks until it is known; unknown when `stop` is requested first.
    Uptake wait(std::stop_token stop = {}) const;

private:
    std::shared_ptr<platform::OneShot<Uptake>> outcome_;
    platform::TextRoad road_;
};

// Whether the words of a paste show in the field they were typed into, read now.
using Arrival = std::function<bool()>;

// Puts the text on the clipboard and types the frontmost application's paste chord (PasteChord) into
// it; for a terminal that pastes the primary selection, the text goes there too. Unless
// `keepOnClipboard`, the text goes on as a transient entry and the earlier contents come back once the
// application has taken the text, and no sooner than 0.2 s after the keystroke; the primary selection
// comes back the same way in either case. A selection another program wrote to meanwhile is left as it
// is. An application busy when the keystroke arrives takes the text late; one that has not taken it
// within a few seconds never pasted it, and the text stays, so that a late paste is never of the earlier
// contents. Where the clipboard cannot tell, the earlier contents come back 0.2 s after the keystroke.
// Given `arrived`, for a field whose text can be read, the text counts as taken only once the field
// shows it too: an application may fetch the clipboard as the keystroke arrives and read it again when
// it handles the paste (a browser whose page is busy). Returns once the keystroke is sent, with the
// receipt and its road; empty text does nothing (and tells it copied only). A keyboard that types any
// text (a Wayland compositor's) types it instead, leaving the clipboard alone unless `keepOnClipboard`,
// and the receipt cannot tell. A window of the app's own Xwayland whose keys can be sent gets the paste
// through that server's clipboard and keys, whatever the keyboard above types. A text that a paste lands
// sooner than the keyboard types it (SyntheticKeyboard::pastesSooner) goes on that server's clipboard
// where the compositor hands it on to its Wayland windows, and the keyboard sends the chord once the
// compositor has taken it over; where it does not, the clipboard comes back and the keyboard types the
// text. Throws Failure before touching the clipboard when no keystroke can be sent or the keyboard that
// must type the text cannot, and after putting the clipboard back when it does not read back the text.
Receipt paste(const std::string& text, bool keepOnClipboard, const Services& services = Services::installed(),
              Arrival arrived = {});

// Replaces the clipboard by the text, as an ordinary entry; empty text does nothing.
void copy(const std::string& text, const Services& services = Services::installed());

// Runs `job` on the deliveries' own thread once every job handed in before it has run, and waits for it;
// throws what the job threw. So one dictation's words never overtake another's, and the application's
// thread never waits on a keyboard that types key by key or on a desktop's permission prompt (the Qt
// clipboard's calls are carried to that thread, and back, as it turns). Once `stop` is requested first
// it throws platform::CancellationError, and the job still runs in its turn: it owns what it uses.
void inTurn(std::function<void()> job, std::stop_token stop = {});

// Returns once every job handed in and every restore that pastes started has run, for a process about to
// end.
void waitForRestores();

} // namespace tamsel::Paster
