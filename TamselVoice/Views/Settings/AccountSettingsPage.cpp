/*
 * Builds a section with two switches and keeps them showing what AccountStatus holds. A click
 * writes through the account's setter, and the observed callback at the end reads both values back
 * into the switches.
 */
#include "TamselVoice/Views/Settings/AccountSettingsPage.h"

#include "TamselVoice/State/Settings/AccountStatus.h"
#include "TamselVoice/Views/Design/ObservedRender.h"

namespace tamsel::app {

AccountSettingsPage::AccountSettingsPage(AccountStatus& account, QWidget* parent)
    : SettingsPage("Account", parent), account_(account) {
    setObjectName("settings-account");
    auto* section = new SettingsSection("Cloud features");
    cleanup_ = new SettingsSwitch("Clean up dictation in the cloud");
    cleanup_->setObjectName("settings-cleanup");
    notes_ = new SettingsSwitch("Write meeting notes after each call");
    notes_->setObjectName("settings-notes");
    // A checkable button flips itself before it emits clicked, so the switch is set again from the
    // stored value: if the account stays off after a click to on, the switch returns to off.
    // setChecked does not emit clicked, so this cannot loop.
    QObject::connect(cleanup_, &QAbstractButton::clicked, this, [this](bool on) {
        account_.setCleanupEnabled(on);
        cleanup_->setChecked(account_.cleanupEnabled.get());
    });
    QObject::connect(notes_, &QAbstractButton::clicked, this, [this](bool on) {
        account_.setNotesEnabled(on);
        notes_->setChecked(account_.notesEnabled.get());
    });
    section->addRow(new SettingsRow("Clean up dictation in the cloud",
                                    "Removes fillers and tidies punctuation.", cleanup_));
    section->addRow(new SettingsRow("Write meeting notes after each call",
                                    "Writes fuller notes from your meeting transcript.", notes_));
    section->setFootnote(
        "When enabled, dictation text, the text near your cursor, and meeting transcripts are sent "
        "to Tamsel Voice's server, which keeps none of it. Audio stays on your computer.");
    section->setFootnote(QString::fromStdString(AccountStatus::credentialNeeded()));
    addContent(section);
    // Comes after both switches are made, because the callback uses them.
    observeState(this, [this] {
        cleanup_->setChecked(account_.cleanupEnabled.get());
        notes_->setChecked(account_.notesEnabled.get());
    });
}

} // namespace tamsel::app
