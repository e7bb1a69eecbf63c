#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Core/Model/VocabularyEntry.h"
#include "Core/Store/Store.h"
#include "Core/Transcription/Transcript.h"
#include "TamselVoice/State/PrefixChanges.h"
#include "TamselVoice/State/Tracked.h"

namespace tamsel {
class GrowingTurns;
}

namespace tamsel::app {

// The open meeting's turns, written to the field its owner keeps for the views: each reload's new
// segments extend them, and only the turns from the first change on are written. Each change is numbered,
// so a view that shows the turns can ask how many of its first turns stayed since the change it showed,
// instead of comparing them all. Main queue.
class SelectedTurns {
public:
    // `turns` is owned by the caller and outlives this.
    explicit SelectedTurns(Tracked<std::vector<TranscriptTurn>>& turns);
    ~SelectedTurns();
    SelectedTurns(const SelectedTurns&) = delete;
    SelectedTurns& operator=(const SelectedTurns&) = delete;

    // Brings the turns up to `loaded` (none: no turns) with the vocabulary `entries`.
    void update(const std::optional<Store::WholeMeeting>& loaded,
                const std::vector<VocabularyEntry>& entries);

    // The number of the latest change.
    std::uint64_t version() const { return changes_.version(); }
    // How many first turns are as they were at change `version`: none for one too long ago or to come.
    std::size_t unchangedSince(std::uint64_t version) const;

private:
    Tracked<std::vector<TranscriptTurn>>& turns_;
    std::unique_ptr<GrowingTurns> growing_;
    PrefixChanges changes_;
};

} // namespace tamsel::app
