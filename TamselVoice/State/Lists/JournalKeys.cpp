/*
 * Carries out list commands against the highlight held in AppState, which other pages can share.
 * Each command that needs a row first asks highlightedItem(), so a highlight that is not among
 * this page's rows counts as none. Moving changes only the highlight, while opening and cancelling
 * go through applySelection().
 */
#include "TamselVoice/State/Lists/JournalKeys.h"

#include <algorithm>
#include <utility>

#include "Platform/Input/Pasteboard.h"
#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

JournalKeys::JournalKeys(AppState& state, std::vector<WindowSelection> items,
                         std::function<void(const WindowSelection&)> confirmDelete)
    : state_(state), items_(std::move(items)), confirmDelete_(std::move(confirmDelete)) {}

// The pointer returned points into items_, which no method changes after construction; move()
// relies on this to work out the row's index. Among equal rows the first is found.
const WindowSelection* JournalKeys::highlightedItem() const {
    const std::optional<WindowSelection>& highlight = state_.listSelection.get();
    if (!highlight) {
        return nullptr;
    }
    const auto found = std::find(items_.begin(), items_.end(), *highlight);
    return found == items_.end() ? nullptr : &*found;
}

void JournalKeys::move(Direction direction) {
    if (items_.empty()) {
        return;
    }
    const WindowSelection* current = highlightedItem();
    if (!current) {
        state_.listSelection.set(items_.front());
        return;
    }
    // Signed arithmetic lets a step up from row 0 reach -1 and be clamped back to 0; with three
    // rows, a step down from 2 gives 3 and stays at 2.
    const auto index = static_cast<std::ptrdiff_t>(current - items_.data());
    const std::ptrdiff_t next = std::clamp<std::ptrdiff_t>(index + (direction == Direction::down ? 1 : -1), 0,
                                                           static_cast<std::ptrdiff_t>(items_.size()) - 1);
    state_.listSelection.set(items_[static_cast<std::size_t>(next)]);
}

void JournalKeys::open() {
    if (const WindowSelection* item = highlightedItem()) {
        state_.applySelection(*item);
    }
}

void JournalKeys::remove() {
    // The callback may be empty, and calling an empty std::function throws.
    if (const WindowSelection* item = highlightedItem(); item && confirmDelete_) {
        confirmDelete_(*item);
    }
}

void JournalKeys::cancel() {
    state_.applySelection(std::nullopt);
    state_.refreshHomeSpeech();
}

bool JournalKeys::copy() {
    const WindowSelection* item = highlightedItem();
    const WindowSelection::Dictation* highlighted = item ? item->dictationCase() : nullptr;
    if (!highlighted) {
        return false;
    }
    // The row is matched by id to the current dictations, so one that has since left the list
    // copies nothing.
    const std::vector<Dictation>& dictations = state_.dictations.get();
    const auto dictation =
        std::find_if(dictations.begin(), dictations.end(),
                     [&](const Dictation& candidate) { return candidate.id == highlighted->id; });
    if (dictation == dictations.end()) {
        return false;
    }
    platform::Pasteboard::installed()->write(
        {platform::PasteboardItem{{{platform::Pasteboard::plainTextType, dictation->text()}}}});
    return true;
}

} // namespace tamsel::app
