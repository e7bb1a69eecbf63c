#pragma once

#include <QAbstractButton>
#include <QMenu>
#include <QWidget>

#include "Platform/Foundation/Date.h"

class QHBoxLayout;

namespace tamsel::app {

class AppState;

// The circular glass button with the "ellipsis" symbol that opens a detail page's actions menu; its
// accessible name is "Meeting actions".
class MeetingActionsButton : public QAbstractButton {
public:
    explicit MeetingActionsButton(QWidget* parent = nullptr);

    QMenu* menu() const { return menu_; }
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMenu* menu_;
};

// A menu icon of one of the app's symbols in t1.
QIcon detailSymbolIcon(const QString& symbol, const QWidget* context);

// The bar above a detail page's content, 54 tall: the previous/next navigation, a gap of at least 16,
// an optional live capsule, and the actions button, 10 above and below, 48 after, the page inset before
// it (232 for a hidden sidebar's 120), over a 54-point strip of the daylight paint.
class DetailTopBar : public QWidget {
public:
    static constexpr int barHeight = 54;

    DetailTopBar(AppState& state, platform::Date date, QWidget* parent = nullptr);

    MeetingActionsButton* actionsButton() const { return actions_; }
    // Shows `capsule` before the actions button (taking it over), or none.
    void setCapsule(QWidget* capsule);
    QWidget* capsule() const { return capsule_; }
    // The space before the first item.
    int leading() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    platform::Date date_;
    QHBoxLayout* row_;
    MeetingActionsButton* actions_;
    QWidget* capsule_ = nullptr;
};

} // namespace tamsel::app
