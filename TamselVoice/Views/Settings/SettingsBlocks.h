#pragma once

#include <functional>

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include "TamselVoice/Theme/Palette.h"

class QFont;
class QVBoxLayout;
class QHBoxLayout;

namespace tamsel::app {

class CapsuleButton;

// Plain text in `font` and `color`, following the appearance it is drawn in.
QLabel* settingsLabel(const QString& text, const QFont& font, const ThemeColor& color, QWidget* parent);

// One page of the panel: a scroll view holding the title (serif 34) and the content 32 apart, padded 40
// at the sides, 32 on top and 44 below, at most 760 wide; a 24-high fade into the page colour lies over
// its bottom edge and takes no clicks.
class SettingsPage : public QScrollArea {
public:
    SettingsPage(const QString& title, QWidget* parent = nullptr);

    void addContent(QWidget* content);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QVBoxLayout* column_ = nullptr;
    QWidget* fade_ = nullptr;
};

// A titled group of rows, each followed by a rule; rows that are hidden get none. An optional footnote
// (system 12.5, t3) ends it.
class SettingsSection : public QWidget {
public:
    SettingsSection(const QString& title, QWidget* parent = nullptr);

    // Adds `row` and a rule under it that shows only while the row does.
    void addRow(QWidget* row);
    void setFootnote(const QString& text);

private:
    QVBoxLayout* column_ = nullptr;
};

// A row: the title (system 15 medium) over an optional caption (system 13, t2) on the left, `trailing`
// on the right, padded 12 above and below.
class SettingsRow : public QWidget {
public:
    SettingsRow(const QString& title, const QString& caption, QWidget* trailing, QWidget* parent = nullptr);

    // Replaces the caption of a row made with one.
    void setCaption(const QString& caption);

private:
    QLabel* caption_ = nullptr;
};

// A switch: on or off, tinted with the primary colour when on; its accessible name is the row's title.
class SettingsSwitch : public QAbstractButton {
public:
    SettingsSwitch(const QString& accessibleName, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {38, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A permission: the label, the reason, and either the green "Allowed" mark or a capsule button that
// opens the place where it is granted.
class PermissionRow : public QWidget {
public:
    PermissionRow(const QString& label, const QString& reason, std::function<void()> openPane,
                  QWidget* parent = nullptr);

    void setAllowed(bool allowed, const QString& actionLabel);
    bool allowed() const;
    CapsuleButton* button() const { return button_; }
    QWidget* allowedMark() const { return allowedMark_; }

private:
    QWidget* allowedMark_ = nullptr;
    CapsuleButton* button_ = nullptr;
    std::function<void()> openPane_;
};

} // namespace tamsel::app
