#pragma once

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QWidget>

#include "Platform/Foundation/Date.h"
#include "TamselVoice/State/WindowSelection.h"

class QLabel;
class QShortcut;

namespace tamsel::app {

class AppState;

// The back link of a detail page: "‹ <list name>" as painted secondary text, answering Ctrl+[, with
// Ctrl+Alt+Left and Ctrl+Alt+Right stepping to the previous and next meeting of the timeline.
class DetailNavigation : public QWidget {
public:
    struct Actions {
        std::function<void()> back;
        // The selection `offset` items away (-1 previous, +1 next), if any.
        std::function<std::optional<WindowSelection>(int)> adjacent;
        std::function<void(const WindowSelection&)> open;
    };

    DetailNavigation(AppState& state, platform::Date date, QWidget* parent = nullptr);
    DetailNavigation(const QString& title, Actions actions, platform::Date date, QWidget* parent = nullptr);

    QAbstractButton* backButton() const { return button_; }
    QString title() const;

private:
    void step(int offset);

    Actions actions_;
    QAbstractButton* button_;
};

// The orange rule that marks the present in meeting timelines: "Now · <short time>" at its full width,
// then a 1-high orange line over the rest.
class MeetingNowLine : public QWidget {
public:
    explicit MeetingNowLine(platform::Date date, QWidget* parent = nullptr);

    QLabel* label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_;
};

// The Record capsule beside an upcoming calendar meeting: an orange dot and "Record", white text on the
// stage colour in the light appearance, ink on white in the dark one.
class RecordAction : public QAbstractButton {
public:
    explicit RecordAction(std::function<void()> record, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tamsel::app
