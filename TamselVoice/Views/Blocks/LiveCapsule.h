#pragma once

#include <functional>

#include <QTimer>

#include "Platform/Foundation/Date.h"
#include "TamselVoice/Views/Blocks/PillCapsule.h"

class QLabel;

namespace tamsel::app {

class PillButton;

// The top bar's capsule while the meeting is recorded: an orange dot, the running time since
// `startedAt` (m:ss, h:mm:ss from an hour on) renewed every second, and the "Stop" pill.
class LiveCapsule : public PillCapsule {
public:
    // Where the running time reads the present; the wall clock unless a test or a preview sets one.
    using TimeSource = std::function<platform::Date()>;

    LiveCapsule(platform::Date startedAt, std::function<void()> stop, QWidget* parent = nullptr,
                TimeSource now = &platform::Date::now);

    QLabel* timeLabel() const { return time_; }
    PillButton* stopButton() const { return stop_; }
    // Reads the time source and shows the running time now; the timer calls it every second.
    void tick();

private:
    platform::Date startedAt_;
    TimeSource now_;
    QLabel* time_;
    PillButton* stop_;
    QTimer timer_;
};

} // namespace tamsel::app
