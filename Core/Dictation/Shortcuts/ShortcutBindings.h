#pragma once

#include <vector>

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Input/ShortcutBinding.h"

namespace tamsel::Shortcuts {

// The stored shortcuts as a desktop that owns the bindings is asked for them: one per slot that is on,
// named by the slot's raw value and described by its name.
std::vector<platform::ShortcutBinding>
bindings(platform::UserDefaults& defaults = platform::UserDefaults::standard());

} // namespace tamsel::Shortcuts
