/*
 * Ties the list's key commands to one JournalKeys that all the handlers share, so it stays alive
 * while any of them does.
 */
#include "TamselVoice/Views/Pages/JournalKeyHandlers.h"

namespace tamsel::app {

KeyCatcher::Handlers journalKeyHandlers(std::shared_ptr<JournalKeys> keys) {
    KeyCatcher::Handlers handlers;
    handlers.move = [keys](KeyCatcher::Direction direction) {
        keys->move(direction == KeyCatcher::Direction::down ? JournalKeys::Direction::down
                                                            : JournalKeys::Direction::up);
    };
    handlers.open = [keys] { keys->open(); };
    handlers.remove = [keys] { keys->remove(); };
    handlers.cancel = [keys] { keys->cancel(); };
    // Unlike the others, this handler passes a result back to the catcher.
    handlers.copy = [keys] { return keys->copy(); };
    return handlers;
}

} // namespace tamsel::app
