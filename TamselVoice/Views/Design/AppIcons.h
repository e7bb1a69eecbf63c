#pragma once

#include <optional>
#include <string>

#include <QIcon>
#include <QString>
#include <QWidget>

namespace tamsel::app {

// An application's icon from its identity: the theme icon of that name or the image file at that path;
// else the theme's "application-x-executable"; else a painted glyph. A square of side `size`.
class AppIcon : public QWidget {
public:
    AppIcon(const std::string& icon, double size, QWidget* parent = nullptr);

    // The icon for a theme name or an absolute image path; null when neither gives one.
    static QIcon iconFor(const std::string& icon);
    bool hasIcon() const { return !icon_.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon icon_;
};

// A symbol (size × 0.55, t2) centred in a glass well with corners of size × 0.26.
class IconWell : public QWidget {
public:
    IconWell(const QString& symbol, double size, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
};

// The icon of the application a meeting was recorded from (16): its installed application's, else the
// "person.2.fill" well.
QWidget* makeMeetingSourceIcon(const std::string& source, QWidget* parent = nullptr);
// The icon of the application a dictation went to: always an application icon with an identifier, the
// "text.cursor" well without one.
QWidget* makeDictationTargetIcon(const std::optional<std::string>& bundleID, double size,
                                 QWidget* parent = nullptr);

} // namespace tamsel::app
