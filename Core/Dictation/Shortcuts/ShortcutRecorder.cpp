/*
 * Records one shortcut from live key events and reports it, or a cancel, through callbacks. At
 * most one recorder is active in the process; begin() replaces it, end() clears it, and both
 * announce the change. handle() tracks modifier presses to tell a modifier tapped alone from one
 * held for another key. Reporting does not end the recording; that takes a call to end() or
 * another begin().
 */
#include "Core/Dictation/Shortcuts/ShortcutRecorder.h"

#include <algorithm>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Input/ModifierKeys.h"
#include "Platform/Input/VirtualKeyCodes.h"

namespace tamsel {
namespace {

// Guards only the pointer to the active recorder. It is released before callbacks and
// notifications run, so these may call begin(), end() or active() without deadlock.
std::mutex activeRecorderMutex;

// Returns a reference to the shared slot, so activeRecorderMutex must be held for as long as it is
// used.
std::shared_ptr<ShortcutRecorder>& activeRecorder() {
    static std::shared_ptr<ShortcutRecorder> recorder;
    return recorder;
}

void announceRecorderChange() {
    platform::NotificationCenter::defaultCenter().post(ShortcutRecorder::activeChanged);
}

} // namespace

ShortcutRecorder::ShortcutRecorder(OnKeys onKeys, OnCancel onCancel)
    : onKeys_(std::move(onKeys)), onCancel_(std::move(onCancel)) {}

void ShortcutRecorder::begin(OnKeys onKeys, OnCancel onCancel) {
    auto recorder = std::make_shared<ShortcutRecorder>(std::move(onKeys), std::move(onCancel));
    std::shared_ptr<ShortcutRecorder> previous;
    {
        std::lock_guard lock(activeRecorderMutex);
        previous = std::exchange(activeRecorder(), recorder);
    }
    // The replaced recorder hears that it was cancelled before observers hear of the new one; the
    // local pointer keeps it alive for the call.
    if (previous && previous->onCancel_) {
        previous->onCancel_();
    }
    announceRecorderChange();
}

void ShortcutRecorder::end() {
    {
        std::lock_guard lock(activeRecorderMutex);
        // Ending twice is harmless and posts no second notification.
        if (!activeRecorder()) {
            return;
        }
        activeRecorder().reset();
    }
    announceRecorderChange();
}

std::shared_ptr<ShortcutRecorder> ShortcutRecorder::active() {
    std::lock_guard lock(activeRecorderMutex);
    // The copy keeps the recorder alive for the caller even if end() runs meanwhile.
    return activeRecorder();
}

bool ShortcutRecorder::handle(platform::KeyEventType type, const platform::KeyEvent& event) {
    std::optional<Shortcut> recorded;
    bool cancelled = false;
    bool consumed = true;
    {
        std::lock_guard lock(mutex_);
        if (type == platform::KeyEventType::keyDown) {
            // Any key press rules out a lone modifier: after Ctrl+A is recorded, releasing Ctrl
            // records nothing more.
            loneModifier_.reset();
            // Repeats of a held key are consumed but not recorded again.
            if (!event.autorepeat) {
                // Normalised as a shortcut is: a modifier key alone, or the key with the modifiers it keeps.
                const Shortcut candidate(event.keyCode, event.flags);
                if (candidate.keyCode() == platform::VirtualKeyCodes::escape && candidate.modifiers() == 0) {
                    cancelled = true;
                } else {
                    recorded = candidate;
                }
            }
        } else if (type == platform::KeyEventType::flagsChanged) {
            const platform::ModifierKey* key = platform::modifierKey(event.keyCode);
            if (!key) {
                return false;
            }
            if (event.flags & key->deviceBit) {
                // Only the first modifier down is a candidate. Right Ctrl down and up records
                // Right Ctrl; with Shift pressed in between, neither is recorded.
                loneModifier_ = modifiersDown_ == 0 ? std::optional(event.keyCode) : std::nullopt;
                ++modifiersDown_;
            } else {
                // A modifier already held when recording began is released without a counted
                // press, so the count is kept from going below 0.
                modifiersDown_ = std::max(0, modifiersDown_ - 1);
                if (modifiersDown_ == 0 && loneModifier_ == event.keyCode) {
                    loneModifier_.reset();
                    recorded = Shortcut(event.keyCode, 0);
                }
            }
            // fn would otherwise run the system's own fn action while recording.
            consumed = event.keyCode == platform::VirtualKeyCodes::fn;
        }
    }
    // The callbacks run unlocked: the settings end the recording, or store the shortcut, from them.
    if (cancelled && onCancel_) {
        onCancel_();
    }
    if (recorded && onKeys_) {
        onKeys_(*recorded);
    }
    return consumed;
}

} // namespace tamsel
