#include "tests/EndToEnd/ShownElements.h"

#include <atspi/atspi.h>

#include <utility>

namespace tamsel::testing {
namespace {

// Large trees (lists of thousands of rows) are cut off rather than walked for minutes.
constexpr int maxElements = 4000;
constexpr int maxDepth = 40;

std::string takeText(gchar* text) {
    std::string value = text ? text : "";
    g_free(text);
    return value;
}

// The element's text contents, else its name.
std::string elementText(AtspiAccessible* element) {
    GError* error = nullptr;
    if (AtspiText* text = atspi_accessible_get_text_iface(element)) {
        std::string contents = takeText(atspi_text_get_text(text, 0, -1, &error));
        g_clear_error(&error);
        g_object_unref(text);
        if (!contents.empty()) {
            return contents;
        }
    }
    std::string name = takeText(atspi_accessible_get_name(element, &error));
    g_clear_error(&error);
    return name;
}

bool hasState(AtspiAccessible* element, AtspiStateType state) {
    AtspiStateSet* states = atspi_accessible_get_state_set(element);
    const bool has = states && atspi_state_set_contains(states, state);
    if (states) {
        g_object_unref(states);
    }
    return has;
}

void collect(AtspiAccessible* element, int depth, std::vector<ShownElement>& found, int& visited) {
    if (++visited > maxElements || depth > maxDepth || !hasState(element, ATSPI_STATE_SHOWING)) {
        return;
    }
    GError* error = nullptr;
    ShownElement shown;
    shown.text = elementText(element);
    if (!shown.text.empty()) {
        shown.role = takeText(atspi_accessible_get_role_name(element, &error));
        g_clear_error(&error);
        shown.enabled = hasState(element, ATSPI_STATE_ENABLED);
        if (AtspiComponent* component = atspi_accessible_get_component_iface(element)) {
            if (AtspiRect* extents =
                    atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error)) {
                shown.x = extents->x;
                shown.y = extents->y;
                shown.width = extents->width;
                shown.height = extents->height;
                g_free(extents);
            }
            g_clear_error(&error);
            g_object_unref(component);
        }
        found.push_back(std::move(shown));
    }
    const gint children = atspi_accessible_get_child_count(element, &error);
    g_clear_error(&error);
    for (gint index = 0; index < children; ++index) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(element, index, &error);
        g_clear_error(&error);
        if (child) {
            collect(child, depth + 1, found, visited);
            g_object_unref(child);
        }
    }
}

} // namespace

std::vector<ShownElement> shownElements(pid_t process) {
    std::vector<ShownElement> found;
    static const bool connected = atspi_init() <= 1;
    if (!connected) {
        return found;
    }
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) {
        return found;
    }
    GError* error = nullptr;
    const gint applications = atspi_accessible_get_child_count(desktop, &error);
    g_clear_error(&error);
    for (gint index = 0; index < applications; ++index) {
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, index, &error);
        g_clear_error(&error);
        if (!application) {
            continue;
        }
        const guint owner = atspi_accessible_get_process_id(application, &error);
        const bool ours = error == nullptr && static_cast<pid_t>(owner) == process;
        g_clear_error(&error);
        if (ours) {
            // The application element itself is not "showing"; its windows are.
            int visited = 0;
            const gint windows = atspi_accessible_get_child_count(application, &error);
            g_clear_error(&error);
            for (gint window = 0; window < windows; ++window) {
                AtspiAccessible* child = atspi_accessible_get_child_at_index(application, window, &error);
                g_clear_error(&error);
                if (child) {
                    collect(child, 0, found, visited);
                    g_object_unref(child);
                }
            }
        }
        g_object_unref(application);
    }
    g_object_unref(desktop);
    return found;
}

std::optional<ShownElement> shownElement(pid_t process, const std::string& text) {
    for (ShownElement& element : shownElements(process)) {
        if (element.text == text) {
            return std::move(element);
        }
    }
    return std::nullopt;
}

} // namespace tamsel::testing
