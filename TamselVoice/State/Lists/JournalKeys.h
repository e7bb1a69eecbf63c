#pragma once

#include <functional>
#include <vector>

#include "TamselVoice/State/WindowSelection.h"

namespace tamsel::app {

class AppState;

// The keyboard commands of a list page: the arrow keys move the highlight (AppState::listSelection)
// through the page's rows, Return opens it, Delete asks to delete it, Escape leaves the opened item, and
// Ctrl+C copies a highlighted dictation. Highlighting never opens. Keeps no state of its own.
class JournalKeys {
public:
    enum class Direction { up, down };

    // `items`: the page's rows top to bottom; `confirmDelete`: asks the user to confirm deleting one.
    JournalKeys(AppState& state, std::vector<WindowSelection> items,
                std::function<void(const WindowSelection&)> confirmDelete);

    // Highlights the top row when nothing among the rows is highlighted, else the next row that way;
    // stops at either end. Nothing on a page without rows.
    void move(Direction direction);
    // Opens the highlighted row, when it is one of this page's.
    void open();
    // Hands the highlighted row, when it is one of this page's, to the confirmation.
    void remove();
    // Leaves whatever is open, then refreshes the home page's speech strip.
    void cancel();
    // Writes a highlighted dictation's delivered text (its raw text when none was delivered) to the
    // clipboard as plain text alone; false, changing nothing, for anything else, so the key goes on.
    bool copy();

private:
    // The highlight, when it is one of the page's rows.
    const WindowSelection* highlightedItem() const;

    AppState& state_;
    std::vector<WindowSelection> items_;
    std::function<void(const WindowSelection&)> confirmDelete_;
};

} // namespace tamsel::app
