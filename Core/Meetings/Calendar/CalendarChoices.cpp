/*
 * Keeps one true or false per calendar in a single object in the user defaults. A stored value of
 * the wrong shape counts as no choice when read and gives way to a fresh object when written.
 */
#include "Core/Meetings/Calendar/CalendarChoices.h"

#include <nlohmann/json.hpp>

namespace tamsel::CalendarChoices {

bool included(std::string_view calendarID, bool fallback, platform::UserDefaults& defaults) {
    const std::optional<nlohmann::json> choices = defaults.object(includedKey);
    if (!choices || !choices->is_object()) {
        return fallback;
    }
    const auto choice = choices->find(calendarID);
    if (choice == choices->end() || !choice->is_boolean()) {
        return fallback;
    }
    return choice->get<bool>();
}

void setIncluded(bool included, std::string_view calendarID, platform::UserDefaults& defaults) {
    // The object is read, changed and stored whole, so calls must not overlap or an entry is lost;
    // the feed makes them on its serial queue.
    nlohmann::json choices = defaults.object(includedKey).value_or(nlohmann::json::object());
    if (!choices.is_object()) {
        choices = nlohmann::json::object();
    }
    choices[std::string(calendarID)] = included;
    defaults.set(includedKey, choices);
}

} // namespace tamsel::CalendarChoices
