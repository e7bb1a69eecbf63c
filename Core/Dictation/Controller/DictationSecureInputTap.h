#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Core/Dictation/Delivery/SecureInput.h"

namespace platform {
class SecureEventInput;
class UserDefaults;
} // namespace platform

// A tap of the hold key that may have been the toggle chord, its other key swallowed by secure input.
namespace tamsel::DictationSecureInputTap {

// What the user is told when secure input is on and the toggle chord holds the hold shortcut's
// modifier key; nothing otherwise. `holder` asks which application holds secure input.
std::optional<std::string> failure(platform::SecureEventInput& secureInput, platform::UserDefaults& defaults,
                                   const std::function<SecureInput::Holder()>& holder);

} // namespace tamsel::DictationSecureInputTap
