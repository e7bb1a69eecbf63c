/*
 * Holds the process-wide keyboard and the base class's answers for keyboards that only type
 * chords. Such a keyboard has to supply isAvailable and type; by default it types no text, so
 * typeText reports notTyped and the caller pastes instead.
 */
#include "Platform/Input/SyntheticKeyboard.h"

#include "Platform/Foundation/ProviderSlot.h"

namespace platform {
namespace {

class NoSyntheticKeyboard final : public SyntheticKeyboard {
public:
    bool isAvailable() override { return false; }
    // Drops the chord without a word, so a caller that needs to know whether keys go out has to
    // ask isAvailable first.
    void type(const KeysymChord&) override {}
};

ProviderSlot<SyntheticKeyboard>& syntheticKeyboardSlot() {
    static ProviderSlot<SyntheticKeyboard> slot(std::make_shared<NoSyntheticKeyboard>());
    return slot;
}

} // namespace

SyntheticKeyboard::TextTyping SyntheticKeyboard::typeText(const std::string&) {
    return TextTyping::notTyped;
}

bool SyntheticKeyboard::pastesSooner(const std::string&) {
    return false;
}

TextRoad SyntheticKeyboard::typingRoad() const {
    return TextRoad::virtualKeyboardTyping;
}

std::string SyntheticKeyboard::unavailableReason() {
    return {};
}

std::optional<bool> SyntheticKeyboard::portalClipboardShared() {
    return std::nullopt;
}

std::shared_ptr<SyntheticKeyboard> SyntheticKeyboard::installed() {
    return syntheticKeyboardSlot().current();
}

void SyntheticKeyboard::install(std::shared_ptr<SyntheticKeyboard> keyboard) {
    syntheticKeyboardSlot().install(std::move(keyboard));
}

} // namespace platform
