#pragma once

namespace tamsel::app {
class TranscriptPage;
}

namespace tamsel::app::bench {

// Runs the event loop until the page's idle measuring has given every turn its true height, as it has
// long before a live meeting's next update; a live update's cost is timed after it.
void waitUntilTranscriptMeasured(const TranscriptPage& page);

} // namespace tamsel::app::bench
