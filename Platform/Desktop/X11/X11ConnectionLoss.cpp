/*
 * Puts the error code xcb keeps for a connection into a few words, asking the server nothing.
 */
#include "Platform/Desktop/X11/X11ConnectionLoss.h"

#include <xcb/xcb.h>

namespace platform {

std::optional<std::string> x11ConnectionLoss(xcb_connection_t* connection) {
    switch (xcb_connection_has_error(connection)) {
    case 0:
        return std::nullopt;
    case XCB_CONN_ERROR:
        // What an X server that ended (Xwayland with its compositor) leaves.
        return "the X server closed the connection";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
        return "out of memory";
    // Named without a default case; a code that matches none of them also ends at the general
    // answer below.
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED:
    case XCB_CONN_CLOSED_PARSE_ERR:
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
    case XCB_CONN_CLOSED_INVALID_SCREEN:
    case XCB_CONN_CLOSED_FDPASSING_FAILED:
        break;
    }
    return "a protocol error";
}

} // namespace platform
