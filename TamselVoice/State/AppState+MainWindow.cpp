// What the main window itself asks of the state: the minute tick and the end of a shortcut recording.
#include "Platform/Text/Calendar.h"
#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

void AppState::applyMinute(platform::Date now) {
    const platform::Date previous = minute.get();
    if (previous == now) {
        return;
    }
    minute.set(now);
    const platform::Calendar calendar = platform::Calendar::current();
    if (calendar.startOfDay(previous) != calendar.startOfDay(now)) {
        speechCache.clear();
        refreshHomeSpeech();
    }
}

void AppState::endRecording() {
    if (recordingSlot.get()) {
        recordingSlot.set(std::nullopt);
    }
    if (shortcutRefusal.get()) {
        shortcutRefusal.set(std::nullopt);
    }
}

} // namespace tamsel::app
