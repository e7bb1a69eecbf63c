/*
 * Answers keyboard layout and shortcut queries from tables the test fills, each guarded by its
 * object's mutex.
 */
#include "Platform/Testing/FakeInputServices.h"

#include <algorithm>

namespace platform {

std::optional<std::string> FakeKeyboardLayout::character(std::int64_t keyCode) {
    std::lock_guard lock(mutex_);
    const auto found = characters_.find(keyCode);
    if (found == characters_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void FakeKeyboardLayout::setCharacter(std::int64_t keyCode, std::string text) {
    std::lock_guard lock(mutex_);
    characters_[keyCode] = std::move(text);
}

bool FakeSystemShortcuts::isTaken(const KeyChord& chord) {
    std::lock_guard lock(mutex_);
    return std::find(taken_.begin(), taken_.end(), chord) != taken_.end();
}

void FakeSystemShortcuts::setTaken(const KeyChord& chord, bool taken) {
    std::lock_guard lock(mutex_);
    // Erased first so that a chord is stored at most once: after setting it taken twice, clearing
    // it once frees it.
    std::erase(taken_, chord);
    if (taken) {
        taken_.push_back(chord);
    }
}

} // namespace platform
