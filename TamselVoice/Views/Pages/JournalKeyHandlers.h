#pragma once

#include <memory>

#include "TamselVoice/State/Lists/JournalKeys.h"
#include "TamselVoice/Views/Design/KeyCatcher.h"

namespace tamsel::app {

// The key catcher's handlers for a list page's commands.
KeyCatcher::Handlers journalKeyHandlers(std::shared_ptr<JournalKeys> keys);

} // namespace tamsel::app
