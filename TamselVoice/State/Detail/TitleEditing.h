#pragma once

#include <optional>
#include <string>

namespace tamsel::app {

// Renaming a meeting in place: showing the title, or editing a draft of it. Return and the loss of focus
// commit, Escape discards; a commit outside editing (the focus loss that follows Return or Escape)
// does nothing. Belongs to one meeting page; main thread.
class TitleEditing {
public:
    // A click on the title or "Rename": the draft starts as the current title.
    void begin(const std::string& title);
    void setDraft(std::string draft) { draft_ = std::move(draft); }
    // Ends editing; the new title to store, or none when editing had ended already or the trimmed draft
    // is blank or the title unchanged.
    std::optional<std::string> commit(const std::string& title);
    // Escape: ends editing without renaming.
    void cancel() { editing_ = false; }

    bool editing() const { return editing_; }
    const std::string& draft() const { return draft_; }

private:
    bool editing_ = false;
    std::string draft_;
};

} // namespace tamsel::app
