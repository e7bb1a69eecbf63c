#pragma once

#include <QWidget>

class QAbstractButton;

namespace tamsel::app {

class AccountSettingsPage;
class AppState;
class GeneralSettingsPage;
class SettingsSidebar;
class SettingsWindow;

// The settings panel: the sidebar, a hairline, the current page, and the close button in the top
// trailing corner, on the page colour with corners of 14 and a glass-edge border.
class SettingsRoot : public QWidget {
public:
    SettingsRoot(SettingsWindow& settings, AppState& state, QWidget* parent = nullptr);

    SettingsSidebar* sidebar() const { return sidebar_; }
    GeneralSettingsPage* generalPage() const { return general_; }
    AccountSettingsPage* accountPage() const { return account_; }
    QAbstractButton* closeButton() const { return close_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    SettingsWindow& settings_;
    SettingsSidebar* sidebar_ = nullptr;
    GeneralSettingsPage* general_ = nullptr;
    AccountSettingsPage* account_ = nullptr;
    QAbstractButton* close_ = nullptr;
};

} // namespace tamsel::app
