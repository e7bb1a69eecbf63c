/*
 * Builds an error whose text names the permission, such as PermissionRequired(microphone).
 */
#include "Audio/Capture/PermissionRequired.h"

#include <string>

namespace tamsel {

PermissionRequired::PermissionRequired(Permission permission)
    : platform::Error("PermissionRequired(" + std::string(permission.rawValue()) + ")"),
      permission_(permission) {}

} // namespace tamsel
