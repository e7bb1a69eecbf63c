/*
 * Keeps the shown turns in step with a growing transcript by replacing only their changed tail. An
 * update learns from the builder how many first turns survived, records that count as a numbered
 * change and rewrites the rest, and unchangedSince answers from those records.
 */
#include "TamselVoice/State/SelectedTurns.h"

#include "Core/Transcription/GrowingTurns.h"

namespace tamsel::app {

SelectedTurns::SelectedTurns(Tracked<std::vector<TranscriptTurn>>& turns)
    : turns_(turns), growing_(std::make_unique<GrowingTurns>()) {}

// Defined here because the header only declares GrowingTurns, and unique_ptr needs the whole type
// to delete it.
SelectedTurns::~SelectedTurns() = default;

void SelectedTurns::update(const std::optional<Store::WholeMeeting>& loaded,
                           const std::vector<VocabularyEntry>& entries) {
    const std::size_t shown = turns_.get().size();
    std::size_t unchanged = 0;
    if (loaded) {
        unchanged = growing_->update(loaded->segments, entries, loaded->speakerTurns);
    } else {
        growing_->reset();
    }
    const std::vector<TranscriptTurn>& built = growing_->turns();
    // Both counts must match. With 5 shown, 5 unchanged and 6 built, a turn was added; with 5
    // shown, 4 unchanged and 4 built, one was dropped.
    if (unchanged == shown && unchanged == built.size()) {
        return;
    }
    changes_.record(unchanged);
    // Only the turns from the first change on are copied.
    turns_.modify([&](std::vector<TranscriptTurn>& turns) {
        // With 10 shown, 8 unchanged and 11 built, two turns are erased and three appended.
        turns.erase(turns.begin() + std::ptrdiff_t(unchanged), turns.end());
        turns.insert(turns.end(), built.begin() + std::ptrdiff_t(unchanged), built.end());
    });
}

std::size_t SelectedTurns::unchangedSince(std::uint64_t version) const {
    return changes_.keptSince(version, turns_.get().size());
}

} // namespace tamsel::app
