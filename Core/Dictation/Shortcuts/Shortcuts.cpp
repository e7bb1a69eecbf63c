/*
 * Reads, checks and stores the shortcuts of both slots in the user defaults. Reading never fails
 * on a malformed value but falls back to the slot's default, and set writes only what refusal lets
 * through. Both writers post the change after storing, so an observer that reads in response finds
 * the new value.
 */
#include "Core/Dictation/Shortcuts/Shortcuts.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/NotificationCenter.h"

namespace tamsel::Shortcuts {
namespace {

constexpr std::string_view offValue = "off";

// A JSON number with a fraction part, even 49.0, is no integer here and gives nullopt.
std::optional<std::int64_t> storedInteger(const nlohmann::json& value) {
    if (!value.is_number_integer()) {
        return std::nullopt;
    }
    // The library converts without a range check: 2^63, held as unsigned, would come out negative.
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    return value.get<std::int64_t>();
}

} // namespace

std::optional<Shortcut> shortcut(Slot slot, platform::UserDefaults& defaults) {
    const std::optional<nlohmann::json> value = defaults.object(slot.defaultsKey());
    if (!value) {
        return slot.defaultShortcut();
    }
    // Any other text falls through to the slot's default, so only this exact word turns a slot
    // off.
    if (value->is_string() && value->get<std::string>() == offValue) {
        return std::nullopt;
    }
    if (value->is_array() && value->size() == 2) {
        const std::optional<std::int64_t> keyCode = storedInteger((*value)[0]);
        const std::optional<std::int64_t> modifiers = storedInteger((*value)[1]);
        // Modifiers are a bit mask: a negative number is no mask at all.
        if (keyCode && modifiers && *modifiers >= 0) {
            return Shortcut::stored(*keyCode, static_cast<std::uint64_t>(*modifiers));
        }
    }
    return slot.defaultShortcut();
}

std::optional<std::string> refusal(const std::optional<Shortcut>& candidate, Slot slot,
                                   platform::UserDefaults& defaults) {
    const std::optional<Shortcut> other = shortcut(slot.other(), defaults);
    // Switching off is refused only when the other slot is off too, which keeps at least one
    // shortcut on.
    if (!candidate) {
        if (!other) {
            return "Keep one shortcut on, or there's no way to dictate.";
        }
        return std::nullopt;
    }
    // The shortcut's own rules come first, so their text wins over the one about a duplicate.
    if (auto own = candidate->refusal(slot)) {
        return own;
    }
    if (other && *other == *candidate) {
        return "That's already the " + std::string(slot.other().name()) + " shortcut.";
    }
    return std::nullopt;
}

std::optional<std::string> set(const std::optional<Shortcut>& candidate, Slot slot,
                               platform::UserDefaults& defaults) {
    if (auto refused = refusal(candidate, slot, defaults)) {
        return refused;
    }
    if (!candidate) {
        defaults.set(slot.defaultsKey(), offValue);
    } else if (*candidate == slot.defaultShortcut()) {
        // Keeping no value lets the slot follow defaultShortcut, just as if it had never been set.
        defaults.removeObject(slot.defaultsKey());
    } else {
        defaults.set(slot.defaultsKey(),
                     nlohmann::json::array({candidate->keyCode(), candidate->modifiers()}));
    }
    platform::NotificationCenter::defaultCenter().post(changed);
    return std::nullopt;
}

void resetAll(platform::UserDefaults& defaults) {
    // Both values go before the single post, so observers don't react to a half-finished reset.
    for (const Slot slot : Slot::allCases) {
        defaults.removeObject(slot.defaultsKey());
    }
    platform::NotificationCenter::defaultCenter().post(changed);
}

} // namespace tamsel::Shortcuts
