#pragma once

#include "Platform/Foundation/Date.h"
#include "TamselVoice/State/WindowSelection.h"

namespace tamsel::app {

// A meeting or a dictation among the home page's most recent captures.
struct RecentCapture {
    platform::Date date;
    WindowSelection selection;

    friend bool operator==(const RecentCapture&, const RecentCapture&) = default;
};

} // namespace tamsel::app
