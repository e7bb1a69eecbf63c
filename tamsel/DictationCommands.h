#pragma once

#include <string>
#include <vector>

#include "tamsel/Startup.h"

namespace tamsel::cli {

// `tamsel dictation toggle|start|stop`: hands the command to the running app over the session bus and
// returns as soon as the app took it, so that a desktop's keyboard settings can bind it (start on a key's
// press and stop on its release is hold to talk). Throws CommandFailure, status 1, when the app is not
// there to take it; where it is not running, a desktop notification says so too.
int sendDictationCommand(const Startup& startup, const std::vector<std::string>& words);

} // namespace tamsel::cli
