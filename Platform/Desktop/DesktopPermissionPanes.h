#pragma once

#include <string>
#include <vector>

#include "Platform/Foundation/PermissionPanes.h"

namespace platform {

// Opens a pane by starting the first installed of a few settings programs of the common desktops, each
// with fixed arguments and without a shell (GNOME's and KDE's settings, then the stand-alone tools).
// Linux grants these permissions without asking, so the panes are where the user adjusts the device or
// adds an account; with none of the programs on PATH nothing happens. Install it once the application
// object exists.
class DesktopPermissionPanes final : public PermissionPanes {
public:
    struct Program {
        std::string name;
        std::vector<std::string> arguments;

        friend bool operator==(const Program&, const Program&) = default;
    };

    // The programs tried for `pane`, in order.
    static std::vector<Program> candidates(Pane pane);

    void open(Pane pane) override;
};

} // namespace platform
