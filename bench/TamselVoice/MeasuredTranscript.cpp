/*
 * Runs the event loop until the turns report themselves measured, then once more for whatever the
 * last measuring left queued.
 */
#include "bench/TamselVoice/MeasuredTranscript.h"

#include <QApplication>

#include "TamselVoice/Views/Detail/TranscriptPage.h"
#include "TamselVoice/Views/Detail/TurnColumn.h"

namespace tamsel::app::bench {

void waitUntilTranscriptMeasured(const TranscriptPage& page) {
    while (!page.turns()->measuredAll()) {
        QApplication::processEvents();
    }
    QApplication::processEvents();
}

} // namespace tamsel::app::bench
