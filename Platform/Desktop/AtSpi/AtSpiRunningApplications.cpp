#include "Platform/Desktop/AtSpi/AtSpiRunningApplications.h"

#include <atspi/atspi.h>

#include <functional>
#include <unistd.h>
#include <vector>

#include "Platform/Desktop/AtSpi/Internal/AtSpiSession.h"
#include "Platform/Foundation/Processes.h"

namespace platform {
namespace {

// Walking the applications asks the bus and each application once, all of it within the walk's time.
constexpr std::chrono::milliseconds runningApplicationsTimeout{100};
constexpr std::chrono::milliseconds walkTime{500};

bool hasActiveFrame(AtspiAccessible* application) {
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(application, &error);
    bool active = false;
    for (gint index = 0; error == nullptr && !active && index < count; ++index) {
        AtspiAccessible* frame = atspi_accessible_get_child_at_index(application, index, &error);
        if (frame == nullptr) {
            continue;
        }
        AtspiStateSet* states = atspi_accessible_get_state_set(frame);
        active = states != nullptr && atspi_state_set_contains(states, ATSPI_STATE_ACTIVE);
        if (states != nullptr) {
            g_object_unref(states);
        }
        g_object_unref(frame);
    }
    g_clear_error(&error);
    return active;
}

RunningApplication describedApplication(AtspiAccessible* application) {
    GError* error = nullptr;
    RunningApplication described;
    described.processIdentifier = atspi_accessible_get_process_id(application, &error);
    g_clear_error(&error);
    gchar* name = atspi_accessible_get_name(application, &error);
    g_clear_error(&error);
    if (name != nullptr && *name != '\0') {
        described.bundleID = name;
        described.localizedName = name;
    }
    g_free(name);
    if (described.processIdentifier > 0) {
        described.executablePath = Processes::executablePath(described.processIdentifier);
    }
    return described;
}

// The applications of the bus that `matches`, described, in the bus's order; the first only unless
// `every`.
std::vector<RunningApplication> findApplications(std::function<bool(AtspiAccessible*)> matches, bool every) {
    auto found = std::make_shared<std::vector<RunningApplication>>();
    const bool walked = atspi_internal::AtSpiSession::shared().run(
        std::chrono::steady_clock::now() + walkTime, [found, matches = std::move(matches), every] {
            atspi_internal::setRequestTimeout(runningApplicationsTimeout);
            AtspiAccessible* desktop = atspi_get_desktop(0);
            if (desktop == nullptr) {
                return;
            }
            GError* error = nullptr;
            const gint count = atspi_accessible_get_child_count(desktop, &error);
            for (gint index = 0; error == nullptr && (every || found->empty()) && index < count; ++index) {
                AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, index, &error);
                if (application == nullptr) {
                    continue;
                }
                if (matches(application)) {
                    found->push_back(describedApplication(application));
                }
                g_object_unref(application);
            }
            g_clear_error(&error);
            g_object_unref(desktop);
        });
    return walked ? *found : std::vector<RunningApplication>{};
}

} // namespace

std::optional<RunningApplication> AtSpiRunningApplications::frontmost() {
    // The process's own tree is served on its main thread, which cannot answer a walk it waits for: asked,
    // the process would count as inactive once the request timed out, so it counts so at once.
    const bool ownTreeWaits = ::gettid() == ::getpid();
    std::vector<RunningApplication> active = findApplications(
        [ownTreeWaits](AtspiAccessible* application) {
            if (ownTreeWaits) {
                GError* error = nullptr;
                const bool own =
                    static_cast<pid_t>(atspi_accessible_get_process_id(application, &error)) == ::getpid();
                g_clear_error(&error);
                if (own) {
                    return false;
                }
            }
            return hasActiveFrame(application);
        },
        true);
    // Only one window has the keyboard, but just after the user switches windows two frames can say
    // they are active. On Xwayland, Qt lets its window go only once no focus has come back to it for
    // 100 ms, and later still while its main thread is busy, as this app's is when a dictation starts:
    // so where another application is active as well, this app's own window is the one that has just
    // lost the keyboard.
    if (active.size() > 1) {
        std::erase_if(active, [](const RunningApplication& application) {
            return application.processIdentifier == ::getpid();
        });
    }
    return active.empty() ? std::nullopt : std::optional<RunningApplication>(active.front());
}

std::optional<RunningApplication> AtSpiRunningApplications::application(std::int64_t processIdentifier) {
    const std::vector<RunningApplication> found = findApplications(
        [processIdentifier](AtspiAccessible* application) {
            GError* error = nullptr;
            const bool matches = atspi_accessible_get_process_id(application, &error) == processIdentifier;
            const bool answered = error == nullptr;
            g_clear_error(&error);
            return answered && matches;
        },
        false);
    return found.empty() ? std::nullopt : std::optional<RunningApplication>(found.front());
}

bool AtSpiRunningApplications::isTerminated(const RunningApplication& application) {
    return application.processIdentifier <= 0 || !Processes::exists(application.processIdentifier);
}

void AtSpiRunningApplications::activate(const RunningApplication&) {
    // A Wayland compositor lets no program bring another's window forward.
}

} // namespace platform
