#pragma once

#include <functional>

#include "Core/Meetings/Calendar/CalendarFeed.h"
#include "TamselVoice/Views/Settings/SettingsBlocks.h"

namespace tamsel::app {

class AppState;
class GlassSegment;
class SettingsStatus;
class SettingsWindow;

// The General page: the two dictation shortcuts, the four permissions, the appearance, where the
// recording indicator sits and opening at login. Every control writes through the settings models.
class GeneralSettingsPage : public SettingsPage {
public:
    // Asks for calendar access (the prompt when undecided) and hands the snapshot over on the main queue.
    using RequestCalendar = std::function<void(std::function<void(CalendarFeed::Snapshot)>)>;

    GeneralSettingsPage(SettingsWindow& settings, AppState& state, SettingsStatus& status,
                        RequestCalendar requestCalendar, QWidget* parent = nullptr);

    PermissionRow* accessibilityRow() const { return accessibility_; }
    PermissionRow* microphoneRow() const { return microphone_; }
    PermissionRow* systemAudioRow() const { return systemAudio_; }
    PermissionRow* calendarsRow() const { return calendars_; }
    GlassSegment* appearanceSegment(int index) const { return appearance_[index]; }
    GlassSegment* indicatorSegment(int index) const { return indicator_[index]; }
    SettingsSwitch* loginSwitch() const { return login_; }

    // The calendars row's action: the settings pane when the user has answered already; otherwise the
    // prompt, its snapshot taken into the state, and the pane only after a refusal.
    static void calendarAction(AppState& state, const RequestCalendar& requestCalendar);

private:
    void render();

    SettingsWindow& settings_;
    AppState& state_;
    SettingsStatus& status_;
    PermissionRow* accessibility_ = nullptr;
    PermissionRow* microphone_ = nullptr;
    PermissionRow* systemAudio_ = nullptr;
    PermissionRow* calendars_ = nullptr;
    GlassSegment* appearance_[3] = {};
    GlassSegment* indicator_[2] = {};
    SettingsSwitch* login_ = nullptr;
};

} // namespace tamsel::app
