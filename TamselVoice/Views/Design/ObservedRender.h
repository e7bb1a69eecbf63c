#pragma once

#include <functional>

class QObject;

namespace tamsel::app {

// Runs `render` now, tracking the UI state fields it reads, and again on the event loop's next turn after
// any of them changed, for as long as `owner` lives: a widget's way of following the state.
void observeState(QObject* owner, std::function<void()> render);

} // namespace tamsel::app
