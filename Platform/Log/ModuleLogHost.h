#pragma once

#include "Platform/Log/LogEntry.h"

namespace platform {

// What a module opened at run time is handed so that its log reaches the program's: the module keeps its
// own copy of the platform library, and with it a log of its own.
struct ModuleLogHost {
    void (*record)(const LogEntry& entry);
};

// The program side: records a module's entries in the program's log, as far as that log keeps them.
const ModuleLogHost& programLogHost();

// The module side: from the first call on, this copy's log keeps nothing itself and hands every entry
// to `host`, which decides what is kept. Later calls change nothing.
void forwardModuleLog(const ModuleLogHost& host);

} // namespace platform
