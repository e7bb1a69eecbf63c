#pragma once

#include <map>
#include <memory>
#include <string>

#include "tests/Support/PrivateDesktop.h"

namespace platform {
class DataControlPasteboard;
class WaylandConnection;
} // namespace platform

namespace tamsel::bench {

// The session's clipboard as other programs read it (wl-paste on Wayland, xclip on Xwayland), and the
// user's earlier copy, held as the program copied from holds it.
class SessionClipboard {
public:
    // Each type offered, with its bytes.
    using Offered = std::map<std::string, std::string>;

    explicit SessionClipboard(const testing::PrivateDesktop& desktop);
    ~SessionClipboard();

    // Copies what a user copies in a rich program: text under Wayland's and X's names (Latin-1 in STRING),
    // HTML and a format of that program's own. Where the compositor lets no program set the clipboard
    // (mutter), plain text on its Xwayland, which it keeps in step; the same on X11. False when it could
    // not.
    bool copyEarlier();

    // The targets that only describe the selection are left out.
    Offered wayland() const;
    Offered x() const;

    // What changed from `before` to `after`: "same (N types)", or each type gone ("-"), added ("+") or
    // with other bytes ("~").
    static std::string difference(const Offered& before, const Offered& after);

private:
    const testing::PrivateDesktop& desktop_;
    std::shared_ptr<platform::WaylandConnection> connection_;
    std::unique_ptr<platform::DataControlPasteboard> copiedFrom_;
};

} // namespace tamsel::bench
