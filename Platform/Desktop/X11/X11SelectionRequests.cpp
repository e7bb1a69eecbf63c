#include "Platform/Desktop/X11/X11SelectionRequests.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include "Platform/Desktop/X11/X11WindowProperties.h"

namespace platform {

X11SelectionRequests::X11SelectionRequests(Display* display, xcb_connection_t* connection,
                                           Selection selection)
    : display_(display), clientBits_(~xcb_get_setup(connection)->resource_id_mask),
      selection_(selection == Selection::primary
                     ? static_cast<std::uint32_t>(XA_PRIMARY)
                     : static_cast<std::uint32_t>(XInternAtom(display, "CLIPBOARD", False))) {}

std::optional<bool> X11SelectionRequests::fromFocusedClient(const void* event) const {
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    // The high bit marks an event that a client sent instead of the server.
    if ((generic->response_type & 0x7f) != XCB_SELECTION_REQUEST) {
        return std::nullopt;
    }
    const auto* request = static_cast<const xcb_selection_request_event_t*>(event);
    if (request->selection != selection_) {
        return std::nullopt;
    }
    const unsigned long active = x11ActiveWindow(display_);
    return active != 0 &&
           (static_cast<std::uint32_t>(active) & clientBits_) == (request->requestor & clientBits_);
}

} // namespace platform
