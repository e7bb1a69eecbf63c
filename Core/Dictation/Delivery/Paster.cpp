#include "Core/Dictation/Delivery/Paster.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

#include "Core/Dictation/Delivery/PasteChord.h"
#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Concurrency/HelperThreads.h"
#include "Platform/Concurrency/OneShot.h"
#include "Platform/Concurrency/SerialQueue.h"
#include "Platform/Foundation/CancellationError.h"
#include "Platform/Input/EventFlags.h"
#include "Platform/Input/KeysymChord.h"
#include "Platform/Input/Pasteboard.h"
#include "Platform/Input/SyntheticKeyboard.h"
#include "Platform/Input/XwaylandRoad.h"
#include "Platform/Log/Logger.h"

namespace tamsel::Paster {
namespace {

using namespace std::chrono_literals;

constexpr auto restoreDelay = 200ms;
// How long an application that was busy when the keystroke arrived has to take the text: a paste it takes
// later still finds it there, never the earlier contents.
constexpr auto takePatience = 3s;
// How often the clipboard is asked meanwhile; the question costs nothing.
constexpr auto takePoll = 10ms;
// How often a field that may show the text is read once the text was taken: a read asks the application.
constexpr auto arrivalPoll = 25ms;
// A compositor that serves its Xwayland the session's clipboard takes that server's over this soon after
// the session's changes; one that has not does not serve it now.
constexpr auto handOnPatience = 500ms;
// mutter takes the clipboard of its Xwayland over within a few milliseconds of a write there: one
// that has not within this long, busy as it may be, does not, and the words are typed instead.
constexpr auto takeOverPatience = 2s;

// The deliveries run one at a time, and the restores they start beside them. Deliveries go first at the
// process's end, since a delivery still queued starts a restore.
struct DeliveryThreads {
    platform::HelperThreads restores;
    platform::SerialQueue deliveries;
};

DeliveryThreads& deliveryThreads() {
    static DeliveryThreads threads;
    return threads;
}

platform::HelperThreads& restores() {
    return deliveryThreads().restores;
}

void setType(platform::PasteboardItem& item, const std::string& type, std::string data) {
    if (std::string* existing = item.data(type)) {
        *existing = std::move(data);
    } else {
        item.types.emplace_back(type, std::move(data));
    }
}

// Marks a write that clipboard histories should not keep.
void markTransient(platform::PasteboardItem& item) {
    setType(item, transientType, "");
    setType(item, passwordManagerHintType, "secret");
}

// The earlier contents go back as they were: every format with its data, and no mark they did not have,
// which would keep them from the user's clipboard history.
void restore(platform::Pasteboard& pasteboard, const std::vector<platform::PasteboardItem>& snapshot) {
    pasteboard.write(snapshot);
}

PasteChord frontmostChord(platform::RunningApplications& applications) {
    const std::optional<platform::RunningApplication> frontmost = applications.frontmost();
    return PasteChord::forApplication(frontmost ? frontmost->bundleID : std::nullopt);
}

// A selection the paste wrote to, its change count after that write, and the earlier contents, read from
// and put back on `earlier`: the selection itself, or the session's clipboard that it is a copy of, with
// the copy's own earlier contents beside.
struct Written {
    std::shared_ptr<platform::Pasteboard> selection;
    std::vector<platform::PasteboardItem> snapshot;
    std::int64_t changeCount = 0;
    std::shared_ptr<platform::Pasteboard> earlier;
    std::vector<platform::PasteboardItem> copySnapshot;
};

// A copy holds only the formats its server knows, some converted (Xwayland's gets text in Latin-1 or
// under X's names): the earlier contents are read where they are whole, and the compositor hands them on
// to the copy again as it did before.
Written write(std::shared_ptr<platform::Pasteboard> selection, const platform::PasteboardItem& item,
              std::shared_ptr<platform::Pasteboard> copyOf = nullptr) {
    std::shared_ptr<platform::Pasteboard> earlier = copyOf ? std::move(copyOf) : selection;
    Written written{selection, earlier->items(), 0, earlier,
                    earlier != selection ? selection->items() : std::vector<platform::PasteboardItem>{}};
    selection->write({item});
    written.changeCount = selection->changeCount();
    return written;
}

// Someone copied or selected meanwhile: what they did stays.
void restoreUnlessChanged(std::optional<Written>& written, platform::Clock& clock) {
    if (!written || written->selection->changeCount() != written->changeCount) {
        return;
    }
    restore(*written->earlier, written->snapshot);
    if (written->earlier == written->selection) {
        return;
    }
    // A compositor serves the copy the session's clipboard only while one of its windows has the keyboard
    // (KWin): where it has not taken the copy over, the copy would go on holding the paste's text, and
    // gets its own earlier contents back. Written while the compositor serves it, they would come back to
    // the session's in the copy's fewer formats.
    const platform::Clock::TimePoint deadline = clock.now() + handOnPatience;
    while (written->selection->changeCount() == written->changeCount && clock.now() < deadline) {
        clock.sleepUntil(std::min(clock.now() + takePoll, deadline));
    }
    if (written->selection->changeCount() == written->changeCount) {
        restore(*written->selection, written->copySnapshot);
    }
}

// Whether the focused window is an X client of the app's own Xwayland whose keys can be sent; the first
// time, the log says which road that window takes.
bool throughXwayland(const Services& services) {
    const auto& xwayland = services.xwayland;
    if (!xwayland || !xwayland->keyboard->isAvailable() || !xwayland->hasFocus()) {
        return false;
    }
    static std::once_flag logged;
    std::call_once(logged, [] {
        platform::Logger("com.tamselvoice", "paste")
            .notice("xwayland paste road: dictation into an X client of the app's Xwayland is pasted through "
                    "that server's clipboard, which the window reads, with XTest keys");
    });
    return true;
}

// Whether the text of a write numbered `changeCount` was taken, as its clipboard tells; nullopt where it
// cannot.
using TakeCheck = std::function<std::optional<bool>(std::int64_t changeCount)>;

// The selections one paste put its text in, to put back once the application has taken the text from
// the one its chord pastes.
struct PendingRestore {
    std::shared_ptr<platform::Clock> clock;
    std::optional<Written> clipboard;
    std::optional<Written> primary;
    bool pastesPrimary = false;
    platform::Clock::TimePoint keystroke;
    // Given, the field is read once the text was taken, until it shows the text.
    Arrival arrived;
    // Given, tells the takes of the clipboard's text in place of the clipboard itself.
    TakeCheck clipboardTaken;
    bool takenOnce = false;
    // Before a take is seen, the field is read this seldom.
    platform::Clock::TimePoint nextArrivalRead{};

