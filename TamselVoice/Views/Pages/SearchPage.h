#pragma once

#include <optional>

#include <QWidget>

#include "TamselVoice/State/MainWindow/DeleteConfirmation.h"
#include "TamselVoice/State/MainWindow/WindowActions.h"
#include "TamselVoice/State/SidebarSection.h"
#include "TamselVoice/State/WindowSelection.h"

namespace tamsel::app {

class AppState;
class KeyCatcher;
class PageFrame;

// What the search found for the query: the query as the title, the ask card, then a row per hit under
// day headings, newest first; a click or Return opens the hit.
class SearchPage : public QWidget {
public:
    SearchPage(AppState& state, const WindowActions& actions, ConfirmDelete confirmDelete,
               QWidget* parent = nullptr);

    PageFrame* frame() const { return frame_; }
    KeyCatcher* keyCatcher() const { return keys_; }

private:
    void render();

    AppState& state_;
    WindowActions actions_;
    ConfirmDelete confirmDelete_;
    PageFrame* frame_ = nullptr;
    KeyCatcher* keys_;
    std::optional<SidebarSection> section_;
    bool rendered_ = false;
    std::optional<WindowSelection> listSelection_;
};

} // namespace tamsel::app
