#pragma once

// For the desktop back ends built on GLib. Never include it beside Qt: GLib's headers and Qt's keywords
// do not mix.

#include <memory>

#include <glib-object.h>

namespace platform::glib {

// Drops one reference of a GObject.
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

// Owns one reference of a GObject.
template <class T> using GObjectPointer = std::unique_ptr<T, GObjectUnref>;

} // namespace platform::glib
