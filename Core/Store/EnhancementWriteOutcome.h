#pragma once

namespace tamsel {

// What became of a finished notes enhancement (EnhancementWriteOutcome): its own file, so that the
// enhancement's writes below the store name it without including the store.
enum class EnhancementWriteOutcome {
    // Stored, with the suggested title when the title rule allowed it.
    saved,
    // The meeting exists but is no longer pending for that notes revision; nothing stored.
    stale,
    // The meeting is gone; nothing stored.
    missing,
};

} // namespace tamsel
