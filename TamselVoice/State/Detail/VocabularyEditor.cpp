/*
 * Turns edits on the vocabulary page into calls of the two actions given to the constructor, and
 * follows each add until its completion runs. A commit checks for duplicates, empties the fields
 * and ends in send; the completion then clears the refusal, refills the fields or files the word
 * in notAdded_. The duplicate check reads inFlight_ beside the entries passed in, and a retry
 * drains notAdded_ through the same send. The entries are not kept between calls, so a caller
 * passes the current list each time.
 */
#include "TamselVoice/State/Detail/VocabularyEditor.h"

#include <algorithm>
#include <exception>

#include "Platform/Text/CaseFolding.h"
#include "Platform/Text/Trimming.h"
#include "TamselVoice/State/ModelDownloadNoticeText.h"

namespace tamsel::app {

VocabularyEditor::VocabularyEditor(decltype(WindowActions::addVocabulary) add,
                                   decltype(WindowActions::removeVocabulary) remove)
    : add_(std::move(add)), remove_(std::move(remove)) {}

VocabularyEditor::~VocabularyEditor() = default;

bool VocabularyEditor::canAdd() const {
    return !trimmed(term).empty();
}

std::string VocabularyEditor::failedRefusal(const std::string& term) {
    return "Couldn\u2019t save \u201c" + term + "\u201d. Try again.";
}

// Words in notAdded_ are left out on purpose of the rule: a failed word must stay free to be
// committed or retried.
bool VocabularyEditor::holds(const std::vector<VocabularyEntry>& entries, const std::string& candidate) const {
    return std::any_of(
               entries.begin(), entries.end(),
               [&](const VocabularyEntry& entry) { return platform::equalIgnoringCase(entry.term, candidate); }) ||
           std::any_of(inFlight_.begin(), inFlight_.end(),
                       [&](const std::string& sent) { return platform::equalIgnoringCase(sent, candidate); });
}

// The early returns leave both fields as typed, so a refused duplicate can be corrected in place.
void VocabularyEditor::commit(const std::vector<VocabularyEntry>& entries) {
    std::string newTerm = trimmed(term);
    if (newTerm.empty()) {
        return;
    }
    std::string newSpoken = trimmed(spoken);
    if (holds(entries, newTerm)) {
        refusal_ = duplicateRefusal;
        return;
    }
    if (!add_) {
        return;
    }
    std::optional<std::string> spokenForm;
    if (!newSpoken.empty()) {
        spokenForm = std::move(newSpoken);
    }
    dismissNotAdded(newTerm);
    // The fields are free for the next word at once: the add holds this one until the store has it,
    // and a failed add hands it back.
    term.clear();
    spoken.clear();
    // Sending comes last: a completion that ran inside add_ with an error would refill the fields,
    // and emptying them afterwards would lose the word.
    send(newTerm, spokenForm);
}

void VocabularyEditor::retryNotAdded(const std::vector<VocabularyEntry>& entries) {
    if (!add_) {
        return;
    }
    // The list is taken out whole before the loop, because a failing send may append to notAdded_
    // while the words are being walked. A word already held is dropped without a call.
    std::vector<NotAdded> words = std::move(notAdded_);
    notAdded_.clear();
    for (const NotAdded& word : words) {
        if (!holds(entries, word.term)) {
            send(word.term, word.spoken);
        }
    }
}

void VocabularyEditor::dismissNotAdded(const std::string& word) {
    std::erase_if(notAdded_,
                  [&](const NotAdded& kept) { return platform::equalIgnoringCase(kept.term, word); });
}

void VocabularyEditor::send(const std::string& newTerm, const std::optional<std::string>& spokenForm) {
    // Recorded before the call, so that even a completion running at once finds its term to erase;
    // otherwise adding() would stay true.
    inFlight_.push_back(newTerm);
    add_(newTerm, spokenForm,
         [this, alive = std::weak_ptr<int>(lifetime_), newTerm, spokenForm](std::exception_ptr error) {
             // Checked before any member is touched, since `this` may dangle once the editor is
             // gone.
             if (alive.expired()) {
                 return;
             }
             if (const auto sent = std::find(inFlight_.begin(), inFlight_.end(), newTerm);
                 sent != inFlight_.end()) {
                 inFlight_.erase(sent);
             }
             if (error) {
                 refusal_ = failedRefusal(newTerm);
                 // Back where it can be seen: the fields when they are free, else the list of words not
                 // added, never over a word the user is typing.
                 if (trimmed(term).empty() && trimmed(spoken).empty()) {
                     term = newTerm;
                     spoken = spokenForm.value_or(std::string());
                 } else {
                     // Erasing first keeps one entry per word, letter case aside, and puts the
                     // latest failure at the back, which is the one a later success names.
                     dismissNotAdded(newTerm);
                     notAdded_.push_back(NotAdded{newTerm, spokenForm});
                 }
             } else if (notAdded_.empty()) {
                 // This also clears a duplicate refusal left from an earlier commit.
                 refusal_.reset();
             } else {
                 // A word still not added goes on being named.
                 refusal_ = failedRefusal(notAdded_.back().term);
             }
             if (onChange) {
                 onChange();
             }
         });
}

// The ends do not wrap: Down on the last entry and Up on the first keep the selection.
void VocabularyEditor::move(Direction direction, const std::vector<VocabularyEntry>& entries) {
    if (entries.empty()) {
        return;
    }
    const auto current = std::find_if(entries.begin(), entries.end(), [&](const VocabularyEntry& entry) {
        return selection && entry.id == *selection;
    });
    // Also reached with no selection, as the search then matches nothing.
    if (current == entries.end()) {
        selection = entries.front().id;
        return;
    }
    if (direction == Direction::up && current != entries.begin()) {
        selection = std::prev(current)->id;
    } else if (direction == Direction::down && std::next(current) != entries.end()) {
        selection = std::next(current)->id;
    }
}

void VocabularyEditor::removeSelected() {
    if (selection) {
        remove(*selection);
    }
}

// The selection is left alone; once the entry is gone from the list, the next move starts again at
// the first one.
void VocabularyEditor::remove(const platform::UUID& id) {
    if (remove_) {
        remove_(id);
    }
}

// When the pointer enters the next row before this one reports leaving, `hovered` already names
// the new row and must survive.
void VocabularyEditor::left(const platform::UUID& id) {
    if (hovered == id) {
        hovered.reset();
    }
}

std::string VocabularyEditor::countText(std::size_t count) {
    return count == 1 ? "1 word" : std::to_string(count) + " words";
}

std::optional<std::string> VocabularyEditor::keywordModelNotice(std::size_t count,
                                                                const ModelDownloadNotice& model) {
    if (count == 0) {
        return std::nullopt;
    }
    return modelDownloadNoticeText(model, "Tamsel can\u2019t fix these words yet. ",
                                   "Downloading the model that spells your words: ");
}

std::string VocabularyEditor::trimmed(const std::string& text) {
    return std::string(platform::trimmingSpacesAndTabs(text));
}

} // namespace tamsel::app
