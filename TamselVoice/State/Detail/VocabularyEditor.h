#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Model/VocabularyEntry.h"
#include "Core/Speech/ModelDownloadNotice.h"
#include "Platform/Foundation/UUID.h"
#include "TamselVoice/State/MainWindow/WindowActions.h"

namespace tamsel::app {

// The vocabulary page's own state and rules: the two fields, the adds in flight, the words whose add failed
// while the fields held the next one, the refusal line, and the entry selected and hovered on the page (not
// the window's selection). The list itself is the store's: the editor only asks `add` and `remove` and
// never changes the entries it is shown. One per showing of the page; main thread.
class VocabularyEditor {
public:
    enum class Direction { up, down };

    static constexpr const char* duplicateRefusal = "That word is already on the list.";
    // A word whose add failed, as the page shows it until it is added or let go.
    struct NotAdded {
        std::string term;
        std::optional<std::string> spoken;

        friend bool operator==(const NotAdded&, const NotAdded&) = default;
    };

    // The refusal of a failed add, naming the word.
    static std::string failedRefusal(const std::string& term);

    VocabularyEditor(decltype(WindowActions::addVocabulary) add,
                     decltype(WindowActions::removeVocabulary) remove);
    ~VocabularyEditor();
    VocabularyEditor(const VocabularyEditor&) = delete;
    VocabularyEditor& operator=(const VocabularyEditor&) = delete;

    // Runs after every change the editor makes on its own (an add that came back).
    std::function<void()> onChange;

    std::string term;
    std::string spoken;
    std::optional<platform::UUID> selection;
    std::optional<platform::UUID> hovered;

    // Whether an add has not come back yet.
    bool adding() const { return !inFlight_.empty(); }
    const std::optional<std::string>& refusal() const { return refusal_; }
    // "Add" is offered while the trimmed term holds something.
    bool canAdd() const;

    // Return or "Add": refuses a term the list or an add in flight holds already (letter case aside,
    // accents counting), else empties the fields and asks `add` once with the trimmed term and spoken form
    // (none when blank). A failed add puts them back in the fields when those are still empty, and
    // otherwise keeps the word among notAdded(), so that no word is lost; either way the refusal names it.
    // A blank term does nothing. Adds in flight do not hold the next one back. A term committed again
    // leaves notAdded().
    void commit(const std::vector<VocabularyEntry>& entries);
    // The words whose add failed while the fields held another, oldest first.
    const std::vector<NotAdded>& notAdded() const { return notAdded_; }
    // "Try again": asks `add` once more for every word of notAdded() (but those the list holds by now).
    void retryNotAdded(const std::vector<VocabularyEntry>& entries);
    // Lets a word of notAdded() go.
    void dismissNotAdded(const std::string& term);
    // Up or Down: the neighbour of the selection, or the first entry when the selection is none or gone.
    void move(Direction direction, const std::vector<VocabularyEntry>& entries);
    // Delete: removes the selected entry, without asking.
    void removeSelected();
    void remove(const platform::UUID& id);
    // The pointer left a row: forgets the hover only when it is still that row's.
    void left(const platform::UUID& id);

    // "1 word", "0 words", "12 words".
    static std::string countText(std::size_t count);
    // The line under the fields while the list has terms: the keyword model's download with its whole
    // percent, or that the terms cannot be fixed yet and why. None while it is neither downloading nor
    // failed, and with no terms.
    static std::optional<std::string> keywordModelNotice(std::size_t count, const ModelDownloadNotice& model);
    // Trimmed of spaces (Zs) and tabs at both ends; line breaks stay.
    static std::string trimmed(const std::string& text);

private:
    // Whether the list or an add in flight holds `candidate` already.
    bool holds(const std::vector<VocabularyEntry>& entries, const std::string& candidate) const;
    // Asks `add` once for the word, which is in flight until it answers.
    void send(const std::string& term, const std::optional<std::string>& spoken);

    decltype(WindowActions::addVocabulary) add_;
    decltype(WindowActions::removeVocabulary) remove_;
    // The terms of the adds that have not come back, in the order they were asked.
    std::vector<std::string> inFlight_;
    std::vector<NotAdded> notAdded_;
    std::optional<std::string> refusal_;
    // Expires with the editor, so an add that answers after the page went finds it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