    const std::optional<Written>& watched() const { return pastesPrimary ? primary : clipboard; }

    // What the application has done with the text so far; nullopt while it may still take it.
    std::optional<Uptake> uptake() {
        const std::optional<Written>& selection = watched();
        if (!selection) {
            return Uptake::unknown;
        }
        if (selection->selection->changeCount() != selection->changeCount) {
            return Uptake::unknown;
        }
        const std::optional<bool> taken = !pastesPrimary && clipboardTaken
                                              ? clipboardTaken(selection->changeCount)
                                              : selection->selection->textTaken(selection->changeCount);
        if (!taken) {
            return Uptake::unknown;
        }
        if (*taken) {
            takenOnce = true;
            if (!arrived || arrived()) {
                return Uptake::taken;
            }
        } else if (arrived && clock->now() >= nextArrivalRead) {
            // A desktop that serves the paste from a copy of its own (mutter, to the X clients of its
            // Xwayland, the app's own window among them) shows no take: the field showing the words is one.
            nextArrivalRead = clock->now() + arrivalPoll;
            if (arrived()) {
                return Uptake::taken;
            }
        }
        return clock->now() >= keystroke + takePatience ? std::optional(Uptake::notTaken) : std::nullopt;
    }

    void run(platform::OneShot<Uptake>& outcome) {
        std::optional<Uptake> uptake = this->uptake();
        while (!uptake) {
            const auto poll = takenOnce && arrived ? arrivalPoll : takePoll;
            clock->sleepUntil(std::min(clock->now() + poll, keystroke + takePatience));
            uptake = this->uptake();
        }
        outcome.deliver(*uptake);
        if (*uptake == Uptake::notTaken) {
            return;
        }
        clock->sleepUntil(keystroke + restoreDelay);
        restoreUnlessChanged(clipboard, *clock);
        restoreUnlessChanged(primary, *clock);
    }
};

// One paste's way in: the clipboard the text goes on (and the session's, where that one is a copy of it),
// the keys that send the chord, the applications whose front one names the chord, and the road's name.
struct PasteRoad {
    std::shared_ptr<platform::Pasteboard> pasteboard;
    std::shared_ptr<platform::Pasteboard> copyOf;
    std::shared_ptr<platform::SyntheticKeyboard> keyboard;
    platform::RunningApplications* applications = nullptr;
    platform::TextRoad name = platform::TextRoad::x11Paste;
    // Given, the chord goes only once it tells that the window in front can paste the write numbered
    // `changeCount`; where it does not, nothing is sent and the clipboard comes back.
    std::function<bool(std::int64_t changeCount)> handedOn;
    TakeCheck taken;
};

// Puts the text on the road's clipboard and sends the chord; nullopt where the road's hand-on did not
// happen, with the clipboard back as it was.
std::optional<Receipt> pasteThrough(const PasteRoad& road, const std::string& text, bool keepOnClipboard,
                                    const Services& services, Arrival arrived) {
    const PasteChord chord = frontmostChord(*road.applications);
    platform::PasteboardItem item;
    item.types.emplace_back(platform::Pasteboard::plainTextType, text);
    if (!keepOnClipboard) {
        markTransient(item);
    }
    std::optional<Written> clipboard = write(road.pasteboard, item, road.copyOf);
    // A clipboard that reads back otherwise is not the one the window pastes from: the keystroke would
    // paste whatever that one holds.
    if (road.pasteboard->readsBack(text) == false) {
        restoreUnlessChanged(clipboard, *services.clock);
        throw Failure(Failure::Code::clipboardUnconfirmed);
    }
    if (road.handedOn && !road.handedOn(clipboard->changeCount)) {
        restoreUnlessChanged(clipboard, *services.clock);
        return std::nullopt;
    }
    std::optional<Written> primary;
    if (chord.pastesPrimarySelection && services.primarySelection) {
        platform::PasteboardItem selected;
        selected.types.emplace_back(platform::Pasteboard::plainTextType, text);
        markTransient(selected);
        primary = write(services.primarySelection, selected);
    }

    road.keyboard->type(
        {chord.key == PasteChord::Key::insert ? platform::Keysyms::insert : platform::Keysyms::v,
         chord.modifiers});
    if (keepOnClipboard) {
        clipboard.reset();
    }
    if (!clipboard && !primary) {
        return Receipt(Uptake::unknown, road.name);
    }
    PendingRestore pending{
        services.clock,        std::move(clipboard), std::move(primary), chord.pastesPrimarySelection,
        services.clock->now(), std::move(arrived),   road.taken};
    auto outcome = std::make_shared<platform::OneShot<Uptake>>();
    restores().run([pending = std::move(pending), outcome]() mutable { pending.run(*outcome); });
    return Receipt(outcome, road.name);
}

// A long text that the keyboard would type key by key, for a Wayland window, where the app's Xwayland's
// clipboard is handed on to the compositor's Wayland windows and the portal's own is not shared (GNOME):
// pasted from that server's clipboard with the keyboard's chord once the compositor has taken it over.
// The chord is the application's in front: a window that no accessibility bus shows (foot) could take
// Ctrl+V as a key of its own, and gets the text typed.
std::optional<PasteRoad> handedOnRoad(const Services& services, const std::string& text) {
    const auto& xwayland = services.xwayland;
    if (!xwayland || !xwayland->awaitHandOn || services.keyboard->portalClipboardShared() != false ||
        !services.keyboard->pastesSooner(text) || !services.applications ||
        !services.applications->frontmost()) {
        return std::nullopt;
    }
    const auto awaitHandOn = xwayland->awaitHandOn;
    return PasteRoad{
        xwayland->pasteboard, nullptr, services.keyboard, services.applications.get(),
        platform::TextRoad::xwaylandClipboardPaste,
        [awaitHandOn](std::int64_t changeCount) { return awaitHandOn(changeCount, 1, takeOverPatience); },
        // Read once to take it over, the text is read again for the window's paste.
        [awaitHandOn](std::int64_t changeCount) {
            return std::optional<bool>(awaitHandOn(changeCount, 2, std::chrono::milliseconds(0)));
        }};
}

} // namespace

Receipt::Receipt(Uptake uptake, platform::TextRoad road)
    : outcome_(std::make_shared<platform::OneShot<Uptake>>()), road_(road) {
    outcome_->deliver(uptake);
}

Receipt::Receipt(std::shared_ptr<platform::OneShot<Uptake>> outcome, platform::TextRoad road)
    : outcome_(std::move(outcome)), road_(road) {}

bool Receipt::isKnown() const {
    return outcome_->isDelivered();
}

Uptake Receipt::wait(std::stop_token stop) const {
    return outcome_->wait(std::move(stop)).value_or(Uptake::unknown);
}

Failure::Failure(Code code, std::string reason)
    : platform::Error(code == Code::noEventSource ? "The keyboard event source could not be created."
                      : code == Code::untypable
                          ? "The keyboard cannot type the text: a character is missing from the user's "
                            "layout, or its keys stopped going out."
                          : "The clipboard did not read back the text."),
      code_(code), reason_(std::move(reason)) {}

Services Services::installed() {
    return {platform::Pasteboard::installed(),
            platform::SyntheticKeyboard::installed(),
            platform::RunningApplications::installed(),
            platform::ContinuousClock::shared(),
            platform::Pasteboard::installedPrimarySelection(),
            platform::XwaylandRoad::installed()};
}

Receipt paste(const std::string& text, bool keepOnClipboard, const Services& services, Arrival arrived) {
    if (text.empty()) {
        return Receipt(Uptake::unknown, platform::TextRoad::copiedOnly);
    }
    // A window of the app's own Xwayland reads that server's clipboard, the compositor's copy of the
    // session's, and takes its keys. The earlier contents go back where they were read from: the session's
    // own where the road names it, else that server's.
    const bool xwayland = throughXwayland(services);
    const auto& pasteboard = xwayland ? services.xwayland->pasteboard : services.pasteboard;
    const auto& keyboard = xwayland ? services.xwayland->keyboard : services.keyboard;
    if (!keyboard->isAvailable()) {
        throw Failure(Failure::Code::noEventSource, keyboard->unavailableReason());
    }
    if (!xwayland) {
        if (const std::optional<PasteRoad> road = handedOnRoad(services, text)) {
            if (std::optional<Receipt> receipt =
                    pasteThrough(*road, text, keepOnClipboard, services, arrived)) {
                return *receipt;
            }
            platform::Logger("com.tamselvoice", "paste")
                .notice("the compositor did not take the clipboard of the app's Xwayland over: a long "
                        "text is typed key by key");
        }
    }
    // A keyboard that types any text leaves the clipboard alone: nothing to restore, nothing stale to paste.
    const platform::SyntheticKeyboard::TextTyping typing = keyboard->typeText(text);
    switch (typing) {
    case platform::SyntheticKeyboard::TextTyping::typed:
    case platform::SyntheticKeyboard::TextTyping::committed:
        if (keepOnClipboard) {
            copy(text, services);
        }
        return Receipt(Uptake::unknown, typing == platform::SyntheticKeyboard::TextTyping::committed
                                            ? platform::TextRoad::inputMethodCommit
                                            : keyboard->typingRoad());
    case platform::SyntheticKeyboard::TextTyping::cannotType:
        throw Failure(Failure::Code::untypable);
    case platform::SyntheticKeyboard::TextTyping::notTyped:
        break;
    }
    // The X client's chord comes from its own window, as in an X11 session: an X terminal shows itself to
    // no accessibility bus.
    const PasteRoad road{pasteboard,
                         xwayland ? services.xwayland->sessionClipboard : nullptr,
                         keyboard,
                         xwayland ? services.xwayland->applications.get() : services.applications.get(),
                         xwayland ? platform::TextRoad::xwaylandPaste : pasteboard->pasteRoad(),
                         {},
                         {}};
    return *pasteThrough(road, text, keepOnClipboard, services, std::move(arrived));
}

void copy(const std::string& text, const Services& services) {
    if (text.empty()) {
        return;
    }
    platform::PasteboardItem item;
    item.types.emplace_back(platform::Pasteboard::plainTextType, text);
    services.pasteboard->write({item});
}

void inTurn(std::function<void()> job, std::stop_token stop) {
    platform::SerialQueue& deliveries = deliveryThreads().deliveries;
    if (deliveries.isCurrent()) {
        job();
        return;
    }
    auto done = std::make_shared<platform::OneShot<bool>>();
    deliveries.async([job = std::move(job), done] {
        try {
            job();
            done->deliver(true);
        } catch (...) {
            done->fail(std::current_exception());
        }
    });
    if (!done->wait(std::move(stop))) {
        throw platform::CancellationError();
    }
}

void waitForRestores() {
    deliveryThreads().deliveries.sync([] {});
    restores().waitForAll();
}

} // namespace tamsel::Paster
