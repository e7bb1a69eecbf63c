#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "TamselVoice/State/Observation.h"
#include "TamselVoice/State/Tracked.h"

namespace platform {
class UserDefaults;
}

namespace tamsel {
class TamselAPI;
}

namespace tamsel::app {

// The two cloud feature switches as the account page shows them. Main thread only.
class AccountStatus {
public:
    // Reads both switches from `defaults` (the cloud switches' own store in the app).
    AccountStatus(std::shared_ptr<const TamselAPI> cloud, platform::UserDefaults& defaults);
    AccountStatus(const AccountStatus&) = delete;
    AccountStatus& operator=(const AccountStatus&) = delete;

    ObservationRegistrar registrar;
    Tracked<bool> cleanupEnabled{registrar, true};
    Tracked<bool> notesEnabled{registrar, true};

    const std::shared_ptr<const TamselAPI>& cloud() const { return cloud_; }

    // What both features need, said once under their switches: the keyring item the credential is
    // read from. The app never asks for it, so this is the one place the user learns of it.
    static std::string credentialNeeded();

    // Reads both switches again.
    void refresh();
    // A switch turned by the user: stored first, then shown. When the settings cannot be written the
    // switch keeps showing what is stored.
    void setCleanupEnabled(bool enabled);
    void setNotesEnabled(bool enabled);

private:
    void store(std::string_view key, bool enabled, Tracked<bool>& shown);

    std::shared_ptr<const TamselAPI> cloud_;
    platform::UserDefaults& defaults_;
};

} // namespace tamsel::app
