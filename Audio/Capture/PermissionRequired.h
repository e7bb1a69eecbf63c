#pragma once

#include "Audio/Capture/Permission.h"
#include "Platform/Foundation/Error.h"

namespace tamsel {

// Capture or dictation cannot go on without this permission. It carries no user-facing text of its
// own: whoever shows it words the message for the permission it names.
class PermissionRequired : public platform::Error {
public:
    explicit PermissionRequired(Permission permission);

    Permission permission() const { return permission_; }

private:
    Permission permission_;
};

} // namespace tamsel
