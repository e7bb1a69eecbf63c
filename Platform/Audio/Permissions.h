#pragma once

#include <memory>

namespace platform {

// What the system says about the app's access to audio capture devices.
enum class CaptureAuthorization { notDetermined, restricted, denied, authorized };

// The platform's capture permissions: the microphone, and screen capture, which gates recording the
// system's audio through a screen-capture stream. Thread-safe.
class Permissions {
public:
    virtual ~Permissions() = default;

    // The current microphone authorization; asks nobody.
    virtual CaptureAuthorization microphoneAuthorization() const = 0;
    // Asks the user for microphone access (only meaningful while not determined) and blocks until the
    // answer; true when granted.
    virtual bool requestMicrophoneAccess() = 0;

    // Whether screen capture is allowed now; asks nobody.
    virtual bool screenCaptureAccess() const = 0;
    // Asks for screen-capture access, which may show the system's consent prompt; true when granted.
    virtual bool requestScreenCaptureAccess() = 0;

    // The permissions of the machine the process runs on. Linux has no such gates: everything is granted.
    static std::shared_ptr<Permissions> system();

    // ---- The desktop settings where the user grants each permission ----
    // Through the installed PermissionPanes; main thread.
    static void openAccessibilityPane();
    static void openMicrophonePane();
    static void openSystemAudioPane();
    static void openCalendarsPane();
    static void openShortcutsPane();
};

} // namespace platform
