/*
 * Describes three wlroots protocols to libwayland as constant tables, from which it packs requests
 * and unpacks events. An interface names its message lists; a message pairs a signature, one
 * letter per argument (u unsigned, i signed, s string, h descriptor, o object, n new object), with
 * an array holding an interface or null for each argument. A message's position is its number on
 * the wire, so the rows must keep the protocol's order and agree with the header's request numbers
 * and listener structs.
 */
#include "Platform/Desktop/Wayland/WaylandProtocols.h"

#include <wayland-client-protocol.h>

namespace platform::WaylandProtocols {
namespace {

// The interface of each argument that is an object or a new object; null for the others. libwayland
// takes them as mutable arrays.
const wl_interface* createKeyboardTypes[] = {&wl_seat_interface, &virtualKeyboard};
// Four entries, because libwayland reads one per argument and the longest signature that uses this
// array, "uuuu", has four.
const wl_interface* noTypes[] = {nullptr, nullptr, nullptr, nullptr};
const wl_interface* getInputMethodTypes[] = {&wl_seat_interface, &inputMethod};
// The popup surface and the keyboard grab are never asked for: their interfaces are left out.
const wl_interface* popupTypes[] = {nullptr, &wl_surface_interface};
const wl_interface* newSourceTypes[] = {&dataControlSource};
const wl_interface* newDeviceTypes[] = {&dataControlDevice, &wl_seat_interface};
// A leading digit (the version that brought the message) and ? (null allowed) are not arguments:
// "2?o" has one argument, so one entry does.
const wl_interface* sourceTypes[] = {&dataControlSource};
const wl_interface* offerTypes[] = {&dataControlOffer};

const wl_message virtualKeyboardManagerRequests[] = {
    {"create_virtual_keyboard", "on", createKeyboardTypes},
};
// libwayland duplicates a descriptor as it packs a request, so whoever sends keymap still closes
// its own.
const wl_message virtualKeyboardRequests[] = {
    {"keymap", "uhu", noTypes},
    {"key", "uuu", noTypes},
    {"modifiers", "uuuu", noTypes},
    {"destroy", "", noTypes},
};
const wl_message inputMethodManagerRequests[] = {
    {"get_input_method", "on", getInputMethodTypes},
    {"destroy", "", noTypes},
};
// Rows that are never sent hold their place: without the popup and grab rows, destroy would be
// number 4 instead of 6.
const wl_message inputMethodRequests[] = {
    {"commit_string", "s", noTypes},
    {"set_preedit_string", "sii", noTypes},
    {"delete_surrounding_text", "uu", noTypes},
    {"commit", "u", noTypes},
    {"get_input_popup_surface", "no", popupTypes},
    {"grab_keyboard", "n", noTypes},
    {"destroy", "", noTypes},
};
// The number picks the listener's function pointer: done, number 5, calls the sixth.
const wl_message inputMethodEvents[] = {
    {"activate", "", noTypes},
    {"deactivate", "", noTypes},
    {"surrounding_text", "suu", noTypes},
    {"text_change_cause", "u", noTypes},
    {"content_type", "uu", noTypes},
    {"done", "", noTypes},
    {"unavailable", "", noTypes},
};
const wl_message dataControlManagerRequests[] = {
    {"create_data_source", "n", newSourceTypes},
    {"get_data_device", "no", newDeviceTypes},
    {"destroy", "", noTypes},
};
const wl_message dataControlDeviceRequests[] = {
    {"set_selection", "?o", sourceTypes},
    {"destroy", "", noTypes},
    {"set_primary_selection", "2?o", sourceTypes},
};
// data_offer creates the offer's proxy from the interface in its array; the selection events then
// name such a proxy, or null for an empty selection.
const wl_message dataControlDeviceEvents[] = {
    {"data_offer", "n", offerTypes},
    {"selection", "?o", offerTypes},
    {"finished", "", noTypes},
    {"primary_selection", "2?o", offerTypes},
};
const wl_message dataControlSourceRequests[] = {
    {"offer", "s", noTypes},
    {"destroy", "", noTypes},
};
// The descriptor that send brings belongs to its handler, which has to close it.
const wl_message dataControlSourceEvents[] = {
    {"send", "sh", noTypes},
    {"cancelled", "", noTypes},
};
const wl_message dataControlOfferRequests[] = {
    {"receive", "sh", noTypes},
    {"destroy", "", noTypes},
};
const wl_message dataControlOfferEvents[] = {
    {"offer", "s", noTypes},
};

} // namespace

// Name, version, then count and table of the requests and of the events. The counts are written by
// hand and must follow the tables: one too high lets libwayland read past the end.
const wl_interface virtualKeyboardManager = {virtualKeyboardManagerName,     1, 1,
                                             virtualKeyboardManagerRequests, 0, nullptr};
const wl_interface virtualKeyboard = {"zwp_virtual_keyboard_v1", 1, 4, virtualKeyboardRequests, 0, nullptr};
const wl_interface inputMethodManager = {inputMethodManagerName,     1, 2,
                                         inputMethodManagerRequests, 0, nullptr};
const wl_interface inputMethod = {"zwp_input_method_v2", 1, 7, inputMethodRequests, 7, inputMethodEvents};
const wl_interface dataControlManager = {dataControlManagerName,     2, 3,
                                         dataControlManagerRequests, 0, nullptr};
const wl_interface dataControlDevice = {"zwlr_data_control_device_v1", 2, 3,
                                        dataControlDeviceRequests,     4, dataControlDeviceEvents};
const wl_interface dataControlSource = {"zwlr_data_control_source_v1", 1, 2,
                                        dataControlSourceRequests,     2, dataControlSourceEvents};
const wl_interface dataControlOffer = {"zwlr_data_control_offer_v1", 1, 2,
                                       dataControlOfferRequests,     1, dataControlOfferEvents};

} // namespace platform::WaylandProtocols
