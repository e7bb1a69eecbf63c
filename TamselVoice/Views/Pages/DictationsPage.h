#pragma once

#include <optional>

#include <QWidget>

#include "TamselVoice/State/MainWindow/DeleteConfirmation.h"
#include "TamselVoice/State/WindowSelection.h"

namespace tamsel::app {

class AppState;
class KeyCatcher;
class PageFrame;

// The journal of the loaded dictations by day, each day with its word count, each dictation with its
// time, application, text, the original on request, its length and copy and delete; a teaching block
// before the first. A click highlights a row, never opens it; opening a dictation scrolls to it.
class DictationsPage : public QWidget {
public:
    DictationsPage(AppState& state, ConfirmDelete confirmDelete, QWidget* parent = nullptr);

    PageFrame* frame() const { return frame_; }
    KeyCatcher* keyCatcher() const { return keys_; }

private:
    void render();

    AppState& state_;
    ConfirmDelete confirmDelete_;
    PageFrame* frame_;
    KeyCatcher* keys_;
    bool rendered_ = false;
    std::optional<WindowSelection> selection_;
    std::optional<WindowSelection> listSelection_;
};

} // namespace tamsel::app
