#pragma once

class QWidget;

namespace tamsel::app {

// Whether the app presents itself as a regular app or lives in the tray only. On Linux the taskbar
// already lists exactly the open windows, so the policy is a flag the shell keeps for what reads it.
// Main thread only.
class AppActivation {
public:
    enum class Policy { accessory, regular };

    static Policy policy();
    static void setPolicy(Policy policy);

    // Back to accessory unless another titled window than `closing` is visible or minimized.
    static void windowDidClose(const QWidget* closing);
};

} // namespace tamsel::app
