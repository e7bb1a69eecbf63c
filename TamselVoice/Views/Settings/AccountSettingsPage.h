#pragma once

#include "TamselVoice/Views/Settings/SettingsBlocks.h"

namespace tamsel::app {

class AccountStatus;

// The Account page: the two cloud feature switches and the privacy note.
class AccountSettingsPage : public SettingsPage {
public:
    explicit AccountSettingsPage(AccountStatus& account, QWidget* parent = nullptr);

    SettingsSwitch* cleanupSwitch() const { return cleanup_; }
    SettingsSwitch* notesSwitch() const { return notes_; }

private:
    AccountStatus& account_;
    SettingsSwitch* cleanup_ = nullptr;
    SettingsSwitch* notes_ = nullptr;
};

} // namespace tamsel::app
