#pragma once

#include <functional>
#include <optional>
#include <string>

#include "TamselVoice/State/ActiveMeeting.h"
#include "TamselVoice/State/MainWindow/WindowActions.h"
#include "TamselVoice/State/WindowSelection.h"

namespace tamsel::app {

// Every delete in the main window passes through one confirmation: which requests get an alert, what
// it says and what its Delete button does.
// How the sidebar and the pages hand an item to the confirmation.
using ConfirmDelete = std::function<void(const WindowSelection& item)>;

struct DeleteConfirmation {
    struct Alert {
        std::string title;
        std::string message;
    };

    // The request that waits for the user's answer: none while settings show, for the meeting being
    // recorded and for calendar events (which cannot be deleted).
    static std::optional<WindowSelection> pending(const WindowSelection& request, bool settingsPresented,
                                                  const std::optional<ActiveMeeting>& activeMeeting);
    // None for an event.
    static std::optional<Alert> alert(const WindowSelection& pending);
    // Calls the one delete action of the pending item.
    static void confirm(const WindowSelection& pending, const WindowActions& actions);
};

} // namespace tamsel::app
