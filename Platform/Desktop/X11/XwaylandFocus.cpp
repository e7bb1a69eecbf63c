#include "Platform/Desktop/X11/XwaylandFocus.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace platform {
namespace {

template <class Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply> ReplyPointer<Reply> owned(Reply* reply) {
    return ReplyPointer<Reply>(reply, &std::free);
}

std::uint32_t internAtom(xcb_connection_t* connection, std::string_view name) {
    const auto reply = owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    return reply ? reply->atom : static_cast<std::uint32_t>(XCB_ATOM_NONE);
}

} // namespace

XwaylandFocus::XwaylandFocus(xcb_connection_t* connection)
    : connection_(connection), root_(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root),
      managerSelection_(internAtom(connection, "WM_S0")),
      clientBits_(~xcb_get_setup(connection)->resource_id_mask),
      ownClient_(xcb_get_setup(connection)->resource_id_base & clientBits_) {}

bool XwaylandFocus::xClientHasFocus() const {
    const auto focus =
        owned(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
        focus->focus == root_) {
        return false;
    }
    const auto manager = owned(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, managerSelection_), nullptr));
    // The server gives each client a range of window ids that share their high bits.
    return !manager || manager->owner == XCB_NONE ||
           (focus->focus & clientBits_) != (manager->owner & clientBits_);
}

bool XwaylandFocus::ownWindowHasFocus() const {
    const auto focus =
        owned(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    return focus && focus->focus != XCB_NONE && focus->focus != XCB_INPUT_FOCUS_POINTER_ROOT &&
           focus->focus != root_ && (focus->focus & clientBits_) == ownClient_;
}

} // namespace platform
