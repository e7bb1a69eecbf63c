/*
 * Mirrors two stored cloud switches in tracked fields for the account page. Construction and
 * refresh copy the stored values into the fields, while both setters go the other way through one
 * shared step that writes first and shows afterwards.
 */
#include "TamselVoice/State/Settings/AccountStatus.h"

#include <exception>
#include <utility>

#include "Core/Cloud/Client/TamselAPI.h"
#include "Core/Cloud/CloudSwitches.h"
#include "Platform/Foundation/Bundle.h"
#include "TamselVoice/State/Settings/SettingsStatus.h"

namespace tamsel::app {

AccountStatus::AccountStatus(std::shared_ptr<const TamselAPI> cloud, platform::UserDefaults& defaults)
    : cloud_(std::move(cloud)), defaults_(defaults) {
    // The fields start out true whatever is stored, so they are read before the constructor
    // returns.
    refresh();
}

std::string AccountStatus::credentialNeeded() {
    // Service and account come from the bundle identifier and the API's own constant, so the text
    // follows when either changes.
    return "Both need your cloud credential in the desktop's keyring, as the item with service " +
           platform::mainBundleIdentifier() + " and account " + std::string(TamselAPI::credentialAccount) +
           ". Without it, dictation is pasted as you said it and meetings keep your own notes.";
}

void AccountStatus::refresh() {
    cleanupEnabled.set(CloudSwitches::isEnabled(CloudSwitches::cleanupKey, defaults_));
    notesEnabled.set(CloudSwitches::isEnabled(CloudSwitches::notesKey, defaults_));
}

void AccountStatus::setCleanupEnabled(bool enabled) {
    store(CloudSwitches::cleanupKey, enabled, cleanupEnabled);
}

void AccountStatus::setNotesEnabled(bool enabled) {
    store(CloudSwitches::notesKey, enabled, notesEnabled);
}

// `key` and `shown` must belong to the same switch, as nothing here checks the pairing.
void AccountStatus::store(std::string_view key, bool enabled, Tracked<bool>& shown) {
    try {
        CloudSwitches::set(key, enabled, defaults_);
    } catch (const std::exception& error) {
        // Showing the new value would claim a change the features never see.
        SettingsStatus::logger.error("cloud switch not saved: {}", platform::log::pub(error.what()));
        // Read back rather than set to the opposite of `enabled`, which may equal the value
        // already stored.
        shown.set(CloudSwitches::isEnabled(key, defaults_));
        return;
    }
    shown.set(enabled);
}

} // namespace tamsel::app
