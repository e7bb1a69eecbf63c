/*
 * Turns key events and desktop shortcut notices into a stream of dictation events for a hold and a
 * toggle shortcut. The key tap calls handle() or handleShortcut(), which update the press state
 * and yield events, and handle() also tells the tap whether to hold the key back from other
 * applications. While a shortcut is being recorded, keys go to the recorder instead. claimKeys()
 * tells the tap in advance which keys to take. mutex_ guards shortcuts and press state;
 * lifecycleMutex_ guards installing and removing the tap and is taken first where both are needed.
 */
#include "Core/Dictation/Shortcuts/Hotkey.h"

#include <algorithm>

#include "Audio/Capture/PermissionRequired.h"
#include "Core/Dictation/Shortcuts/ShortcutKeys.h"
#include "Core/Dictation/Shortcuts/ShortcutRecorder.h"
#include "Core/Dictation/Shortcuts/Shortcuts.h"
#include "Platform/Input/EventFlags.h"
#include "Platform/Input/ModifierKeys.h"
#include "Platform/Input/VirtualKeyCodes.h"

namespace tamsel {
namespace {

using platform::KeyDisposition;
using platform::KeyEventType;

// Whether a key-down is the shortcut: a key that is no modifier, with exactly its modifiers. fn counts
// only for keys that do not carry it by themselves; Caps Lock and the device bits never count.
bool matches(const std::optional<Shortcut>& shortcut, const platform::KeyEvent& event) {
    namespace flags = platform::EventFlags;
    // Modifier keys used alone are turned away here; handleFlagsChanged() deals with them.
    if (!shortcut || shortcut->isModifierKey() || shortcut->keyCode() != event.keyCode) {
        return false;
    }
    const std::uint64_t relevant =
        ShortcutKeys::isInherentFnKey(event.keyCode) ? flags::standardModifiers : flags::modifiersWithFn;
    // Compared for equality after masking: Command with Caps Lock on still matches a Command
    // shortcut, but Command with Shift does not.
    return (event.flags & relevant) == shortcut->modifiers();
}

bool usesFn(const std::optional<Shortcut>& shortcut) {
    // True for fn as one of the modifiers and for the fn key alone.
    return shortcut && ((shortcut->modifiers() & platform::EventFlags::secondaryFn) ||
                        (shortcut->keyCode() == platform::VirtualKeyCodes::fn && shortcut->modifiers() == 0));
}

} // namespace

std::string_view Hotkey::Event::caseName() const {
    switch (value_) {
    case toggled:
        return "toggled";
    case holdPressed:
        return "holdPressed";
    case holdReleased:
        return "holdReleased";
    case holdInterrupted:
        return "holdInterrupted";
    case cancelled:
        return "cancelled";
    }
    return {};
}

std::string Hotkey::Event::description() const {
    if (value_ == toggled) {
        return duringHold_ ? "toggled(duringHold: true)" : "toggled(duringHold: false)";
    }
    return std::string(caseName());
}

Hotkey::Hotkey(std::shared_ptr<platform::KeyTap> tap, std::shared_ptr<platform::AccessibilityTrust> trust,
               platform::UserDefaults& defaults)
    : Hotkey(std::move(tap), std::move(trust), defaults, platform::AsyncStream<Event>::makeStream()) {}

Hotkey::Hotkey(std::shared_ptr<platform::KeyTap> tap, std::shared_ptr<platform::AccessibilityTrust> trust,
               platform::UserDefaults& defaults, EventChannel channel)
    : tap_(std::move(tap)), trust_(std::move(trust)), defaults_(defaults), events_(std::move(channel.first)),
      continuation_(std::move(channel.second)), hold_(Shortcuts::shortcut(Shortcuts::Slot::hold, defaults)),
      toggle_(Shortcuts::shortcut(Shortcuts::Slot::toggle, defaults)) {
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    platform::NotificationCenter& workspace = platform::NotificationCenter::workspace();
    observations_.push_back(center.addObserver(std::string(Shortcuts::changed), [this] { reload(); }));
    observations_.push_back(center.addObserver(std::string(ShortcutRecorder::activeChanged), [this] {
        std::lock_guard lock(mutex_);
        claimKeys();
    }));
    // The tap may have become invalid during sleep or while another user's session was active, so
    // it is checked on return.
    observations_.push_back(
        workspace.addObserver(std::string(platform::workspaceDidWakeNotification), [this] { verify(); }));
    observations_.push_back(workspace.addObserver(
        std::string(platform::workspaceSessionDidBecomeActiveNotification), [this] { verify(); }));
}

Hotkey::~Hotkey() {
    // The observers and the tap's callbacks use this object, so both are ended before the stream
    // is finished. mutex_ is not held while the tap stops, since its callbacks take that lock.
    observations_.clear();
    {
        std::lock_guard lifecycle(lifecycleMutex_);
        tap_->stop();
        tapInstalled_ = false;
    }
    continuation_.finish();
}

void Hotkey::install() {
    std::lock_guard lifecycle(lifecycleMutex_);
    installTap();
}

// The caller holds lifecycleMutex_. Split from install() so that verify(), which already holds it,
// can install as well.
void Hotkey::installTap() {
    if (tapInstalled_) {
        return;
    }
    {
        // The claims go first, so that the tap holds back the shortcuts from its first event on.
        std::lock_guard lock(mutex_);
        claimKeys();
    }
    // Missing trust and a tap that fails to start end in the same exception, and tapInstalled_
    // stays false, so install() can be called again.
    if (!trust_->isTrusted() ||
        !tap_->start(
            [this](KeyEventType type, const platform::KeyEvent& event) { return handle(type, event); },
            [this](const std::string& id, bool pressed) { handleShortcut(id, pressed); })) {
        throw PermissionRequired(Permission::accessibility);
    }
    tapInstalled_ = true;
    // Set by the first success and not cleared again: from then on verify() repairs the tap, and
    // after a failed repair it tries again at the next wake or session change.
    wanted_ = true;
}

void Hotkey::verify() {
    std::lock_guard lifecycle(lifecycleMutex_);
    if (!wanted_) {
        return;
    }
    if (tapInstalled_ && tap_->isValid()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // Key-ups may have been missed while the tap was dead. An entry left over would swallow
        // the release of a later press that had been passed on.
        swallowedKeys_.clear();
    }
    // Ends a hold whose release may have been missed. It takes mutex_ itself, hence the closed
    // block above.
    reload();
    tap_->stop();
    tapInstalled_ = false;
    try {
        installTap();
        logger_.notice("hotkey tap repaired: was invalid");
    } catch (const PermissionRequired&) {
        logger_.error("hotkey tap could not be rebuilt: Accessibility is not granted");
    }
}

bool Hotkey::listening() const {
    std::lock_guard lock(mutex_);
    return listening_;
}

void Hotkey::setListening(bool listening) {
    std::lock_guard lock(mutex_);
    listening_ = listening;
    claimKeys();
}

void Hotkey::reload() {
    // The defaults are read before locking, so mutex_ is held just for the swap.
    std::optional<Shortcut> hold = Shortcuts::shortcut(Shortcuts::Slot::hold, defaults_);
    std::optional<Shortcut> toggle = Shortcuts::shortcut(Shortcuts::Slot::toggle, defaults_);
    std::lock_guard lock(mutex_);
    hold_ = std::move(hold);
    toggle_ = std::move(toggle);
    // The new shortcut may have another key, so the old key's release could no longer end the
    // hold. It ends here as interrupted, unless its end was already reported.
    if (holdDown_) {
        holdDown_ = false;
        if (!interrupted_) {
            yield(Event::holdInterrupted);
        }
    }
    claimKeys();
    tap_->bindingsChanged();
}

// The caller holds mutex_. Run after each change to the shortcuts, to listening or to the
// recorder's activity, as the claim is derived from these.
void Hotkey::claimKeys() {
    platform::SwallowedKeys keys;
    for (const std::optional<Shortcut>& shortcut : {hold_, toggle_}) {
        if (shortcut && !shortcut->isModifierKey()) {
            platform::KeyChord chord{shortcut->keyCode(), shortcut->modifiers()};
            // Hold and toggle may be the same chord, which is claimed once.
            if (std::find(keys.chords.begin(), keys.chords.end(), chord) == keys.chords.end()) {
                keys.chords.push_back(chord);
            }
        }
    }
    keys.escape = listening_;
    keys.keyboard = ShortcutRecorder::active() != nullptr;
    // An unchanged claim is not sent to the tap again.
    if (claimed_ == keys) {
        return;
    }
    claimed_ = keys;
    tap_->swallow(std::move(keys));
}

// Called with mutex_ held, so events enter the stream in the order in which the press state
// changed.
void Hotkey::yield(Event event) {
    continuation_.yield(event);
}

void Hotkey::pressHold() {
    // A second press without a release between them is no new hold.
    if (holdDown_) {
        return;
    }
    holdDown_ = true;
    interrupted_ = false;
    yield(Event::holdPressed);
}

void Hotkey::releaseHold() {
    if (!holdDown_) {
        return;
    }
    holdDown_ = false;
    // An interrupted hold already had its end reported. Hold, another key, release yields
    // holdPressed and holdInterrupted, and nothing for the release.
    if (!interrupted_) {
        yield(Event::holdReleased);
    }
}

void Hotkey::pressToggle() {
    // Pressing toggle during a hold takes the hold over: the event says so, and the later release
    // yields nothing. A second toggle in the same hold counts as a plain one, since interrupted_
    // is set by then.
    if (holdDown_ && !interrupted_) {
        interrupted_ = true;
        yield(Event::toggledDuringHold(true));
    } else {
        yield(Event::toggledDuringHold(false));
    }
}

void Hotkey::enterRecording() {
    // Reports once per recording, however many events arrive during it. A running hold is dropped
    // without an event of its own, as cancelled covers it.
    if (!recording_) {
        recording_ = true;
        holdDown_ = false;
        yield(Event::cancelled);
    }
}

bool Hotkey::isSwallowedKey(std::int64_t keyCode) const {
    return std::find(swallowedKeys_.begin(), swallowedKeys_.end(), keyCode) != swallowedKeys_.end();
}

bool Hotkey::removeSwallowedKey(std::int64_t keyCode) {
    return std::erase(swallowedKeys_, keyCode) > 0;
}

void Hotkey::addSwallowedKey(std::int64_t keyCode) {
    if (!isSwallowedKey(keyCode)) {
        swallowedKeys_.push_back(keyCode);
    }
}

KeyDisposition Hotkey::handle(KeyEventType type, const platform::KeyEvent& event) {
    if (const std::shared_ptr<ShortcutRecorder> recorder = ShortcutRecorder::active()) {
        {
            std::lock_guard lock(mutex_);
            enterRecording();
        }
        // Unlocked: the recorder's callbacks may store the shortcut, and the change notice reloads it here.
        const bool consumed = recorder->handle(type, event);
        std::lock_guard lock(mutex_);
        // Remembered so that a key still down when the recording ends has its repeats and its
        // release swallowed too.
        if (type == KeyEventType::keyDown && consumed) {
            addSwallowedKey(event.keyCode);
        } else if (type == KeyEventType::keyUp) {
            removeSwallowedKey(event.keyCode);
        }
        return consumed ? KeyDisposition::swallow : KeyDisposition::pass;
    }
    std::lock_guard lock(mutex_);
    // Outside a recording again, so the next one reports cancelled anew.
    recording_ = false;
    switch (type) {
    case KeyEventType::keyUp:
        return handleKeyUp(event);
    case KeyEventType::flagsChanged:
        return handleFlagsChanged(event);
    default:
        return handleKeyDown(event);
    }
}

void Hotkey::handleShortcut(const std::string& id, bool pressed) {
    const std::optional<Shortcuts::Slot> slot = Shortcuts::Slot::fromRawValue(id);
    std::lock_guard lock(mutex_);
    // A recording takes keys, which a desktop that fires the shortcuts never tells: no shortcut acts
    // meanwhile.
    if (ShortcutRecorder::active()) {
        enterRecording();
        return;
    }
    recording_ = false;
    if (!slot) {
        return;
    }
    // Toggle acts on the press and ignores the release; hold needs both. No keys are remembered
    // here, because no key event comes with the notice.
    if (*slot == Shortcuts::Slot::toggle) {
        if (toggle_ && pressed) {
            pressToggle();
        }
    } else if (hold_) {
        if (pressed) {
            pressHold();
        } else {
            releaseHold();
        }
    }
}

KeyDisposition Hotkey::handleKeyUp(const platform::KeyEvent& event) {
    // A release is held back only if its press was, so other applications see whole pairs.
    if (!removeSwallowedKey(event.keyCode)) {
        return KeyDisposition::pass;
    }
    // Modifiers are not compared: with a hold on Command and Space, letting go of Command first
    // changes nothing, and the release of Space still ends the hold.
    if (hold_ && !hold_->isModifierKey() && event.keyCode == hold_->keyCode()) {
        releaseHold();
    }
    return KeyDisposition::swallow;
}

KeyDisposition Hotkey::handleFlagsChanged(const platform::KeyEvent& event) {
    if (hold_ && hold_->isModifierKey() && event.keyCode == hold_->keyCode()) {
        // The device bit tells this very key from its twin on the other side.
        const bool pressed = (event.flags & platform::modifierKey(hold_->keyCode())->deviceBit) != 0;
        if (pressed) {
            pressHold();
        } else {
            releaseHold();
        }
    }
    if (event.keyCode != platform::VirtualKeyCodes::fn) {
        return KeyDisposition::pass;
    }
    // A modifier key by itself can act only as the hold in this path, so for the toggle just the
    // fn modifier counts. Other modifiers are passed on, as applications need them for their own
    // shortcuts.
    return usesFn(hold_) || (toggle_ && (toggle_->modifiers() & platform::EventFlags::secondaryFn))
               ? KeyDisposition::swallow
               : KeyDisposition::pass;
}

KeyDisposition Hotkey::handleKeyDown(const platform::KeyEvent& event) {
    if (isSwallowedKey(event.keyCode)) {
        // Tested before the interruption below, so that repeats of the held shortcut key do not
        // interrupt its own hold. A fresh press of a remembered key means its release was missed,
        // and the entry is dropped.
        if (event.autorepeat) {
            return KeyDisposition::swallow;
        }
        removeSwallowedKey(event.keyCode);
    }
    // Toggle is tried first and wins if both slots have the same chord.
    if (matches(toggle_, event)) {
        addSwallowedKey(event.keyCode);
        // A repeat can arrive here when the modifiers were added while the key was already down.
        // It is swallowed but starts nothing.
        if (!event.autorepeat) {
            pressToggle();
        }
        return KeyDisposition::swallow;
    }
    if (matches(hold_, event)) {
        addSwallowedKey(event.keyCode);
        if (!event.autorepeat) {
            pressHold();
        }
        return KeyDisposition::swallow;
    }
    // Another key during a hold means the user is typing a combination, so the hold ends and the
    // key is passed on. This comes before the Escape test: Escape during an uninterrupted hold
    // yields holdInterrupted, not cancelled.
    if (holdDown_ && !interrupted_) {
        interrupted_ = true;
        yield(Event::holdInterrupted);
        return KeyDisposition::pass;
    }
    if (event.keyCode == platform::VirtualKeyCodes::escape && listening_) {
        yield(Event::cancelled);
        return KeyDisposition::swallow;
    }
    return KeyDisposition::pass;
}

} // namespace tamsel
