// GLib's headers stay out of any batch with Qt: this folder holds no Qt code.
#include <gio/gio.h>

#include "Platform/Desktop/GLib/Gio/GSettingsAnimations.h"

namespace platform {
namespace {

// The desktop interface settings, looked up once: GSettings aborts on a schema or key it does not know,
// so both are checked first. Null without them. Kept for the process, so each read is a plain lookup.
GSettings* interfaceSettings() {
    static GSettings* settings = []() -> GSettings* {
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        if (source == nullptr) {
            return nullptr;
        }
        GSettingsSchema* schema =
            g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
        if (schema == nullptr) {
            return nullptr;
        }
        bool known = g_settings_schema_has_key(schema, "enable-animations");
        g_settings_schema_unref(schema);
        return known ? g_settings_new("org.gnome.desktop.interface") : nullptr;
    }();
    return settings;
}

} // namespace

bool GSettingsAnimations::disabled() {
    GSettings* settings = interfaceSettings();
    return settings != nullptr && !g_settings_get_boolean(settings, "enable-animations");
}

} // namespace platform
