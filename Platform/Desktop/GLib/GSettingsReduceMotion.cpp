// GLib's headers stay out of any batch with Qt: this folder holds no Qt code.
#include <gio/gio.h>

#include <optional>

#include "Platform/Desktop/ReduceMotion.h"

namespace platform {
namespace {

std::optional<bool>& reduceMotionOverride() {
    static std::optional<bool> value;
    return value;
}

// GSettings aborts on a schema or key it does not know, so both are looked up first.
bool animationsDisabledInGSettings() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr) {
        return false;
    }
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
    if (schema == nullptr) {
        return false;
    }
    bool known = g_settings_schema_has_key(schema, "enable-animations");
    g_settings_schema_unref(schema);
    if (!known) {
        return false;
    }
    GSettings* settings = g_settings_new("org.gnome.desktop.interface");
    bool animations = g_settings_get_boolean(settings, "enable-animations");
    g_object_unref(settings);
    return !animations;
}

} // namespace

bool ReduceMotion::enabled() {
    if (reduceMotionOverride()) {
        return *reduceMotionOverride();
    }
    return animationsDisabledInGSettings();
}

void ReduceMotion::setOverride(std::optional<bool> value) {
    reduceMotionOverride() = value;
}

} // namespace platform
