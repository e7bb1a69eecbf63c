#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace tamsel::app {

class SettingsWindow;

// The panel's sidebar: "Settings", a row per page (the current one semibold on the selected fill) and
// the version line at the bottom.
class SettingsSidebar : public QWidget {
public:
    explicit SettingsSidebar(SettingsWindow& settings, QWidget* parent = nullptr);

    QAbstractButton* generalRow() const { return general_; }
    QAbstractButton* accountRow() const { return account_; }
    // "Tamsel Voice " and the main bundle's short version, "?" without one.
    static QString versionLine();

private:
    SettingsWindow& settings_;
    QAbstractButton* general_ = nullptr;
    QAbstractButton* account_ = nullptr;
};

} // namespace tamsel::app
