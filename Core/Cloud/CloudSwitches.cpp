#include "Core/Cloud/CloudSwitches.h"

#include <nlohmann/json.hpp>

#include "Platform/Foundation/UserDefaults.h"

namespace tamsel::CloudSwitches {

platform::UserDefaults& defaults() {
    return platform::UserDefaults::standard();
}

bool isEnabled(std::string_view key, const platform::UserDefaults& store) {
    const auto value = store.object(key);
    if (!value) {
        return true;
    }
    if (value->is_boolean()) {
        return value->get<bool>();
    }
    // The numbers 0 and 1 stand for false and true; any other number is no Boolean, so the switch is on.
    return !(value->is_number() && value->get<double>() == 0.0);
}

void set(std::string_view key, bool enabled, platform::UserDefaults& store) {
    store.set(key, enabled);
}

} // namespace tamsel::CloudSwitches
