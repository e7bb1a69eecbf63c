#pragma once

#include <QLabel>

#include "Core/Dictation/Shortcuts/ShortcutSlot.h"

namespace tamsel::app {

class AppState;

// Under a shortcut field: why the last combination offered for its slot was refused, in the caption
// font and red; hidden (taking no space) without such a refusal.
class ShortcutRefusalLine : public QLabel {
public:
    ShortcutRefusalLine(Shortcuts::Slot slot, AppState& state, QWidget* parent = nullptr);

private:
    void render();

    Shortcuts::Slot slot_;
    AppState& state_;
};

} // namespace tamsel::app
