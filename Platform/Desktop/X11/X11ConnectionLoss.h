#pragma once

#include <optional>
#include <string>

typedef struct xcb_connection_t xcb_connection_t;

namespace platform {

// Why `connection` (Qt's X11 platform's, say) is broken, in xcb's terms; nullopt while it holds.
std::optional<std::string> x11ConnectionLoss(xcb_connection_t* connection);

} // namespace platform
