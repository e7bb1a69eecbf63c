#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "Platform/Input/AccessibilityTrust.h"
#include "Platform/Input/KeyboardLayout.h"
#include "Platform/Input/SystemShortcuts.h"

namespace platform {

// Trust a test grants or withholds.
class FakeAccessibilityTrust final : public AccessibilityTrust {
public:
    explicit FakeAccessibilityTrust(bool trusted = true) : trusted_(trusted) {}
    bool isTrusted() override { return trusted_; }
    void setTrusted(bool trusted) { trusted_ = trusted; }

private:
    std::atomic<bool> trusted_;
};

// A layout whose keys type what the test says; every other key types nothing.
class FakeKeyboardLayout final : public KeyboardLayout {
public:
    std::optional<std::string> character(std::int64_t keyCode) override;
    void setCharacter(std::int64_t keyCode, std::string text);

private:
    std::mutex mutex_;
    std::map<std::int64_t, std::string> characters_;
};

// Chords a test says other programs hold.
class FakeSystemShortcuts final : public SystemShortcuts {
public:
    bool isTaken(const KeyChord& chord) override;
    void setTaken(const KeyChord& chord, bool taken);

private:
    std::mutex mutex_;
    std::vector<KeyChord> taken_;
};

} // namespace platform
