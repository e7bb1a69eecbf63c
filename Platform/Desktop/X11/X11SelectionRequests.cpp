#include "Platform/Desktop/X11/X11SelectionRequests.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include "Platform/Desktop/X11/X11WindowProperties.h"

namespace platform {
namespace {

// The request, where the event is one for `selection`.
const xcb_selection_request_event_t* requestFor(const void* event, std::uint32_t selection) {
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    // The high bit marks an event that a client sent instead of the server.
    if ((generic->response_type & 0x7f) != XCB_SELECTION_REQUEST) {
        return nullptr;
    }
    const auto* request = static_cast<const xcb_selection_request_event_t*>(event);
    return request->selection == selection ? request : nullptr;
}

} // namespace

X11SelectionRequests::X11SelectionRequests(Display* display, xcb_connection_t* connection,
                                           Selection selection)
    : display_(display), clientBits_(~xcb_get_setup(connection)->resource_id_mask),
      selection_(selection == Selection::primary
                     ? static_cast<std::uint32_t>(XA_PRIMARY)
                     : static_cast<std::uint32_t>(XInternAtom(display, "CLIPBOARD", False))),
      managerSelection_(static_cast<std::uint32_t>(XInternAtom(display, "WM_S0", False))) {}

std::optional<bool> X11SelectionRequests::fromFocusedClient(const void* event) const {
    const xcb_selection_request_event_t* request = requestFor(event, selection_);
    if (request == nullptr) {
        return std::nullopt;
    }
    const unsigned long active = x11ActiveWindow(display_);
    return active != 0 &&
           (static_cast<std::uint32_t>(active) & clientBits_) == (request->requestor & clientBits_);
}

std::optional<bool> X11SelectionRequests::fromWindowManager(const void* event) const {
    const xcb_selection_request_event_t* request = requestFor(event, selection_);
    if (request == nullptr) {
        return std::nullopt;
    }
    const Window manager = XGetSelectionOwner(display_, managerSelection_);
    return manager != 0 &&
           (static_cast<std::uint32_t>(manager) & clientBits_) == (request->requestor & clientBits_);
}

} // namespace platform
