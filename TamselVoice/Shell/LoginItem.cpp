/*
 * Switches the app's autostart entry on or off and remembers in the user defaults that this has
 * been done once. Automatic registration and an explicit change both go through setEnabled(), so
 * they share the same mark and the same logging.
 */
#include "TamselVoice/Shell/LoginItem.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <utility>

#include "Platform/Foundation/Bundle.h"

namespace tamsel::app {

using platform::log::pub;

LoginItem::LoginItem(platform::AutostartLoginItem item, platform::UserDefaults& defaults, bool installed)
    : item_(std::move(item)), defaults_(defaults), installed_(installed) {}

LoginItem& LoginItem::main() {
    static LoginItem loginItem(platform::AutostartLoginItem::forApplication(platform::mainBundleIdentifier(),
                                                                            std::string(launchArgument)),
                               platform::UserDefaults::standard(),
                               platform::Bundle::main().identifier().has_value());
    return loginItem;
}

std::string LoginItem::status() const {
    return item_.status() == platform::AutostartLoginItem::Status::enabled ? "enabled" : "notRegistered";
}

void LoginItem::setEnabled(bool enabled, const platform::Logger& logger) {
    try {
        if (enabled) {
            item_.registerItem();
        } else {
            item_.unregisterItem();
        }
        // Set to true after an unregistration too: the key says that a choice was carried out, not
        // that the item is on. So an item switched off is not registered again by registerOnce().
        // A throw above skips this line, which leaves a failed first registration to be tried at
        // the next call.
        defaults_.set(registeredKey, nlohmann::json(true));
    } catch (const std::exception& error) {
        logger.error("login item {} failed: {}", pub(enabled ? "registration" : "unregistration"),
                     pub(error.what()));
        return;
    }
    logger.notice("login item {}: {}", pub(enabled ? "registered" : "unregistered"), pub(status()));
}

void LoginItem::registerOnce(const platform::Logger& logger) {
    // A missing key counts as not yet registered.
    if (defaults_.boolean(registeredKey).value_or(false) || !installed_) {
        return;
    }
    setEnabled(true, logger);
}

} // namespace tamsel::app
