#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "Core/Model/Meeting.h"
#include "Core/Model/MeetingNotes.h"
#include "TamselVoice/State/MeetingLifecycle.h"

class QAbstractButton;

namespace tamsel::app {

class AppState;
class LifecycleSpinner;
class LineLimitedLabel;

// A recorded meeting's status line and its one action. The compact layout (the notepad's footer) has a
// single "Open full meeting" capsule; the full one (the meeting page) a text button with the action's
// title. It carries out nothing itself: actions go to the host's closures. The host calls `update`
// whenever it renders again. Main thread only.
class MeetingLifecycleGroup : public QWidget {
public:
    using Perform = std::function<void(MeetingLifecycle::Action action)>;

    MeetingLifecycleGroup(AppState& state, Meeting meeting, MeetingNotes notes, bool compact,
                          std::function<void()> openFullMeeting, Perform perform, QWidget* parent = nullptr);

    void setMeeting(Meeting meeting, MeetingNotes notes);

    // What it shows now, for its host and tests.
    MeetingLifecycle lifecycle() const;
    QString message() const;
    bool spinning() const;
    bool hourglassShown() const;
    QAbstractButton* button() const { return button_; }
    LineLimitedLabel* messageLabel() const { return message_; }

private:
    void refresh();
    void pressed();

    AppState& state_;
    Meeting meeting_;
    MeetingNotes notes_;
    bool compact_;
    std::function<void()> openFullMeeting_;
    Perform perform_;
    LifecycleSpinner* indicator_;
    LineLimitedLabel* message_;
    QAbstractButton* button_;
    // The action of the lifecycle the full layout's button was drawn from.
    std::optional<MeetingLifecycle::Action> drawnAction_;
};

} // namespace tamsel::app
