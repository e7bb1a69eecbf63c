#include "Platform/Audio/Permissions.h"

#include "Platform/Foundation/PermissionPanes.h"

namespace platform {
namespace {

// PulseAudio (or PipeWire's Pulse server) lets any client of the user's session record its sources and
// sink monitors, so there is nothing to ask for.
class LinuxPermissions final : public Permissions {
public:
    CaptureAuthorization microphoneAuthorization() const override { return CaptureAuthorization::authorized; }
    bool requestMicrophoneAccess() override { return true; }
    bool screenCaptureAccess() const override { return true; }
    bool requestScreenCaptureAccess() override { return true; }
};

} // namespace

std::shared_ptr<Permissions> Permissions::system() {
    static const std::shared_ptr<Permissions> permissions = std::make_shared<LinuxPermissions>();
    return permissions;
}

void Permissions::openAccessibilityPane() {
    PermissionPanes::installed()->open(PermissionPanes::Pane::accessibility);
}

void Permissions::openShortcutsPane() {
    PermissionPanes::installed()->open(PermissionPanes::Pane::shortcuts);
}

void Permissions::openMicrophonePane() {
    PermissionPanes::installed()->open(PermissionPanes::Pane::microphone);
}

void Permissions::openSystemAudioPane() {
    PermissionPanes::installed()->open(PermissionPanes::Pane::systemAudio);
}

void Permissions::openCalendarsPane() {
    PermissionPanes::installed()->open(PermissionPanes::Pane::calendars);
}

} // namespace platform
